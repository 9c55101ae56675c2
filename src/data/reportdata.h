#pragma once

#include "data/database.h"

#include <QString>

#include <functional>
#include <variant>
#include <vector>

// The reads a report makes. A report definition gives the pieces of its
// query; the selection formula arrives as a condition with bound values.
// The selection is taken once, as a list of record keys in report order, so
// the report shows the records that matched when it was run; the rows of
// those records are read by key, in chunks, as pages are laid out.
namespace ReportData {

// A value as the file holds it: nothing, a whole number (also money in
// ten-thousandths and flags), a real number or a text (also ISO dates).
using Value = std::variant<std::monostate, qint64, double, QString>;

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

// The keys of the selected records, in report order. `filter` is the
// selection formula's condition (empty: every record), ANDed with the
// definition's own condition.
std::vector<Value> selectKeys(Database &db, const QueryParts &parts, const QString &filter,
                              const Params &filterParams, const KeepGoing &keepGoing = {});

// The rows of the given records, in report order (the keys must be
// consecutive in the order selectKeys gave them). An empty key list gives
// the columns and no rows.
RowSet fetchRows(Database &db, const QueryParts &parts, const std::vector<Value> &keys,
                 const KeepGoing &keepGoing = {});

// A small query run once per report, such as the company's own row.
RowSet fetchAll(Database &db, const QString &select, const QString &from,
                const KeepGoing &keepGoing = {});

} // namespace ReportData
