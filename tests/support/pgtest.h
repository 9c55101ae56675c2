#pragma once

#include <QString>

// A fresh database on the test server (the one QUORVO_TEST_PG names), made
// for one test and dropped after it. Tests that need the server skip when
// the variable is not set: see reason().
class PgTestDatabase
{
public:
    PgTestDatabase();
    ~PgTestDatabase();
    PgTestDatabase(const PgTestDatabase &) = delete;
    PgTestDatabase &operator=(const PgTestDatabase &) = delete;

    static bool available();
    static QString skipReason();

    // The new, empty database.
    const QString &url() const { return m_url; }
    // The server's maintenance database, for things done from outside.
    static QString adminUrl();
    // Ends every other connection to this database (as a server restart
    // or a dropped network would).
    void dropConnections() const;

private:
    QString m_name;
    QString m_url;
};

// For a test function: skips it when there is no test server.
#define PG_REQUIRE_SERVER()                                                                        \
    do {                                                                                           \
        if (!PgTestDatabase::available())                                                          \
            QSKIP(qPrintable(PgTestDatabase::skipReason()));                                       \
    } while (false)
