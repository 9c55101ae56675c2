/*
 * Gives each test its own database on the server that QUORVO_TEST_PG names. The constructor
 * derives a name unique per process and per instance, then drops and creates that database through
 * a connection to the admin URL. url() points at the same server with the path replaced by that
 * name. dropConnections and the destructor each open a fresh admin connection, and the destructor
 * forces the drop even while clients remain.
 */
#include "support/pgtest.h"

#include "data/pg/pgconnection.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QThread>
#include <QUrl>

namespace {

QString withDatabase(const QString &url, const QString &name)
{
    // Only the path changes, so host, port, credentials and query options carry over from the
    // admin URL.
    QUrl u(url);
    u.setPath(QLatin1Char('/') + name);
    return u.toString();
}

} // namespace

bool PgTestDatabase::available()
{
    return !qEnvironmentVariableIsEmpty("QUORVO_TEST_PG");
}

QString PgTestDatabase::skipReason()
{
    return QStringLiteral("No test server: QUORVO_TEST_PG is not set (scripts/test.sh starts "
                          "one and sets it).");
}

QString PgTestDatabase::adminUrl()
{
    return qEnvironmentVariable("QUORVO_TEST_PG");
}

PgTestDatabase::PgTestDatabase()
{
    static QAtomicInt serial;
    // The name is lowercased and stripped of hyphens so it stays a plain unquoted identifier equal
    // to the datname that dropConnections compares against. The atomic serial keeps two instances
    // in one process apart.
    m_name = QStringLiteral("qt_%1_%2_%3")
                 .arg(QCoreApplication::applicationName().toLower().remove(QLatin1Char('-')))
                 .arg(QCoreApplication::applicationPid())
                 .arg(serial.fetchAndAddRelaxed(1));
    m_url = withDatabase(adminUrl(), m_name);
    auto admin = Pg::Connection::openRaw(adminUrl());
    admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(m_name));
    admin->execute(QStringLiteral("CREATE DATABASE %1").arg(m_name));
}

PgTestDatabase::~PgTestDatabase()
{
    // A destructor must not throw, so a failed drop is swallowed and the database may stay behind.
    try {
        auto admin = Pg::Connection::openRaw(adminUrl());
        admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
    } catch (...) {
    }
}

void PgTestDatabase::dropConnections() const
{
    auto admin = Pg::Connection::openRaw(adminUrl());
    admin->query(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                "WHERE datname = ? AND pid <> pg_backend_pid()"),
                 {m_name});
    // Ending them takes a moment: wait until they are gone.
    for (int i = 0; i < 500; ++i) {
        // Polls at most 500 times at 10 ms, about five seconds, and returns quietly either way. A
        // null count is treated as zero.
        if (admin
                ->scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = ?"),
                         {m_name})
                .value_or(0) == 0)
            return;
        QThread::msleep(10);
    }
}
