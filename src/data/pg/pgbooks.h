#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Making and filling the books on a PostgreSQL server.
namespace Pg {

class Connection;

// The statements that make the tables, indexes and change notices on the
// server, from the same schema table as a new file; with the starter rows
// when `starterRows` is set.
QStringList creationStatements(bool starterRows = true);

// Makes the books with their starter rows in the (existing, empty)
// database at url. Throws DbError; refuses a database that already holds
// any of our tables.
void createBooks(const QString &url);

// Progress of a copy: the table being copied and the rows copied so far.
using CopyProgress = std::function<void(const QString &table, qint64 rows)>;

struct CopyCounts
{
    QString table;
    qint64 rows = 0;
};

// Copies the books of a database file into the database at url, in one
// transaction, then reads both back row for row and commits only when they
// agree. The database must be empty, or hold only the starter rows of
// createBooks. Returns the rows copied per table. Throws DbError.
QList<CopyCounts> copyBooks(const QString &file, const QString &password, const QString &url,
                            const CopyProgress &progress = {});

// Writes the books at url into a new database file at path (the same
// format the program opens on its own). Throws DbError.
void writeFileCopy(Connection &source, const QString &path, const QString &password);

} // namespace Pg
