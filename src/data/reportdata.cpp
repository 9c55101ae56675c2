#include "data/reportdata.h"

#include "data/schema.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

namespace ReportData {

namespace {

// A prepared statement that finalizes itself.
class Statement
{
public:
    Statement(Database &db, const QString &sql) : m_db(db)
    {
        const QByteArray utf8 = sql.toUtf8();
        const char *tail = nullptr;
        const int rc =
            sqlite3_prepare_v2(db.handle(), utf8.constData(), int(utf8.size()), &m_stmt, &tail);
        if (rc != SQLITE_OK)
            db.fail(rc, sql);
        if (tail && !QByteArrayView(tail).trimmed().isEmpty()) {
            throw DbError(DbError::Kind::Refused,
                          QStringLiteral("its query has more text after a ';' (a report runs "
                                         "one statement)"));
        }
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void bind(int slot, const Value &v)
    {
        int rc = SQLITE_OK;
        if (const auto *n = std::get_if<qint64>(&v)) {
            rc = sqlite3_bind_int64(m_stmt, slot, *n);
        } else if (const auto *d = std::get_if<double>(&v)) {
            rc = sqlite3_bind_double(m_stmt, slot, *d);
        } else if (const auto *s = std::get_if<QString>(&v)) {
            const QByteArray bytes = s->toUtf8();
            rc = sqlite3_bind_text(m_stmt, slot, bytes.constData(), int(bytes.size()),
                                   SQLITE_TRANSIENT);
        } else {
            rc = sqlite3_bind_null(m_stmt, slot);
        }
        if (rc != SQLITE_OK)
            m_db.fail(rc, QString());
    }

    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            m_db.fail(rc, QString());
        return false;
    }

    Value value(int column) const
    {
        switch (sqlite3_column_type(m_stmt, column)) {
        case SQLITE_INTEGER:
            return qint64(sqlite3_column_int64(m_stmt, column));
        case SQLITE_FLOAT:
            return sqlite3_column_double(m_stmt, column);
        case SQLITE_NULL:
            return std::monostate();
        default: {
            const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
            return QString::fromUtf8(bytes, sqlite3_column_bytes(m_stmt, column));
        }
        }
    }

    std::vector<Column> columns() const
    {
        std::vector<Column> out;
        const int n = sqlite3_column_count(m_stmt);
        for (int i = 0; i < n; ++i) {
            const char *decl = sqlite3_column_decltype(m_stmt, i);
            out.push_back({QString::fromUtf8(sqlite3_column_name(m_stmt, i)),
                           decl ? QString::fromUtf8(decl).toUpper() : QString()});
        }
        return out;
    }

    int columnCount() const { return sqlite3_column_count(m_stmt); }

private:
    Database &m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

Value toValue(const SqlValue &v)
{
    return std::visit(
        [](const auto &x) -> Value {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return std::monostate();
            else
                return x;
        },
        v.get());
}

QString orderClause(const QueryParts &parts, bool withDetail)
{
    QStringList terms;
    if (!parts.orderBy.trimmed().isEmpty())
        terms << parts.orderBy;
    // The key breaks ties, so the key list and the rows read by key agree
    // on one order.
    terms << parts.key;
    if (withDetail && !parts.detailOrder.trimmed().isEmpty())
        terms << parts.detailOrder;
    return QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
}

qint64 &timeLimitMs()
{
    static qint64 ms = 60000;
    return ms;
}

// While alive, the connection may only read the program's own tables
// (checked as each statement is prepared), and statements are watched.
class ReadRules
{
public:
    ReadRules(Database &db, const KeepGoing &keepGoing)
        : m_db(db), m_watch(db, keepGoing, timeLimitMs())
    {
        sqlite3_set_authorizer(m_db.handle(), &ReadRules::authorize, this);
    }
    ~ReadRules() { sqlite3_set_authorizer(m_db.handle(), nullptr, nullptr); }
    ReadRules(const ReadRules &) = delete;
    ReadRules &operator=(const ReadRules &) = delete;

    // Says in the error what the rules stopped.
    [[noreturn]] void rethrow(const DbError &e) const
    {
        if (m_watch.timedOut()) {
            throw DbError(DbError::Kind::TimedOut,
                          QStringLiteral("its query ran longer than %1 seconds")
                              .arg(double(timeLimitMs()) / 1000.0),
                          e.sqliteCode());
        }
        if (m_watch.cancelled())
            throw DbError(DbError::Kind::Cancelled, QStringLiteral("it was cancelled"));
        if (!m_denied.isEmpty() && e.kind() == DbError::Kind::Refused) {
            throw DbError(DbError::Kind::Refused,
                          QStringLiteral("its query %1, and a report may only read the "
                                         "program's own tables")
                              .arg(m_denied),
                          e.sqliteCode());
        }
        throw e;
    }

private:
    static int authorize(void *self, int action, const char *a, const char *b, const char *dbName,
                         const char *)
    {
        auto *rules = static_cast<ReadRules *>(self);
        const QString first = QString::fromUtf8(a ? a : "");
        const QString second = QString::fromUtf8(b ? b : "");
        switch (action) {
        case SQLITE_SELECT:
        case SQLITE_RECURSIVE:
            return SQLITE_OK;
        case SQLITE_READ:
            if (Schema::findTable(first) && dbName && qstrcmp(dbName, "main") == 0)
                return SQLITE_OK;
            rules->deny(QStringLiteral("reads %1").arg(first));
            return SQLITE_DENY;
        case SQLITE_FUNCTION:
            if (second.compare(QLatin1String("load_extension"), Qt::CaseInsensitive) != 0)
                return SQLITE_OK;
            rules->deny(QStringLiteral("loads an extension"));
            return SQLITE_DENY;
        case SQLITE_INSERT:
        case SQLITE_UPDATE:
        case SQLITE_DELETE:
            rules->deny(QStringLiteral("changes %1").arg(first));
            return SQLITE_DENY;
        case SQLITE_PRAGMA:
            rules->deny(QStringLiteral("runs the setting %1").arg(first));
            return SQLITE_DENY;
        case SQLITE_ATTACH:
            rules->deny(QStringLiteral("opens another file"));
            return SQLITE_DENY;
        default:
            rules->deny(QStringLiteral("does more than read"));
            return SQLITE_DENY;
        }
    }

    void deny(const QString &what)
    {
        if (m_denied.isEmpty())
            m_denied = what;
    }

    Database &m_db;
    StatementWatch m_watch;
    QString m_denied;
};

} // namespace

qint64 timeLimit()
{
    return timeLimitMs();
}

void setTimeLimit(qint64 ms)
{
    timeLimitMs() = ms;
}

Database openForReport(const QString &path, const QString &password)
{
    if (!QFileInfo::exists(path)) {
        throw DbError(DbError::Kind::FileNotFound,
                      QStringLiteral("The database file %1 does not exist.")
                          .arg(QDir::toNativeSeparators(path)));
    }
    return Database::open(path, password);
}

std::vector<Value> selectKeys(Database &db, const QueryParts &parts, const QString &filter,
                              const Params &filterParams, const KeepGoing &keepGoing)
{
    ReadRules rules(db, keepGoing);
    try {
        QStringList conditions;
        if (!parts.where.trimmed().isEmpty())
            conditions << u'(' + parts.where + u')';
        if (!filter.trimmed().isEmpty())
            conditions << u'(' + filter + u')';
        QString sql = QStringLiteral("SELECT ") + parts.key + QStringLiteral(" FROM ") +
                      (parts.masterFrom.isEmpty() ? parts.from : parts.masterFrom);
        if (!conditions.isEmpty())
            sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
        sql += orderClause(parts, false);

        Statement st(db, sql);
        for (size_t i = 0; i < filterParams.size(); ++i)
            st.bind(int(i) + 1, toValue(filterParams[i]));
        std::vector<Value> keys;
        while (st.step())
            keys.push_back(st.value(0));
        return keys;
    } catch (const DbError &e) {
        rules.rethrow(e);
    }
}

RowSet fetchRows(Database &db, const QueryParts &parts, const std::vector<Value> &keys,
                 const KeepGoing &keepGoing)
{
    ReadRules rules(db, keepGoing);
    try {
        QString marks;
        marks.reserve(int(keys.size()) * 2);
        for (size_t i = 0; i < keys.size(); ++i)
            marks += i == 0 ? QStringLiteral("?") : QStringLiteral(",?");
        const QString sql = QStringLiteral("SELECT ") + parts.select + QStringLiteral(" FROM ") +
                            parts.from + QStringLiteral(" WHERE ") + parts.key +
                            QStringLiteral(" IN (") + marks + u')' + orderClause(parts, true);
        Statement st(db, sql);
        for (size_t i = 0; i < keys.size(); ++i)
            st.bind(int(i) + 1, keys[i]);
        RowSet out;
        out.columns = st.columns();
        const int n = st.columnCount();
        while (st.step()) {
            std::vector<Value> row;
            row.reserve(n);
            for (int c = 0; c < n; ++c)
                row.push_back(st.value(c));
            out.rows.push_back(std::move(row));
        }
        return out;
    } catch (const DbError &e) {
        rules.rethrow(e);
    }
}

RowSet fetchAll(Database &db, const QString &select, const QString &from,
                const KeepGoing &keepGoing)
{
    ReadRules rules(db, keepGoing);
    try {
        Statement st(db, QStringLiteral("SELECT ") + select + QStringLiteral(" FROM ") + from);
        RowSet out;
        out.columns = st.columns();
        const int n = st.columnCount();
        while (st.step()) {
            std::vector<Value> row;
            for (int c = 0; c < n; ++c)
                row.push_back(st.value(c));
            out.rows.push_back(std::move(row));
        }
        return out;
    } catch (const DbError &e) {
        rules.rethrow(e);
    }
}

} // namespace ReportData
