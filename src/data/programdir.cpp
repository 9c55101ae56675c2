#include "data/programdir.h"

#include <QCoreApplication>

namespace ProgramDir {

namespace {
QString &overridePath()
{
    static QString dir;
    return dir;
}
QString &namedDatabase()
{
    static QString file;
    return file;
}
} // namespace

void setDatabaseFile(const QString &file)
{
    namedDatabase() = file;
}

QString path()
{
    if (!overridePath().isEmpty())
        return overridePath();
    return QCoreApplication::applicationDirPath();
}

void setPath(const QString &dir)
{
    overridePath() = dir;
}

QString databasePath()
{
    if (!namedDatabase().isEmpty())
        return namedDatabase();
    return path() + QStringLiteral("/quorvo-e.mdb");
}

QString reportsPath()
{
    return path() + QStringLiteral("/Reports");
}

QString helpFilePath()
{
    return path() + QStringLiteral("/quorvohelp.chm");
}

} // namespace ProgramDir
