#include "data/pageledger.h"

#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t DigestSeed = 0x51564f52;

std::atomic<PageLedger *> g_ledger{nullptr};

size_t digestOf(const void *data, int size)
{
    return qHash(QByteArrayView(static_cast<const char *>(data), size), DigestSeed);
}

// A file opened through the layer: SQLite's own file right behind it.
struct LedgerFile
{
    sqlite3_file base;
    sqlite3_file *real;
    PageLedger *ledger; // null: a file the ledger does not watch
};

sqlite3_vfs *lower()
{
    static sqlite3_vfs *vfs = sqlite3_vfs_find(nullptr);
    return vfs;
}

sqlite3_file *realOf(sqlite3_file *f)
{
    return reinterpret_cast<LedgerFile *>(f)->real;
}

int fileClose(sqlite3_file *f)
{
    sqlite3_file *real = realOf(f);
    return real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
}

int fileRead(sqlite3_file *f, void *buffer, int amount, sqlite3_int64 offset)
{
    return realOf(f)->pMethods->xRead(realOf(f), buffer, amount, offset);
}

int fileWrite(sqlite3_file *f, const void *data, int amount, sqlite3_int64 offset)
{
    const int rc = realOf(f)->pMethods->xWrite(realOf(f), data, amount, offset);
    if (rc == SQLITE_OK) {
        if (PageLedger *ledger = reinterpret_cast<LedgerFile *>(f)->ledger)
            ledger->noteWrite(offset, data, amount);
    }
    return rc;
}

int fileTruncate(sqlite3_file *f, sqlite3_int64 size)
{
    const int rc = realOf(f)->pMethods->xTruncate(realOf(f), size);
    if (rc == SQLITE_OK) {
        if (PageLedger *ledger = reinterpret_cast<LedgerFile *>(f)->ledger)
            ledger->noteTruncate(size);
    }
    return rc;
}

int fileSync(sqlite3_file *f, int flags)
{
    return realOf(f)->pMethods->xSync(realOf(f), flags);
}

int fileSize(sqlite3_file *f, sqlite3_int64 *size)
{
    return realOf(f)->pMethods->xFileSize(realOf(f), size);
}

int fileLock(sqlite3_file *f, int level)
{
    return realOf(f)->pMethods->xLock(realOf(f), level);
}

int fileUnlock(sqlite3_file *f, int level)
{
    return realOf(f)->pMethods->xUnlock(realOf(f), level);
}

int fileCheckReservedLock(sqlite3_file *f, int *out)
{
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}

int fileControl(sqlite3_file *f, int op, void *arg)
{
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}

int fileSectorSize(sqlite3_file *f)
{
    return realOf(f)->pMethods->xSectorSize(realOf(f));
}

int fileDeviceCharacteristics(sqlite3_file *f)
{
    return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
}

int fileShmMap(sqlite3_file *f, int page, int size, int extend, void volatile **out)
{
    return realOf(f)->pMethods->xShmMap(realOf(f), page, size, extend, out);
}

int fileShmLock(sqlite3_file *f, int offset, int n, int flags)
{
    return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
}

void fileShmBarrier(sqlite3_file *f)
{
    realOf(f)->pMethods->xShmBarrier(realOf(f));
}

int fileShmUnmap(sqlite3_file *f, int deleteFlag)
{
    return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag);
}

int fileFetch(sqlite3_file *f, sqlite3_int64 offset, int amount, void **out)
{
    return realOf(f)->pMethods->xFetch(realOf(f), offset, amount, out);
}

int fileUnfetch(sqlite3_file *f, sqlite3_int64 offset, void *page)
{
    return realOf(f)->pMethods->xUnfetch(realOf(f), offset, page);
}

sqlite3_io_methods methodsOfVersion(int version)
{
    sqlite3_io_methods m = {3,
                            fileClose,
                            fileRead,
                            fileWrite,
                            fileTruncate,
                            fileSync,
                            fileSize,
                            fileLock,
                            fileUnlock,
                            fileCheckReservedLock,
                            fileControl,
                            fileSectorSize,
                            fileDeviceCharacteristics,
                            fileShmMap,
                            fileShmLock,
                            fileShmBarrier,
                            fileShmUnmap,
                            fileFetch,
                            fileUnfetch};
    m.iVersion = version;
    if (version < 3) {
        m.xFetch = nullptr;
        m.xUnfetch = nullptr;
    }
    if (version < 2) {
        m.xShmMap = nullptr;
        m.xShmLock = nullptr;
        m.xShmBarrier = nullptr;
        m.xShmUnmap = nullptr;
    }
    return m;
}

// The methods of SQLite's own file, up to the given version. A memory map
// would let SQLite write around xWrite: the watched file is given version
// 2 at the most, which has no xFetch.
const sqlite3_io_methods *methodsFor(int version)
{
    static const std::array<sqlite3_io_methods, 3> all = {methodsOfVersion(1), methodsOfVersion(2),
                                                          methodsOfVersion(3)};
    return &all[size_t(std::clamp(version, 1, 3) - 1)];
}

int vfsOpen(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    auto *f = reinterpret_cast<LedgerFile *>(file);
    f->base.pMethods = nullptr;
    f->real = reinterpret_cast<sqlite3_file *>(f + 1);
    f->ledger = nullptr;
    const int rc = lower()->xOpen(lower(), name, f->real, flags, outFlags);
    if (rc != SQLITE_OK)
        return rc;
    PageLedger *ledger = g_ledger.load();
    const bool watched = ledger && name && (flags & SQLITE_OPEN_MAIN_DB) &&
                         QFileInfo(QFile::decodeName(name)).canonicalFilePath() == ledger->path();
    f->ledger = watched ? ledger : nullptr;
    const int version = f->real->pMethods ? f->real->pMethods->iVersion : 1;
    f->base.pMethods = methodsFor(watched ? std::min(version, 2) : version);
    return SQLITE_OK;
}

int vfsDelete(sqlite3_vfs *, const char *name, int syncDir)
{
    return lower()->xDelete(lower(), name, syncDir);
}

int vfsAccess(sqlite3_vfs *, const char *name, int flags, int *out)
{
    return lower()->xAccess(lower(), name, flags, out);
}

int vfsFullPathname(sqlite3_vfs *, const char *name, int size, char *out)
{
    return lower()->xFullPathname(lower(), name, size, out);
}

void *vfsDlOpen(sqlite3_vfs *, const char *name)
{
    return lower()->xDlOpen(lower(), name);
}

void vfsDlError(sqlite3_vfs *, int size, char *out)
{
    lower()->xDlError(lower(), size, out);
}

void (*vfsDlSym(sqlite3_vfs *, void *handle, const char *symbol))(void)
{
    return lower()->xDlSym(lower(), handle, symbol);
}

void vfsDlClose(sqlite3_vfs *, void *handle)
{
    lower()->xDlClose(lower(), handle);
}

int vfsRandomness(sqlite3_vfs *, int size, char *out)
{
    return lower()->xRandomness(lower(), size, out);
}

int vfsSleep(sqlite3_vfs *, int microseconds)
{
    return lower()->xSleep(lower(), microseconds);
}

int vfsCurrentTime(sqlite3_vfs *, double *out)
{
    return lower()->xCurrentTime(lower(), out);
}

int vfsGetLastError(sqlite3_vfs *, int size, char *out)
{
    return lower()->xGetLastError ? lower()->xGetLastError(lower(), size, out) : 0;
}

int vfsCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *out)
{
    return lower()->xCurrentTimeInt64(lower(), out);
}

sqlite3_vfs makeVfs()
{
    sqlite3_vfs v{};
    v.iVersion = 2;
    v.szOsFile = int(sizeof(LedgerFile)) + lower()->szOsFile;
    v.mxPathname = lower()->mxPathname;
    v.zName = "quorvo-ledger";
    v.xOpen = vfsOpen;
    v.xDelete = vfsDelete;
    v.xAccess = vfsAccess;
    v.xFullPathname = vfsFullPathname;
    v.xDlOpen = vfsDlOpen;
    v.xDlError = vfsDlError;
    v.xDlSym = vfsDlSym;
    v.xDlClose = vfsDlClose;
    v.xRandomness = vfsRandomness;
    v.xSleep = vfsSleep;
    v.xCurrentTime = vfsCurrentTime;
    v.xGetLastError = vfsGetLastError;
    v.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    return v;
}

sqlite3_vfs *registered()
{
    static sqlite3_vfs vfs = makeVfs();
    static const int rc = sqlite3_vfs_register(&vfs, 0);
    Q_UNUSED(rc);
    return &vfs;
}

// Reads a file back from the disk. Where the file system reads past its
// cache (direct I/O), the file is read that way, and what the cache holds of
// it stays there for whoever reads the file next; elsewhere the file, flushed
// by the caller, is dropped from the cache first and read through it.
// Either way the reads are large and in order: small reads of a file just
// written and dropped from the cache come back at a fraction of the disk's
// speed once the file is a few hundred megabytes.
class DiskFile
{
public:
    // How much one read asks for: a multiple of any alignment direct I/O asks.
    static constexpr qint64 ReadSize = qint64(4) << 20;

    explicit DiskFile(const QString &path) : m_path(QFile::encodeName(path))
    {
        if (!openDirect())
            openCached();
        struct stat st;
        if (m_fd >= 0 && ::fstat(m_fd, &st) == 0)
            m_size = st.st_size;
    }
    ~DiskFile() { close(); }
    DiskFile(const DiskFile &) = delete;
    DiskFile &operator=(const DiskFile &) = delete;

    bool isOpen() const { return m_fd >= 0; }

    // The file's size as it was opened; -1 when it cannot be told.
    qint64 size() const { return m_size; }

    // Offsets given to read() are multiples of this.
    qint64 alignment() const { return m_offsetAlign; }

    // A buffer for read(), `size` a multiple of ReadSize.
    std::unique_ptr<char, void (*)(void *)> buffer(qint64 size) const
    {
        return {static_cast<char *>(std::aligned_alloc(size_t(m_memoryAlign), size_t(size))),
                std::free};
    }

    // Reads `size` bytes at `offset`, fewer only where the file ends; -1 on
    // a failure.
    qint64 read(char *into, qint64 size, qint64 offset)
    {
        qint64 got = 0;
        while (got < size && offset + got < m_size) {
            const ssize_t n = ::pread(m_fd, into + got, size_t(size - got), offset + got);
            if (n > 0) {
                got += n;
            } else if (n == 0) {
                break;
            } else if (errno == EINTR) {
                continue;
            } else if (m_direct && errno == EINVAL) {
                // The file system refused this direct read after all (a short
                // read left an odd offset, or it never could): the rest, and
                // this read again, go through the cache.
                close();
                if (!openCached())
                    return -1;
                return read(into, size, offset);
            } else {
                return -1;
            }
        }
        return got;
    }

private:
    bool openDirect()
    {
#ifdef STATX_DIOALIGN
        // Only where the file system says it reads this file directly: some
        // take O_DIRECT and still read through their cache.
        struct statx st;
        if (::statx(AT_FDCWD, m_path.constData(), 0, STATX_DIOALIGN, &st) != 0 ||
            !(st.stx_mask & STATX_DIOALIGN) || st.stx_dio_offset_align == 0 ||
            st.stx_dio_mem_align == 0)
            return false;
        const qint64 offsetAlign = st.stx_dio_offset_align;
        const qint64 memoryAlign =
            std::max<qint64>(st.stx_dio_mem_align, alignof(std::max_align_t));
        const auto powerOfTwo = [](qint64 n) { return (n & (n - 1)) == 0; };
        if (!powerOfTwo(offsetAlign) || !powerOfTwo(memoryAlign) || offsetAlign > ReadSize ||
            memoryAlign > ReadSize)
            return false;
        m_fd = ::open(m_path.constData(), O_RDONLY | O_CLOEXEC | O_DIRECT);
        if (m_fd < 0)
            return false;
        m_direct = true;
        m_offsetAlign = offsetAlign;
        m_memoryAlign = memoryAlign;
        return true;
#else
        return false;
#endif
    }

    bool openCached()
    {
        m_direct = false;
        m_fd = ::open(m_path.constData(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0)
            return false;
        // What was written and flushed is dropped from the cache, so the
        // pages are read from the disk itself.
        ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_DONTNEED);
        ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        return true;
    }

    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    QByteArray m_path;
    int m_fd = -1;
    qint64 m_size = -1;
    bool m_direct = false;
    qint64 m_offsetAlign = 1;
    qint64 m_memoryAlign = 4096;
};

} // namespace

const char *PageLedger::vfsName()
{
    return registered()->zName;
}

PageLedger::PageLedger(const QString &path) : m_path(QFileInfo(path).canonicalFilePath())
{
    registered();
    PageLedger *none = nullptr;
    if (!g_ledger.compare_exchange_strong(none, this))
        m_irregular = true; // another ledger watches: this one knows nothing
}

PageLedger::~PageLedger()
{
    PageLedger *self = this;
    g_ledger.compare_exchange_strong(self, nullptr);
}

void PageLedger::noteWrite(qint64 offset, const void *data, int size)
{
    const size_t digest = digestOf(data, size);
    std::lock_guard lock(m_mutex);
    // A file is written mostly from its start on: a page past the last one
    // goes at the end without a search.
    if (m_pages.empty() || m_pages.rbegin()->first + m_pages.rbegin()->second.size <= offset) {
        m_pages.emplace_hint(m_pages.end(), offset, Written{size, digest});
        return;
    }
    auto it = m_pages.lower_bound(offset);
    if (it != m_pages.end() && it->first == offset && it->second.size == size) {
        it->second.digest = digest; // the page written again
        return;
    }
    // A write that overlaps another in part is not a page.
    if (it != m_pages.end() && it->first < offset + size)
        m_irregular = true;
    if (it != m_pages.begin() && std::prev(it)->first + std::prev(it)->second.size > offset)
        m_irregular = true;
    m_pages[offset] = {size, digest};
}

void PageLedger::noteTruncate(qint64 size)
{
    std::lock_guard lock(m_mutex);
    auto it = m_pages.lower_bound(size);
    if (it != m_pages.begin() && std::prev(it)->first + std::prev(it)->second.size > size)
        m_irregular = true;
    m_pages.erase(it, m_pages.end());
}

PageLedger::Verdict
PageLedger::verify(const std::function<bool(qint64 done, qint64 total)> &tick) const
{
    std::lock_guard lock(m_mutex);
    if (m_irregular || m_pages.empty())
        return Verdict::Unknown;
    // The pages must cover the file from its start without a gap.
    qint64 end = 0;
    qint64 largest = 0;
    for (const auto &[offset, page] : m_pages) {
        if (offset != end)
            return Verdict::Unknown;
        end = offset + page.size;
        largest = std::max<qint64>(largest, page.size);
    }
    DiskFile file(m_path);
    if (!file.isOpen() || file.size() != end)
        return Verdict::Different; // gone, longer or shorter than written
    // Each read holds whole pages: it starts at or before the first page
    // not compared yet, and holds at least one page past that point.
    const qint64 align = file.alignment();
    const qint64 capacity =
        ((largest + align + DiskFile::ReadSize - 1) / DiskFile::ReadSize) * DiskFile::ReadSize;
    const auto buffer = file.buffer(capacity);
    if (!buffer)
        return Verdict::Unknown;
    auto page = m_pages.begin();
    while (page != m_pages.end()) {
        const qint64 start = page->first / align * align;
        const qint64 got = file.read(buffer.get(), capacity, start);
        if (got < 0)
            return Verdict::Different;
        const qint64 readTo = start + got;
        if (page->first + page->second.size > readTo)
            return Verdict::Different; // shorter than it said
        for (; page != m_pages.end() && page->first + page->second.size <= readTo; ++page) {
            if (digestOf(buffer.get() + (page->first - start), page->second.size) !=
                page->second.digest)
                return Verdict::Different;
        }
        const qint64 done = page == m_pages.end() ? end : page->first;
        if (tick && !tick(done, end))
            return Verdict::Unknown;
    }
    return Verdict::Same;
}
