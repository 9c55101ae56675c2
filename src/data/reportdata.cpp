#include "data/reportdata.h"

#include "data/pg/pgconnection.h"
#include "data/schema.h"
#include "data/session.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>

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

SqlValue toSql(const Value &v)
{
    return std::visit(
        [](const auto &x) -> SqlValue {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return SqlValue();
            else
                return x;
        },
        v);
}

// A statement with each @name put as a mark, and what each of its marks
// takes: the n-th positional value (name empty) or a named value.
struct Marked
{
    struct Slot
    {
        size_t positional = 0;
        QString name;
    };
    QString sql;
    std::vector<Slot> marks;
};

Marked markNames(const QString &sql)
{
    Marked m;
    m.sql.reserve(sql.size());
    size_t next = 0;
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'?') {
            m.marks.push_back({next++, QString()});
        } else if (c == u'@' && i + 1 < sql.size() &&
                   (sql[i + 1].isLetter() || sql[i + 1] == u'_')) {
            qsizetype end = i + 1;
            while (end < sql.size() && (sql[end].isLetterOrNumber() || sql[end] == u'_'))
                ++end;
            m.marks.push_back({0, sql.mid(i + 1, end - i - 1)});
            m.sql += u'?';
            i = end - 1;
            continue;
        }
        m.sql += c;
    }
    return m;
}

// The statement with each @name put as a mark, and its values in the order
// its marks stand: the positional values for the '?' marks, the named value
// for each @name. A name the report does not supply is an error, not a
// silent NULL. A report runs the same few statements page after page; each
// is rewritten once.
std::pair<QString, Params> withValues(const QString &sql, const std::vector<Value> &positional,
                                      const NamedValues &named)
{
    thread_local QHash<QString, Marked> rewritten;
    auto it = rewritten.constFind(sql);
    if (it == rewritten.cend()) {
        if (rewritten.size() >= 128)
            rewritten.clear();
        it = rewritten.insert(sql, markNames(sql));
    }
    Params params;
    params.reserve(it->marks.size());
    for (const Marked::Slot &slot : it->marks) {
        if (slot.name.isEmpty()) {
            params.push_back(slot.positional < positional.size()
                                 ? toSql(positional[slot.positional])
                                 : SqlValue());
            continue;
        }
        const auto value = named.find(slot.name);
        if (value == named.end()) {
            throw DbError(DbError::Kind::Other,
                          QStringLiteral("The report needs a value for @%1.").arg(slot.name));
        }
        params.push_back(toSql(*value));
    }
    return {it->sql, params};
}

// Checked before the statement is made: the pieces are pasted into longer
// statements (paging, subqueries), where a second statement would otherwise
// show up as some other error or not at all. Values are bound, so no value
// of the user's can hold the ';'.
Query reportQuery(Database &db, const QString &sql, const std::vector<Value> &positional = {},
                  const NamedValues &named = {})
{
    if (sql.contains(u';'))
        throw refusedTail();
    const auto [statement, params] = withValues(sql, positional, named);
    return db.query(statement, params);
}

std::vector<Column> columnsOf(const Query &q)
{
    std::vector<Column> out;
    const int n = q.columnCount();
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        out.push_back({q.columnName(i), q.declaredType(i)});
    return out;
}

std::vector<Value> rowOf(const Query &q)
{
    std::vector<Value> row;
    row.reserve(size_t(q.columnCount()));
    q.appendValues(row);
    return row;
}

// Every row of a report statement, with its columns.
RowSet readAll(Query &q)
{
    RowSet out;
    out.columns = columnsOf(q);
    while (q.next())
        out.rows.push_back(rowOf(q));
    return out;
}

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
        m_db.setStatementCheck(&ReadRules::authorize, this);
    }
    ~ReadRules()
    {
        if (Pg::Connection *server = m_db.server()) {
            if (m_ownsTransaction)
                server->rollback();
            return;
        }
        m_db.setStatementCheck(nullptr, nullptr);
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
            // "temp": the views openForReport gives an older file read-only.
            if (Schema::findTable(first) && dbName &&
                (qstrcmp(dbName, "main") == 0 || qstrcmp(dbName, "temp") == 0))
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

// The keys of the selected records, unordered.
QString selectionSql(const QueryParts &parts, const QString &filter)
{
    QString sql = QStringLiteral("SELECT ") + parts.key + QStringLiteral(" FROM ") +
                  (parts.masterFrom.isEmpty() ? parts.from : parts.masterFrom);
    const QString condition = selectionCondition(parts, filter);
    if (!condition.isEmpty())
        sql += QStringLiteral(" WHERE ") + condition;
    return sql;
}

// The terms of an ORDER BY text, split at the commas outside brackets and
// quotes.
QStringList orderTerms(const QString &orderBy)
{
    QStringList out;
    int depth = 0;
    QChar quote;
    qsizetype from = 0;
    const auto take = [&](qsizetype to) {
        const QStringView term = QStringView(orderBy).sliced(from, to - from).trimmed();
        if (!term.isEmpty() || to < orderBy.size())
            out << term.toString();
        from = to + 1;
    };
    for (qsizetype i = 0; i < orderBy.size(); ++i) {
        const QChar c = orderBy[i];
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
            take(i);
        }
    }
    take(orderBy.size());
    return out;
}

// The expression a select list gives the column `name` by: the first term
// named so, "Table.Field" naming Field and "expression AS Name" Name.
// Empty when no term is, or a term may be (a "*", an unnamed expression).
QString selectedExpression(const QString &select, const QString &name)
{
    static const QRegularExpression named(
        QStringLiteral("^(.*\\S)\\s+AS\\s+([A-Za-z_][A-Za-z0-9_]*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression plain(
        QStringLiteral("^(?:[A-Za-z_][A-Za-z0-9_]*\\.)?([A-Za-z_][A-Za-z0-9_]*)$"));
    for (const QString &term : orderTerms(select)) {
        QString expression, as;
        if (const auto m = named.match(term); m.hasMatch()) {
            expression = m.captured(1).trimmed();
            as = m.captured(2);
        } else if (const auto p = plain.match(term); p.hasMatch()) {
            expression = term;
            as = p.captured(1);
        } else {
            return QString();
        }
        if (as.compare(name, Qt::CaseInsensitive) == 0)
            return expression;
    }
    return QString();
}

// The field of the file a plain "Table.Field" names; nullptr for anything
// else.
const Schema::Field *plainField(const QString &expression)
{
    static const QRegularExpression re(
        QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*)\\.([A-Za-z_][A-Za-z0-9_]*)$"));
    const auto m = re.match(expression);
    if (!m.hasMatch())
        return nullptr;
    const Schema::Table *table = Schema::findTable(m.captured(1));
    return table ? Schema::findField(*table, m.captured(2)) : nullptr;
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
    Database db = Database::open(path, password);
    // A file of an older version that could not be brought up to date (a
    // backup on read-only media) reads as this version: the columns added
    // since read as empty, through views of this connection only.
    if (!db.server() &&
        db.scalar(QStringLiteral("PRAGMA user_version")).value_or(0) < Schema::SchemaVersion) {
        for (const Schema::Table &t : Schema::tables()) {
            QStringList missing;
            for (const Schema::Field &f : t.fields) {
                if (!db.hasColumn(t.name, f.name))
                    missing << QStringLiteral("NULL AS ") + f.name;
            }
            if (!missing.isEmpty())
                db.execute(QStringLiteral("CREATE TEMP VIEW %1 AS SELECT rowid AS rowid, *, %2 "
                                          "FROM main.%1")
                               .arg(t.name, missing.join(QStringLiteral(", "))));
        }
    }
    return db;
}

Source::Source(Session *session, const QString &path, const QString &password)
{
    // A missing file is served by no session: openForReport says it is missing.
    // The session's connection is asked for (opened, or checked for a file
    // replaced under it) by the first read.
    if (session && session->serves(path, password)) {
        m_session = session;
        return;
    }
    m_own = std::make_unique<Database>(openForReport(path, password));
}

Source::~Source() = default;

Database &Source::db()
{
    return m_session ? m_session->db() : *m_own;
}

std::vector<Value> selectKeys(Database &db, const QueryParts &parts, const QString &filter,
                              const Params &filterParams, const KeepGoing &keepGoing,
                              const NamedValues &named)
{
    ReadRules rules(db, keepGoing);
    try {
        const QString sql =
            selectionSql(parts, filter) + orderClause(parts, false, db.server() != nullptr);

        std::vector<Value> positional;
        for (const SqlValue &v : filterParams)
            positional.push_back(toValue(v));
        Query q = reportQuery(db, sql, positional, named);
        std::vector<Value> keys;
        while (q.next())
            keys.push_back(q.value(0).get());
        return keys;
    } catch (const DbError &e) {
        rules.rethrow(e);
    }
}

namespace {

// What a report's order comes to for reading its keys, worked out once for
// each report's pieces.
struct KeyOrder
{
    QString orderBy, key, select; // worked out from these
    QStringList terms;            // the order's terms, closed by the key
    int keyColumn = 0;
    bool keyset = true;
    QStringList extraTerms;
    std::vector<int> rowTermColumns;
};

KeyOrder keyOrder(const QueryParts &parts)
{
    KeyOrder o;
    o.orderBy = parts.orderBy;
    o.key = parts.key;
    o.select = parts.select;
    static const QRegularExpression plainTerm(QStringLiteral("\\s(DESC|COLLATE|NULLS)\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression ascending(QStringLiteral("\\s+ASC\\s*$"),
                                              QRegularExpression::CaseInsensitiveOption);
    for (QString term : orderTerms(parts.orderBy)) {
        if (plainTerm.match(term).hasMatch())
            o.keyset = false;
        term.remove(ascending);
        o.terms << term;
    }
    // The key closes the order; named twice it would cost a sort.
    o.keyColumn = -1;
    for (qsizetype i = 0; i < o.terms.size() && o.keyColumn < 0; ++i) {
        if (o.terms[i].compare(parts.key.trimmed(), Qt::CaseInsensitive) == 0)
            o.keyColumn = int(i);
    }
    if (o.keyColumn < 0) {
        o.keyColumn = int(o.terms.size());
        o.terms << parts.key.trimmed();
    }
    // A term spelled as one of the report's columns is that column. Past a
    // '*' the columns cannot be counted: every term is then read apart.
    const QStringList columns = orderTerms(parts.select);
    const bool countable = std::none_of(columns.begin(), columns.end(), [](const QString &c) {
        return c == u'*' || c.endsWith(QStringLiteral(".*"));
    });
    std::vector<int> inRow;
    for (const QString &term : std::as_const(o.terms)) {
        qsizetype at = -1;
        for (qsizetype i = 0; countable && i < columns.size() && at < 0; ++i) {
            if (columns[i].compare(term, Qt::CaseInsensitive) == 0)
                at = i;
        }
        if (at < 0)
            o.extraTerms << term;
        inRow.push_back(at < 0 ? -int(o.extraTerms.size()) : int(at));
    }
    for (const int at : inRow)
        o.rowTermColumns.push_back(at < 0 ? -at - 1 : int(o.extraTerms.size()) + at);
    return o;
}

// A report is run again and again with the same pieces.
KeyOrder sharedKeyOrder(const QueryParts &parts)
{
    static QMutex mutex;
    static std::vector<KeyOrder> known;
    QMutexLocker lock(&mutex);
    for (const KeyOrder &o : known) {
        if (o.orderBy == parts.orderBy && o.key == parts.key && o.select == parts.select)
            return o;
    }
    if (known.size() >= 64)
        known.clear();
    known.push_back(keyOrder(parts));
    return known.back();
}

} // namespace

KeyStream::KeyStream(const QueryParts &parts, const QString &filter, const Params &filterParams,
                     const NamedValues &named)
    : m_parts(parts), m_condition(selectionCondition(parts, filter)), m_filter(filter),
      m_filterParams(filterParams), m_named(named)
{
    for (const SqlValue &v : filterParams)
        m_params.push_back(toValue(v));
    KeyOrder order = sharedKeyOrder(parts);
    m_terms = std::move(order.terms);
    m_keyColumn = order.keyColumn;
    m_keyset = order.keyset;
    m_extraTerms = std::move(order.extraTerms);
    m_rowTermColumns = std::move(order.rowTermColumns);
}

QString KeyStream::sql(bool after, bool withRows) const
{
    QString sql = QStringLiteral("SELECT ");
    if (!withRows)
        sql += m_terms.join(QStringLiteral(", "));
    else if (m_extraTerms.isEmpty())
        sql += m_parts.select;
    else
        sql += m_extraTerms.join(QStringLiteral(", ")) + QStringLiteral(", ") + m_parts.select;
    sql += QStringLiteral(" FROM ") +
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
            m_all = selectKeys(db, m_parts, m_filter, m_filterParams, keepGoing, m_named);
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

bool KeyStream::readsRows() const
{
    return m_keyset && m_parts.masterFrom.trimmed().isEmpty();
}

KeyStream::Records KeyStream::nextRecords(Database &db, int limit, const KeepGoing &keepGoing)
{
    Q_ASSERT(readsRows());
    Records out;
    if (m_end || limit <= 0)
        return out;
    ReadRules rules(db, keepGoing);
    try {
        out.keys = readKeys(db, limit, &out.rows);
        return out;
    } catch (const DbError &e) {
        rules.rethrow(e);
    }
}

std::vector<Value> KeyStream::readKeys(Database &db, int limit, RowSet *rows)
{
    std::vector<Value> keys;
    const bool after = m_started;
    m_server = db.server() != nullptr;
    // In the order the statement's marks stand; @names are bound by name.
    std::vector<Value> values = m_params;
    if (after) {
        const bool anyNull = std::any_of(m_last.begin(), m_last.end(), [](const Value &v) {
            return std::holds_alternative<std::monostate>(v);
        });
        if (!anyNull) {
            for (const Value &v : m_last)
                values.push_back(v);
        } else {
            for (size_t i = 0; i < m_last.size(); ++i) {
                for (size_t j = 0; j < i; ++j)
                    values.push_back(m_last[j]);
                if (!std::holds_alternative<std::monostate>(m_last[i]))
                    values.push_back(m_last[i]);
            }
            for (size_t i = 0; i < m_last.size(); ++i) {
                if (std::holds_alternative<std::monostate>(m_last[i]))
                    break;
                values.push_back(m_last[i]);
            }
        }
    }
    values.push_back(Value(qint64(limit)));
    Query q = reportQuery(db, sql(after, rows != nullptr), values, m_named);
    m_started = true;
    const int n = int(m_terms.size());
    // The terms read apart come first; the report row is the rest.
    const int rowStart = rows ? int(m_extraTerms.size()) : n;
    const auto termValue = [&](int term) -> Value {
        const int at = rows ? m_rowTermColumns[size_t(term)] : term;
        return at >= rowStart ? rows->rows.back()[size_t(at - rowStart)] : q.value(at).take();
    };
    keys.reserve(size_t(limit));
    if (rows) {
        std::vector<Column> columns = columnsOf(q);
        rows->columns.assign(std::make_move_iterator(columns.begin() + rowStart),
                             std::make_move_iterator(columns.end()));
        rows->rows.reserve(size_t(limit));
    }
    while (q.next()) {
        if (rows) {
            std::vector<Value> row;
            row.reserve(rows->columns.size());
            q.appendValues(row, rowStart);
            rows->rows.push_back(std::move(row));
        }
        keys.push_back(termValue(m_keyColumn));
        if (int(keys.size()) == limit) {
            m_last.clear();
            for (int c = 0; c < n; ++c)
                m_last.push_back(termValue(c));
        }
    }
    if (int(keys.size()) < limit)
        m_end = true;
    return keys;
}

RowSet fetchRows(Database &db, const QueryParts &parts, const std::vector<Value> &keys,
                 const KeepGoing &keepGoing, const NamedValues &named, qint64 limit, qint64 offset)
{
    ReadRules rules(db, keepGoing);
    try {
        const QString marks = valueMarks(keys.size());
        const QString sql = QStringLiteral("SELECT ") + parts.select + QStringLiteral(" FROM ") +
                            parts.from + QStringLiteral(" WHERE ") + parts.key +
                            QStringLiteral(" IN (") +
                            (marks.isEmpty() ? QStringLiteral("NULL") : marks) + u')' +
                            orderClause(parts, true, db.server() != nullptr);
        std::vector<Value> values = keys;
        QString paged = sql;
        if (limit > 0) {
            paged += QStringLiteral(" LIMIT ? OFFSET ?");
            values.push_back(limit);
            values.push_back(offset);
        }
        Query q = reportQuery(db, paged, values, named);
        return readAll(q);
    } catch (const DbError &e) {
        rules.rethrow(e);
    }
}

RowSet fetchSummary(Database &db, const QueryParts &parts, const SummaryParts &summary,
                    const QString &filter, const Params &filterParams, const KeepGoing &keepGoing,
                    const NamedValues &named, bool columnsOnly)
{
    ReadRules rules(db, keepGoing);
    try {
        const QString selection = selectionSql(parts, filter);
        QString sql = QStringLiteral("SELECT ") + summary.select + QStringLiteral(" FROM ") +
                      summary.from + QStringLiteral(" WHERE ") + summary.key +
                      QStringLiteral(" IN (") + selection + u')';
        if (!summary.groupBy.trimmed().isEmpty())
            sql += QStringLiteral(" GROUP BY ") + summary.groupBy;
        if (!summary.orderBy.trimmed().isEmpty())
            sql += QStringLiteral(" ORDER BY ") + summary.orderBy;
        if (columnsOnly)
            sql += QStringLiteral(" LIMIT 0");
        std::vector<Value> positional;
        for (const SqlValue &v : filterParams)
            positional.push_back(toValue(v));
        Query q = reportQuery(db, sql, positional, named);
        return readAll(q);
    } catch (const DbError &e) {
        rules.rethrow(e);
    }
}

bool severalRowsPerRecord(const QueryParts &parts)
{
    return !parts.masterFrom.trimmed().isEmpty() &&
           parts.masterFrom.simplified() != parts.from.simplified();
}

std::optional<Statement> groupFactsStatement(const QueryParts &parts, const QString &filter,
                                             const Params &filterParams, const QString &group,
                                             const Value &value,
                                             const std::vector<TextColumn> &texts, bool server)
{
    if (severalRowsPerRecord(parts))
        return std::nullopt;
    // The group's rows are one run of the report's order only when the
    // order starts with the group's column; and they are exactly the rows
    // "= value" finds only when the column compares as the layout does (a
    // key ignores trailing blanks on both sides, a whole number or a date
    // is one value; a plain text or a real number is not).
    const QStringList order = orderTerms(parts.orderBy);
    const QString by = selectedExpression(parts.select, group);
    if (order.isEmpty() || by.isEmpty() || by.compare(order.front(), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const Schema::Field *byField = plainField(by);
    using FT = Schema::FieldType;
    if (!byField || (byField->type == FT::Text && !byField->rtrimKey) ||
        byField->type == FT::Double)
        return std::nullopt;

    // Each text that is short and plain reads as NULL: the rows come back
    // as a few groups. Plain: as many bytes as letters (no letter beyond
    // ASCII; in the file, no NUL that ends the text early) and no letter
    // outside ' '..'~'. A text field that is no key, so that texts that
    // differ in a trailing blank stay apart.
    Statement out;
    QStringList columns, groups;
    for (const TextColumn &text : texts) {
        const QString e = selectedExpression(parts.select, text.name);
        const Schema::Field *field = plainField(e);
        if (!field || field->type != FT::Text || field->rtrimKey)
            return std::nullopt;
        if (server) {
            columns << QStringLiteral("CASE WHEN octet_length(%1) <= ? AND NOT %1 ~ ? "
                                      "THEN NULL ELSE %1 END")
                           .arg(e);
            out.values.push_back(qint64(text.plainLetters));
            out.values.push_back(QStringLiteral("[^ -~]"));
        } else {
            columns << QStringLiteral("CASE WHEN length(CAST(%1 AS BLOB)) <= ? AND "
                                      "length(CAST(%1 AS BLOB)) = length(%1) AND NOT %1 GLOB "
                                      "? THEN NULL ELSE %1 END")
                           .arg(e);
            out.values.push_back(qint64(text.plainLetters));
            out.values.push_back(QStringLiteral("*[^ -~]*"));
        }
        groups << QString::number(groups.size() + 1);
    }
    columns << QStringLiteral("COUNT(*)");
    out.sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
              QStringLiteral(" FROM ") + parts.from + QStringLiteral(" WHERE ");
    const QString condition = selectionCondition(parts, filter);
    if (!condition.isEmpty())
        out.sql += condition + QStringLiteral(" AND ");
    for (const SqlValue &v : filterParams)
        out.values.push_back(toValue(v));
    if (std::holds_alternative<std::monostate>(value)) {
        out.sql += by + QStringLiteral(" IS NULL");
    } else {
        out.sql += by + QStringLiteral(" = ?");
        out.values.push_back(value);
    }
    if (!groups.isEmpty())
        out.sql += QStringLiteral(" GROUP BY ") + groups.join(QStringLiteral(", "));
    return out;
}

std::optional<GroupFacts> groupFacts(Database &db, const QueryParts &parts, const QString &filter,
                                     const Params &filterParams, const QString &group,
                                     const Value &value, const std::vector<TextColumn> &texts,
                                     const KeepGoing &keepGoing, const NamedValues &named)
{
    const std::optional<Statement> statement = groupFactsStatement(
        parts, filter, filterParams, group, value, texts, db.server() != nullptr);
    if (!statement)
        return std::nullopt;
    ReadRules rules(db, keepGoing);
    try {
        Query q = reportQuery(db, statement->sql, statement->values, named);
        GroupFacts facts;
        facts.texts.resize(texts.size());
        const int n = int(texts.size());
        std::vector<QSet<QString>> seen(texts.size());
        while (q.next()) {
            facts.rows += q.integer(n);
            for (int i = 0; i < n; ++i) {
                Value v = toValue(q.value(i));
                if (std::holds_alternative<std::monostate>(v))
                    continue;
                if (const auto *s = std::get_if<QString>(&v)) {
                    if (s->isEmpty() || seen[size_t(i)].contains(*s))
                        continue;
                    seen[size_t(i)].insert(*s);
                }
                facts.texts[size_t(i)].push_back(std::move(v));
            }
        }
        return facts;
    } catch (const DbError &e) {
        rules.rethrow(e);
    }
}

RowSet fetchAll(Database &db, const QString &select, const QString &from,
                const KeepGoing &keepGoing, const NamedValues &named)
{
    ReadRules rules(db, keepGoing);
    try {
        Query q = reportQuery(
            db, QStringLiteral("SELECT ") + select + QStringLiteral(" FROM ") + from, {}, named);
        return readAll(q);
    } catch (const DbError &e) {
        rules.rethrow(e);
    }
}

} // namespace ReportData
