/*
 * Creates the books' tables on a PostgreSQL server, copies a books file into them, and writes a
 * server's books back into a new file. Every table of Schema is read in pages of PageRows rows in
 * rowid order through the one readPage template, for the file and the server alike, so both sides'
 * values pass through storedValue in the same shape. After each copy, compareBooks reads both
 * sides again page by page and throws on any difference, inside the transaction that did the
 * writing and before its commit. creationStatements is shared by createBooks and copyBooks.
 */
#include "data/pg/pgbooks.h"

#include "data/database.h"
#include "data/pg/pgconnection.h"
#include "data/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <limits>

namespace Pg {

namespace {

using FT = Schema::FieldType;

// Rows are moved in pages, so neither side holds a whole table at once.
constexpr int PageRows = 20000;

// Example: a text field Name of size 30 that is not a key gives: Name text COLLATE "C" CHECK
// (char_length(Name) <= 30). A YesNo column can never be NULL and holds only 0 or 1.
QString columnSql(const Schema::Field &f)
{
    const QString n = f.name;
    switch (f.type) {
    case FT::Text:
        // A key is a blank-padded text: the server then compares it, and
        // keeps it unique, with trailing blanks ignored, as the file does.
        return QStringLiteral("%1 %2 COLLATE \"C\" CHECK (char_length(%1) <= %3)")
            .arg(n, f.rtrimKey ? QStringLiteral("bpchar") : QStringLiteral("text"))
            .arg(f.size);
    case FT::Long:
        return QStringLiteral("%1 integer").arg(n);
    case FT::Integer:
        return QStringLiteral("%1 smallint").arg(n);
    case FT::Double:
        return QStringLiteral("%1 double precision").arg(n);
    case FT::Currency:
        return QStringLiteral("%1 bigint").arg(n);
    case FT::Date:
        return QStringLiteral("%1 date").arg(n);
    case FT::YesNo:
        return QStringLiteral("%1 smallint NOT NULL DEFAULT 0 CHECK (%1 IN (0, 1))").arg(n);
    }
    return n;
}

QStringList fieldNames(const Schema::Table &t)
{
    QStringList names;
    for (const Schema::Field &f : t.fields)
        names << f.name;
    return names;
}

// One stored value, read the same way from the file and from the server,
// so the two can be compared and written to the other side.
template <typename Row>
SqlValue storedValue(const Row &row, int column, const Schema::Field &f, const QString &table)
{
    // The kind of value follows the field's type rather than what the row holds, so a Currency or
    // YesNo field compares as a 64-bit integer on either side.
    if (row.isNull(column))
        return SqlValue();
    switch (f.type) {
    case FT::Text:
        return SqlValue(row.text(column));
    case FT::Long:
    case FT::Integer:
    case FT::YesNo:
    case FT::Currency:
        return SqlValue(row.integer(column));
    case FT::Double:
        return SqlValue(row.real(column));
    case FT::Date: {
        const QDate d = row.date(column);
        // A date field the row cannot read as a date stops the whole copy with a Corrupt error
        // naming the field, the table and the raw text, rather than carrying a NULL across.
        if (!d.isValid()) {
            throw DbError(DbError::Kind::Corrupt,
                          QStringLiteral("The field %1 of a row in table %2 holds \"%3\", which "
                                         "is not a date. Correct it in the file, then copy again.")
                              .arg(f.name, table, row.text(column)));
        }
        return SqlValue(d);
    }
    }
    return SqlValue();
}

// Text for the server's row copy: integers in decimal, doubles with 17 significant digits so they
// read back as the same double, texts as they are; any other held kind gives nullopt.
std::optional<QString> copyText(const SqlValue &v)
{
    const auto &x = v.get();
    if (const auto *n = std::get_if<qint64>(&x))
        return QString::number(*n);
    if (const auto *d = std::get_if<double>(&x))
        return QString::number(*d, 'g', 17);
    if (const auto *s = std::get_if<QString>(&x))
        return *s;
    return std::nullopt;
}

struct Page
{
    std::vector<qint64> rowids;
    std::vector<std::vector<SqlValue>> rows;
};

// Column 0 is the rowid and the fields follow from column 1. Callers start with the lowest qint64
// so the first page begins at the smallest rowid, and an empty page marks the end of the table.
template <typename Source> Page readPage(Source &source, const Schema::Table &t, qint64 after)
{
    const QString sql = QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid > ? ORDER BY rowid "
                                       "LIMIT %3")
                            .arg(fieldNames(t).join(QStringLiteral(", ")), t.name)
                            .arg(PageRows);
    auto q = source.query(sql, {after});
    Page page;
    while (q.next()) {
        page.rowids.push_back(q.integer(0));
        std::vector<SqlValue> row;
        row.reserve(t.fields.size());
        for (size_t i = 0; i < t.fields.size(); ++i)
            row.push_back(storedValue(q, int(i) + 1, t.fields[i], t.name));
        page.rows.push_back(std::move(row));
    }
    return page;
}

// Values compare as variants, so the same number held once as an integer and once as a double
// counts as a difference; storedValue picking the kind by field type keeps both sides alike.
bool samePages(const Page &a, const Page &b)
{
    if (a.rowids != b.rowids || a.rows.size() != b.rows.size())
        return false;
    for (size_t r = 0; r < a.rows.size(); ++r) {
        for (size_t c = 0; c < a.rows[r].size(); ++c) {
            if (a.rows[r][c].get() != b.rows[r][c].get())
                return false;
        }
    }
    return true;
}

// Reads both sides of every table page by page; throws when they differ.
template <typename A, typename B> void compareBooks(A &a, B &b, const QString &what)
{
    for (const Schema::Table &t : Schema::tables()) {
        // Both sides are paged from the same rowid. Because pages are compared before the empty
        // check, rows that only b holds past a's last row still show as a difference: a empty, b
        // with one row, rowids differ, throw.
        qint64 after = std::numeric_limits<qint64>::min();
        for (;;) {
            const Page pa = readPage(a, t, after);
            const Page pb = readPage(b, t, after);
            if (!samePages(pa, pb)) {
                throw DbError(DbError::Kind::Corrupt,
                              QStringLiteral("%1 failed its check: table %2 differs from the "
                                             "original. Nothing was kept; try again.")
                                  .arg(what, t.name));
            }
            if (pa.rowids.empty())
                break;
            after = pa.rowids.back();
        }
    }
}

bool hasTable(Connection &c, const QString &name)
{
    // The server keeps unquoted table names in lower case, so the name is lowered before the
    // lookup; only tables of the current schema count.
    return c.scalar(QStringLiteral("SELECT count(*) FROM pg_catalog.pg_tables "
                                   "WHERE schemaname = current_schema() AND tablename = ?"),
                    {name.toLower()})
               .value_or(0) > 0;
}

// Which of our tables already exist at the server.
QStringList existingTables(Connection &c)
{
    QStringList found;
    for (const Schema::Table &t : Schema::tables()) {
        if (hasTable(c, t.name))
            found << t.name;
    }
    // QuorvoBooks marks a database this program built; copyBooks tells by it whether it may empty
    // and refill the tables.
    if (hasTable(c, QStringLiteral("QuorvoBooks")))
        found << QStringLiteral("QuorvoBooks");
    return found;
}

} // namespace

// Statements come in order: tables, indexes, functions, triggers, the version table, then the
// starter rows when asked. The rowid is an identity only by default, so a copy may give each row
// its own rowid.
QStringList creationStatements(bool starterRows)
{
    QStringList sql;
    for (const Schema::Table &t : Schema::tables()) {
        QStringList columns;
        for (const Schema::Field &f : t.fields)
            columns << columnSql(f);
        // The file's row order (first company row, terms in the order
        // entered) is kept by a row number, as the file keeps its own.
        columns << QStringLiteral("rowid bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
        sql << QStringLiteral("CREATE TABLE %1 (%2)")
                   .arg(t.name, columns.join(QStringLiteral(", ")));
    }
    sql << indexStatements(false);
    // The two functions of the file's engine the report definitions use:
    // a date moved by a modifier such as '+30 days', and a number put into
    // a text such as '%.1f%%'.
    sql << QStringLiteral("CREATE FUNCTION date(d date, modifier text) RETURNS date LANGUAGE sql "
                          "IMMUTABLE AS $$SELECT (d + modifier::interval)::date$$")
        << QStringLiteral(
               "CREATE FUNCTION printf(fmt text, v numeric) RETURNS text LANGUAGE sql IMMUTABLE "
               "AS $$SELECT replace(replace(replace(fmt, '%.1f', round(v, 1)::text), '%.2f', "
               "round(v, 2)::text), '%%', '%')$$");
    // Every change to the books is announced once per transaction, so
    // other clerks' lists learn of it.
    sql << QStringLiteral("CREATE FUNCTION quorvo_changed() RETURNS trigger LANGUAGE plpgsql "
                          "AS $$BEGIN PERFORM pg_notify('%1', ''); RETURN NULL; END$$")
               .arg(QLatin1String(ChangeChannel));
    for (const Schema::Table &t : Schema::tables()) {
        // The trigger covers TRUNCATE as well, so the emptying done by copyBooks is announced too.
        sql << QStringLiteral("CREATE TRIGGER %1_changed AFTER INSERT OR UPDATE OR DELETE OR "
                              "TRUNCATE ON %1 FOR EACH STATEMENT EXECUTE FUNCTION "
                              "quorvo_changed()")
                   .arg(t.name);
    }
    sql << QStringLiteral("CREATE TABLE QuorvoBooks (ApplicationId integer NOT NULL, "
                          "SchemaVersion integer NOT NULL)")
        << QStringLiteral("INSERT INTO QuorvoBooks VALUES (%1, %2)")
               .arg(Schema::ApplicationId)
               .arg(Schema::SchemaVersion);
    if (starterRows) {
        for (const Schema::StarterRows &rows : Schema::starterRows()) {
            for (const QString &value : rows.values) {
                QString quoted = value;
                // Starter values go into the SQL text as literals with single quotes doubled:
                // O'Neil becomes 'O''Neil'.
                quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
                sql << QStringLiteral("INSERT INTO %1 (%2) VALUES ('%3')")
                           .arg(rows.table, rows.field, quoted);
            }
        }
        sql << Schema::starterTermDays();
    }
    return sql;
}

void createBooks(const QString &url)
{
    auto c = Connection::openRaw(url);
    // Any one of the books' tables, or QuorvoBooks, makes the database refuse creation; otherwise
    // every statement, starter rows included, runs in one transaction.
    const QStringList existing = existingTables(*c);
    if (!existing.isEmpty()) {
        throw DbError(DbError::Kind::Constraint,
                      QStringLiteral("The database %1 already holds tables of the books (%2); "
                                     "nothing was changed.")
                          .arg(displayName(url), existing.join(QStringLiteral(", "))));
    }
    c->transact([&] {
        for (const QString &sql : creationStatements(true))
            c->execute(sql);
    });
    c->loadColumnTypes();
}

QList<CopyCounts> copyBooks(const QString &file, const QString &password, const QString &url,
                            const CopyProgress &progress)
{
    if (!QFileInfo(file).isFile()) {
        throw DbError(DbError::Kind::FileNotFound,
                      QStringLiteral("The database file %1 does not exist.")
                          .arg(QDir::toNativeSeparators(file)));
    }
    Database source = Database::open(file, password);
    // One read transaction: the copy is one consistent state of the file.
    source.execute(QStringLiteral("BEGIN"));

    auto target = Connection::openRaw(url);
    const QStringList existing = existingTables(*target);
    const bool made = existing.contains(QStringLiteral("QuorvoBooks"));
    // Three cases: an empty database gets the whole schema; a database this program made may hold
    // only starter rows and is emptied; tables without QuorvoBooks are refused.
    if (!existing.isEmpty() && !made) {
        throw DbError(DbError::Kind::Constraint,
                      QStringLiteral("The database %1 holds some tables of the books (%2) but "
                                     "was not made by Quorvo; nothing was copied.")
                          .arg(displayName(url), existing.join(QStringLiteral(", "))));
    }
    if (made) {
        // Only the starter rows may be there: books are never merged.
        for (const char *table :
             {"ARINVOICE", "ARINVDETAIL", "AmountPaid", "Customer", "Inventory", "COMPANY"}) {
            if (target->scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table)))
                    .value_or(0) > 0) {
                throw DbError(DbError::Kind::Constraint,
                              QStringLiteral("The database %1 already holds books (table %2 has "
                                             "rows). Copy into an empty database; nothing was "
                                             "copied.")
                                  .arg(displayName(url), QLatin1String(table)));
            }
        }
    }

    QList<CopyCounts> counts;
    target->transact(
        [&] {
            // counts starts empty on each run of the body, so the result holds one entry per table
            // however often transact runs it.
            counts.clear();
            if (made) {
                QStringList names;
                for (const Schema::Table &t : Schema::tables())
                    names << t.name;
                // Starter rows are truncated too: the copy brings the file's own rows in their
                // place.
                target->execute(
                    QStringLiteral("TRUNCATE %1").arg(names.join(QStringLiteral(", "))));
            } else {
                for (const QString &sql : creationStatements(false))
                    target->execute(sql);
                target->loadColumnTypes();
            }
            for (const Schema::Table &t : Schema::tables()) {
                QStringList columns = fieldNames(t);
                columns << QStringLiteral("rowid");
                qint64 copied = 0;
                qint64 after = std::numeric_limits<qint64>::min();
                // copyRows asks for one row at a time; when the current page is used up the next
                // one is read after its last rowid, and an empty page ends the table. Progress is
                // told at each page boundary with the rows sent so far. Each row sends the field
                // values and then the rowid, matching the column list.
                Page page = readPage(source, t, after);
                size_t at = 0;
                target->copyRows(t.name, columns, [&](QList<std::optional<QString>> &row) {
                    if (at == page.rows.size()) {
                        if (page.rowids.empty())
                            return false;
                        after = page.rowids.back();
                        page = readPage(source, t, after);
                        at = 0;
                        if (page.rows.empty())
                            return false;
                        if (progress)
                            progress(t.name, copied);
                    }
                    for (const SqlValue &v : page.rows[at])
                        row << copyText(v);
                    row << QString::number(page.rowids[at]);
                    ++at;
                    ++copied;
                    return true;
                });
                // The sequence's next value is set to the largest copied rowid plus one, not yet
                // used ('false'), so later inserts number above the copied rows: max 57 gives 58,
                // an empty table 1.
                target->execute(
                    QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', 'rowid')::regclass, "
                                   "coalesce(max(rowid), 0) + 1, 'false') FROM %1")
                        .arg(t.name.toLower()));
                if (progress)
                    progress(t.name, copied);
                counts.append({t.name, copied});
            }
            target->loadColumnTypes();
            // The check reads the target's own uncommitted rows; a difference throws before the
            // transaction commits.
            compareBooks(source, *target, QStringLiteral("The copy"));
        },
        1);
    target->loadColumnTypes();
    return counts;
}

void writeFileCopy(Connection &source, const QString &path, const QString &password)
{
    DatabaseFile::create(path, password);
    // A connection already inside a transaction is read in that state; otherwise a snapshot is
    // begun so every table comes from one state, and ended with a rollback since it only read.
    const bool ownSnapshot = !source.inTransaction();
    if (ownSnapshot)
        source.beginSnapshot();
    try {
        Database copy = Database::open(path, password);
        Transaction tx(copy);
        // Every table of the new file is emptied first, so the file holds only the server's rows.
        for (const Schema::Table &t : Schema::tables())
            copy.execute(QStringLiteral("DELETE FROM %1").arg(t.name));
        for (const Schema::Table &t : Schema::tables()) {
            QStringList marks;
            // The loop runs fields + 1 times: the first mark is for the rowid, which each row's
            // params also put first.
            for (size_t i = 0; i <= t.fields.size(); ++i)
                marks << QStringLiteral("?");
            const QString insert = QStringLiteral("INSERT INTO %1 (rowid, %2) VALUES (%3)")
                                       .arg(t.name, fieldNames(t).join(QStringLiteral(", ")),
                                            marks.join(QStringLiteral(", ")));
            qint64 after = std::numeric_limits<qint64>::min();
            for (;;) {
                const Page page = readPage(source, t, after);
                if (page.rowids.empty())
                    break;
                for (size_t r = 0; r < page.rows.size(); ++r) {
                    Params params{page.rowids[r]};
                    params.insert(params.end(), page.rows[r].begin(), page.rows[r].end());
                    copy.execute(insert, params);
                }
                after = page.rowids.back();
            }
        }
        // The check runs before the commit. On a throw, the copy and its transaction go out of
        // scope before the catch runs, so the file is closed when it is removed.
        compareBooks(source, copy, QStringLiteral("The backup copy"));
        tx.commit();
        if (ownSnapshot)
            source.rollback();
    } catch (...) {
        if (ownSnapshot)
            source.rollback();
        QFile::remove(path);
        throw;
    }
}

} // namespace Pg
