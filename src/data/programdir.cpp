#include "data/programdir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

#include <optional>
#include <unistd.h>

namespace ProgramDir {

namespace {

const QString kDatabaseName = QStringLiteral("quorvo-e.mdb");

struct State
{
    QMutex mutex;
    QString programDir;  // test override
    QString userDataDir; // test override
    QString namedFile;   // --database
    // The choice, made on first use and kept until a setting changes, so
    // that every part of one run works on the same file.
    std::optional<QPair<QString, DatabasePlace>> chosen;
    WritableCheck writable = nullptr;
};

State &state()
{
    static State s;
    return s;
}

QString programDirLocked(const State &s)
{
    if (!s.programDir.isEmpty())
        return s.programDir;
    return QCoreApplication::applicationDirPath();
}

QString userDataLocked(const State &s)
{
    if (!s.userDataDir.isEmpty())
        return s.userDataDir;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString installedDataFor(const QString &programDir)
{
    return QDir::cleanPath(programDir + QStringLiteral("/../share/quorvo"));
}

bool installedLayout(const QString &programDir)
{
    return QFileInfo(programDir).fileName() == QLatin1String("bin") &&
           QFileInfo(installedDataFor(programDir)).isDir();
}

bool writableFolder(const QString &dir)
{
    // access() asks the kernel, so a read-only mount and ACLs count too.
    return ::access(QFile::encodeName(dir).constData(), W_OK | X_OK) == 0;
}

bool isServerUrl(const QString &text)
{
    return text.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

QPair<QString, DatabasePlace> choose(const State &s)
{
    if (!s.namedFile.isEmpty()) {
        // Books on a database server are named by their URL, not a file.
        if (isServerUrl(s.namedFile))
            return {s.namedFile, DatabasePlace::Named};
        return {QFileInfo(s.namedFile).absoluteFilePath(), DatabasePlace::Named};
    }
    const QString program = programDirLocked(s);
    if (!installedLayout(program)) {
        const QString beside = program + u'/' + kDatabaseName;
        const bool writable = s.writable ? s.writable(program) : writableFolder(program);
        if (QFileInfo::exists(beside) || writable)
            return {beside, DatabasePlace::ProgramFolder};
    }
    const QString data = userDataLocked(s);
    // Made here so the first open can create the file in it; when this
    // fails the open says the file cannot be created, naming it.
    QDir().mkpath(data);
    return {data + u'/' + kDatabaseName, DatabasePlace::UserData};
}

const QPair<QString, DatabasePlace> &chosen(State &s)
{
    if (!s.chosen)
        s.chosen = choose(s);
    return *s.chosen;
}

// A file or folder the program brings along: beside the program, else in
// the installed data folder, else (for the real program only) in the
// standard data folders. Missing everywhere: the place beside the program,
// so a message names where it was looked for.
QString programFile(const QString &name)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    const QString program = programDirLocked(s);
    const QString beside = program + u'/' + name;
    if (QFileInfo::exists(beside))
        return beside;
    const QString installed = installedDataFor(program) + u'/' + name;
    if (QFileInfo::exists(installed))
        return installed;
    if (s.programDir.isEmpty()) {
        const QString found = QStandardPaths::locate(
            QStandardPaths::GenericDataLocation, QStringLiteral("quorvo/") + name,
            QStandardPaths::LocateFile | QStandardPaths::LocateDirectory);
        if (!found.isEmpty())
            return found;
    }
    return beside;
}

} // namespace

QString path()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    return programDirLocked(s);
}

void setPath(const QString &dir)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    s.programDir = dir;
    s.chosen.reset();
}

QString userDataPath()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    return userDataLocked(s);
}

void setUserDataPath(const QString &dir)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    s.userDataDir = dir;
    s.chosen.reset();
}

void setDatabaseFile(const QString &file)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    s.namedFile = file;
    s.chosen.reset();
}

void setWritableCheck(WritableCheck check)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    s.writable = check;
    s.chosen.reset();
}

QString databasePath()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    return chosen(s).first;
}

DatabasePlace databasePlace()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    return chosen(s).second;
}

QString databaseFolder()
{
    return QFileInfo(databasePath()).absolutePath();
}

bool isInstalled()
{
    return installedLayout(path());
}

QString installedDataPath()
{
    return installedDataFor(path());
}

QString reportsPath()
{
    return programFile(QStringLiteral("Reports"));
}

QString helpFilePath()
{
    return programFile(QStringLiteral("quorvohelp.chm"));
}

QString backupsPath()
{
    return userDataPath() + QStringLiteral("/backups");
}

} // namespace ProgramDir
