#pragma once

#include "data/dberror.h"
#include "data/keys.h"
#include "data/money.h"
#include "data/quantity.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace Pg {
class Connection;
class Result;
} // namespace Pg

// A value bound to a statement parameter. Money goes in as its count of
// ten-thousandths, a date as ISO text, a flag as 0 or 1.
class SqlValue
{
public:
    using Variant = std::variant<std::monostate, qint64, double, QString>;

    SqlValue() = default;
    SqlValue(std::nullptr_t) {}
    SqlValue(int v) : m_v(qint64(v)) {}
    SqlValue(qint64 v) : m_v(v) {}
    SqlValue(bool v) : m_v(qint64(v ? 1 : 0)) {}
    SqlValue(double v) : m_v(v) {}
    SqlValue(const QString &v) : m_v(v) {}
    SqlValue(const char *v) : m_v(QString::fromUtf8(v)) {}
    SqlValue(Money v) : m_v(v.raw()) {}
    SqlValue(InvoiceNumber v) : m_v(qint64(v.value())) {}
    SqlValue(CheckNumber v) : m_v(qint64(v.value())) {}
    SqlValue(const CustomerId &v) : m_v(v.text()) {}
    SqlValue(Quantity v) : m_v(v.toStored()) {}
    SqlValue(QDate v);
    explicit SqlValue(Variant v) : m_v(std::move(v)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(m_v); }
    const Variant &get() const { return m_v; }
    // The value moved out of a value about to go.
    Variant take() && { return std::move(m_v); }

private:
    Variant m_v;
};

using Params = std::vector<SqlValue>;
// Field name and value for insertRecord/updateRecord. A QString value for a
// field that is not Text is converted to the field's type first; a text that
// does not convert leaves the field unset (an insert takes the default, an
// update keeps the stored value).
using Fields = std::vector<std::pair<QString, SqlValue>>;

// The marks of an IN list of n bound values: "?,?,?".
QString valueMarks(size_t n);

class Database;
struct StatementCache;
struct StatementColumns;

// A forward cursor over a SELECT. Fields are read by name (any case) or by
// position; a field holding nothing reads as empty text.
class Query
{
public:
    Query(Query &&other) noexcept;
    Query &operator=(Query &&other) noexcept;
    ~Query();

    // Moves to the next row; false at the end.
    bool next();
    // True when the current position holds no row (before next() or after the end).
    bool atEnd() const { return !m_hasRow; }

    int columnCount() const;
    int indexOf(QStringView name) const; // -1 when absent

    bool isNull(int column) const;
    bool isNull(QStringView name) const { return isNull(columnIndex(name)); }
    // Money shows as plain text, a date as "MM/dd/yy", a flag as True/False.
    QString text(int column) const;
    QString text(QStringView name) const { return text(columnIndex(name)); }
    qint64 integer(int column) const;
    qint64 integer(QStringView name) const { return integer(columnIndex(name)); }
    double real(int column) const;
    double real(QStringView name) const { return real(columnIndex(name)); }
    Money money(int column) const;
    Money money(QStringView name) const { return money(columnIndex(name)); }
    bool flag(int column) const { return integer(column) != 0; }
    bool flag(QStringView name) const { return flag(columnIndex(name)); }
    QDate date(int column) const;
    QDate date(QStringView name) const { return date(columnIndex(name)); }
    // The value as the file holds it: a whole number, a real, a text or
    // null (a blob as text; blob() gives its bytes).
    SqlValue value(int column) const;
    // The values of the current row's columns from..to-1 (to -1: the last),
    // as value() gives them, added to `out`: a whole row read at once.
    void appendValues(std::vector<SqlValue::Variant> &out, int from = 0, int to = -1) const;
    QByteArray blob(int column) const;

    // What the statement selects, readable before the first row.
    QString columnName(int column) const;
    // The field's declared type in upper case (CURRENCY, DATE ...); empty
    // for an expression.
    QString declaredType(int column) const;

private:
    friend class Database;
    Query(Database *db, sqlite3_stmt *stmt, std::shared_ptr<StatementCache> cache);
    explicit Query(std::unique_ptr<Pg::Result> result);
    int columnIndex(QStringView name) const;
    void requireRow(int column) const;
    // A kept statement's column names and types, read once while its
    // compilation lasts; null for a statement compiled for this query alone.
    const StatementColumns *keptColumns() const;
    // Gives the statement back to its connection's cache, or finalizes it.
    void release() noexcept;

    Database *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    std::shared_ptr<StatementCache> m_cache; // set when m_stmt is a kept one
    mutable std::shared_ptr<StatementColumns> m_columns;
    bool m_hasRow = false;
    std::unique_ptr<Pg::Result> m_pg; // a result from a database server
};

// One handle on the database file. The program keeps one for its whole
// run (see Session); maintenance opens short-lived extra ones.
class Database
{
public:
    // The program's file, opened with the program's password. A missing
    // file is created with the tables and starter rows first. A path that
    // is a postgresql:// URL connects to the books on that server instead
    // (the password is then the server's business).
    static Database open();
    // `vfs` names the SQLite file-system layer to open the file on (null:
    // SQLite's own).
    static Database open(const QString &path, const QString &password, const char *vfs = nullptr);

    Database(Database &&other) noexcept;
    Database &operator=(Database &&other) noexcept;
    ~Database();

    const QString &path() const { return m_path; }

    // Runs one statement; returns the number of rows it changed.
    int execute(const QString &sql, const Params &params = {});
    Query query(const QString &sql, const Params &params = {});
    // The first column of the first row, or nullopt when there is no row or it is empty.
    std::optional<qint64> scalar(const QString &sql, const Params &params = {});
    // The first column of every row, as text.
    QStringList texts(const QString &sql, const Params &params = {});
    // Whether the table has the column: a file of an older version that
    // could not be brought up to date (read-only) lacks the later ones.
    bool hasColumn(const QString &table, const QString &column);

    void insertRecord(const QString &table, const Fields &fields);
    // Returns the number of rows changed.
    int updateRecord(const QString &table, const Fields &fields, const QString &where,
                     const Params &whereParams = {});

    qint64 lastInsertRowId() const;
    sqlite3 *handle() const { return m_db; }
    // The server connection when the books are on a database server, else null.
    Pg::Connection *server() const { return m_pg.get(); }

    // A number that changes when another connection commits to the file
    // (this connection's own commits leave it as it is).
    qint64 dataVersion();
    // True when the file under this handle's path is no longer the one it
    // opened (replaced by a compacted or restored copy, or removed).
    bool fileReplaced() const;
    // Called after every commit made through this handle: a transaction's
    // commit() and every write outside a transaction.
    void setCommitListener(std::function<void()> listener);
    // Applies the current busy timeout (see setBusyTimeout) to this handle.
    void applyBusyTimeout();
    // For books on a server: the socket that becomes readable when another
    // connection announces a change (after the first dataVersion()); -1 for a file.
    int changeSocket() const;

    // While set, every statement compiled on this handle is shown to the
    // check (with SQLite's authorizer arguments) and refused where it says
    // SQLITE_DENY; statements compiled before are not reused meanwhile.
    // Null ends it. The check is installed once, so the statements the
    // handle keeps prepared stay valid across reports.
    using StatementCheck = int (*)(void *context, int action, const char *, const char *,
                                   const char *dbName, const char *);
    void setStatementCheck(StatementCheck check, void *context);
    // Finalizes the statements kept prepared for reuse: each is compiled
    // again at its next use, as in a fresh run of the program. A query
    // still reading keeps its statement until it ends.
    void dropKeptStatements() noexcept;

    // Test seam: called with every statement before it runs; it may throw
    // DbError to make that statement fail.
    using StatementHook = std::function<void(const QString &sql)>;
    static void setStatementHook(StatementHook hook);
    // Test seam: how long handles opened from now on wait for a busy file
    // (milliseconds; the program uses 5000).
    static void setBusyTimeout(int ms);
    static int busyTimeout();

    // Builds a new database file; see DatabaseFile::create.
    static void createFile(const QString &path, const QString &password);

    // Maps the connection's last error (or a given result code) to a DbError.
    [[noreturn]] void fail(int rc, const QString &context) const;

private:
    friend class Query;
    friend class Transaction;
    friend class StatementWatch;
    friend class ReadTransaction;
    struct Waits;
    explicit Database(sqlite3 *db, QString path);
    Query prepare(const QString &sql, const Params &params);
    void close() noexcept;
    void installBusyHandler();
    void restoreProgressHandler();
    bool waitExpired() const;
    void checkShape();
    // What the file's first 100 bytes say: a database (or one marked as
    // ours), so a refusal means damage rather than a file never ours.
    bool looksLikeOurs() const;
    // Brings an older file's indexes and columns up to date.
    void upgrade();
    void noteFileIdentity();
    void notifyCommit();

    sqlite3 *m_db = nullptr;
    QString m_path;
    std::unique_ptr<Waits> m_waits;
    std::function<void()> m_commitListener;
    qint64 m_fileDevice = -1;
    qint64 m_fileInode = -1;
    QByteArray m_fileName; // m_path as the system spells it, for the checks of fileReplaced
    std::shared_ptr<Pg::Connection> m_pg;
    bool m_listening = false;
    qint64 m_noticesSeen = 0;
    std::shared_ptr<StatementCache> m_statements;
    struct Check;
    std::unique_ptr<Check> m_check; // where it is, for the engine: it stays when the handle moves
};

// One unit of work: commits only through commit(); leaving the scope
// without it rolls everything back. Takes the write lock at once so two
// copies of the program never half-interleave an action.
class Transaction
{
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();

private:
    Database &m_db;
    bool m_open = false;
};

// While alive, long statements on the connection stop now and then to ask
// keepGoing whether to go on; a false answer, or running past the time
// limit, ends the statement with DbError Cancelled. One at a time on a
// connection.
class StatementWatch
{
public:
    using KeepGoing = std::function<bool()>;
    // limitMs 0: no time limit.
    StatementWatch(Database &db, KeepGoing keepGoing, qint64 limitMs = 0);
    ~StatementWatch();
    StatementWatch(const StatementWatch &) = delete;
    StatementWatch &operator=(const StatementWatch &) = delete;

    // Why the last statement stopped.
    bool timedOut() const { return m_timedOut; }
    // On a server the time limit is the server's: an error from a statement
    // run under the watch tells it whether that limit stopped it.
    void noteServerTimeout(const DbError &e);
    bool cancelled() const { return m_cancelled; }

private:
    static int onProgress(void *self);

    Database &m_db;
    KeepGoing m_keepGoing;
    qint64 m_limitMs;
    qint64 m_started;
    qint64 m_lastAsked = 0;
    bool m_timedOut = false;
    bool m_cancelled = false;
};

// A read transaction held for the guard's life: the file stays one
// consistent state for reads made through it (other copies cannot commit).
class ReadTransaction
{
public:
    explicit ReadTransaction(Database &db);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction &) = delete;
    ReadTransaction &operator=(const ReadTransaction &) = delete;

private:
    Database &m_db;
    bool m_ownsServerSnapshot = false;
};

// Converts text typed into a box to the value a field of that type stores;
// nullopt when the text does not convert.
std::optional<SqlValue> convertTextForField(const QString &table, const QString &field,
                                            const QString &text);

namespace DatabaseFile {
// The program's fixed access password.
QString password();
// Creates a new file with the tables and starter rows; never replaces an existing one.
void create(const QString &path, const QString &password);
} // namespace DatabaseFile
