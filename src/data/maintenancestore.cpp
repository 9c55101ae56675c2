#include "data/maintenancestore.h"

#include "data/database.h"
#include "data/pageledger.h"
#include "data/pg/pgconnection.h"
#include "data/pg/pgmaintenance.h"
#include "data/programdir.h"
#include "data/session.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using Deleted = MaintenanceStore::Deleted;
using DeleteAllPlan = MaintenanceStore::DeleteAllPlan;
using BackupOutcome = MaintenanceStore::BackupOutcome;
using BackupResult = MaintenanceStore::BackupResult;
using CheckResult = MaintenanceStore::CheckResult;
using Writer = MaintenanceStore::Writer;

// ------------------------------------------------------------- deleting

namespace {

const char *const invoiceTables[] = {"ARINVOICE", "ARINVDETAIL", "AmountPaid"};

} // namespace

DeleteAllPlan MaintenanceStore::deleteAllPaidStatements(Database &db)
{
    DeleteAllPlan plan;
    // Each table goes by its own Paid flag: a partial payment row keeps No
    // and stays, while the row of the payment that settled the invoice goes.
    for (const char *table : invoiceTables)
        plan.deletes << QStringLiteral("DELETE FROM %1 WHERE Paid=TRUE").arg(QLatin1String(table));
    // A server keeps its indexes up to date in bulk itself.
    if (db.server())
        return plan;

    // Deleting many rows one by one updates every index of the table at
    // another place for each row, which grows faster than the file does.
    // When a good part of the rows go, the indexes are dropped, the rows
    // deleted in one pass and the indexes built again from the rows left,
    // in the same transaction.
    qint64 all = 0, paid = 0;
    for (const char *table : invoiceTables) {
        const QLatin1String t(table);
        all += db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)).value_or(0);
        paid +=
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Paid=TRUE").arg(t)).value_or(0);
    }
    if (all < 10000 || paid * 8 < all)
        return plan;
    Query q = db.query(QStringLiteral(
        "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL AND "
        "tbl_name IN ('ARINVOICE', 'ARINVDETAIL', 'AmountPaid') ORDER BY name"));
    while (q.next()) {
        QString name = q.text(0);
        name.replace(u'"', QStringLiteral("\"\""));
        plan.before << QStringLiteral("DROP INDEX \"%1\"").arg(name);
        plan.after << q.text(1);
    }
    return plan;
}

Deleted MaintenanceStore::deleteAllPaid(const WorkProgress &progress)
{
    Database &db = m_session.db();
    Transaction tx(db);
    const DeleteAllPlan plan = deleteAllPaidStatements(db);
    // Progress: the statements done, out of all of them; the handler keeps
    // the window painted during each. Nothing stops it halfway.
    const qint64 total = plan.before.size() + plan.deletes.size() + plan.after.size();
    qint64 done = 0;
    StatementWatch watch(db, [&] {
        if (progress)
            progress(done, total);
        return true;
    });
    const auto run = [&](const QString &sql) {
        const int n = db.execute(sql);
        ++done;
        return n;
    };
    for (const QString &sql : plan.before)
        run(sql);
    Deleted d;
    d.invoices = run(plan.deletes.at(0));
    d.lines = run(plan.deletes.at(1));
    d.payments = run(plan.deletes.at(2));
    for (const QString &sql : plan.after)
        run(sql);
    tx.commit();
    return d;
}

int MaintenanceStore::countOpenInvoices(InvoiceNumber number)
{
    Database &db = m_session.db();
    return int(
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM ARINVOICE WHERE CustInv=? AND Paid=FALSE"),
                  {number})
            .value_or(0));
}

Deleted MaintenanceStore::deleteInvoice(InvoiceNumber number)
{
    Database &db = m_session.db();
    Transaction tx(db);
    Deleted d;
    d.invoices = db.execute(QStringLiteral("DELETE FROM ARINVOICE WHERE CustInv=?"), {number});
    d.lines = db.execute(QStringLiteral("DELETE FROM ARINVDETAIL WHERE CustInv=?"), {number});
    d.payments = db.execute(QStringLiteral("DELETE FROM AmountPaid WHERE CustInv=?"), {number});
    tx.commit();
    return d;
}

// ----------------------------------------------------------- file helpers

namespace {

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

QString osText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// Makes a rename or a new file in the folder survive a power cut.
void syncDirectory(const QString &dir)
{
    const int fd = ::open(nativePath(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Removes a file; true when it is gone (or never was).
bool removeIfPresent(const QString &path)
{
    if (::unlink(nativePath(path).constData()) == 0 || errno == ENOENT)
        return true;
    return false;
}

DbError ioError(DbError::Kind kind, const QString &text)
{
    return DbError(kind, text);
}

// The database file's mode, owner and group, which its compacted copy and
// its backups keep: a file kept private or shared with a group stays so.
struct FileOwner
{
    mode_t mode = 0600;
    uid_t uid = uid_t(-1);
    gid_t gid = gid_t(-1);
};

FileOwner ownerOf(const QString &path)
{
    FileOwner o;
    struct stat st;
    if (::stat(nativePath(path).constData(), &st) == 0) {
        o.mode = st.st_mode & 07777;
        o.uid = st.st_uid;
        o.gid = st.st_gid;
    }
    return o;
}

// Gives an open file the owner, group and mode; returns 0 or the errno of
// the mode change. Owner and group are set where the user may set them (a
// user who is not root keeps the file as their own, in the group when they
// belong to it); the mode is set after them, as a change of owner may clear
// some of its bits.
int applyOwner(int fd, const FileOwner &o)
{
    if (::fchown(fd, o.uid, o.gid) != 0 && ::fchown(fd, uid_t(-1), o.gid) != 0) {
        // Not allowed: the file stays the user's own.
    }
    return ::fchmod(fd, o.mode) == 0 ? 0 : errno;
}

// Creates an empty file only its owner may read until it gets its final
// mode; returns the open descriptor or -1 with errno set.
int createPrivate(const QString &path)
{
    return ::open(nativePath(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

DbError::Kind kindOfErrno(int err)
{
    switch (err) {
    case ENOSPC:
    case EDQUOT:
        return DbError::Kind::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
        return DbError::Kind::ReadOnly;
    default:
        return DbError::Kind::Io;
    }
}

} // namespace

// ------------------------------------------------------------ compacting

namespace {

// Compacting's copy is made beside the file it compacts.
QString compactTempPathBeside(const QString &databasePath)
{
    return QFileInfo(databasePath).absolutePath() + QStringLiteral("/quorvo1.mdb");
}

} // namespace

QString MaintenanceStore::compactTempPath()
{
    return compactTempPathBeside(ProgramDir::databasePath());
}

namespace {

// Row counts of every table, to compare the copy with the original.
QList<QPair<QString, qint64>> tableCounts(Database &db)
{
    QStringList names;
    {
        Query q = db.query(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"));
        while (q.next())
            names << q.text(0);
    }
    QList<QPair<QString, qint64>> counts;
    for (const QString &name : std::as_const(names)) {
        QString quoted = name;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        counts.append(
            {name,
             db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(quoted)).value_or(0)});
    }
    return counts;
}

// VACUUM INTO builds the copy's tables and indexes afresh from the
// original's rows, so what can go wrong is the writing: a page lost, torn
// or garbled on its way to the disk. The ledger noted every page as it was
// written; the copy, flushed, is read back from the disk and each page
// compared, and the copy must hold the same number of rows in every table
// as the original. That proves the copy whole at the cost of reading it
// once. Where the writes could not be followed page by page, quick_check
// reads every page of every tree and checks each tree's structure and
// records instead.
void checkCopy(const QString &copyPath, const PageLedger &ledger,
               const QList<QPair<QString, qint64>> &expected,
               const std::function<bool(qint64 done, qint64 total)> &tick)
{
    const auto damaged = [&] {
        return ioError(DbError::Kind::Corrupt,
                       QStringLiteral("The compacted copy %1 failed its check.")
                           .arg(QDir::toNativeSeparators(copyPath)));
    };
    if (!QFileInfo(copyPath).isFile())
        throw damaged();
    Database copy = Database::open(copyPath, DatabaseFile::password());
    if (tableCounts(copy) != expected)
        throw damaged();
    const qint64 size = QFileInfo(copyPath).size();
    switch (ledger.verify(tick)) {
    case PageLedger::Verdict::Same:
        return;
    case PageLedger::Verdict::Different:
        throw damaged();
    case PageLedger::Verdict::Unknown:
        break;
    }
    if (tick && !tick(0, size))
        throw DbError(DbError::Kind::Cancelled, QStringLiteral("The work was stopped."));
    StatementWatch watch(copy, [&] { return !tick || tick(size / 2, size); });
    Query check = copy.query(QStringLiteral("PRAGMA quick_check"));
    if (!check.next() || check.text(0) != QLatin1String("ok"))
        throw damaged();
}

} // namespace

void MaintenanceStore::compact(const WorkProgress &progress)
{
    if (Pg::isUrl(m_session.path())) {
        // The server rewrites its own files; there is no copy to make here.
        if (progress && !progress(0, 1))
            throw DbError(DbError::Kind::Cancelled, QStringLiteral("The work was stopped."));
        Pg::compact(m_session.path());
        if (progress)
            progress(1, 1);
        return;
    }
    const QString source = m_session.path();
    const QString temp = compactTempPathBeside(source);
    const QString dir = QFileInfo(source).absolutePath();

    {
        // Holding the write lock keeps another copy of the program from
        // committing anything between the snapshot and the rename; a writer
        // that was waiting finds the file moved and is refused, not lost.
        Database &original = m_session.db();
        Transaction lock(original);
        const auto expected = tableCounts(original);

        // A copy left by an interrupted run is never the good one: the
        // database file is only replaced by a copy that passed its check. With
        // the write lock held, no other copy of the program is making one.
        for (const QString &old : {temp, temp + QStringLiteral("-journal")}) {
            if (!removeIfPresent(old)) {
                const int err = errno;
                throw ioError(kindOfErrno(err),
                              QStringLiteral("The old temporary file %1 could not be removed: %2.")
                                  .arg(QDir::toNativeSeparators(old), osText(err)));
            }
        }
        const FileOwner owner = ownerOf(source);

        // Progress: the bytes of the copy written so far, out of the bytes the
        // original's pages in use hold; then the check, which reads the copy
        // once and is counted as taking about as long as writing it did.
        const qint64 pageSize = original.scalar(QStringLiteral("PRAGMA page_size")).value_or(4096);
        const qint64 inUse =
            std::max<qint64>(
                1, original.scalar(QStringLiteral("PRAGMA page_count")).value_or(0) -
                       original.scalar(QStringLiteral("PRAGMA freelist_count")).value_or(0)) *
            pageSize;
        const qint64 total = inUse * 2;
        const auto goOn = [&](qint64 done) {
            if (progress && !progress(std::min(done, total), total))
                throw DbError(DbError::Kind::Cancelled, QStringLiteral("The work was stopped."));
        };

        try {
            // The copy is private until it takes the database file's name.
            const int created = createPrivate(temp);
            if (created < 0) {
                const int err = errno;
                throw ioError(kindOfErrno(err),
                              QStringLiteral("The temporary file %1 could not be created: %2.")
                                  .arg(QDir::toNativeSeparators(temp), osText(err)));
            }
            ::close(created);
            const PageLedger ledger(temp);
            {
                Database reader =
                    Database::open(source, DatabaseFile::password(), PageLedger::vfsName());
                StatementWatch watch(reader, [&] {
                    return !progress || progress(std::min(QFileInfo(temp).size(), inUse), total);
                });
                reader.execute(QStringLiteral("VACUUM INTO ?"), {temp});
            }
            // VACUUM INTO flushes what it wrote only as far as the
            // connection's synchronous setting asks; the copy is flushed here
            // whatever that is, before the check reads it back from the disk.
            const int fd = ::open(nativePath(temp).constData(), O_RDONLY | O_CLOEXEC);
            int err = fd < 0 ? errno : 0;
            if (err == 0)
                err = applyOwner(fd, owner);
            if (err == 0 && ::fsync(fd) != 0)
                err = errno;
            if (fd >= 0)
                ::close(fd);
            if (err != 0) {
                throw ioError(kindOfErrno(err), QStringLiteral("The compacted copy could not be "
                                                               "written to the disk: %1.")
                                                    .arg(osText(err)));
            }
            checkCopy(temp, ledger, expected, [&](qint64 done, qint64 of) {
                const qint64 part = of > 0 ? inUse * done / of : 0;
                return !progress || progress(inUse + std::min(part, inUse * 19 / 20), total);
            });
            // The last moment to stop: after the rename the file is the new one.
            goOn(total);
            syncDirectory(dir);
            if (::rename(nativePath(temp).constData(), nativePath(source).constData()) != 0) {
                const int err = errno;
                throw ioError(kindOfErrno(err),
                              QStringLiteral("The compacted copy could not take the "
                                             "database file's name: %1.")
                                  .arg(osText(err)));
            }
        } catch (...) {
            removeIfPresent(temp);
            removeIfPresent(temp + QStringLiteral("-journal"));
            throw;
        }
    }
    // The session's connection still reads the old file, now without a name.
    m_session.reopen();
    syncDirectory(dir);
}

// ---------------------------------------------------------------- backup

namespace {

BackupOutcome outcomeOfErrno(int err)
{
    switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return BackupOutcome::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
        return BackupOutcome::PermissionDenied;
    case ENOENT:
    case ENOTDIR:
        return BackupOutcome::PathNotFound;
    case EISDIR:
    case ENAMETOOLONG:
    case EINVAL:
    case ELOOP:
        return BackupOutcome::BadPath;
    default:
        return BackupOutcome::Failed;
    }
}

BackupResult failure(int err)
{
    return {outcomeOfErrno(err), osText(err)};
}

int writeAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        size -= std::size_t(n);
    }
    return 0;
}

// Copies the open source file into the open file out and flushes it;
// returns 0 or errno.
int copyInto(int in, int out, const Writer &write)
{
    int err = 0;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            break;
        }
        if (n == 0)
            break;
        if ((err = write(out, buffer, std::size_t(n))) != 0)
            break;
    }
    if (err == 0 && ::fsync(out) != 0)
        err = errno;
    return err;
}

// The path a destination finally names: links followed, the folder in its
// canonical form (the file itself need not exist).
QString resolvedPath(const QString &path)
{
    QString p = QFileInfo(path).absoluteFilePath();
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo fi(p);
        if (!fi.isSymLink())
            break;
        p = fi.symLinkTarget();
    }
    const QFileInfo fi(p);
    const QString dir = QFileInfo(fi.absolutePath()).canonicalFilePath();
    return (dir.isEmpty() ? fi.absolutePath() : dir) + QLatin1Char('/') + fi.fileName();
}

// True when writing destination would replace the database, one of the
// files the engine keeps beside it (a backup there would be taken for a
// leftover journal and deleted), or the compacting copy.
bool isDatabaseOrCompanion(const QString &destination, const QString &source)
{
    const QString target = resolvedPath(destination);
    const QString db = resolvedPath(source);
    for (const QString &name :
         {db, db + QStringLiteral("-journal"), db + QStringLiteral("-wal"),
          db + QStringLiteral("-shm"), resolvedPath(compactTempPathBeside(source)),
          resolvedPath(compactTempPathBeside(source)) + QStringLiteral("-journal")}) {
        if (target == name)
            return true;
    }
    // Another name of the same file (a hard link).
    struct stat a, b;
    return ::stat(nativePath(destination).constData(), &a) == 0 &&
           ::stat(nativePath(source).constData(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

const QRegularExpression &partName()
{
    static const QRegularExpression re(QStringLiteral("^\\..+\\.part-[0-9a-f]{8}$"));
    return re;
}

// A copy of the program writing a temporary backup holds a lock on it for
// as long as it writes; a file nobody holds, and that has not changed for a
// while, was left by a copy that stopped.
void removeLeftoverParts(const QString &folder)
{
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo &f : files) {
        if (f.isSymLink() || !partName().match(f.fileName()).hasMatch() ||
            f.lastModified().secsTo(QDateTime::currentDateTime()) < 10)
            continue;
        const QByteArray path = nativePath(f.absoluteFilePath());
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());
        ::close(fd);
    }
}

void removeLeftoverCompactCopy()
{
    const QString source = ProgramDir::databasePath();
    const QString temp = MaintenanceStore::compactTempPath();
    const QString journal = temp + QStringLiteral("-journal");
    if (Pg::isUrl(source))
        return;
    if ((!QFileInfo::exists(temp) && !QFileInfo::exists(journal)) || !QFileInfo::exists(source))
        return;
    try {
        Database db = Database::open(source, DatabaseFile::password());
        // Compacting holds the write lock from before it makes its copy to
        // after the copy took the file's name: while it is free, the copy
        // is nobody's work. No waiting here.
        sqlite3_busy_handler(db.handle(), nullptr, nullptr);
        if (sqlite3_exec(db.handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            return;
        removeIfPresent(temp);
        removeIfPresent(journal);
        sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    } catch (const DbError &) {
        // A file that does not open is left for the window that opens it to report.
    }
}

} // namespace

void MaintenanceStore::removeLeftovers(const QString &folder)
{
    removeLeftoverCompactCopy();
    removeLeftoverParts(ProgramDir::path());
    if (!folder.isEmpty())
        removeLeftoverParts(folder);
}

BackupResult MaintenanceStore::backupTo(const QString &destination, const Writer &writer)
{
    const QFileInfo dest(destination);
    if (destination.isEmpty() || destination.endsWith(QLatin1Char('/')) ||
        dest.fileName().isEmpty() || dest.isDir())
        return {BackupOutcome::BadPath, QString()};
    const QString dir = dest.absolutePath();
    const QFileInfo dirInfo(dir);
    if (!dirInfo.exists() || !dirInfo.isDir())
        return {BackupOutcome::PathNotFound, QString()};
    if (Pg::isUrl(m_session.path()))
        return Pg::backupTo(m_session.path(), destination);
    const Writer write = writer ? writer : Writer(writeAll);

    const QString source = m_session.path();
    if (isDatabaseOrCompanion(destination, source))
        return {BackupOutcome::PermissionDenied, QString()};
    if (::access(nativePath(dir).constData(), W_OK | X_OK) != 0)
        return {BackupOutcome::FolderNotWritable, osText(errno)};
    removeLeftovers(dir);

    try {
        // A read transaction: no other copy of the program can commit while
        // the file is read, so the copy is one consistent state of it.
        ReadTransaction reading(m_session.db());

        const int in = ::open(nativePath(source).constData(), O_RDONLY | O_CLOEXEC);
        if (in < 0)
            return {BackupOutcome::Failed, osText(errno)};
        const QString temp =
            QStringLiteral("%1/.%2.part-%3")
                .arg(dir, dest.fileName())
                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        // Private until renamed; locked while written, so another copy's
        // clean-up leaves it alone.
        const int out = createPrivate(temp);
        if (out < 0) {
            const int err = errno;
            ::close(in);
            if (outcomeOfErrno(err) == BackupOutcome::PermissionDenied)
                return {BackupOutcome::FolderNotWritable, osText(err)};
            return failure(err);
        }
        ::flock(out, LOCK_EX);
        int err = copyInto(in, out, write);
        ::close(in);
        QString damage;
        if (err == 0) {
            // The copy must open as ours and read back whole before it
            // counts as a backup.
            try {
                Database copy = Database::open(temp, DatabaseFile::password());
                Query check = copy.query(QStringLiteral("PRAGMA quick_check(1)"));
                if (!check.next() || check.text(0) != QLatin1String("ok"))
                    damage = check.atEnd() ? QString() : check.text(0);
            } catch (const DbError &e) {
                damage = e.message();
                if (damage.isEmpty())
                    damage = QStringLiteral("it does not open");
            }
        }
        if (err == 0 && damage.isEmpty())
            err = applyOwner(out, ownerOf(source));
        if (err == 0 && damage.isEmpty() &&
            ::rename(nativePath(temp).constData(), nativePath(destination).constData()) != 0)
            err = errno;
        if (err != 0 || !damage.isEmpty()) {
            ::unlink(nativePath(temp).constData());
            ::close(out);
            if (!damage.isEmpty()) {
                return {BackupOutcome::Failed,
                        QStringLiteral("the copy failed its check (%1). The database file may be "
                                       "damaged: use Check Database in the File menu.")
                            .arg(damage)};
            }
            return failure(err);
        }
        ::close(out);
        syncDirectory(dir);
        return {BackupOutcome::Done, QString()};
    } catch (const DbError &e) {
        return {BackupOutcome::Failed, e.message()};
    }
}

CheckResult MaintenanceStore::checkDatabase(const std::function<bool()> &progress)
{
    Database &db = m_session.db();
    CheckResult result;
    if (db.server()) {
        // The server checks its own pages as it reads them; what is left to
        // look at here is that the books answer.
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM CREATEINVNUM"));
        result.ok = true;
        return result;
    }
    StatementWatch watch(db, progress);
    Query q = db.query(QStringLiteral("PRAGMA integrity_check(100)"));
    while (q.next())
        result.problems << q.text(0);
    result.ok = result.problems == QStringList{QStringLiteral("ok")};
    if (result.ok)
        result.problems.clear();
    return result;
}
