#pragma once

#include "data/database.h"
#include "data/schema.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

struct pg_conn;
struct pg_result;

// The PostgreSQL implementation of the engine layer: the same statements,
// parameters and field readers as the file, on a server reached through
// libpq. Statements are written once, in the file's dialect; the few words
// the server spells differently are translated here.
namespace Pg {

// True for a connection URL (postgresql://... or postgres://...).
bool isUrl(const QString &text);
// The URL without a password, for messages.
QString displayName(const QString &url);

// Rewrites a statement for the server: `?` becomes $1, $2 ...; TRUE/FALSE
// become 1/0 (Yes/No fields are small integers); ifnull becomes coalesce;
// LIKE becomes ILIKE (the file compares ASCII letters in LIKE without case).
// Quoted texts and names are left alone.
QString translate(const QString &sql, int *parameterCount = nullptr);

// The schema type of each stored column, so money, dates and flags read
// back as they do from the file.
struct ColumnTypes
{
    // (table oid, column number) -> type
    QHash<quint64, Schema::FieldType> types;
};

class Connection;

// A whole result read at once, walked forward like a file query.
class Result
{
public:
    Result() = default;
    Result(pg_result *res, const ColumnTypes *types);
    Result(Result &&other) noexcept;
    Result &operator=(Result &&other) noexcept;
    ~Result();

    bool next();
    bool atEnd() const { return m_row < 0 || m_row >= m_rows; }
    int columnCount() const;
    int indexOf(QStringView name) const;

    bool isNull(int column) const;
    QString text(int column) const;
    qint64 integer(int column) const;
    double real(int column) const;
    Money money(int column) const;
    QDate date(int column) const;
    QByteArray bytes(int column) const;
    // The value as the file would give it: nothing, a whole number (also
    // money in ten-thousandths and flags), a real number, or text (also
    // ISO dates).
    std::variant<std::monostate, qint64, double, QString> value(int column) const;
    QString name(int column) const;
    // The type the file declares for a stored column (CURRENCY, DATE ...);
    // empty for an expression.
    QString declaredType(int column) const;
    // Rows changed by an INSERT, UPDATE or DELETE.
    int changes() const;

private:
    void requireRow(int column) const;
    std::optional<Schema::FieldType> storedType(int column) const;

    pg_result *m_res = nullptr;
    const ColumnTypes *m_types = nullptr;
    int m_rows = 0;
    int m_row = -1;
};

// One connection to the server. Opening checks that the database is one of
// ours. After the connection is lost, the next statement outside a
// transaction connects again.
class Connection
{
public:
    // Throws DbError: FileNotFound when the server or database cannot be
    // reached, WrongPassword when the server refuses the role, NotADatabase
    // when the database holds no Quorvo books.
    static std::unique_ptr<Connection> open(const QString &url);
    // Connects without checking for our tables (for creating them).
    static std::unique_ptr<Connection> openRaw(const QString &url);

    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    const QString &url() const { return m_url; }

    int execute(const QString &sql, const Params &params = {});
    Result query(const QString &sql, const Params &params = {});
    std::optional<qint64> scalar(const QString &sql, const Params &params = {});

    // Write transactions run one at a time, as they do on the file: each
    // takes the books' write lock first (waiting at most the busy timeout,
    // tried a few times), so what a store reads inside one stays true
    // until it commits.
    void begin();
    void commit();
    void rollback() noexcept;
    // A read-only transaction that sees one state of the books throughout
    // (for a backup); ended with rollback().
    void beginSnapshot();
    bool inTransaction() const { return m_inTransaction; }
    // After a BEGIN of the caller's own (ended with rollback() or commit()).
    void markInTransaction() { m_inTransaction = true; }

    // Runs fn in a write transaction, again from the start when the server
    // gave up on it for a lock or serialization conflict (at most
    // `attempts` times), then reports the books in use.
    void transact(const std::function<void()> &fn, int attempts = 3);

    // Copies rows into a table with COPY (for moving books in).
    void copyRows(const QString &table, const QStringList &columns,
                  const std::function<bool(QList<std::optional<QString>> &row)> &nextRow);

    // Change notices: LISTEN starts them; the socket becomes readable when
    // one arrives; takeNotices() says whether another connection changed
    // the books since the last call.
    void listen();
    int socket() const;
    bool takeNotices();

    // Stops each following statement that runs longer than ms (0: no limit)
    // with DbError TimedOut.
    void setStatementTimeout(qint64 ms);

    // Reloads the stored-column types (after creating the tables).
    void loadColumnTypes();

    pg_conn *handle() const { return m_conn; }

    // Maps the server's error (SQLSTATE) to a DbError.
    [[noreturn]] void fail(pg_result *res, const QString &sql);

private:
    explicit Connection(QString url);
    void connect();
    void ensureConnected();
    pg_result *run(const QString &sql, const Params &params);
    void collectNotices();

    QString m_url;
    pg_conn *m_conn = nullptr;
    ColumnTypes m_types;
    bool m_inTransaction = false;
    bool m_listening = false;
    bool m_noticed = false;
    int m_backendPid = 0;
};

// Connections let go of outside a transaction, kept for the next open of
// the same URL (a few per program; the oldest goes first).
void keepIdle(std::shared_ptr<Connection> connection) noexcept;
// An idle connection to url, or null.
std::shared_ptr<Connection> takeIdle(const QString &url);

// The channel every change to the books is announced on.
inline constexpr const char *ChangeChannel = "quorvo_changed";

// The statements that make the books' indexes (ifMissing: those not made
// yet).
QStringList indexStatements(bool ifMissing);

} // namespace Pg
