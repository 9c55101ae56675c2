/*
 * Copies the open database file into the backups folder when its bytes differ from the newest copy
 * there, and keeps only the newest kKept copies. makeIfChanged checks the file and prepares the
 * folder. It clears temporaries left by interrupted runs and compares the file with the first
 * entry of copies(). It then writes through MaintenanceStore::backupTo and trims only after that
 * succeeds. Both copies() and keepNewest rely on copy names sorting newest first.
 */
#include "data/safetycopy.h"

#include "data/programdir.h"
#include "data/session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace SafetyCopy {

namespace {

QString baseName()
{
    return QFileInfo(ProgramDir::databasePath()).completeBaseName();
}

QRegularExpression copyPattern()
{
    // A name counts as a copy only if it has the base name (escaped, so its dots match literally),
    // a dash, a four-two-two digit date, a six-digit time and .mdb. Any other file in the folder
    // is never listed or trimmed.
    return QRegularExpression(QStringLiteral("^%1-\\d{4}-\\d{2}-\\d{2}-\\d{6}\\.mdb$")
                                  .arg(QRegularExpression::escape(baseName())));
}

// Byte for byte, stopping at the first difference.
bool sameContents(const QString &a, const QString &b)
{
    QFile fa(a);
    QFile fb(b);
    // Unequal sizes settle it without reading; equal sizes still need the full comparison.
    if (fa.size() != fb.size())
        return false;
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 chunk = 256 * 1024;
    while (!fa.atEnd()) {
        const QByteArray x = fa.read(chunk);
        const QByteArray y = fb.read(chunk);
        // An empty read before the end counts as a difference, so a read error ends the loop
        // instead of repeating it.
        if (x.isEmpty() || x != y)
            return false;
    }
    // The second file must be exhausted too, in case it grew after the size check.
    return fb.atEnd();
}

QString outcomeText(const MaintenanceStore::BackupResult &r)
{
    using O = MaintenanceStore::BackupOutcome;
    switch (r.outcome) {
    case O::DiskFull:
        return QStringLiteral("the disk is full");
    case O::FolderNotWritable:
        return QStringLiteral("the folder may not be written");
    case O::PermissionDenied:
        return QStringLiteral("the copy would replace the database file itself");
    case O::PathNotFound:
    case O::BadPath:
        return QStringLiteral("the folder cannot be used");
    case O::Done:
    case O::Failed:
        break;
    }
    // Done and Failed fall back to the backup's own detail text.
    return r.detail.isEmpty() ? QStringLiteral("an unknown error") : r.detail;
}

QString failureText(const QString &folder, const QString &why)
{
    return QStringLiteral("No safety copy of the database could be made in %1: %2.\n"
                          "The database file itself is unchanged. Make room or fix the folder, "
                          "or copy the file with Backup Database.")
        .arg(QDir::toNativeSeparators(folder), why);
}

// Half-made copies that an interrupted run left behind (a crash, a power
// cut) under the backup's temporary names.
void removeLeftovers(const QDir &dir)
{
    // The temporary names start with a dot, so Hidden is needed for them to be listed where dot
    // files are hidden.
    const QString prefix = QStringLiteral(".%1-").arg(baseName());
    const auto names = dir.entryList({prefix + QStringLiteral("*.mdb.part-*")},
                                     QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
        QFile::remove(dir.filePath(name));
}

void keepNewest()
{
    const QStringList all = copies();
    // copies() is newest first, so removing from index kKept on drops the oldest: with 12 copies
    // and kKept 10, the last two go.
    for (qsizetype i = kKept; i < all.size(); ++i)
        QFile::remove(all.at(i));
}

} // namespace

QStringList copies()
{
    const QDir dir(ProgramDir::backupsPath());
    const QRegularExpression pattern = copyPattern();
    // The time stamp is fixed-width, so reversed name order is newest first.
    QStringList names = dir.entryList(QDir::Files, QDir::Name | QDir::Reversed);
    QStringList out;
    for (const QString &name : std::as_const(names)) {
        if (pattern.match(name).hasMatch())
            out << dir.filePath(name);
    }
    return out;
}

Result makeIfChanged(Session &session, const QDateTime &now, const MaintenanceStore::Writer &writer)
{
    const QString source = session.path();
    if (!QFileInfo(source).isFile())
        return {Result::Status::NoFile, QString(), QString()};

    const QString folder = ProgramDir::backupsPath();
    // The copies hold the whole books: a new folder is the user's alone.
    const bool isNew = !QFileInfo::exists(folder);
    if (QDir().mkpath(folder) && isNew)
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // This is the real test of the folder, whatever mkpath returned: a plain file at that path
    // fails here too.
    if (!QFileInfo(folder).isDir())
        return {Result::Status::Failed, QString(),
                failureText(folder, QStringLiteral("the folder could not be created"))};
    const QDir dir(folder);
    removeLeftovers(dir);

    const QStringList existing = copies();
    // With no copies yet the comparison is skipped and a copy is made; Unchanged writes nothing
    // and returns the newest copy's path.
    if (!existing.isEmpty() && sameContents(source, existing.first()))
        return {Result::Status::Unchanged, existing.first(), QString()};

    const QString target =
        dir.filePath(QStringLiteral("%1-%2.mdb")
                         .arg(baseName(), now.toString(QStringLiteral("yyyy-MM-dd-HHmmss"))));
    const MaintenanceStore::BackupResult r = MaintenanceStore(session).backupTo(target, writer);
    // On failure nothing is trimmed, so the older copies stay as they were.
    if (r.outcome != MaintenanceStore::BackupOutcome::Done)
        return {Result::Status::Failed, QString(), failureText(folder, outcomeText(r))};
    // Trimming after the new copy exists makes it one of the kKept that remain.
    keepNewest();
    return {Result::Status::Made, target, QString()};
}

} // namespace SafetyCopy
