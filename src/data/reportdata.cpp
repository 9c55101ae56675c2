#include "data/reportdata.h"

#include "data/pg/pgconnection.h"
#include "data/schema.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

#include <sqlite3.h>

namespace ReportData {

namespace {

DbError refusedTail()
{
    return DbError(DbError::Kind::Refused,
                   QStringLiteral("its query has more text after a ';' (a report runs "
                                  "one statement)"));
}

// A prepared statement that finalizes itself. On a database server the
// values are gathered and the statement runs at the first step.
class Statement
{
public:
    Statement(Database &db, const QString &sql) : m_db(db), m_sql(sql)
    {
        // Checked before preparing: the pieces are pasted into longer
        // statements (paging, subqueries), where a second statement would
        // otherwise show up as some other error or not at all. Values are
        // bound, so no value of the user's can hold the ';'.
        if (sql.contains(u';'))
            throw refusedTail();
        if (db.server())
            return;
        const QByteArray utf8 = sql.toUtf8();
        const char *tail = nullptr;
        const int rc =
            sqlite3_prepare_v2(db.handle(), utf8.constData(), int(utf8.size()), &m_stmt, &tail);
        if (rc != SQLITE_OK)
            db.fail(rc, sql);
        if (tail && !QByteArrayView(tail).trimmed().isEmpty())
            throw refusedTail();
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void bind(int slot, const Value &v)
    {
        if (m_db.server()) {
            if (size_t(slot) > m_params.size())
                m_params.resize(size_t(slot));
            m_params[size_t(slot) - 1] = std::visit(
                [](const auto &x) -> SqlValue {
                    using T = std::decay_t<decltype(x)>;
                    if constexpr (std::is_same_v<T, std::monostate>)
                        return SqlValue();
                    else
                        return SqlValue(x);
                },
                v);
            return;
        }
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
        if (m_db.server()) {
            run();
            return m_result->next();
        }
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            m_db.fail(rc, QString());
        return false;
    }

    Value value(int column) const
    {
        if (m_result)
            return m_result->value(column);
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

    std::vector<Column> columns()
    {
        std::vector<Column> out;
        if (m_db.server()) {
            run();
            for (int i = 0; i < m_result->columnCount(); ++i)
                out.push_back({m_result->name(i), m_result->declaredType(i)});
            return out;
        }
        const int n = sqlite3_column_count(m_stmt);
        for (int i = 0; i < n; ++i) {
            const char *decl = sqlite3_column_decltype(m_stmt, i);
            out.push_back({QString::fromUtf8(sqlite3_column_name(m_stmt, i)),
                           decl ? QString::fromUtf8(decl).toUpper() : QString()});
        }
        return out;
    }

    int columnCount() const
    {
        return m_result ? m_result->columnCount() : sqlite3_column_count(m_stmt);
    }

private:
    void run()
    {
        if (!m_result)
            m_result = std::make_unique<Pg::Result>(m_db.server()->query(m_sql, m_params));
    }

    Database &m_db;
    QString m_sql;
    sqlite3_stmt *m_stmt = nullptr;
    Params m_params;
    std::unique_ptr<Pg::Result> m_result;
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

QStringList orderTerms(const QString &orderBy);

// A server sorts an empty value last; the reports were laid out, and the
// paging reads written, for the file's order, where it comes first.
QString nullsFirst(const QString &orderBy, bool server)
{
    if (!server)
        return orderBy;
    QStringList terms = orderTerms(orderBy);
    for (QString &t : terms)
        t += QStringLiteral(" NULLS FIRST");
    return terms.join(QStringLiteral(", "));
}

QString orderClause(const QueryParts &parts, bool withDetail, bool server)
{
    QStringList terms;
    if (!parts.orderBy.trimmed().isEmpty())
        terms << nullsFirst(parts.orderBy, server);
    // The key breaks ties, so the key list and the rows read by key agree
    // on one order.
    terms << parts.key;
    if (withDetail && !parts.detailOrder.trimmed().isEmpty())
        terms << nullsFirst(parts.detailOrder, server);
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
        if (Pg::Connection *server = m_db.server()) {
            // On a server the reads run in a read-only transaction: the
            // pieces can change nothing, and what they may read is what the
            // clerk's role may read.
            if (!server->inTransaction()) {
                server->execute(QStringLiteral("BEGIN READ ONLY"));
                server->markInTransaction();
                m_ownsTransaction = true;
            }
            return;
        }
        sqlite3_set_authorizer(m_db.handle(), &ReadRules::authorize, this);
    }
    ~ReadRules()
    {
        if (Pg::Connection *server = m_db.server()) {
            if (m_ownsTransaction)
                server->rollback();
            return;
        }
        sqlite3_set_authorizer(m_db.handle(), nullptr, nullptr);
    }
    ReadRules(const ReadRules &) = delete;
    ReadRules &operator=(const ReadRules &) = delete;

    // Says in the error what the rules stopped.
    [[noreturn]] void rethrow(const DbError &e)
    {
        m_watch.noteServerTimeout(e);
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
    bool m_ownsTransaction = false;
};

QString selectionCondition(const QueryParts &parts, const QString &filter)
{
    QStringList conditions;
    if (!parts.where.trimmed().isEmpty())
        conditions << u'(' + parts.where + u')';
    if (!filter.trimmed().isEmpty())
        conditions << u'(' + filter + u')';
    return conditions.join(QStringLiteral(" AND "));
}

// The terms of an ORDER BY text, split at the commas outside brackets and
// quotes.
QStringList orderTerms(const QString &orderBy)
{
    QStringList out;
    int depth = 0;
    QChar quote;
    QString term;
    for (const QChar c : orderBy) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (c == u',' && depth == 0) {
            out << term.trimmed();
            term.clear();
            continue;
        }
        term += c;
    }
    if (!term.trimmed().isEmpty())
        out << term.trimmed();
    return out;
}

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
    if (!Pg::isUrl(path) && !QFileInfo::exists(path)) {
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
        sql += orderClause(parts, false, db.server() != nullptr);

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

KeyStream::KeyStream(const QueryParts &parts, const QString &filter, const Params &filterParams)
    : m_parts(parts), m_condition(selectionCondition(parts, filter)), m_filter(filter),
      m_filterParams(filterParams)
{
    for (const SqlValue &v : filterParams)
        m_params.push_back(toValue(v));
    static const QRegularExpression plainTerm(QStringLiteral("\\s(DESC|COLLATE|NULLS)\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression ascending(QStringLiteral("\\s+ASC\\s*$"),
                                              QRegularExpression::CaseInsensitiveOption);
    for (QString term : orderTerms(parts.orderBy)) {
        if (plainTerm.match(term).hasMatch())
            m_keyset = false;
        term.remove(ascending);
        m_terms << term;
    }
    // The key closes the order; named twice it would cost a sort.
    m_keyColumn = -1;
    for (qsizetype i = 0; i < m_terms.size() && m_keyColumn < 0; ++i) {
        if (m_terms[i].compare(parts.key.trimmed(), Qt::CaseInsensitive) == 0)
            m_keyColumn = int(i);
    }
    if (m_keyColumn < 0) {
        m_keyColumn = int(m_terms.size());
        m_terms << parts.key.trimmed();
    }
}

QString KeyStream::sql(bool after) const
{
    QString sql = QStringLiteral("SELECT ") + m_terms.join(QStringLiteral(", ")) +
                  QStringLiteral(" FROM ") +
                  (m_parts.masterFrom.isEmpty() ? m_parts.from : m_parts.masterFrom);
    QStringList conditions;
    if (!m_condition.isEmpty())
        conditions << m_condition;
    if (after) {
        const bool anyNull = std::any_of(m_last.begin(), m_last.end(), [](const Value &v) {
            return std::holds_alternative<std::monostate>(v);
        });
        if (!anyNull) {
            // One row value: the index seeks straight to the next key.
            QStringList marks;
            for (qsizetype i = 0; i < m_terms.size(); ++i)
                marks << QStringLiteral("?");
            conditions << u'(' + m_terms.join(QStringLiteral(", ")) + QStringLiteral(") > (") +
                              marks.join(QStringLiteral(", ")) + u')';
        } else {
            // Nothing sorts before NULL, and NULL compares to nothing, so
            // "after" is spelled out term by term.
            QStringList either;
            for (qsizetype i = 0; i < m_terms.size(); ++i) {
                QStringList all;
                for (qsizetype j = 0; j < i; ++j)
                    all << m_terms[j] + (m_server ? QStringLiteral(" IS NOT DISTINCT FROM ?")
                                                  : QStringLiteral(" IS ?"));
                all << (std::holds_alternative<std::monostate>(m_last[size_t(i)])
                            ? m_terms[i] + QStringLiteral(" IS NOT NULL")
                            : m_terms[i] + QStringLiteral(" > ?"));
                either << u'(' + all.join(QStringLiteral(" AND ")) + u')';
            }
            conditions << u'(' + either.join(QStringLiteral(" OR ")) + u')';
            // The terms before the first NULL cannot go back: that lets the
            // index seek rather than scan from the start of the selection.
            const qsizetype firstNull =
                qsizetype(std::find_if(m_last.begin(), m_last.end(),
                                       [](const Value &v) {
                                           return std::holds_alternative<std::monostate>(v);
                                       }) -
                          m_last.begin());
            if (firstNull > 0) {
                QStringList marks;
                for (qsizetype i = 0; i < firstNull; ++i)
                    marks << QStringLiteral("?");
                conditions << QStringLiteral("(") + m_terms.mid(0, firstNull).join(u", ") +
                                  QStringLiteral(") >= (") + marks.join(u", ") + u')';
            }
        }
    }
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    return sql + QStringLiteral(" ORDER BY ") +
           nullsFirst(m_terms.join(QStringLiteral(", ")), m_server) + QStringLiteral(" LIMIT ?");
}

QString KeyStream::firstSql() const
{
    return sql(false);
}

std::vector<Value> KeyStream::next(Database &db, int limit, const KeepGoing &keepGoing)
{
    std::vector<Value> keys;
    if (m_end || limit <= 0)
        return keys;
    if (!m_keyset) {
        if (!m_started) {
            m_all = selectKeys(db, m_parts, m_filter, m_filterParams, keepGoing);
            m_started = true;
        }
        const size_t n = std::min(size_t(limit), m_all.size() - m_allPos);
        keys.assign(m_all.begin() + qsizetype(m_allPos), m_all.begin() + qsizetype(m_allPos + n));
        m_allPos += n;
        m_end = m_allPos >= m_all.size();
        return keys;
    }

    ReadRules rules(db, keepGoing);
    try {
        return readKeys(db, limit);
    } catch (const DbError &e) {
        rules.rethrow(e);
    }
}

std::vector<Value> KeyStream::readKeys(Database &db, int limit)
{
    std::vector<Value> keys;
    const bool after = m_started;
    m_server = db.server() != nullptr;
    Statement st(db, sql(after));
    int slot = 1;
    for (const Value &v : m_params)
        st.bind(slot++, v);
    if (after) {
        const bool anyNull = std::any_of(m_last.begin(), m_last.end(), [](const Value &v) {
            return std::holds_alternative<std::monostate>(v);
        });
        if (!anyNull) {
            for (const Value &v : m_last)
                st.bind(slot++, v);
        } else {
            for (size_t i = 0; i < m_last.size(); ++i) {
                for (size_t j = 0; j < i; ++j)
                    st.bind(slot++, m_last[j]);
                if (!std::holds_alternative<std::monostate>(m_last[i]))
                    st.bind(slot++, m_last[i]);
            }
            for (size_t i = 0; i < m_last.size(); ++i) {
                if (std::holds_alternative<std::monostate>(m_last[i]))
                    break;
                st.bind(slot++, m_last[i]);
            }
        }
    }
    st.bind(slot, Value(qint64(limit)));
    m_started = true;
    const int n = int(m_terms.size());
    keys.reserve(size_t(limit));
    while (st.step()) {
        keys.push_back(st.value(m_keyColumn));
        if (int(keys.size()) == limit) {
            m_last.clear();
            for (int c = 0; c < n; ++c)
                m_last.push_back(st.value(c));
        }
    }
    if (int(keys.size()) < limit)
        m_end = true;
    return keys;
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
                            QStringLiteral(" IN (") +
                            (marks.isEmpty() ? QStringLiteral("NULL") : marks) + u')' +
                            orderClause(parts, true, db.server() != nullptr);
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
