#pragma once

#include "data/database.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

// The reads a report makes. A report definition gives the pieces of its
// query; the selection formula arrives as a condition with bound values.
// The selection's keys are read in report order a page's worth at a time
// (KeyStream), each read a seek in an index that gives that order, so the
// first page of a report over years of invoices needs no sort of them all;
// the rows of those records are then read by key.
class Session;

namespace ReportData {

// A value as the file holds it: nothing, a whole number (also money in
// ten-thousandths and flags), a real number or a text (also ISO dates).
using Value = std::variant<std::monostate, qint64, double, QString>;

// Values a definition's SQL names as @name (the day a report runs as of:
// @asOf), bound as parameters like the formula's values.
using NamedValues = QHash<QString, Value>;

struct QueryParts
{
    QString select;      // the columns of a report row
    QString from;        // tables and joins of a report row
    QString masterFrom;  // tables the records are selected from (default: from)
    QString where;       // fixed condition of the report, may be empty
    QString orderBy;     // report order of the records
    QString detailOrder; // order of the rows within one record, may be empty
    QString key;         // the column that names one record, e.g. ARINVOICE.CustInv
};

struct Column
{
    QString name;
    QString
        declaredType; // the field's type in the file (CURRENCY, DATE ...), empty for expressions
};

struct RowSet
{
    std::vector<Column> columns;
    std::vector<std::vector<Value>> rows;
};

// A report's reads are bounded: the definition file's query pieces may only
// read the program's own tables, in one statement each, and each statement
// stops when keepGoing answers false (DbError Cancelled) or when it runs
// longer than the time limit (DbError TimedOut). A refused piece is a
// DbError Refused whose message says what it asked for.
using KeepGoing = std::function<bool()>;
// Milliseconds one statement of a report may run; tests shorten it.
qint64 timeLimit();
void setTimeLimit(qint64 ms);

// Opens a report's database. Unlike Database::open, a missing file is an
// error (a report never creates an empty file in place of the user's data).
Database openForReport(const QString &path, const QString &password);

// Where a report reads its rows: through the program's session when the
// report reads the session's own file with its password, else through a
// connection of its own, opened here. Every read asks db() again, so a
// report left open across a compact reads the new file.
class Source
{
public:
    // session may be null (a report run without the program around it).
    // Throws DbError when the file is missing or, read without the session,
    // does not open; through the session, the first db() opens it.
    Source(Session *session, const QString &path, const QString &password);
    ~Source();
    Source(const Source &) = delete;
    Source &operator=(const Source &) = delete;

    Database &db();

private:
    Session *m_session = nullptr;
    std::unique_ptr<Database> m_own;
};

// The keys of the selected records, in report order. `filter` is the
// selection formula's condition (empty: every record), ANDed with the
// definition's own condition.
std::vector<Value> selectKeys(Database &db, const QueryParts &parts, const QString &filter,
                              const Params &filterParams, const KeepGoing &keepGoing = {},
                              const NamedValues &named = {});

// Reads the keys of the selected records in report order, a few at a time:
// each read continues after the last key it gave ("keyset" paging), so it
// costs the same at the end of a long report as at its start. The same
// condition as selectKeys. An order this cannot continue from (a
// descending term, a collation) is read whole on the first call instead.
class KeyStream
{
public:
    KeyStream(const QueryParts &parts, const QString &filter, const Params &filterParams,
              const NamedValues &named = {});

    // Up to `limit` more keys; fewer at the end, none after it.
    std::vector<Value> next(Database &db, int limit, const KeepGoing &keepGoing = {});
    bool atEnd() const { return m_end; }

    // Whether nextRecords applies: each record is one row of the report's
    // tables (no masterFrom) and the order can be continued from a key.
    bool readsRows() const;
    // Up to `limit` more keys like next(), with their report rows (the
    // columns of `select`), read by the same statement: the first page of a
    // report of one row per record costs the one SELECT of its rows.
    struct Records
    {
        std::vector<Value> keys;
        RowSet rows;
    };
    Records nextRecords(Database &db, int limit, const KeepGoing &keepGoing = {});

    // The statement that reads the first keys, for checking its plan.
    QString firstSql() const;

private:
    QString sql(bool after, bool withRows = false) const;
    std::vector<Value> readKeys(Database &db, int limit, RowSet *rows = nullptr);

    QueryParts m_parts;
    QString m_condition;
    QString m_filter;
    Params m_filterParams;
    NamedValues m_named;
    std::vector<Value> m_params;
    QStringList m_terms; // the order's terms, closed by the key
    int m_keyColumn = 0;
    // The statement that reads rows selects the terms that are not among
    // the report's columns (m_extraTerms) and then the report's columns:
    // the column of each term in it. A term the row gives already is not
    // read twice.
    QStringList m_extraTerms;
    std::vector<int> m_rowTermColumns;
    bool m_keyset = true;
    bool m_server = false; // reading from a database server
    bool m_started = false;
    bool m_end = false;
    std::vector<Value> m_last; // the order's values of the last key given
    std::vector<Value> m_all;  // the whole selection when it is read at once
    size_t m_allPos = 0;
};

// The rows of the given records, in report order (the keys must be
// consecutive in the order selectKeys gave them). An empty key list gives
// the columns and no rows.
// With a limit, only `limit` of those rows from the `offset`-th on (the
// records' order with the detail order must then name each row once): a
// record that brings thousands of rows is read a page's worth at a time.
RowSet fetchRows(Database &db, const QueryParts &parts, const std::vector<Value> &keys,
                 const KeepGoing &keepGoing = {}, const NamedValues &named = {}, qint64 limit = 0,
                 qint64 offset = 0);

// A summary over the records the selection chooses (the same condition as
// selectKeys): SELECT select FROM from WHERE key IN (the selection)
// GROUP BY groupBy ORDER BY orderBy. With columnsOnly the summary's columns
// come back and no rows: a report learns them before it lays out page 1,
// and reads the rows (a pass over the whole selection) only when it
// reaches its end.
struct SummaryParts
{
    QString select, from, key, groupBy, orderBy;
};
RowSet fetchSummary(Database &db, const QueryParts &parts, const SummaryParts &summary,
                    const QString &filter, const Params &filterParams,
                    const KeepGoing &keepGoing = {}, const NamedValues &named = {},
                    bool columnsOnly = false);

// What the rows of one group of a report hold, read without reading the
// rows: how many the selection has where the group's column holds a value,
// and the texts of some text columns that may be long. A text of at most
// `plainLetters` letters, all printable ASCII (' ' to '~': no line break,
// tab or letter beyond ASCII), is left out, as are an empty one and NULL;
// each other value comes once.
struct TextColumn
{
    QString name;
    int plainLetters = 0;
};
struct GroupFacts
{
    qint64 rows = 0;
    std::vector<std::vector<Value>> texts; // of each column asked for, in that order
};

// The facts of the selected rows (the condition of selectKeys) whose column
// `group` holds `value`, compared as the layout compares it: trailing blanks
// ignored on a key, NULL with NULL. One statement, served by the index that
// gives the report its order. nullopt when the query's shape does not let
// one statement say so exactly: a record brings several rows (masterFrom),
// the order does not start with the group's column (its rows would not all
// be one run), the group's column is not a plain field of the file that
// compares as the layout does (a key text, a whole number, a date), or a
// text column is not a plain text field of the file.
std::optional<GroupFacts> groupFacts(Database &db, const QueryParts &parts, const QString &filter,
                                     const Params &filterParams, const QString &group,
                                     const Value &value, const std::vector<TextColumn> &texts,
                                     const KeepGoing &keepGoing = {},
                                     const NamedValues &named = {});

// The one statement groupFacts runs (on a server when `server`) and the
// values of its '?' marks in order; its @names take the report's named
// values. nullopt where groupFacts gives nullopt.
struct Statement
{
    QString sql;
    std::vector<Value> values;
};
std::optional<Statement> groupFactsStatement(const QueryParts &parts, const QString &filter,
                                             const Params &filterParams, const QString &group,
                                             const Value &value,
                                             const std::vector<TextColumn> &texts, bool server);

// Whether a record of the query brings several rows (an invoice and its
// lines, a customer and their history): its records come from masterFrom.
bool severalRowsPerRecord(const QueryParts &parts);

// A small query run once per report, such as the company's own row.
RowSet fetchAll(Database &db, const QString &select, const QString &from,
                const KeepGoing &keepGoing = {}, const NamedValues &named = {});

} // namespace ReportData
