#pragma once

#include <QString>

#include <functional>
#include <map>
#include <mutex>

// Notes what SQLite writes to one file, so that the file can be read back
// from the disk afterwards and compared with what was written: a page
// lost, torn or garbled on its way to the disk shows as a difference.
//
// The ledger lives on a file-system layer over SQLite's own (vfsName()); a
// connection opened on that layer writes through it to the file the
// ledger watches. One ledger watches at a time.
class PageLedger
{
public:
    // The name of the layer to open a connection on.
    static const char *vfsName();

    // Starts noting the writes to `path`, a file that exists (SQLite names
    // a file by its path with links resolved; so does the ledger).
    explicit PageLedger(const QString &path);
    ~PageLedger();
    PageLedger(const PageLedger &) = delete;
    PageLedger &operator=(const PageLedger &) = delete;

    enum class Verdict {
        Same,      // the file holds exactly what was written, and nothing else
        Different, // a byte differs, or the file is longer or shorter
        Unknown    // the writes did not fall in whole, separate pages: check otherwise
    };
    // Reads the file back, from the disk rather than the system's cache
    // where the system allows, and compares: the caller has flushed it.
    // `tick` is told the bytes compared so far, every few megabytes; when it
    // answers false the reading stops (Unknown).
    Verdict verify(const std::function<bool(qint64 done, qint64 total)> &tick = {}) const;

    // Called by the layer.
    void noteWrite(qint64 offset, const void *data, int size);
    void noteTruncate(qint64 size);
    const QString &path() const { return m_path; }

private:
    struct Written
    {
        int size = 0;
        size_t digest = 0;
    };

    QString m_path;
    mutable std::mutex m_mutex;
    std::map<qint64, Written> m_pages; // by offset
    bool m_irregular = false;
};
