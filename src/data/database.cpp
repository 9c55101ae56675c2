#include "data/database.h"

#include "data/dates.h"
#include "data/pg/pgconnection.h"
#include "data/programdir.h"
#include "data/schema.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

Database::StatementHook &statementHook()
{
    static Database::StatementHook hook;
    return hook;
}

// How long a statement waits for another copy of the program to let go of
// the file before it reports the database busy.
int &busyTimeoutMs()
{
    static int ms = 5000;
    return ms;
}

QByteArray passwordHash(const QByteArray &salt, const QString &password)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(salt);
    h.addData(password.toUtf8());
    return h.result();
}

DbError::Kind kindOf(int rc)
{
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DbError::Kind::Busy;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return DbError::Kind::ReadOnly;
    case SQLITE_FULL:
        return DbError::Kind::DiskFull;
    case SQLITE_CONSTRAINT:
        return DbError::Kind::Constraint;
    case SQLITE_NOTADB:
        return DbError::Kind::NotADatabase;
    case SQLITE_CORRUPT:
        return DbError::Kind::Corrupt;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        return DbError::Kind::Io;
    case SQLITE_AUTH:
        return DbError::Kind::Refused;
    case SQLITE_INTERRUPT:
        return DbError::Kind::Cancelled;
    default:
        return DbError::Kind::Other;
    }
}

QString advice(DbError::Kind kind, int rc)
{
    switch (kind) {
    case DbError::Kind::Busy:
        return QStringLiteral(
            "The database is in use by another copy of Quorvo. Try again in a moment.");
    case DbError::Kind::ReadOnly:
        return QStringLiteral(
            "The database file cannot be written (it or its folder is read-only). "
            "Check the file's permissions.");
    case DbError::Kind::DiskFull:
        return QStringLiteral("The disk is full. Free some space and try again.");
    case DbError::Kind::Constraint:
        if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY)
            return QStringLiteral("A record with this key already exists.");
        return QStringLiteral("A value is too long or not valid for its field.");
    case DbError::Kind::NotADatabase:
        return QStringLiteral("The file is not a Quorvo database.");
    case DbError::Kind::Corrupt:
        return QStringLiteral("The database file is damaged. Restore it from a backup.");
    case DbError::Kind::Refused:
        return QStringLiteral("The statement asks for something that is not allowed here.");
    case DbError::Kind::Cancelled:
        return QStringLiteral("The work was cancelled before it was done.");
    case DbError::Kind::TimedOut:
        return QStringLiteral("The work took too long and was stopped.");
    case DbError::Kind::Io:
        return QStringLiteral("The database file could not be read or written. Check the disk.");
    default:
        return QString();
    }
}

// True when a process holds the engine's write reservation on the file:
// its journal belongs to a write in progress, not to one that stopped. Read
// from the system's lock table, as opening the file here and closing it
// again would drop the locks other handles of this process hold on it.
bool writerHoldsLock(const QString &path)
{
    struct stat st;
    QFile locks(QStringLiteral("/proc/locks"));
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 ||
        !locks.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QByteArray file = QByteArray::number(major(st.st_dev), 16).rightJustified(2, '0') + ':' +
                            QByteArray::number(minor(st.st_dev), 16).rightJustified(2, '0') + ':' +
                            QByteArray::number(qulonglong(st.st_ino));
    const qulonglong reserved = 0x40000001; // the engine's reserved byte
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        // "1: POSIX ADVISORY WRITE pid maj:min:inode start end"
        const qsizetype at = f.indexOf(file);
        if (at < 0 || at + 2 >= f.size())
            continue;
        const qulonglong start = f[at + 1].toULongLong();
        const bool toEnd = f[at + 2] == "EOF";
        const qulonglong end = toEnd ? ~0ULL : f[at + 2].toULongLong();
        if (start <= reserved && reserved <= end)
            return true;
    }
    return false;
}

} // namespace

DbError::DbError(Kind kind, QString message, int sqliteCode, QString statement)
    : m_kind(kind), m_message(std::move(message)), m_code(sqliteCode),
      m_statement(std::move(statement)), m_utf8(m_message.toUtf8())
{
}

SqlValue::SqlValue(QDate v)
{
    if (v.isValid())
        m_v = Dates::toIso(v);
}

QString valueMarks(size_t n)
{
    QString marks;
    marks.reserve(qsizetype(n) * 2);
    for (size_t i = 0; i < n; ++i)
        marks += i == 0 ? QStringLiteral("?") : QStringLiteral(",?");
    return marks;
}

// ---------------------------------------------------------------- StatementCache

// What a kept statement selects: names and declared types, which a report
// asks for on every run.
struct StatementColumns
{
    std::vector<QString> names;
    std::vector<QString> types;
    // The statement's count of recompilations when they were read: a
    // change of the file's tables recompiles it, and may change them.
    int compiled = -1;
};

// Statements kept prepared on a connection for the next use of the same
// text: the stores ask the same few questions over and over (a keystroke,
// a line added), and compiling the SQL again each time costs as much as
// running it. Shared with the queries using them, so a query that
// outlives its connection finalizes its statement itself.
struct StatementCache
{
    struct Entry
    {
        QString sql;
        sqlite3_stmt *stmt = nullptr;
        bool busy = false;
        quint64 used = 0;
        bool checked = false; // compiled under a statement check
        std::shared_ptr<StatementColumns> columns = std::make_shared<StatementColumns>();
    };
    static constexpr size_t Capacity = 48;

    std::vector<Entry> entries;
    quint64 clock = 0;
    bool closed = false;

    // A kept statement for the text that no query is using, or null. Under
    // a check only one compiled under a check will do.
    sqlite3_stmt *take(const QString &sql, bool checking)
    {
        for (Entry &e : entries) {
            if (!e.busy && (e.checked || !checking) && e.sql == sql) {
                e.busy = true;
                e.used = ++clock;
                return e.stmt;
            }
        }
        return nullptr;
    }

    // Keeps a newly prepared statement (in use from now); false when every
    // place holds one in use.
    bool keep(const QString &sql, sqlite3_stmt *stmt, bool checked)
    {
        if (entries.size() >= Capacity) {
            auto oldest = entries.end();
            for (auto it = entries.begin(); it != entries.end(); ++it) {
                if (!it->busy && (oldest == entries.end() || it->used < oldest->used))
                    oldest = it;
            }
            if (oldest == entries.end())
                return false;
            sqlite3_finalize(oldest->stmt);
            entries.erase(oldest);
        }
        entries.push_back({sql, stmt, true, ++clock, checked});
        return true;
    }

    std::shared_ptr<StatementColumns> columnsOf(sqlite3_stmt *stmt) const
    {
        for (const Entry &e : entries) {
            if (e.stmt == stmt)
                return e.columns;
        }
        return nullptr;
    }

    void giveBack(sqlite3_stmt *stmt) noexcept
    {
        if (!closed) {
            for (Entry &e : entries) {
                if (e.stmt == stmt) {
                    sqlite3_reset(stmt);
                    sqlite3_clear_bindings(stmt);
                    e.busy = false;
                    return;
                }
            }
        }
        sqlite3_finalize(stmt);
    }

    // The connection closes: statements not in use go now, the others when
    // their query ends.
    void close() noexcept
    {
        closed = true;
        for (Entry &e : entries) {
            if (!e.busy)
                sqlite3_finalize(e.stmt);
        }
        entries.clear();
    }
};

// ---------------------------------------------------------------- Query

Query::Query(Database *db, sqlite3_stmt *stmt, std::shared_ptr<StatementCache> cache)
    : m_db(db), m_stmt(stmt), m_cache(std::move(cache))
{
}

Query::Query(std::unique_ptr<Pg::Result> result) : m_pg(std::move(result)) {}

Query::Query(Query &&other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_stmt(std::exchange(other.m_stmt, nullptr)),
      m_cache(std::move(other.m_cache)), m_columns(std::move(other.m_columns)),
      m_hasRow(std::exchange(other.m_hasRow, false)), m_pg(std::move(other.m_pg))
{
}

Query &Query::operator=(Query &&other) noexcept
{
    if (this != &other) {
        release();
        m_db = std::exchange(other.m_db, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_hasRow = std::exchange(other.m_hasRow, false);
        m_pg = std::move(other.m_pg);
        m_cache = std::move(other.m_cache);
        m_columns = std::move(other.m_columns);
    }
    return *this;
}

Query::~Query()
{
    release();
}

void Query::release() noexcept
{
    if (!m_stmt)
        return;
    if (m_cache)
        m_cache->giveBack(m_stmt);
    else
        sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    m_cache.reset();
    m_columns.reset();
}

bool Query::next()
{
    if (m_pg)
        return m_hasRow = m_pg->next();
    if (!m_stmt)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        m_hasRow = true;
        return true;
    }
    m_hasRow = false;
    if (rc != SQLITE_DONE)
        m_db->fail(rc, QString::fromUtf8(sqlite3_sql(m_stmt)));
    return false;
}

int Query::columnCount() const
{
    if (m_pg)
        return m_pg->columnCount();
    return sqlite3_column_count(m_stmt);
}

int Query::indexOf(QStringView name) const
{
    if (m_pg)
        return m_pg->indexOf(name);
    const int n = columnCount();
    for (int i = 0; i < n; ++i) {
        if (name.compare(columnName(i), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

const StatementColumns *Query::keptColumns() const
{
    if (!m_cache || !m_stmt)
        return nullptr;
    if (!m_columns) {
        m_columns = m_cache->columnsOf(m_stmt);
        if (!m_columns)
            return nullptr;
    }
    const int compiled = sqlite3_stmt_status(m_stmt, SQLITE_STMTSTATUS_REPREPARE, 0);
    const int n = sqlite3_column_count(m_stmt);
    if (m_columns->compiled != compiled || m_columns->names.size() != size_t(n)) {
        m_columns->names.clear();
        m_columns->types.clear();
        for (int i = 0; i < n; ++i) {
            m_columns->names.push_back(QString::fromUtf8(sqlite3_column_name(m_stmt, i)));
            const char *decl = sqlite3_column_decltype(m_stmt, i);
            m_columns->types.push_back(decl ? QString::fromUtf8(decl).toUpper() : QString());
        }
        m_columns->compiled = compiled;
    }
    return m_columns.get();
}

int Query::columnIndex(QStringView name) const
{
    const int i = indexOf(name);
    Q_ASSERT_X(i >= 0, "Query::columnIndex", "a field the statement does not select");
    if (i < 0)
        throw DbError(DbError::Kind::Other,
                      QStringLiteral("The query has no field named %1.").arg(name));
    return i;
}

void Query::requireRow(int column) const
{
    if (!m_hasRow)
        throw DbError(DbError::Kind::NoCurrentRecord, QStringLiteral("No current record."));
    if (column < 0 || column >= columnCount())
        throw DbError(DbError::Kind::Other,
                      QStringLiteral("The query has no field %1.").arg(column));
}

bool Query::isNull(int column) const
{
    if (m_pg)
        return m_pg->isNull(column);
    requireRow(column);
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

QString Query::text(int column) const
{
    if (m_pg)
        return m_pg->text(column);
    requireRow(column);
    if (sqlite3_column_type(m_stmt, column) == SQLITE_NULL)
        return QString();
    const char *decl = sqlite3_column_decltype(m_stmt, column);
    const QLatin1String type(decl ? decl : "");
    if (type == QLatin1String("CURRENCY"))
        return money(column).toPlainText();
    if (type == QLatin1String("DATE"))
        return Dates::toText(date(column));
    if (type == QLatin1String("BOOLEAN"))
        return flag(column) ? QStringLiteral("True") : QStringLiteral("False");
    if (sqlite3_column_type(m_stmt, column) == SQLITE_FLOAT)
        return QString::number(sqlite3_column_double(m_stmt, column), 'g', 15); // 2, not 2.0
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return QString::fromUtf8(bytes, sqlite3_column_bytes(m_stmt, column));
}

namespace {

// A column of the statement's current row as the file holds it.
SqlValue::Variant fileValue(sqlite3_stmt *stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, column);
    case SQLITE_NULL:
        return std::monostate();
    default: {
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        return QString::fromUtf8(bytes, sqlite3_column_bytes(stmt, column));
    }
    }
}

} // namespace

SqlValue Query::value(int column) const
{
    if (m_pg)
        return SqlValue(m_pg->value(column));
    requireRow(column);
    return SqlValue(fileValue(m_stmt, column));
}

void Query::appendValues(std::vector<SqlValue::Variant> &out, int from, int to) const
{
    if (to < 0)
        to = columnCount();
    if (from >= to)
        return;
    if (m_pg) {
        for (int c = from; c < to; ++c)
            out.push_back(m_pg->value(c));
        return;
    }
    requireRow(from);
    requireRow(to - 1);
    for (int c = from; c < to; ++c)
        out.push_back(fileValue(m_stmt, c));
}

QByteArray Query::blob(int column) const
{
    if (m_pg)
        return m_pg->bytes(column);
    requireRow(column);
    const void *bytes = sqlite3_column_blob(m_stmt, column);
    return QByteArray(static_cast<const char *>(bytes), sqlite3_column_bytes(m_stmt, column));
}

QString Query::columnName(int column) const
{
    Q_ASSERT(column >= 0 && column < columnCount());
    if (m_pg)
        return m_pg->name(column);
    if (const StatementColumns *kept = keptColumns())
        return kept->names[size_t(column)];
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

QString Query::declaredType(int column) const
{
    Q_ASSERT(column >= 0 && column < columnCount());
    if (m_pg)
        return m_pg->declaredType(column);
    if (const StatementColumns *kept = keptColumns())
        return kept->types[size_t(column)];
    const char *decl = sqlite3_column_decltype(m_stmt, column);
    return decl ? QString::fromUtf8(decl).toUpper() : QString();
}

qint64 Query::integer(int column) const
{
    if (m_pg)
        return m_pg->integer(column);
    requireRow(column);
    return sqlite3_column_int64(m_stmt, column);
}

double Query::real(int column) const
{
    if (m_pg)
        return m_pg->real(column);
    requireRow(column);
    return sqlite3_column_double(m_stmt, column);
}

Money Query::money(int column) const
{
    if (m_pg)
        return m_pg->money(column);
    requireRow(column);
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_NULL:
        return Money();
    case SQLITE_INTEGER:
        return Money::fromRaw(sqlite3_column_int64(m_stmt, column));
    case SQLITE_FLOAT:
        return Money::fromDouble(sqlite3_column_double(m_stmt, column)).value_or(Money());
    default: {
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        return Money::parse(QString::fromUtf8(bytes)).value_or(Money());
    }
    }
}

QDate Query::date(int column) const
{
    if (m_pg)
        return m_pg->date(column);
    requireRow(column);
    if (sqlite3_column_type(m_stmt, column) == SQLITE_NULL)
        return QDate();
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return Dates::fromIso(QString::fromUtf8(bytes)).value_or(QDate());
}

// ------------------------------------------------------------- Database

// The time one action may wait for other copies of the program. The
// engine's own timeout counts each lock attempt afresh, and a write that
// spills its cache retries the lock several times, so a writer could wait
// many times the promised time; here a transaction's waits share one
// deadline.
struct Database::Waits
{
    QElapsedTimer clock;
    qint64 deadline = 0;  // on the clock, in milliseconds
    bool pinned = false;  // a transaction holds the deadline
    bool expired = false; // the transaction's deadline passed in a wait
    int limitMs = 5000;

    void start()
    {
        deadline = clock.elapsed() + limitMs;
        expired = false;
    }

    static int handler(void *self, int count)
    {
        auto *w = static_cast<Waits *>(self);
        if (count == 0 && !w->pinned)
            w->start();
        const qint64 left = w->deadline - w->clock.elapsed();
        if (left <= 0) {
            // A write that overflows its cache goes on without the lock
            // when a wait fails; the transaction is stopped at the next
            // step instead of working on towards a commit that must fail.
            w->expired = w->pinned;
            return 0;
        }
        static constexpr int steps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
        const int step = count < int(std::size(steps)) ? steps[count] : 100;
        sqlite3_sleep(int(std::min<qint64>(step, left)));
        return 1;
    }
};

Database::Database(sqlite3 *db, QString path) : m_db(db), m_path(std::move(path)) {}

Database::Database(Database &&other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_path(std::move(other.m_path)),
      m_waits(std::move(other.m_waits)), m_commitListener(std::move(other.m_commitListener)),
      m_fileDevice(other.m_fileDevice), m_fileInode(other.m_fileInode),
      m_fileName(std::move(other.m_fileName)), m_pg(std::move(other.m_pg)),
      m_listening(other.m_listening), m_noticesSeen(other.m_noticesSeen),
      m_statements(std::move(other.m_statements)), m_check(std::move(other.m_check))
{
}

Database &Database::operator=(Database &&other) noexcept
{
    if (this != &other) {
        close();
        m_db = std::exchange(other.m_db, nullptr);
        m_path = std::move(other.m_path);
        m_waits = std::move(other.m_waits);
        m_commitListener = std::move(other.m_commitListener);
        m_fileDevice = other.m_fileDevice;
        m_fileInode = other.m_fileInode;
        m_fileName = std::move(other.m_fileName);
        m_pg = std::move(other.m_pg);
        m_listening = other.m_listening;
        m_noticesSeen = other.m_noticesSeen;
        m_statements = std::move(other.m_statements);
        m_check = std::move(other.m_check);
    }
    return *this;
}

void Database::installBusyHandler()
{
    m_waits = std::make_unique<Waits>();
    m_waits->clock.start();
    m_waits->limitMs = busyTimeoutMs();
    sqlite3_busy_handler(m_db, &Waits::handler, m_waits.get());
    restoreProgressHandler();
}

void Database::restoreProgressHandler()
{
    sqlite3_progress_handler(
        m_db, 1000,
        [](void *self) {
            const auto *w = static_cast<Waits *>(self);
            return w->pinned && w->expired ? 1 : 0;
        },
        m_waits.get());
}

bool Database::waitExpired() const
{
    return m_waits && m_waits->pinned && m_waits->expired;
}

Database::~Database()
{
    close();
}

void Database::close() noexcept
{
    // A server connection that is free again serves the next open of the
    // same books: connecting costs the server a new process each time.
    if (m_pg && m_pg.use_count() == 1 && !m_pg->inTransaction() && !m_listening)
        Pg::keepIdle(std::move(m_pg));
    m_pg.reset();
    dropKeptStatements();
    if (m_db && m_check) {
        // A statement that outlives the handle may be compiled again; the
        // check goes with the handle.
        sqlite3_set_authorizer(m_db, nullptr, nullptr);
        m_check.reset();
    }
    if (m_db) {
        // Deferred close: statements still alive finish first.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

Database Database::open()
{
    return open(ProgramDir::databasePath(), DatabaseFile::password());
}

Database Database::open(const QString &path, const QString &password, const char *vfs)
{
    if (Pg::isUrl(path)) {
        Database db(nullptr, path);
        db.m_pg = Pg::takeIdle(path);
        if (!db.m_pg)
            db.m_pg = Pg::Connection::open(path);
        return db;
    }
    if (!QFileInfo::exists(path))
        DatabaseFile::create(path, password);

    sqlite3 *raw = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, vfs);
    Database db(raw, path);
    if (rc != SQLITE_OK) {
        const auto kind = kindOf(rc);
        throw DbError(kind == DbError::Kind::Io ? DbError::Kind::FileNotFound : kind,
                      QStringLiteral("The database file %1 could not be opened. %2")
                          .arg(QDir::toNativeSeparators(path), advice(kind, rc)),
                      rc);
    }
    db.installBusyHandler();
    sqlite3_extended_result_codes(raw, 1);
    db.noteFileIdentity();

    const QString shown = QDir::toNativeSeparators(path);
    // Only reads here, so a refused file is left exactly as it was.
    const auto notOurs = [&] {
        return DbError(DbError::Kind::NotADatabase,
                       QStringLiteral("The file %1 is not a Quorvo database.").arg(shown));
    };
    const auto damaged = [&](const QString &found) {
        return DbError(DbError::Kind::Corrupt,
                       QStringLiteral("The database file %1 is damaged%2. Restore it from a "
                                      "backup, or ask for help to repair it.")
                           .arg(shown, found.isEmpty()
                                           ? QString()
                                           : QStringLiteral(" (") + found + QStringLiteral(")")));
    };
    // A journal left by a copy of the program that stopped in the middle of
    // a write is rolled back by the first read; what that write had already
    // put into the file is then checked before anyone works on it.
    const QString journal = path + QStringLiteral("-journal");
    const bool journalBefore = QFileInfo(journal).size() > 0 && !writerHoldsLock(path);
    try {
        if (db.scalar(QStringLiteral("PRAGMA application_id")).value_or(0) != Schema::ApplicationId)
            throw notOurs();
        Query q = db.query(QStringLiteral("SELECT Salt, Hash FROM QuorvoAccess"));
        if (!q.next())
            throw notOurs();
        const auto blob = [&](int column) {
            return QByteArray(static_cast<const char *>(sqlite3_column_blob(q.m_stmt, column)),
                              sqlite3_column_bytes(q.m_stmt, column));
        };
        if (passwordHash(blob(0), password) != blob(1)) {
            throw DbError(
                DbError::Kind::WrongPassword,
                QStringLiteral("The database file %1 could not be opened: the password is "
                               "not valid for it.")
                    .arg(shown));
        }
    } catch (const DbError &e) {
        // The engine itself refused the file (not our own checks above).
        if ((e.kind() == DbError::Kind::NotADatabase || e.kind() == DbError::Kind::Corrupt) &&
            e.sqliteCode() != 0 && db.looksLikeOurs())
            throw damaged(QString());
        if (e.kind() == DbError::Kind::NotADatabase || e.kind() == DbError::Kind::Other)
            throw notOurs();
        throw;
    }
    // An older file gets the later columns before its shape is checked.
    db.upgrade();
    db.checkShape();
    if (journalBefore && QFileInfo(journal).size() <= 0) {
        Query check = db.query(QStringLiteral("PRAGMA quick_check(1)"));
        if (!check.next() || check.text(0) != QLatin1String("ok"))
            throw damaged(check.atEnd() ? QString() : check.text(0));
    }
    return db;
}

bool Database::looksLikeOurs() const
{
    // Read through the engine's own handle on the file: opening it again
    // here and closing it would drop the locks other handles hold.
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        !file || !file->pMethods)
        return false;
    QByteArray header(100, '\0');
    const int rc = file->pMethods->xRead(file, header.data(), int(header.size()), 0);
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ)
        return false;
    if (header.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return true;
    // The application id sits at offset 68, big-endian.
    const auto *b = reinterpret_cast<const unsigned char *>(header.constData()) + 68;
    return ((quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3])) ==
           quint32(Schema::ApplicationId);
}

// Our tables with our fields in their order: a file that has our mark but
// not our tables would show junk or fail in odd places later.
void Database::checkShape()
{
    QHash<QString, QStringList> found;
    {
        Query q = query(QStringLiteral(
            "SELECT m.name, p.name FROM sqlite_master AS m, pragma_table_info(m.name) AS p "
            "WHERE m.type = 'table' ORDER BY m.name, p.cid"));
        while (q.next())
            found[q.text(0).toLower()] << q.text(1).toLower();
    }
    // A file of an older version that could not be brought up to date
    // (read-only) lacks only the fields added since, at the end.
    const bool older =
        scalar(QStringLiteral("PRAGMA user_version")).value_or(0) < Schema::SchemaVersion;
    for (const Schema::Table &t : Schema::tables()) {
        QStringList expected;
        for (const Schema::Field &f : t.fields)
            expected << f.name.toLower();
        const auto it = found.constFind(t.name.toLower());
        if (it == found.cend() ||
            (*it != expected && !(older && expected.mid(0, it->size()) == *it))) {
            throw DbError(
                DbError::Kind::Corrupt,
                QStringLiteral("The database file %1 is damaged (%2). Restore it from a backup.")
                    .arg(
                        QDir::toNativeSeparators(m_path),
                        it == found.cend()
                            ? QStringLiteral("the table %1 is missing").arg(t.name)
                            : QStringLiteral("the table %1 does not have its fields").arg(t.name)));
        }
    }
}

bool Database::hasColumn(const QString &table, const QString &column)
{
    // Books on a server are made with every column of this version.
    if (server())
        return true;
    return scalar(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = ? "
                                 "COLLATE NOCASE"),
                  {table, column})
               .value_or(0) > 0;
}

void Database::upgrade()
{
    const qint64 version = scalar(QStringLiteral("PRAGMA user_version")).value_or(0);
    if (version >= Schema::SchemaVersion)
        return;
    // Indexes and the columns added since the file was made. A file that
    // cannot take them now (read-only, busy) is used as it is and upgraded
    // the next time it is opened.
    try {
        Transaction tx(*this);
        if (scalar(QStringLiteral("PRAGMA user_version")).value_or(0) < Schema::SchemaVersion) {
            for (const QString &sql : Schema::upgradeStatements(int(version)))
                execute(sql);
            execute(QStringLiteral("PRAGMA user_version = %1").arg(Schema::SchemaVersion));
        }
        tx.commit();
    } catch (const DbError &) {
    }
}

void Database::setStatementHook(StatementHook hook)
{
    statementHook() = std::move(hook);
}

void Database::setBusyTimeout(int ms)
{
    busyTimeoutMs() = ms;
}

int Database::busyTimeout()
{
    return busyTimeoutMs();
}

void Database::fail(int rc, const QString &context) const
{
    const int extended = m_db ? sqlite3_extended_errcode(m_db) : rc;
    auto kind = kindOf(rc);
    if ((rc & 0xff) == SQLITE_INTERRUPT && waitExpired())
        kind = DbError::Kind::Busy;
    // Another copy compacted the file while this one waited for it: the
    // handle now points at the old file, which is not read-only at all.
    if (extended == SQLITE_READONLY_DBMOVED) {
        throw DbError(DbError::Kind::Busy,
                      QStringLiteral("Another copy of Quorvo replaced the database file (it "
                                     "compacted it) while this action waited; nothing was "
                                     "changed. Try again."),
                      extended, context);
    }
    // A write needs a journal beside the file: in a folder that cannot be
    // written the engine only says it could not open one.
    if (kind == DbError::Kind::Io && !m_path.isEmpty() &&
        ::access(QFile::encodeName(QFileInfo(m_path).absolutePath()).constData(), W_OK) != 0)
        kind = DbError::Kind::ReadOnly;
    QString text = advice(kind, extended);
    if (text.isEmpty()) {
        text = QStringLiteral("The database reported an error: %1.")
                   .arg(QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc)));
    }
    throw DbError(kind, text, extended, context);
}

struct Database::Check
{
    StatementCheck check = nullptr;
    void *context = nullptr;

    static int authorize(void *self, int action, const char *a, const char *b, const char *dbName,
                         const char *trigger)
    {
        const auto *c = static_cast<const Check *>(self);
        return c->check ? c->check(c->context, action, a, b, dbName, trigger) : SQLITE_OK;
    }
};

void Database::setStatementCheck(StatementCheck check, void *context)
{
    if (!m_db)
        return;
    // Installing or removing an authorizer makes SQLite compile every
    // prepared statement again: it is installed once and then only told
    // which check applies.
    if (!m_check) {
        if (!check)
            return;
        m_check = std::make_unique<Check>();
        sqlite3_set_authorizer(m_db, &Check::authorize, m_check.get());
    }
    m_check->check = check;
    m_check->context = context;
}

void Database::dropKeptStatements() noexcept
{
    if (m_statements)
        m_statements->close();
    m_statements.reset();
}

Query Database::prepare(const QString &sql, const Params &params)
{
    if (statementHook())
        statementHook()(sql);
    if (!m_statements)
        m_statements = std::make_shared<StatementCache>();
    std::shared_ptr<StatementCache> cache = m_statements;
    const bool checking = m_check && m_check->check;
    sqlite3_stmt *stmt = cache->take(sql, checking);
    if (!stmt) {
        const QByteArray utf8 = sql.toUtf8();
        const char *tail = nullptr;
        const int rc = sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()),
                                          SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
        if (rc != SQLITE_OK)
            fail(rc, sql);
        // One statement per call: text after a ';' would otherwise be dropped
        // without a word.
        if (tail && !QByteArrayView(tail).trimmed().isEmpty()) {
            sqlite3_finalize(stmt);
            throw DbError(
                DbError::Kind::Refused,
                QStringLiteral("The statement has more text after its end (after a ';')."));
        }
        if (!stmt) // only a comment or blanks: nothing to run
            return Query(this, nullptr, nullptr);
        if (!cache->keep(sql, stmt, checking))
            cache.reset();
    }
    Query q(this, stmt, std::move(cache));
    for (size_t i = 0; i < params.size(); ++i) {
        const int slot = int(i) + 1;
        const auto &v = params[i].get();
        int rc = SQLITE_OK;
        if (const auto *n = std::get_if<qint64>(&v)) {
            rc = sqlite3_bind_int64(stmt, slot, *n);
        } else if (const auto *d = std::get_if<double>(&v)) {
            rc = sqlite3_bind_double(stmt, slot, *d);
        } else if (const auto *s = std::get_if<QString>(&v)) {
            const QByteArray bytes = s->toUtf8();
            rc = sqlite3_bind_text(stmt, slot, bytes.constData(), int(bytes.size()),
                                   SQLITE_TRANSIENT);
        } else {
            rc = sqlite3_bind_null(stmt, slot);
        }
        if (rc != SQLITE_OK)
            fail(rc, sql);
    }
    return q;
}

namespace {

// A statement that writes to the books (rather than reading or setting a
// session option).
bool changesBooks(const QString &sql)
{
    const QStringView text = QStringView(sql).trimmed();
    for (const char *verb : {"INSERT", "UPDATE", "DELETE", "CREATE", "DROP", "ALTER", "TRUNCATE"}) {
        if (text.startsWith(QLatin1String(verb), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

int Database::execute(const QString &sql, const Params &params)
{
    if (m_pg) {
        if (statementHook())
            statementHook()(sql);
        const int changed = m_pg->execute(sql, params);
        // A write outside a transaction committed as it finished.
        if (!m_pg->inTransaction() && changesBooks(sql))
            notifyCommit();
        return changed;
    }
    Query q = prepare(sql, params);
    const bool writes = !sqlite3_stmt_readonly(q.m_stmt);
    while (q.next()) {
    }
    const int changed = sqlite3_changes(m_db);
    // A write outside a transaction committed as it finished.
    if (writes && sqlite3_get_autocommit(m_db))
        notifyCommit();
    return changed;
}

qint64 Database::dataVersion()
{
    if (m_pg) {
        // Other clerks' commits arrive as notices on the books' change
        // channel; the first look starts listening for them.
        if (!m_listening) {
            m_pg->listen();
            m_listening = true;
        }
        if (m_pg->takeNotices())
            ++m_noticesSeen;
        return m_noticesSeen;
    }
    // Asked at every keystroke of a type-ahead: its statement stays compiled
    // like every other.
    return scalar(QStringLiteral("PRAGMA data_version")).value_or(0);
}

int Database::changeSocket() const
{
    return m_pg && m_listening ? m_pg->socket() : -1;
}

void Database::noteFileIdentity()
{
    m_fileName = QFile::encodeName(m_path);
    struct stat st;
    if (::stat(m_fileName.constData(), &st) == 0) {
        m_fileDevice = qint64(st.st_dev);
        m_fileInode = qint64(st.st_ino);
    }
}

bool Database::fileReplaced() const
{
    if (m_pg || m_fileInode < 0)
        return false; // a file being built, not yet under its name
    struct stat st;
    if (::stat(m_fileName.constData(), &st) != 0)
        return true;
    return qint64(st.st_dev) != m_fileDevice || qint64(st.st_ino) != m_fileInode;
}

void Database::setCommitListener(std::function<void()> listener)
{
    m_commitListener = std::move(listener);
}

void Database::applyBusyTimeout()
{
    if (m_waits)
        m_waits->limitMs = busyTimeoutMs();
}

void Database::notifyCommit()
{
    if (m_commitListener)
        m_commitListener();
}

Query Database::query(const QString &sql, const Params &params)
{
    if (m_pg) {
        if (statementHook())
            statementHook()(sql);
        return Query(std::make_unique<Pg::Result>(m_pg->query(sql, params)));
    }
    return prepare(sql, params);
}

std::optional<qint64> Database::scalar(const QString &sql, const Params &params)
{
    Query q = query(sql, params);
    if (!q.next() || q.isNull(0))
        return std::nullopt;
    return q.integer(0);
}

QStringList Database::texts(const QString &sql, const Params &params)
{
    Query q = query(sql, params);
    QStringList out;
    while (q.next())
        out << q.text(0);
    return out;
}

qint64 Database::lastInsertRowId() const
{
    if (m_pg)
        return m_pg->scalar(QStringLiteral("SELECT lastval()")).value_or(0);
    return sqlite3_last_insert_rowid(m_db);
}

namespace {

const Schema::Table &tableOrThrow(const QString &name)
{
    const Schema::Table *t = Schema::findTable(name);
    if (!t)
        throw DbError(DbError::Kind::Other,
                      QStringLiteral("There is no table named %1.").arg(name));
    return *t;
}

// The fields that will be written, after converting texts to their types.
std::vector<std::pair<QString, SqlValue>> prepareFields(const Schema::Table &table,
                                                        const Fields &fields)
{
    std::vector<std::pair<QString, SqlValue>> out;
    for (const auto &[name, value] : fields) {
        const Schema::Field *f = Schema::findField(table, name);
        if (!f) {
            throw DbError(
                DbError::Kind::Other,
                QStringLiteral("The table %1 has no field named %2.").arg(table.name, name));
        }
        if (const auto *s = std::get_if<QString>(&value.get())) {
            if (auto converted = convertTextForField(table.name, f->name, *s))
                out.emplace_back(f->name, *converted);
        } else {
            out.emplace_back(f->name, value);
        }
    }
    return out;
}

} // namespace

void Database::insertRecord(const QString &tableName, const Fields &fields)
{
    const Schema::Table &table = tableOrThrow(tableName);
    const auto values = prepareFields(table, fields);
    if (values.empty()) {
        execute(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table.name));
        return;
    }
    QStringList names, marks;
    Params params;
    for (const auto &[name, value] : values) {
        names << name;
        marks << QStringLiteral("?");
        params.push_back(value);
    }
    execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(table.name, names.join(u','), marks.join(u',')),
            params);
}

int Database::updateRecord(const QString &tableName, const Fields &fields, const QString &where,
                           const Params &whereParams)
{
    const Schema::Table &table = tableOrThrow(tableName);
    const auto values = prepareFields(table, fields);
    if (values.empty())
        return 0;
    QStringList sets;
    Params params;
    for (const auto &[name, value] : values) {
        sets << name + QStringLiteral("=?");
        params.push_back(value);
    }
    params.insert(params.end(), whereParams.begin(), whereParams.end());
    return execute(
        QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table.name, sets.join(u','), where),
        params);
}

// ---------------------------------------------------------- Transaction

Transaction::Transaction(Database &db) : m_db(db)
{
    if (m_db.m_pg) {
        m_db.m_pg->begin();
        m_open = true;
        return;
    }
    // Every wait of the transaction, from taking the lock to the commit,
    // shares one deadline.
    if (m_db.m_waits) {
        m_db.m_waits->start();
        m_db.m_waits->pinned = true;
    }
    try {
        m_db.execute(QStringLiteral("BEGIN IMMEDIATE"));
    } catch (...) {
        if (m_db.m_waits) {
            m_db.m_waits->pinned = false;
            m_db.m_waits->expired = false;
        }
        throw;
    }
    m_open = true;
    // Another copy may have compacted or restored the file while this one
    // waited for the lock: what would be written now would go to the old
    // file, which no longer has the name. Refuse; the next try opens the new one.
    if (m_db.fileReplaced()) {
        sqlite3_exec(m_db.m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_open = false;
        if (m_db.m_waits) {
            m_db.m_waits->pinned = false;
            m_db.m_waits->expired = false;
        }
        throw DbError(DbError::Kind::Busy, advice(DbError::Kind::Busy, SQLITE_BUSY), SQLITE_BUSY);
    }
}

Transaction::~Transaction()
{
    if (m_open && m_db.m_pg) {
        m_db.m_pg->rollback();
        return;
    }
    // Before the rollback, which must not be stopped as the work was.
    if (m_db.m_waits) {
        m_db.m_waits->pinned = false;
        m_db.m_waits->expired = false;
    }
    if (m_open && m_db.m_db)
        sqlite3_exec(m_db.m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit()
{
    if (m_db.m_pg) {
        m_open = false;
        m_db.m_pg->commit();
        m_db.notifyCommit();
        return;
    }
    try {
        m_db.execute(QStringLiteral("COMMIT"));
    } catch (...) {
        // A refused COMMIT leaves the transaction open; undo it so nothing
        // half-done can be committed later by accident.
        if (m_db.m_waits)
            m_db.m_waits->expired = false;
        if (sqlite3_get_autocommit(m_db.m_db) == 0)
            sqlite3_exec(m_db.m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_open = false;
        throw;
    }
    m_open = false;
    m_db.notifyCommit();
}

ReadTransaction::ReadTransaction(Database &db) : m_db(db)
{
    if (m_db.m_pg) {
        // Inside a write the reads already see one state of the books.
        if (!m_db.m_pg->inTransaction()) {
            m_db.m_pg->beginSnapshot();
            m_ownsServerSnapshot = true;
        }
        return;
    }
    m_db.execute(QStringLiteral("BEGIN"));
    try {
        // BEGIN alone takes no lock; the first read does.
        m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
    } catch (...) {
        sqlite3_exec(m_db.m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

ReadTransaction::~ReadTransaction()
{
    if (m_db.m_pg) {
        if (m_ownsServerSnapshot)
            m_db.m_pg->rollback();
        return;
    }
    if (m_db.m_db && sqlite3_get_autocommit(m_db.m_db) == 0)
        sqlite3_exec(m_db.m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

// ------------------------------------------------------- StatementWatch

namespace {
qint64 monotonicMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}
} // namespace

StatementWatch::StatementWatch(Database &db, KeepGoing keepGoing, qint64 limitMs)
    : m_db(db), m_keepGoing(std::move(keepGoing)), m_limitMs(limitMs), m_started(monotonicMs())
{
    if (m_db.m_pg) {
        // The server stops a statement that runs past the limit itself; it
        // cannot ask keepGoing while it works.
        if (m_limitMs > 0)
            m_db.m_pg->setStatementTimeout(m_limitMs);
        return;
    }
    // Every few thousand engine steps: often enough to answer a click at
    // once, seldom enough to cost nothing measurable.
    sqlite3_progress_handler(m_db.handle(), 4000, &StatementWatch::onProgress, this);
}

void StatementWatch::noteServerTimeout(const DbError &e)
{
    if (m_db.m_pg && e.kind() == DbError::Kind::TimedOut)
        m_timedOut = true;
}

StatementWatch::~StatementWatch()
{
    if (m_db.m_pg) {
        // A connection lost meanwhile starts afresh without a limit anyway.
        if (m_limitMs > 0) {
            try {
                m_db.m_pg->setStatementTimeout(0);
            } catch (const DbError &) {
            }
        }
        return;
    }
    if (m_db.m_waits)
        m_db.restoreProgressHandler();
    else
        sqlite3_progress_handler(m_db.handle(), 0, nullptr, nullptr);
}

int StatementWatch::onProgress(void *self)
{
    auto *w = static_cast<StatementWatch *>(self);
    if (w->m_db.waitExpired())
        return 1;
    const qint64 now = monotonicMs();
    if (w->m_limitMs > 0 && now - w->m_started > w->m_limitMs) {
        w->m_timedOut = true;
        return 1;
    }
    // The question may show a window; asked at most twenty times a second.
    if (w->m_keepGoing && now - w->m_lastAsked >= 50) {
        w->m_lastAsked = now;
        if (!w->m_keepGoing()) {
            w->m_cancelled = true;
            return 1;
        }
    }
    return 0;
}

// ------------------------------------------------------------ conversion

std::optional<SqlValue> convertTextForField(const QString &tableName, const QString &fieldName,
                                            const QString &text)
{
    const Schema::Table &table = tableOrThrow(tableName);
    const Schema::Field *f = Schema::findField(table, fieldName);
    if (!f)
        return std::nullopt;
    using FT = Schema::FieldType;
    const QString t = text.trimmed();
    switch (f->type) {
    case FT::Text:
        return SqlValue(text);
    case FT::Long:
    case FT::Integer: {
        const auto m = Money::parse(t);
        if (!m)
            return std::nullopt;
        // Whole numbers round half to even, like the money conversion.
        qint64 units = m->raw() / Money::Scale;
        const qint64 rest = m->raw() % Money::Scale;
        if (rest > Money::Scale / 2 || (rest == Money::Scale / 2 && units % 2 != 0))
            ++units;
        else if (rest < -Money::Scale / 2 || (rest == -Money::Scale / 2 && units % 2 != 0))
            --units;
        const qint64 lo = f->type == FT::Long ? -2147483648LL : -32768;
        const qint64 hi = f->type == FT::Long ? 2147483647LL : 32767;
        if (units < lo || units > hi)
            return std::nullopt;
        return SqlValue(units);
    }
    case FT::Double: {
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            return std::nullopt;
        return SqlValue(d);
    }
    case FT::Currency:
        if (const auto m = Money::parse(t))
            return SqlValue(*m);
        return std::nullopt;
    case FT::Date:
        if (const auto d = Dates::parse(t))
            return SqlValue(*d);
        if (const auto d = Dates::fromIso(t))
            return SqlValue(*d);
        return std::nullopt;
    case FT::YesNo:
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
            t.compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0)
            return SqlValue(true);
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 ||
            t.compare(QLatin1String("No"), Qt::CaseInsensitive) == 0)
            return SqlValue(false);
        if (const auto m = Money::parse(t))
            return SqlValue(!m->isZero());
        return std::nullopt;
    }
    return std::nullopt;
}

// ---------------------------------------------------------- DatabaseFile

namespace DatabaseFile {

QString password()
{
    return QStringLiteral("pelkar2957");
}

namespace {

void syncDirectory(const QString &dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

} // namespace DatabaseFile

void Database::createFile(const QString &path, const QString &password)
{
    const QFileInfo info(path);
    const QString dir = info.absolutePath();
    // Built under a temporary name and linked into place, so a half-made
    // file is never mistaken for the database and an existing one is never
    // replaced.
    const QString temp = QStringLiteral("%1/.%2.new-%3")
                             .arg(dir, info.fileName())
                             .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    QFile::remove(temp);
    // A copy of the program stopped while making the file leaves its
    // half-made file behind; one that old is nobody's work in progress.
    const QFileInfoList leftovers = QDir(dir).entryInfoList(
        {QStringLiteral(".%1.new-*").arg(info.fileName())}, QDir::Files | QDir::Hidden);
    for (const QFileInfo &old : leftovers) {
        if (old.lastModified().secsTo(QDateTime::currentDateTime()) > 600)
            QFile::remove(old.absoluteFilePath());
    }
    {
        sqlite3 *raw = nullptr;
        const int rc = sqlite3_open_v2(
            QFile::encodeName(temp).constData(), &raw,
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        Database db(raw, temp);
        if (rc != SQLITE_OK) {
            const auto kind = kindOf(rc);
            throw DbError(
                kind == DbError::Kind::Io ? DbError::Kind::ReadOnly : kind,
                QStringLiteral("The database file %1 could not be created. Check that the "
                               "folder %2 exists and can be written.")
                    .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(dir)),
                rc);
        }
        sqlite3_extended_result_codes(raw, 1);
        try {
            db.execute(QStringLiteral("PRAGMA application_id = %1").arg(Schema::ApplicationId));
            db.execute(QStringLiteral("PRAGMA user_version = %1").arg(Schema::SchemaVersion));
            Transaction tx(db);
            for (const QString &sql : Schema::creationStatements())
                db.execute(sql);
            db.execute(QStringLiteral(
                "CREATE TABLE QuorvoAccess (Salt BLOB NOT NULL, Hash BLOB NOT NULL)"));
            QByteArray salt(16, '\0');
            QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), 4);
            sqlite3_stmt *stmt = nullptr;
            sqlite3_prepare_v2(raw, "INSERT INTO QuorvoAccess (Salt, Hash) VALUES (?, ?)", -1,
                               &stmt, nullptr);
            const QByteArray hash = passwordHash(salt, password);
            sqlite3_bind_blob(stmt, 1, salt.constData(), int(salt.size()), SQLITE_TRANSIENT);
            sqlite3_bind_blob(stmt, 2, hash.constData(), int(hash.size()), SQLITE_TRANSIENT);
            const int step = sqlite3_step(stmt);
            sqlite3_finalize(stmt);
            if (step != SQLITE_DONE)
                db.fail(step, QStringLiteral("QuorvoAccess"));
            tx.commit();
        } catch (...) {
            db = Database(nullptr, QString());
            QFile::remove(temp);
            throw;
        }
    }
    if (::link(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0 &&
        errno != EEXIST) {
        // Some file systems have no hard links; fall back to a rename that
        // still refuses to replace an existing file.
        if (!QFileInfo::exists(path) && !QFile::rename(temp, path)) {
            QFile::remove(temp);
            throw DbError(
                DbError::Kind::ReadOnly,
                QStringLiteral("The database file %1 could not be created. Check that the "
                               "folder can be written.")
                    .arg(QDir::toNativeSeparators(path)));
        }
    }
    QFile::remove(temp);
    DatabaseFile::syncDirectory(dir);
}

namespace DatabaseFile {
void create(const QString &path, const QString &password)
{
    Database::createFile(path, password);
}
} // namespace DatabaseFile
