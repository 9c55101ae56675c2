#include "support/damage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace Damage {

namespace {

quint32 readBE(const QByteArray &b, int at)
{
    const auto *p = reinterpret_cast<const unsigned char *>(b.constData()) + at;
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

void writeBE(QByteArray &b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (24 - 8 * i)) & 0xff);
}

} // namespace

bool exec(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    if (error) {
        qWarning("%s: %s", sql, error);
        sqlite3_free(error);
    }
    sqlite3_close(db);
    return rc == SQLITE_OK;
}

bool addUnusedPage(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray header = f.read(100);
    if (header.size() < 100)
        return false;
    const quint32 raw = (quint32(quint8(header[16])) << 8) | quint32(quint8(header[17]));
    const qint64 pageSize = raw == 1 ? 65536 : raw;
    const quint32 pages = readBE(header, 28);
    // The page count, the change counter and its "valid for" copy move
    // together, so the engine trusts the count and rereads the file.
    const quint32 counter = readBE(header, 24) + 1;
    writeBE(header, 28, pages + 1);
    writeBE(header, 24, counter);
    writeBE(header, 92, counter);
    if (!f.seek(0) || f.write(header) != 100)
        return false;
    if (!f.resize(qint64(pages + 1) * pageSize))
        return false;
    return true;
}

bool breakIndex(const QString &path, const QString &index, const QString &otherColumn)
{
    // The index keeps its entries; its definition now names another column.
    const QByteArray sql =
        QStringLiteral("PRAGMA writable_schema = ON; "
                       "UPDATE sqlite_master SET sql = substr(sql, 1, instr(sql, '(')) || '%2)' "
                       "WHERE name = '%1';")
            .arg(index, otherColumn)
            .toUtf8();
    return exec(path, sql.constData());
}

bool leaveHotJournal(const QString &path, const char *sql)
{
    // A copy of the file and its journal taken while the write is half
    // done, put in place of the file once the write has been undone.
    QTemporaryDir scratch;
    const QString copy = scratch.filePath(QStringLiteral("copy.mdb"));
    const QString journalCopy = copy + QStringLiteral("-journal");
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    bool ok = sqlite3_exec(db, "PRAGMA cache_size = 1; BEGIN IMMEDIATE", nullptr, nullptr,
                           nullptr) == SQLITE_OK &&
              sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    const QString journal = path + QStringLiteral("-journal");
    ok = ok && QFileInfo(journal).size() > 0 && QFile::copy(path, copy) &&
         QFile::copy(journal, journalCopy);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    if (!ok)
        return false;
    QFile::remove(path);
    return QFile::copy(copy, path) && QFile::copy(journalCopy, journal);
}

} // namespace Damage
