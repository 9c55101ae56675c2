#include "data/maintenancestore.h"

#include "data/session.h"

#include "data/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Deleted = MaintenanceStore::Deleted;
using BackupOutcome = MaintenanceStore::BackupOutcome;
using BackupResult = MaintenanceStore::BackupResult;
using Writer = MaintenanceStore::Writer;

// ------------------------------------------------------------- deleting

Deleted MaintenanceStore::deleteAllPaid()
{
    Database &db = m_session.db();
    Transaction tx(db);
    Deleted d;
    // Each table goes by its own Paid flag: a partial payment row keeps No
    // and stays, while the row of the payment that settled the invoice goes.
    d.invoices = db.execute(QStringLiteral("DELETE FROM ARINVOICE WHERE Paid=TRUE"));
    d.lines = db.execute(QStringLiteral("DELETE FROM ARINVDETAIL WHERE Paid=TRUE"));
    d.payments = db.execute(QStringLiteral("DELETE FROM AmountPaid WHERE Paid=TRUE"));
    tx.commit();
    return d;
}

int MaintenanceStore::countOpenInvoices(qint64 number)
{
    Database &db = m_session.db();
    return int(
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM ARINVOICE WHERE CustInv=? AND Paid=FALSE"),
                  {number})
            .value_or(0));
}

Deleted MaintenanceStore::deleteInvoice(qint64 number)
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

// Flushes a file's contents to the disk; returns 0 or errno.
int syncFile(const QString &path)
{
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int rc = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return rc;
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

QString MaintenanceStore::compactTempPath() const
{
    return QFileInfo(m_session.path()).absolutePath() + QStringLiteral("/quorvo1.mdb");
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

void checkCopy(const QString &copyPath, const QList<QPair<QString, qint64>> &expected)
{
    const auto damaged = [&] {
        return ioError(DbError::Kind::Corrupt,
                       QStringLiteral("The compacted copy %1 failed its check.")
                           .arg(QDir::toNativeSeparators(copyPath)));
    };
    if (!QFileInfo(copyPath).isFile())
        throw damaged();
    Database copy = Database::open(copyPath, DatabaseFile::password());
    Query check = copy.query(QStringLiteral("PRAGMA integrity_check"));
    if (!check.next() || check.text(0) != QLatin1String("ok"))
        throw damaged();
    if (tableCounts(copy) != expected)
        throw damaged();
}

// Makes the checked, flushed compact copy and renames it over the source.
void replaceWithCompactCopy(const QString &source, const QString &temp,
                            const QList<QPair<QString, qint64>> &expected)
{
    const QString dir = QFileInfo(source).absolutePath();
    try {
        {
            Database reader = Database::open(source, DatabaseFile::password());
            reader.execute(QStringLiteral("VACUUM INTO ?"), {temp});
        }
        checkCopy(temp, expected);
        // VACUUM INTO does not flush what it wrote.
        if (const int err = syncFile(temp)) {
            throw ioError(kindOfErrno(err), QStringLiteral("The compacted copy could not be "
                                                           "written to the disk: %1.")
                                                .arg(osText(err)));
        }
        syncDirectory(dir);
        if (::rename(nativePath(temp).constData(), nativePath(source).constData()) != 0) {
            const int err = errno;
            throw ioError(kindOfErrno(err), QStringLiteral("The compacted copy could not take the "
                                                           "database file's name: %1.")
                                                .arg(osText(err)));
        }
    } catch (...) {
        removeIfPresent(temp);
        throw;
    }
}

} // namespace

void MaintenanceStore::compact()
{
    const QString source = m_session.path();
    const QString temp = compactTempPath();
    const QString dir = QFileInfo(source).absolutePath();

    // A copy left by an interrupted run is never the good one: the
    // database file is only replaced by a copy that passed its check.
    if (!removeIfPresent(temp)) {
        const int err = errno;
        throw ioError(kindOfErrno(err), QStringLiteral("The old temporary file %1 could not be "
                                                       "removed: %2.")
                                            .arg(QDir::toNativeSeparators(temp), osText(err)));
    }

    // Holding the write lock keeps another copy of the program from
    // committing anything between the snapshot and the rename; a writer
    // that was waiting finds the file moved and is refused, not lost.
    {
        Database &original = m_session.db();
        Transaction lock(original);
        replaceWithCompactCopy(source, temp, tableCounts(original));
    }
    // The session's connection still reads the old file.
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

// Copies the open source file into a new file at temp; returns 0 or errno.
int copyInto(int in, const QString &temp, const Writer &write)
{
    const int out =
        ::open(nativePath(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0)
        return errno;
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
    if (::close(out) != 0 && err == 0)
        err = errno;
    return err;
}

} // namespace

BackupResult MaintenanceStore::backupTo(const QString &destination, const Writer &writer)
{
    const Writer write = writer ? writer : Writer(writeAll);
    const QFileInfo dest(destination);
    if (destination.isEmpty() || destination.endsWith(QLatin1Char('/')) ||
        dest.fileName().isEmpty() || dest.isDir())
        return {BackupOutcome::BadPath, QString()};
    const QString dir = dest.absolutePath();
    const QFileInfo dirInfo(dir);
    if (!dirInfo.exists() || !dirInfo.isDir())
        return {BackupOutcome::PathNotFound, QString()};

    const QString source = m_session.path();
    try {
        // A read transaction: no other copy of the program can commit while
        // the file is read, so the copy is one consistent state of it.
        // It ends when the guard goes, whichever way this returns.
        Database &db = m_session.db();
        ReadTransaction reading(db);

        if (dest.exists() && dest.canonicalFilePath() == QFileInfo(source).canonicalFilePath())
            return {BackupOutcome::PermissionDenied, QString()};

        const int in = ::open(nativePath(source).constData(), O_RDONLY | O_CLOEXEC);
        if (in < 0)
            return {BackupOutcome::Failed, osText(errno)};
        const QString temp =
            QStringLiteral("%1/.%2.part-%3")
                .arg(dir, dest.fileName())
                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        int err = copyInto(in, temp, write);
        ::close(in);
        if (err == 0 &&
            ::rename(nativePath(temp).constData(), nativePath(destination).constData()) != 0)
            err = errno;
        if (err != 0) {
            ::unlink(nativePath(temp).constData());
            return failure(err);
        }
        syncDirectory(dir);
        return {BackupOutcome::Done, QString()};
    } catch (const DbError &e) {
        return {BackupOutcome::Failed, e.message()};
    }
}
