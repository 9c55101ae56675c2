/*
 * Runs the two maintenance tasks for books on a server, each on a connection of its own from
 * Connection::open. compact asks the server for VACUUM (ANALYZE). backupTo writes a file copy
 * under a hidden temporary name beside the destination, then renames it onto the destination,
 * turning DbError kinds and rename errno values into backup outcomes.
 */
#include "data/pg/pgmaintenance.h"

#include "data/database.h"
#include "data/pg/pgbooks.h"
#include "data/pg/pgconnection.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Pg {

void compact(const QString &url)
{
    // VACUUM runs outside any transaction, so on a connection of its own.
    auto c = Connection::open(url);
    c->execute(QStringLiteral("VACUUM (ANALYZE)"));
}

MaintenanceStore::BackupResult backupTo(const QString &url, const QString &destination)
{
    using BackupOutcome = MaintenanceStore::BackupOutcome;
    // The destination's name and folder were checked by the caller.
    const QFileInfo dest(destination);
    const QString dir = dest.absolutePath();
    if (!QFileInfo(dir).isWritable())
        return {BackupOutcome::PermissionDenied, QString()};

    // Same folder as the destination, so the final rename stays within one file system; for
    // example "/b/books.mdb" with the random value 42 gives "/b/.books.mdb.part-0000002a" (8 hex
    // digits, zero-padded).
    const QString temp = QStringLiteral("%1/.%2.part-%3")
                             .arg(dir, dest.fileName())
                             .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    try {
        auto c = Connection::open(url);
        writeFileCopy(*c, temp, DatabaseFile::password());
    } catch (const DbError &e) {
        // A failed copy leaves no partial file behind.
        QFile::remove(temp);
        switch (e.kind()) {
        case DbError::Kind::DiskFull:
            return {BackupOutcome::DiskFull, e.message()};
        case DbError::Kind::ReadOnly:
            return {BackupOutcome::PermissionDenied, e.message()};
        default:
            return {BackupOutcome::Failed, e.message()};
        }
    }
    if (std::rename(QFile::encodeName(temp).constData(),
                    QFile::encodeName(destination).constData()) != 0) {
        // errno is saved before QFile::remove, which may change it.
        const int err = errno;
        QFile::remove(temp);
        return {err == EACCES || err == EPERM || err == EROFS ? BackupOutcome::PermissionDenied
                                                              : BackupOutcome::Failed,
                QString::fromLocal8Bit(std::strerror(err))};
    }
    return {BackupOutcome::Done, QString()};
}

} // namespace Pg
