/*
 * Wraps a libpq connection to a PostgreSQL server so the rest of the program can send the same SQL
 * it uses for a database file. Each statement goes through translate, which turns ? placeholders
 * into $n and rewrites a few of the file's idioms; run then sends it with text parameters, and
 * fail turns any SQLSTATE into a DbError kind. Result steps through the returned rows and uses a
 * column-type map, reloaded on every connect from the server catalog and the Schema tables, to
 * format currency, dates and Yes/No fields the way the file does. Writes go through begin and
 * commit, or through transact, which hold a transaction-scoped advisory lock. A small process-wide
 * pool keeps idle connections for reuse, and LISTEN notices from other backends set a changed flag
 * that the caller polls.
 */
#include "data/pg/pgconnection.h"

#include "data/dates.h"
#include "data/schema.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <libpq-fe.h>

#include <cmath>
#include <deque>
#include <mutex>

namespace Pg {

namespace {

// The key of the books' write lock (an advisory lock the server holds
// until the transaction ends).
constexpr qint64 WriteLockKey = Schema::ApplicationId;

QString inUseText()
{
    return QStringLiteral(
        "The database is in use by another copy of Quorvo. Try again in a moment.");
}

QString lostText()
{
    return QStringLiteral("The connection to the database server was lost, and what was being "
                          "done was not saved. Try again: Quorvo connects again for the next "
                          "action.");
}

// Packs a table OID and a column number into one map key, with the OID in the high bits and the
// column in the low 16 bits; e.g. OID 16384, column 3 gives (16384 << 16) | 3 = 1073741827.
quint64 columnKey(quint32 tableOid, int column)
{
    return (quint64(tableOid) << 16) | quint64(column & 0xffff);
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// A plain read of one of the counter tables (no join, no subquery).
bool isCounterRead(const QString &sql)
{
    // Matches only a SELECT with no parentheses before FROM, one of the two counter tables, and at
    // most LIMIT 1 after it, so a WHERE, a join or a subquery never matches. run tests the already
    // translated text, so $n placeholders are what it sees.
    static const QRegularExpression read(
        QStringLiteral(
            "^\\s*SELECT\\s[^()]*\\sFROM\\s+(CREATEINVNUM|CUSTCOUNT)(\\s+LIMIT\\s+1)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    return read.match(sql).hasMatch();
}

} // namespace

// The scheme is compared case-insensitively, so both spellings libpq accepts count as a server
// address rather than a file path.
bool isUrl(const QString &text)
{
    return text.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

QString displayName(const QString &url)
{
    QUrl u(url);
    if (!u.isValid())
        return url;
    u.setPassword(QString());
    QUrlQuery query(u);
    if (query.hasQueryItem(QStringLiteral("password"))) {
        query.removeAllQueryItems(QStringLiteral("password"));
        u.setQuery(query);
    }
    return u.toString();
}

// Rewrites the file's SQL for the server in one pass over the text, copying it token by token. For
// example, SELECT * FROM T WHERE a = ? AND b LIKE ? becomes SELECT * FROM T WHERE a = $1 AND b
// ILIKE $2, and *parameterCount receives 2.
QString translate(const QString &sql, int *parameterCount)
{
    QString out;
    out.reserve(sql.size() + 16);
    int params = 0;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql.at(i);
        // Quoted text is copied as it stands, so a ? or a keyword inside quotes is never
        // rewritten. An unterminated quote runs to the end: j stops at n, the rest is copied, and
        // i = n + 1 ends the loop.
        if (c == u'\'' || c == u'"') {
            // A quoted text or name, with doubled quotes inside.
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += QStringView(sql).mid(i, qMin(j + 1, n) - i);
            i = j + 1;
        } else if (c == u'?') {
            out += u'$';
            out += QString::number(++params);
            ++i;
        } else if (c.isLetter() || c == u'_') {
            qsizetype j = i;
            while (j < n && isWordChar(sql.at(j)))
                ++j;
            const QStringView word = QStringView(sql).mid(i, j - i);
            // Example: CASE WHEN Inv.Paid THEN 1 comes out as CASE WHEN (Inv.Paid <> 0) THEN 1.
            // The rewrite happens only when the word after WHEN is a bare name (dotted parts
            // allowed, not starting with a digit), followed by THEN as a whole word, and is not
            // TRUE, FALSE or NULL.
            if (word.compare(u"WHEN", Qt::CaseInsensitive) == 0) {
                // "WHEN Table.Flag THEN": the file takes a Yes/No field
                // as a condition by itself; the server wants a comparison.
                qsizetype k = j;
                while (k < n && sql.at(k).isSpace())
                    ++k;
                const qsizetype nameStart = k;
                while (k < n && (isWordChar(sql.at(k)) || sql.at(k) == u'.'))
                    ++k;
                const qsizetype nameEnd = k;
                while (k < n && sql.at(k).isSpace())
                    ++k;
                const QStringView name = QStringView(sql).mid(nameStart, nameEnd - nameStart);
                if (nameEnd > nameStart && !sql.at(nameStart).isDigit() &&
                    QStringView(sql).mid(k, 4).compare(u"THEN", Qt::CaseInsensitive) == 0 &&
                    (k + 4 >= n || !isWordChar(sql.at(k + 4))) &&
                    name.compare(u"TRUE", Qt::CaseInsensitive) != 0 &&
                    name.compare(u"FALSE", Qt::CaseInsensitive) != 0 &&
                    name.compare(u"NULL", Qt::CaseInsensitive) != 0) {
                    out += word;
                    out += QLatin1String(" (");
                    out += name;
                    out += QLatin1String(" <> 0) ");
                    // Resumes at THEN itself, so that word and everything after it are copied by
                    // the normal path.
                    i = k;
                    continue;
                }
            }
            // TRUE and FALSE become 1 and 0, ifnull becomes the server's coalesce, and LIKE
            // becomes ILIKE so that matching ignores case. Every other word, including words that
            // contain digits, is copied as it stands.
            if (word.compare(u"TRUE", Qt::CaseInsensitive) == 0)
                out += u'1';
            else if (word.compare(u"FALSE", Qt::CaseInsensitive) == 0)
                out += u'0';
            else if (word.compare(u"ifnull", Qt::CaseInsensitive) == 0)
                out += QLatin1String("coalesce");
            else if (word.compare(u"LIKE", Qt::CaseInsensitive) == 0)
                out += QLatin1String("ILIKE");
            else
                out += word;
            i = j;
        } else if (c.isDigit()) {
            // A number (never a placeholder or a word), e.g. 1e5.
            qsizetype j = i;
            // Letters and dots that follow a digit stay part of the number, so the e in 1e5 or a
            // digit-led name is never read as a keyword.
            while (j < n && (isWordChar(sql.at(j)) || sql.at(j) == u'.'))
                ++j;
            out += QStringView(sql).mid(i, j - i);
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    if (parameterCount)
        *parameterCount = params;
    return out;
}

// ---------------------------------------------------------------- Result

Result::Result(pg_result *res, const ColumnTypes *types)
    : m_res(res), m_types(types), m_rows(res ? PQntuples(res) : 0)
{
}

// The moved-from Result keeps no libpq result and no rows, and its row is put back before the
// first, so its destructor frees nothing.
Result::Result(Result &&other) noexcept
    : m_res(std::exchange(other.m_res, nullptr)), m_types(other.m_types),
      m_rows(std::exchange(other.m_rows, 0)), m_row(std::exchange(other.m_row, -1))
{
}

// Frees the result this object held before taking over the other's; the self check keeps it from
// freeing a result it is about to take.
Result &Result::operator=(Result &&other) noexcept
{
    if (this != &other) {
        if (m_res)
            PQclear(m_res);
        m_res = std::exchange(other.m_res, nullptr);
        m_types = other.m_types;
        m_rows = std::exchange(other.m_rows, 0);
        m_row = std::exchange(other.m_row, -1);
    }
    return *this;
}

Result::~Result()
{
    if (m_res)
        PQclear(m_res);
}

// Advances the cursor until it reaches m_rows and then stays there, so calls made after the end
// keep returning false.
bool Result::next()
{
    if (m_row < m_rows)
        ++m_row;
    return m_row < m_rows;
}

int Result::columnCount() const
{
    return m_res ? PQnfields(m_res) : 0;
}

// Looks up a column by name, ignoring case, and returns the first match, or -1 when there is none.
int Result::indexOf(QStringView name) const
{
    const int n = columnCount();
    for (int i = 0; i < n; ++i) {
        if (name.compare(QString::fromUtf8(PQfname(m_res, i)), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Every field reader calls this first: reading with no current row throws NoCurrentRecord, and an
// out-of-range column throws Other.
void Result::requireRow(int column) const
{
    if (atEnd())
        throw DbError(DbError::Kind::NoCurrentRecord, QStringLiteral("No current record."));
    if (column < 0 || column >= columnCount())
        throw DbError(DbError::Kind::Other,
                      QStringLiteral("The query has no field %1.").arg(column));
}

// Finds the schema type of a column by the table and column it came from. An expression or a sum
// has no source table (InvalidOid), and a Result made without a type map (execute,
// loadColumnTypes) has no types at all; both give nullopt, so readers fall back to the server's
// own type.
std::optional<Schema::FieldType> Result::storedType(int column) const
{
    if (!m_types)
        return std::nullopt;
    const Oid table = PQftable(m_res, column);
    if (table == InvalidOid)
        return std::nullopt;
    const auto it = m_types->types.constFind(columnKey(table, PQftablecol(m_res, column)));
    if (it == m_types->types.constEnd())
        return std::nullopt;
    return *it;
}

bool Result::isNull(int column) const
{
    requireRow(column);
    return PQgetisnull(m_res, m_row, column);
}

QString Result::text(int column) const
{
    requireRow(column);
    if (PQgetisnull(m_res, m_row, column))
        return QString();
    // Currency, Date and Yes/No columns are formatted as the file shows them: money as plain text,
    // dates in the file's date format, and Yes/No as True or False.
    if (const auto type = storedType(column)) {
        switch (*type) {
        case Schema::FieldType::Currency:
            return money(column).toPlainText();
        case Schema::FieldType::Date:
            return Dates::toText(date(column));
        case Schema::FieldType::YesNo:
            return integer(column) != 0 ? QStringLiteral("True") : QStringLiteral("False");
        default:
            break;
        }
    }
    const Oid oid = PQftype(m_res, column);
    // Floats use 15 significant digits, so 2.0 reads 2 and 0.1 reads 0.1, without a trailing tail
    // of digits.
    if (oid == 700 || oid == 701) // float4, float8: 2, not 2.0
        return QString::number(real(column), 'g', 15);
    return QString::fromUtf8(PQgetvalue(m_res, m_row, column), PQgetlength(m_res, m_row, column));
}

// NULL reads as 0. The text is parsed as a whole number first; failing that, as a double truncated
// toward zero if it is finite and below 9.2e18 in size (within qint64), e.g. "-2.7" gives -2.
// Anything else reads as 0.
qint64 Result::integer(int column) const
{
    requireRow(column);
    if (PQgetisnull(m_res, m_row, column))
        return 0;
    const char *v = PQgetvalue(m_res, m_row, column);
    bool ok = false;
    const qint64 n = QByteArray::fromRawData(v, qstrlen(v)).toLongLong(&ok);
    if (ok)
        return n;
    const double d = QByteArray::fromRawData(v, qstrlen(v)).toDouble(&ok);
    if (ok && std::isfinite(d) && std::fabs(d) < 9.2e18)
        return qint64(d);
    return 0;
}

double Result::real(int column) const
{
    requireRow(column);
    if (PQgetisnull(m_res, m_row, column))
        return 0;
    const char *v = PQgetvalue(m_res, m_row, column);
    // The server writes infinite floats as the words Infinity and -Infinity, so those are matched
    // before the number parse.
    if (qstrcmp(v, "Infinity") == 0)
        return HUGE_VAL;
    if (qstrcmp(v, "-Infinity") == 0)
        return -HUGE_VAL;
    bool ok = false;
    const double d = QByteArray::fromRawData(v, qstrlen(v)).toDouble(&ok);
    return ok ? d : 0;
}

Money Result::money(int column) const
{
    requireRow(column);
    if (PQgetisnull(m_res, m_row, column))
        return Money();
    const char *v = PQgetvalue(m_res, m_row, column);
    const QByteArray bytes = QByteArray::fromRawData(v, qstrlen(v));
    const Oid oid = PQftype(m_res, column);
    bool ok = false;
    // Whole numbers (money columns and their sums) are ten-thousandths, a
    // fraction is an amount, as the file reads them.
    if (const qint64 n = bytes.toLongLong(&ok); ok)
        return Money::fromRaw(n);
    if (oid == 700 || oid == 701 || oid == 1700) {
        const double d = bytes.toDouble(&ok);
        if (ok)
            return Money::fromDouble(d).value_or(Money());
    }
    return Money::parse(QString::fromUtf8(bytes)).value_or(Money());
}

QDate Result::date(int column) const
{
    requireRow(column);
    if (PQgetisnull(m_res, m_row, column))
        return QDate();
    // Relies on connect having set DateStyle to ISO. Text that does not parse gives a null QDate,
    // the same as SQL NULL.
    return Dates::fromIso(QString::fromUtf8(PQgetvalue(m_res, m_row, column))).value_or(QDate());
}

// Chooses the variant by the server's column type: bool becomes 1 or 0, integer types become
// qint64, numeric becomes qint64 when it is whole and double otherwise, and floats go through
// real. Every other type comes back as UTF-8 text.
std::variant<std::monostate, qint64, double, QString> Result::value(int column) const
{
    requireRow(column);
    if (PQgetisnull(m_res, m_row, column))
        return std::monostate();
    const char *v = PQgetvalue(m_res, m_row, column);
    const QByteArray bytes = QByteArray::fromRawData(v, PQgetlength(m_res, m_row, column));
    bool ok = false;
    switch (PQftype(m_res, column)) {
    case 16: // bool
        return qint64(bytes == "t" ? 1 : 0);
    case 20: // int8
    case 21: // int2
    case 23: // int4
        return bytes.toLongLong();
    case 1700: // numeric: a sum of whole numbers is one
        if (const qint64 n = bytes.toLongLong(&ok); ok)
            return n;
        return bytes.toDouble();
    case 700:
    case 701:
        return real(column);
    default:
        return QString::fromUtf8(bytes);
    }
}

QString Result::name(int column) const
{
    return QString::fromUtf8(PQfname(m_res, column));
}

// Names the column's schema type the way the file declares it. A column with no known stored type
// gives an empty string.
QString Result::declaredType(int column) const
{
    const auto type = storedType(column);
    if (!type)
        return QString();
    switch (*type) {
    case Schema::FieldType::Text:
        return QStringLiteral("TEXT");
    case Schema::FieldType::Long:
        return QStringLiteral("INTEGER");
    case Schema::FieldType::Integer:
        return QStringLiteral("SMALLINT");
    case Schema::FieldType::Double:
        return QStringLiteral("DOUBLE");
    case Schema::FieldType::Currency:
        return QStringLiteral("CURRENCY");
    case Schema::FieldType::Date:
        return QStringLiteral("DATE");
    case Schema::FieldType::YesNo:
        return QStringLiteral("BOOLEAN");
    }
    return QString();
}

// PQcmdTuples gives an empty string for commands that report no row count, and that reads as 0
// changes.
int Result::changes() const
{
    const char *tuples = m_res ? PQcmdTuples(m_res) : nullptr;
    return tuples && *tuples ? QByteArray(tuples).toInt() : 0;
}

QByteArray Result::bytes(int column) const
{
    requireRow(column);
    if (PQgetisnull(m_res, m_row, column))
        return QByteArray();
    size_t size = 0;
    // Column values arrive in text form, so bytea has to be unescaped. The copy is taken before
    // PQfreemem, and a failed unescape gives an empty array.
    unsigned char *raw = PQunescapeBytea(
        reinterpret_cast<const unsigned char *>(PQgetvalue(m_res, m_row, column)), &size);
    if (!raw)
        return QByteArray();
    QByteArray out(reinterpret_cast<const char *>(raw), qsizetype(size));
    PQfreemem(raw);
    return out;
}

// ------------------------------------------------------------ Connection

Connection::Connection(QString url) : m_url(std::move(url)) {}

Connection::~Connection()
{
    if (m_conn)
        PQfinish(m_conn);
}

// Connects without checking that the database holds the books, so it can be used to create or copy
// them; open adds those checks.
std::unique_ptr<Connection> Connection::openRaw(const QString &url)
{
    std::unique_ptr<Connection> c(new Connection(url));
    c->connect();
    return c;
}

// Builds one CREATE INDEX per schema index. For report indexes each column gets NULLS FIRST, e.g.
// CustNo, InvDate becomes CustNo NULLS FIRST, InvDate NULLS FIRST. With ifMissing, IF NOT EXISTS
// lets the statements run again on books that already have some of the indexes.
QStringList indexStatements(bool ifMissing)
{
    QStringList sql;
    for (const Schema::Index &i : Schema::indexes()) {
        // The reports read empty values first, as the file orders them; an
        // index in that order gives a report its first page without a sort.
        QString columns = i.columns;
        if (i.forReports) {
            QStringList each = i.columns.split(u',');
            for (QString &c : each)
                c = c.trimmed() + QStringLiteral(" NULLS FIRST");
            columns = each.join(QStringLiteral(", "));
        }
        sql << QStringLiteral("CREATE %1INDEX %2%3 ON %4 (%5)")
                   .arg(i.unique ? QStringLiteral("UNIQUE ") : QString(),
                        ifMissing ? QStringLiteral("IF NOT EXISTS ") : QString(), i.name, i.table,
                        columns);
    }
    return sql;
}

std::unique_ptr<Connection> Connection::open(const QString &url)
{
    auto c = openRaw(url);
    const auto notOurs = [&] {
        return DbError(DbError::Kind::NotADatabase,
                       QStringLiteral("The database %1 holds no Quorvo books. Make them with "
                                      "quorvo --create-database, or copy a file's books into it "
                                      "with quorvo --copy-books.")
                           .arg(displayName(url)));
    };
    // Unquoted names fold to lower case on the server, so the marker table is looked up in lower
    // case in the current schema. A missing table, or an ApplicationId that differs, gives the
    // same NotADatabase error.
    const auto marked = c->scalar(QStringLiteral(
        "SELECT count(*) FROM pg_catalog.pg_tables WHERE schemaname = current_schema() "
        "AND tablename = 'quorvobooks'"));
    if (marked.value_or(0) == 0)
        throw notOurs();
    if (c->scalar(QStringLiteral("SELECT ApplicationId FROM QuorvoBooks")).value_or(0) !=
        Schema::ApplicationId)
        throw notOurs();
    // Books made by an earlier version lack the indexes added since. They
    // are made where the clerk's role may; elsewhere the reports read as
    // before, only slower, until someone who may connects.
    if (c->scalar(QStringLiteral("SELECT SchemaVersion FROM QuorvoBooks")).value_or(0) <
        Schema::SchemaVersion) {
        // Each statement commits by itself, since no transaction is open. At the first failure the
        // rest are skipped and SchemaVersion stays behind, so the next open tries again; indexes
        // made before the failure remain, and IF NOT EXISTS passes over them.
        try {
            for (const QString &sql : indexStatements(true))
                c->execute(sql);
            c->execute(QStringLiteral("UPDATE QuorvoBooks SET SchemaVersion = %1")
                           .arg(Schema::SchemaVersion));
        } catch (const DbError &) {
        }
    }
    return c;
}

// Closes any earlier handle first, so the same method serves both the first connect and a
// reconnect after a lost connection.
void Connection::connect()
{
    if (m_conn) {
        PQfinish(m_conn);
        m_conn = nullptr;
    }
    const QByteArray url = m_url.toUtf8();
    m_conn = PQconnectdb(url.constData());
    if (!m_conn)
        throw DbError(DbError::Kind::Other, QStringLiteral("Out of memory."));
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const QString why = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
        auto kind = DbError::Kind::FileNotFound;
        QString text;
        // The failure is classified by the words in libpq's message. Password, authentication or a
        // missing role give WrongPassword; a missing database and an unreachable server both keep
        // the FileNotFound kind, but each gets its own text.
        if (why.contains(QLatin1String("password")) ||
            why.contains(QLatin1String("authentication")) ||
            (why.contains(QLatin1String("role")) &&
             why.contains(QLatin1String("does not exist")))) {
            kind = DbError::Kind::WrongPassword;
            text = QStringLiteral("The database server refused %1: %2. Check the role and its "
                                  "password (for example in ~/.pgpass).");
        } else if (why.contains(QLatin1String("database")) &&
                   why.contains(QLatin1String("does not exist"))) {
            text = QStringLiteral("The database %1 does not exist on the server (%2). Make it "
                                  "with quorvo --create-database.");
        } else {
            text = QStringLiteral("The database server for %1 could not be reached: %2. Check "
                                  "that the server is running and the address is right.");
        }
        PQfinish(m_conn);
        m_conn = nullptr;
        throw DbError(kind, text.arg(displayName(m_url), why));
    }
    PQsetClientEncoding(m_conn, "UTF8");
    // The server's notices ("does not exist, skipping" ...) are no news to a user.
    PQsetNoticeProcessor(
        m_conn, [](void *, const char *) {}, nullptr);
    // The backend PID is kept so that collectNotices can skip the notices this connection's own
    // writes produced.
    m_backendPid = PQbackendPID(m_conn);
    // A new session has no open transaction, so the flag is cleared before the first execute.
    m_inTransaction = false;
    // Dates as ISO text both ways; a row lock or the write lock waited on
    // no longer than another copy waits for the file.
    execute(QStringLiteral("SET DateStyle = ISO, YMD"));
    // qMax keeps the timeout at 1 ms or more, because a lock_timeout of 0 means waiting forever on
    // the server. These execute calls pass ensureConnected, since m_conn is already open.
    execute(QStringLiteral("SET lock_timeout = %1").arg(qMax(1, Database::busyTimeout())));
    // Table OIDs can differ on a new session's server (after a restore, for example), so the map
    // is rebuilt on every connect.
    loadColumnTypes();
    if (m_listening) {
        execute(QStringLiteral("LISTEN %1").arg(QLatin1String(ChangeChannel)));
        // Changes made while the connection was down were never announced.
        m_noticed = true;
    }
}

// Maps every column of the ordinary tables in the current schema to its schema field type, matched
// by table and column name. Tables and columns unknown to Schema are skipped, so their values read
// with the server's types.
void Connection::loadColumnTypes()
{
    m_types.types.clear();
    // Runs with no type map (nullptr), because the map is what is being built; text(2) and text(3)
    // therefore read the plain names.
    Result r(run(QStringLiteral("SELECT c.oid, a.attnum, c.relname, a.attname "
                                "FROM pg_catalog.pg_class c "
                                "JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid "
                                "WHERE c.relnamespace = current_schema()::regnamespace "
                                "AND c.relkind = 'r' AND a.attnum > 0"),
                 {}),
             nullptr);
    while (r.next()) {
        const Schema::Table *t = Schema::findTable(r.text(2));
        if (!t)
            continue;
        if (const Schema::Field *f = Schema::findField(*t, r.text(3)))
            m_types.types.insert(columnKey(quint32(r.integer(0)), int(r.integer(1))), f->type);
    }
}

void Connection::ensureConnected()
{
    // Reading what the server sent since the last statement notices a
    // connection it has closed (a restart, an administrator) before the
    // next statement is lost on it.
    // (The server's farewell message comes first, the end of the stream
    // on the second read.)
    if (m_conn && PQstatus(m_conn) == CONNECTION_OK && PQconsumeInput(m_conn) != 0 &&
        PQconsumeInput(m_conn) != 0 && PQstatus(m_conn) == CONNECTION_OK)
        return;
    // Inside a transaction a lost connection means its work is gone, so it throws rather than
    // reconnect. Outside one, it reconnects quietly and the statement goes on.
    if (m_inTransaction) {
        m_inTransaction = false;
        throw DbError(DbError::Kind::Io, lostText());
    }
    connect();
}

pg_result *Connection::run(const QString &sql, const Params &params)
{
    ensureConnected();
    int count = 0;
    // count is only filled in here; the number of values sent is params.size().
    QString translated = translate(sql, &count);
    // Inside a write, the invoice and customer counters are read under a
    // row lock: the number read is the one this transaction will move on.
    if (m_inTransaction && isCounterRead(translated))
        translated += QLatin1String(" FOR UPDATE");
    const QByteArray text = translated.toUtf8();
    // values owns each encoded parameter until PQexecParams returns. A null pointer in pointers is
    // how libpq sends SQL NULL, which is why the monostate case skips setting one.
    std::vector<QByteArray> values(params.size());
    std::vector<const char *> pointers(params.size(), nullptr);
    for (size_t i = 0; i < params.size(); ++i) {
        const auto &v = params[i].get();
        if (const auto *n = std::get_if<qint64>(&v)) {
            // Doubles use 17 significant digits so the exact value survives the trip. NaN and the
            // infinities are spelled the way the server reads them in text.
            values[i] = QByteArray::number(*n);
        } else if (const auto *d = std::get_if<double>(&v)) {
            if (std::isnan(*d))
                values[i] = "NaN";
            else if (std::isinf(*d))
                values[i] = *d > 0 ? "Infinity" : "-Infinity";
            else
                values[i] = QByteArray::number(*d, 'g', 17);
        } else if (const auto *s = std::get_if<QString>(&v)) {
            values[i] = s->toUtf8();
        } else {
            continue; // NULL
        }
        pointers[i] = values[i].constData();
    }
    // Every value goes as a parameter of unspecified type, so the server
    // reads it as the type its place in the statement asks for.
    pg_result *res = PQexecParams(m_conn, text.constData(), int(params.size()), nullptr,
                                  pointers.data(), nullptr, nullptr, 0);
    // A null result (out of memory, or a lost connection) is treated as a fatal error, so fail
    // reads the reason from the connection instead.
    const auto status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(res, sql);
    // Notices are collected after every successful statement, so takeNotices also sees notices
    // that arrived during ordinary work.
    collectNotices();
    return res;
}

void Connection::fail(pg_result *res, const QString &sql)
{
    Q_UNUSED(sql);
    // Reads the SQLSTATE and the message before PQclear frees res. Every path through this method
    // throws.
    const char *stateRaw = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    const QByteArray state(stateRaw ? stateRaw : "");
    QString detail =
        QString::fromUtf8(res ? PQresultErrorMessage(res) : PQerrorMessage(m_conn)).trimmed();
    if (res)
        PQclear(res);
    // Class 08 and the 57P0x codes, or a connection that is no longer OK, all count as a lost
    // connection. That clears the transaction flag, because the server has already ended the
    // transaction.
    const bool lost = !m_conn || PQstatus(m_conn) != CONNECTION_OK || state.startsWith("08") ||
                      state == "57P01" || state == "57P02" || state == "57P03";
    if (lost) {
        m_inTransaction = false;
        throw DbError(DbError::Kind::Io, lostText());
    }
    auto kind = DbError::Kind::Other;
    QString text;
    // A duplicate key gets its own message. Other class 23 codes and the listed 22xxx codes count
    // as bad values, and the listed 40xxx and 55xxx codes count as Busy, which begin and transact
    // retry.
    if (state == "23505") {
        kind = DbError::Kind::Constraint;
        text = QStringLiteral("A record with this key already exists.");
    } else if (state.startsWith("23") || state == "22001" || state == "22003" || state == "22007" ||
               state == "22008" || state == "22P02") {
        kind = DbError::Kind::Constraint;
        text = QStringLiteral("A value is too long or not valid for its field.");
    } else if (state == "40001" || state == "40P01" || state == "55P03" || state == "55006") {
        kind = DbError::Kind::Busy;
        text = inUseText();
    } else if (state == "57014") {
        kind = DbError::Kind::TimedOut;
        text = QStringLiteral("The database server stopped a statement that ran too long.");
    } else if (state == "53100") {
        kind = DbError::Kind::DiskFull;
        text = QStringLiteral("The database server's disk is full. Ask its administrator to free "
                              "some space, then try again.");
    } else if (state == "25006" || state == "42501") {
        kind = DbError::Kind::ReadOnly;
        text = QStringLiteral("The database server does not let this role change the books (%1). "
                              "Ask its administrator for write access.")
                   .arg(detail);
    } else if (state == "XX001" || state == "XX002") {
        kind = DbError::Kind::Corrupt;
        text = QStringLiteral("The database server reports damaged data: %1. Ask its "
                              "administrator to restore it from a backup.")
                   .arg(detail);
    } else {
        text = QStringLiteral("The database reported an error: %1.").arg(detail);
    }
    throw DbError(kind, text);
}

void Connection::collectNotices()
{
    if (!m_listening)
        return;
    // Notices from this connection's own backend are skipped; only another session's notice sets
    // m_noticed.
    while (PGnotify *n = PQnotifies(m_conn)) {
        if (n->be_pid != m_backendPid)
            m_noticed = true;
        PQfreemem(n);
    }
}

int Connection::execute(const QString &sql, const Params &params)
{
    // No type map is needed because only the row count of the statement is read.
    return Result(run(sql, params), nullptr).changes();
}

Result Connection::query(const QString &sql, const Params &params)
{
    // The Result keeps a pointer to this connection's type map, so it must not be read after the
    // connection is destroyed.
    return Result(run(sql, params), &m_types);
}

// Reads the first column of the first row as an integer; no row or a NULL gives nullopt.
std::optional<qint64> Connection::scalar(const QString &sql, const Params &params)
{
    Result r = query(sql, params);
    if (!r.next() || r.isNull(0))
        return std::nullopt;
    return r.integer(0);
}

void Connection::begin()
{
    // Three tries, each waiting a third of the busy timeout for the
    // writer before us to finish.
    constexpr int tries = 3;
    // With a 5000 ms busy timeout, for example, each try waits 1666 ms for the advisory lock, and
    // then the full 5000 ms applies to row locks for the rest of the transaction.
    const int wait = qMax(1, Database::busyTimeout() / tries);
    for (int attempt = 1;; ++attempt) {
        // BEGIN runs while the flag is still false, so a connection lost before it is reconnected
        // rather than reported as lost work. The flag is set before the lock is taken, so that
        // rollback in the catch really sends ROLLBACK.
        execute(QStringLiteral("BEGIN"));
        m_inTransaction = true;
        try {
            execute(QStringLiteral("SET LOCAL lock_timeout = %1").arg(wait));
            // The advisory lock is held until the transaction ends, so writers on the same books
            // run one at a time.
            execute(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(WriteLockKey));
            execute(QStringLiteral("SET LOCAL lock_timeout = %1")
                        .arg(qMax(1, Database::busyTimeout())));
            return;
        } catch (const DbError &e) {
            rollback();
            // Only Busy is retried, and not after the last try; any other error is rethrown after
            // the rollback.
            if (e.kind() != DbError::Kind::Busy || attempt == tries)
                throw;
        }
    }
}

// Takes no write lock: the transaction sees one unchanging view of the books and cannot write
// them.
void Connection::beginSnapshot()
{
    execute(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY"));
    m_inTransaction = true;
}

// If COMMIT fails, rollback clears the flag and sends ROLLBACK while the connection is still up;
// the flag is cleared here only after a commit that succeeded.
void Connection::commit()
{
    try {
        execute(QStringLiteral("COMMIT"));
    } catch (...) {
        rollback();
        throw;
    }
    m_inTransaction = false;
}

// Uses PQexec directly rather than execute, so it cannot throw. On a connection that is down it
// only clears the flag, since the server drops the open transaction when the session ends.
void Connection::rollback() noexcept
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    if (m_conn && PQstatus(m_conn) == CONNECTION_OK) {
        if (pg_result *res = PQexec(m_conn, "ROLLBACK"))
            PQclear(res);
    }
}

// fn may run up to attempts times, once per Busy failure, so it must be safe to run again. begin
// sits outside the try, so a Busy from begin, after its own three tries, goes straight to the
// caller.
void Connection::transact(const std::function<void()> &fn, int attempts)
{
    for (int attempt = 1;; ++attempt) {
        begin();
        try {
            fn();
            commit();
            return;
        } catch (const DbError &e) {
            rollback();
            if (e.kind() != DbError::Kind::Busy || attempt >= attempts)
                throw;
        } catch (...) {
            rollback();
            throw;
        }
    }
}

// Streams rows into the table with COPY in text format. nextRow fills the cleared row and returns
// false when no rows remain; an empty optional is sent as NULL (\N).
void Connection::copyRows(const QString &table, const QStringList &columns,
                          const std::function<bool(QList<std::optional<QString>> &row)> &nextRow)
{
    const QString sql =
        QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, columns.join(QStringLiteral(", ")));
    ensureConnected();
    pg_result *res = PQexec(m_conn, sql.toUtf8().constData());
    if (!res || PQresultStatus(res) != PGRES_COPY_IN)
        fail(res, sql);
    PQclear(res);

    QByteArray buffer;
    QList<std::optional<QString>> row;
    bool sendFailed = false;
    const auto flush = [&] {
        if (!buffer.isEmpty() && PQputCopyData(m_conn, buffer.constData(), int(buffer.size())) != 1)
            sendFailed = true;
        buffer.clear();
    };
    while (!sendFailed) {
        row.clear();
        if (!nextRow(row))
            break;
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i)
                buffer += '\t';
            if (!row[i]) {
                buffer += "\\N";
                continue;
            }
            // Escapes byte by byte over the UTF-8 text. The bytes of multi-byte characters never
            // equal these ASCII codes, so the escaping is still right; e.g. a value holding a tab
            // is sent as backslash-t.
            for (const char ch : row[i]->toUtf8()) {
                switch (ch) {
                case '\\':
                    buffer += "\\\\";
                    break;
                case '\t':
                    buffer += "\\t";
                    break;
                case '\n':
                    buffer += "\\n";
                    break;
                case '\r':
                    buffer += "\\r";
                    break;
                default:
                    buffer += ch;
                }
            }
        }
        buffer += '\n';
        // The buffer is sent in pieces of about 256 KiB instead of one call per row; the last,
        // partial piece is sent after the loop.
        if (buffer.size() > 256 * 1024)
            flush();
    }
    flush();
    // When a send failed, ending the copy with an error message makes the server reject the whole
    // COPY, and fail reports it.
    PQputCopyEnd(m_conn, sendFailed ? "the copy was stopped" : nullptr);
    res = PQgetResult(m_conn);
    const bool ok = res && PQresultStatus(res) == PGRES_COMMAND_OK;
    // libpq needs PQgetResult read until it returns null before the connection takes another
    // command.
    while (pg_result *more = PQgetResult(m_conn))
        PQclear(more);
    if (!ok)
        fail(res, sql);
    PQclear(res);
}

namespace {

// Up to four idle connections, oldest at the front; a shared mutex guards the deque.
struct IdleConnections
{
    std::mutex mutex;
    std::deque<std::shared_ptr<Connection>> kept;
};

IdleConnections &idle()
{
    static IdleConnections pool;
    return pool;
}

} // namespace

// Only connections that are open and OK are kept. When a fifth arrives, the oldest is dropped.
void keepIdle(std::shared_ptr<Connection> connection) noexcept
{
    constexpr size_t Kept = 4;
    if (!connection || !connection->handle() || PQstatus(connection->handle()) != CONNECTION_OK)
        return;
    IdleConnections &pool = idle();
    // dropped is declared before the lock_guard, so it is destroyed after the mutex is released;
    // closing that connection, if this is its last owner, never happens under the lock.
    std::shared_ptr<Connection> dropped; // closed outside the lock
    std::lock_guard lock(pool.mutex);
    pool.kept.push_back(std::move(connection));
    if (pool.kept.size() > Kept) {
        dropped = std::move(pool.kept.front());
        pool.kept.pop_front();
    }
}

// Searches from the newest end and takes the most recently kept connection whose URL matches
// exactly. It returns nullptr when none matches, and the caller then opens a new one.
std::shared_ptr<Connection> takeIdle(const QString &url)
{
    IdleConnections &pool = idle();
    std::lock_guard lock(pool.mutex);
    for (auto it = pool.kept.end(); it != pool.kept.begin();) {
        --it;
        if ((*it)->url() == url) {
            std::shared_ptr<Connection> c = std::move(*it);
            pool.kept.erase(it);
            return c;
        }
    }
    return nullptr;
}

void Connection::setStatementTimeout(qint64 ms)
{
    // Negative values become 0, which on the server turns the statement timeout off.
    execute(QStringLiteral("SET statement_timeout = %1").arg(qMax<qint64>(0, ms)));
}

// Calling it again does nothing. m_listening is set only after LISTEN succeeds, so a failed LISTEN
// leaves the connection not listening.
void Connection::listen()
{
    if (m_listening)
        return;
    execute(QStringLiteral("LISTEN %1").arg(QLatin1String(ChangeChannel)));
    m_listening = true;
}

// Gives -1 when not connected; otherwise libpq's socket, which a caller can watch for incoming
// notices.
int Connection::socket() const
{
    return m_conn ? PQsocket(m_conn) : -1;
}

// Reads whatever the server has sent without sending a statement, then returns the changed flag
// and clears it, so each batch of changes is reported once. connect also sets the flag after a
// reconnect while listening.
bool Connection::takeNotices()
{
    if (m_conn && m_listening && PQstatus(m_conn) == CONNECTION_OK) {
        PQconsumeInput(m_conn);
        collectNotices();
    }
    return std::exchange(m_noticed, false);
}

} // namespace Pg
