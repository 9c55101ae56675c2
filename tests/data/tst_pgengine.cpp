/*
 * Tests the server engine layer. First comes Pg::translate's rewrite of the program's SQL into the
 * server's dialect. Then, against a live server, come creating and upgrading books, refusing what
 * is not books, storing and reading values, matching keys and enforcing checks. After those come
 * lock waits, rollbacks, lost connections, change notices, copying a local file's books to the
 * server and writing a file copy back, and the program's command line. Each server test takes a
 * fresh PgTestDatabase and its URL, and most call Pg::createBooks on it before opening a
 * Pg::Connection. The copy tests fill a local file through ProgramFixture with fillFile and move
 * it with Pg::copyBooks.
 */
#include "data/database.h"
#include "data/dates.h"
#include "data/pg/pgbooks.h"
#include "data/pg/pgconnection.h"
#include "data/schema.h"
#include "support/pgtest.h"
#include "support/testsupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>

#include <poll.h>

// The server implementation of the engine layer, against a real server.
class tst_PgEngine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row gives input SQL, the text translate must return and how many ? placeholders it must
    // count.
    void translatesToServerDialect_data();
    void translatesToServerDialect();

    void createdBooksHaveStarterRows();
    void createRefusesDatabaseWithTables();
    void olderBooksTakeTheNewIndexes();
    void openRefusesWhatIsNotOurs_data();
    void openRefusesWhatIsNotOurs();
    void valuesRoundTrip();
    void keysIgnoreTrailingBlanks_data();
    void keysIgnoreTrailingBlanks();
    void checksRefuseBadValues_data();
    void checksRefuseBadValues();
    void writeLockWaitEndsInUse();
    void transactionRollsBackWithoutCommit();
    void lostConnectionIsReportedAndNextActionReconnects();
    void serverGoneUnderAWatchEndsQuietly();
    void otherConnectionsChangesAreNoticed();
    void copyBooksMovesEveryRow();
    void copyBooksRefusesBooksAlreadyThere();
    void copyBooksLeavesNothingOnBadRow();
    void fileCopyOpensWithoutServer();
    void commandLine();
};

void tst_PgEngine::translatesToServerDialect_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("params");
    // Each ? outside quotes becomes $1, $2 and so on in order, and the count reports how many.
    QTest::newRow("placeholders") << "SELECT * FROM t WHERE a=? AND b = ?"
                                  << "SELECT * FROM t WHERE a=$1 AND b = $2" << 2;
    // Question marks inside single- or double-quoted text are left alone and not counted.
    QTest::newRow("quoted ? stays") << "SELECT '?', \"?\" FROM t WHERE a=?"
                                    << "SELECT '?', \"?\" FROM t WHERE a=$1" << 1;
    // A doubled single quote stays inside the string, so the ? in 'it''s ?' is still quoted.
    QTest::newRow("doubled quote") << "SELECT 'it''s ?' WHERE x=?"
                                   << "SELECT 'it''s ?' WHERE x=$1" << 1;
    // TRUE and FALSE, in any case, become 1 and 0, matching flags stored as 0 or 1 (see
    // checksRefuseBadValues).
    QTest::newRow("flags") << "UPDATE t SET Printed=TRUE WHERE Printed=false"
                           << "UPDATE t SET Printed=1 WHERE Printed=0" << 0;
    // Only whole words outside quotes are rewritten: the quoted 'TRUE' and the name TrueName stay.
    QTest::newRow("flag words in text") << "SELECT 'TRUE' WHERE TrueName=?"
                                        << "SELECT 'TRUE' WHERE TrueName=$1" << 1;
    // IFNULL becomes coalesce.
    QTest::newRow("ifnull") << "SELECT IFNULL(a, '') FROM t"
                            << "SELECT coalesce(a, '') FROM t" << 0;
    // LIKE becomes ILIKE, so patterns match without regard to case, as valuesRoundTrip relies on.
    QTest::newRow("like") << "WHERE a LIKE ? ESCAPE '\\'"
                          << "WHERE a ILIKE $1 ESCAPE '\\'" << 1;
    // Numbers and names with digits pass through untouched, and no placeholder is counted.
    QTest::newRow("numbers") << "SELECT 1e5, x1 FROM t LIMIT 10"
                             << "SELECT 1e5, x1 FROM t LIMIT 10" << 0;
}

void tst_PgEngine::translatesToServerDialect()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QFETCH(int, params);
    // count starts at -1 so a translate that never writes it fails the comparison.
    int count = -1;
    QCOMPARE(Pg::translate(sql, &count), expected);
    QCOMPARE(count, params);
}

void tst_PgEngine::createdBooksHaveStarterRows()
{
    PG_REQUIRE_SERVER();
    PgTestDatabase server;
    QVERIFY_DB(Pg::createBooks(server.url()));
    auto c = Pg::Connection::open(server.url());
    QStringList terms;
    // Ordering by rowid gives the starter terms in the order createBooks wrote them.
    Pg::Result q = c->query(QStringLiteral("SELECT Terms FROM InvTerms ORDER BY rowid"));
    while (q.next())
        terms << q.text(0);
    QCOMPARE(terms,
             QStringList({"Net 30", "Net 15", "Net 10", "Due on receipt", "COD", "2% 10 Net 30"}));
    // scalar reads the first column of the first row; here that is the last invoice number, 0 in
    // fresh books.
    QCOMPARE(c->scalar(QStringLiteral("SELECT * FROM CREATEINVNUM LIMIT 1")), qint64(0));
    QCOMPARE(c->scalar(QStringLiteral("SELECT count(*) FROM InventoryType")), qint64(5));
    for (const Schema::Table &t : Schema::tables()) {
        // Every field of the schema is there, in order, after any SELECT *.
        Pg::Result all = c->query(QStringLiteral("SELECT * FROM %1").arg(t.name));
        for (size_t i = 0; i < t.fields.size(); ++i)
            QCOMPARE(all.indexOf(t.fields[i].name), int(i));
    }
}

void tst_PgEngine::createRefusesDatabaseWithTables()
{
    PG_REQUIRE_SERVER();
    PgTestDatabase server;
    Pg::createBooks(server.url());
    {
        auto c = Pg::Connection::open(server.url());
        c->execute(QStringLiteral("INSERT INTO Customer (CustID) VALUES ('C1')"));
    }
    // A second createBooks on a database already holding a customer must throw a DbError saying it
    // already holds books.
    try {
        Pg::createBooks(server.url());
        QFAIL("made the books twice");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains(QLatin1String("already holds")), qPrintable(e.message()));
    }
    auto c = Pg::Connection::open(server.url());
    // The customer inserted before the refused call is still the only one, so the refusal changed
    // nothing.
    QCOMPARE(c->scalar(QStringLiteral("SELECT count(*) FROM Customer")), qint64(1));
}

void tst_PgEngine::olderBooksTakeTheNewIndexes()
{
    PG_REQUIRE_SERVER();
    PgTestDatabase server;
    QVERIFY_DB(Pg::createBooks(server.url()));
    // Counts the index arinvoice_custdate in the current schema, or -1 when scalar gives nothing.
    // pg_indexes keeps unquoted names in lower case, though the DROP below writes the name in
    // mixed case.
    const auto indexes = [](Pg::Connection &c) {
        return c
            .scalar(QStringLiteral("SELECT count(*) FROM pg_indexes WHERE schemaname = "
                                   "current_schema() AND indexname = 'arinvoice_custdate'"))
            .value_or(-1);
    };
    {
        // Books as an earlier version made them.
        auto c = Pg::Connection::open(server.url());
        // Dropping the index and setting SchemaVersion back to 3 makes the books look as an
        // earlier version left them.
        c->execute(QStringLiteral("DROP INDEX ARINVOICE_CustDate"));
        c->execute(QStringLiteral("UPDATE QuorvoBooks SET SchemaVersion = 3"));
        QCOMPARE(indexes(*c), qint64(0));
    }
    // Opening with Pg::Connection::open is what upgrades: the index is back and SchemaVersion
    // equals Schema::SchemaVersion.
    auto c = Pg::Connection::open(server.url());
    QCOMPARE(indexes(*c), qint64(1));
    QCOMPARE(c->scalar(QStringLiteral("SELECT SchemaVersion FROM QuorvoBooks")),
             qint64(Schema::SchemaVersion));
}

void tst_PgEngine::openRefusesWhatIsNotOurs_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("database"); // empty: the test's own
    QTest::addColumn<int>("kind");
    // A database with no tables, or with a Customer table createBooks did not make, is
    // NotADatabase. A missing database or server is FileNotFound, and an unknown user is
    // WrongPassword.
    QTest::newRow("empty database") << QString() << QString() << int(DbError::Kind::NotADatabase);
    QTest::newRow("someone else's tables")
        << "CREATE TABLE Customer (x int)" << QString() << int(DbError::Kind::NotADatabase);
    QTest::newRow("no such database")
        << QString() << "qt_no_such_db" << int(DbError::Kind::FileNotFound);
    QTest::newRow("no such server")
        << QString() << "postgresql:///x?host=/nonexistent-dir" << int(DbError::Kind::FileNotFound);
    QTest::newRow("no such role") << QString() << "role" << int(DbError::Kind::WrongPassword);
}

void tst_PgEngine::openRefusesWhatIsNotOurs()
{
    PG_REQUIRE_SERVER();
    QFETCH(QString, setup);
    QFETCH(QString, database);
    QFETCH(int, kind);
    PgTestDatabase server;
    if (!setup.isEmpty())
        Pg::Connection::openRaw(server.url())->execute(setup);
    QString url = server.url();
    // The "role" marker swaps the URL's user for one the server does not know. A full URL replaces
    // the test URL, and any other name replaces the database path.
    if (database == QLatin1String("role")) {
        QUrl u(url);
        QUrlQuery query(u);
        query.removeAllQueryItems(QStringLiteral("user"));
        query.addQueryItem(QStringLiteral("user"), QStringLiteral("nobody_here"));
        u.setQuery(query);
        url = u.toString();
    } else if (Pg::isUrl(database)) {
        url = database;
    } else if (!database.isEmpty()) {
        QUrl u(url);
        u.setPath(QLatin1Char('/') + database);
        url = u.toString();
    }
    try {
        Pg::Connection::open(url);
        // Reaching this line means the open succeeded, which fails every row.
        QFAIL("opened");
    } catch (const DbError &e) {
        QCOMPARE(int(e.kind()), kind);
        QVERIFY(!e.message().isEmpty());
    }
}

void tst_PgEngine::valuesRoundTrip()
{
    PG_REQUIRE_SERVER();
    PgTestDatabase server;
    Pg::createBooks(server.url());
    auto c = Pg::Connection::open(server.url());
    // The text holds quotes, a backslash, double quotes, SQL after a semicolon and non-ASCII
    // letters, and must come back character for character.
    const QString awkward = QStringLiteral("O'Brien \\ \"quoted\" ; DROP TABLE x; -- ünï");
    // Values bind to the ? marks in order and may be qint64, QString, QDate, Money, bool or
    // double.
    c->execute(QStringLiteral("INSERT INTO ARINVOICE (CustInv, CustID, InvDate, Total, Paid, "
                              "Comm) VALUES (?, ?, ?, ?, ?, ?)"),
               {qint64(12), QStringLiteral("C1"), QDate(2026, 2, 28),
                *Money::parse(QStringLiteral("1234.5678")), true, awkward});
    c->execute(QStringLiteral("INSERT INTO ARINVDETAIL (CustInv, ItemNo, Qty, Price) "
                              "VALUES (?, ?, ?, ?)"),
               {qint64(12), QStringLiteral("P1"), 2.5, Money::fromRaw(-10000)});

    Pg::Result q = c->query(QStringLiteral("SELECT * FROM ARINVOICE WHERE CustInv=?"), {12});
    QVERIFY(q.next());
    // indexOf ignores case, so custinv finds the CustInv column.
    QCOMPARE(q.integer(q.indexOf(u"custinv")), qint64(12));
    QCOMPARE(q.date(q.indexOf(u"InvDate")), QDate(2026, 2, 28));
    // Money keeps its four decimals on the server: 1234.5678 is raw 12345678.
    QCOMPARE(q.money(q.indexOf(u"Total")).raw(), qint64(12345678));
    // text gives values as the program shows them: money in plain form, dates as MM/dd/yy, flags
    // as True or False, and a NULL as an empty QString that isNull tells apart.
    QCOMPARE(q.text(q.indexOf(u"Total")), QStringLiteral("1234.5678"));
    QCOMPARE(q.text(q.indexOf(u"InvDate")), QStringLiteral("02/28/26"));
    QCOMPARE(q.text(q.indexOf(u"Paid")), QStringLiteral("True"));
    QCOMPARE(q.text(q.indexOf(u"Printed")), QStringLiteral("False"));
    QCOMPARE(q.text(q.indexOf(u"Comm")), awkward);
    QVERIFY(q.isNull(q.indexOf(u"PayDate")));
    QCOMPARE(q.text(q.indexOf(u"PayDate")), QString());
    // After the last row next returns false, and reading a column then throws DbError.
    QVERIFY(!q.next());
    QVERIFY_THROWS_EXCEPTION(DbError, q.text(0));

    Pg::Result d = c->query(QStringLiteral("SELECT Qty, Price, Sum(Price) AS s FROM ARINVDETAIL "
                                           "GROUP BY Qty, Price"));
    QVERIFY(d.next());
    // A quantity of 2.5 reads back both as the text "2.5" and as the double 2.5.
    QCOMPARE(d.text(0), QStringLiteral("2.5"));
    QCOMPARE(d.real(0), 2.5);
    QCOMPARE(d.money(1).raw(), qint64(-10000));
    QCOMPARE(d.money(2).raw(), qint64(-10000)); // a sum of money stays money
    // execute returns the number of rows changed; TRUE and FALSE go through translate's flag
    // rewrite.
    QCOMPARE(c->execute(QStringLiteral("UPDATE ARINVOICE SET Printed=TRUE WHERE Printed=FALSE")),
             1);
    // The lower-case pattern o'b% matches O'Brien because LIKE became ILIKE.
    QCOMPARE(c->scalar(QStringLiteral("SELECT count(*) FROM ARINVOICE WHERE Comm LIKE ?"),
                       {QStringLiteral("o'b%")}),
             qint64(1));
}

void tst_PgEngine::keysIgnoreTrailingBlanks_data()
{
    // stored goes in as a customer key; second is then used to look it up, to join an invoice on
    // it and to insert a second customer.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("same");
    // Trailing blanks on either side leave the key the same; a leading blank or a change of case
    // makes a different key.
    QTest::newRow("trailing blanks") << "X1"
                                     << "X1  " << true;
    QTest::newRow("trailing blanks stored") << "X1  "
                                            << "X1" << true;
    QTest::newRow("leading blank") << "X1"
                                   << " X1" << false;
    QTest::newRow("case") << "X1"
                          << "x1" << false;
}

void tst_PgEngine::keysIgnoreTrailingBlanks()
{
    PG_REQUIRE_SERVER();
    QFETCH(QString, stored);
    QFETCH(QString, second);
    QFETCH(bool, same);
    PgTestDatabase server;
    Pg::createBooks(server.url());
    auto c = Pg::Connection::open(server.url());
    c->execute(QStringLiteral("INSERT INTO Customer (CustID, CustName) VALUES (?, 'A')"), {stored});
    QCOMPARE(c->scalar(QStringLiteral("SELECT count(*) FROM Customer WHERE CustID=?"), {second}),
             qint64(same ? 1 : 0));
    // Invoices find their customer the same way.
    c->execute(QStringLiteral("INSERT INTO ARINVOICE (CustInv, CustID) VALUES (1, ?)"), {second});
    // The invoice stored under second joins its customer by the same trailing-blank rule.
    QCOMPARE(c->scalar(QStringLiteral("SELECT count(*) FROM ARINVOICE JOIN Customer "
                                      "ON Customer.CustID = ARINVOICE.CustID")),
             qint64(same ? 1 : 0));
    // A second customer under the other spelling is a duplicate exactly when the two texts count
    // as one key. The error is then a Constraint carrying the program's own message.
    try {
        c->execute(QStringLiteral("INSERT INTO Customer (CustID, CustName) VALUES (?, 'B')"),
                   {second});
        QVERIFY(!same);
    } catch (const DbError &e) {
        QVERIFY(same);
        QCOMPARE(e.kind(), DbError::Kind::Constraint);
        QCOMPARE(e.message(), QStringLiteral("A record with this key already exists."));
    }
}

void tst_PgEngine::checksRefuseBadValues_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariant>("value");
    // Each row breaks one check: a state too long for its column, a 16-character key, a flag other
    // than 0 or 1, a missing flag, a number past 32 bits and a date that does not exist.
    QTest::newRow("text too long") << "INSERT INTO Customer (CustID, CustState) VALUES ('A', ?)"
                                   << QVariant(QStringLiteral("ILL"));
    QTest::newRow("key too long") << "INSERT INTO Customer (CustID) VALUES (?)"
                                  << QVariant(QStringLiteral("1234567890123456"));
    QTest::newRow("flag not 0/1") << "INSERT INTO Customer (CustID, Inactive) VALUES ('A', ?)"
                                  << QVariant(qint64(2));
    QTest::newRow("flag missing") << "INSERT INTO Customer (CustID, Inactive) VALUES ('A', ?)"
                                  << QVariant();
    QTest::newRow("long out of range")
        << "INSERT INTO ARINVOICE (CustInv) VALUES (?)" << QVariant(qint64(2147483648LL));
    QTest::newRow("not a date") << "INSERT INTO ARINVOICE (InvDate) VALUES (?)"
                                << QVariant(QStringLiteral("2026-02-30"));
}

void tst_PgEngine::checksRefuseBadValues()
{
    PG_REQUIRE_SERVER();
    QFETCH(QString, sql);
    QFETCH(QVariant, value);
    PgTestDatabase server;
    Pg::createBooks(server.url());
    auto c = Pg::Connection::open(server.url());
    SqlValue v;
    // QVariant maps to SqlValue by hand: strings as QString, any other valid value as qint64. An
    // invalid one, as in the "flag missing" row, leaves v default-built.
    if (value.typeId() == QMetaType::QString)
        v = value.toString();
    else if (value.isValid())
        v = value.toLongLong();
    try {
        c->execute(sql, {v});
        QFAIL("stored");
    } catch (const DbError &e) {
        // Each bad value must be refused as a Constraint, not as some other kind of failure.
        QCOMPARE(e.kind(), DbError::Kind::Constraint);
    }
}

void tst_PgEngine::writeLockWaitEndsInUse()
{
    PG_REQUIRE_SERVER();
    PgTestDatabase server;
    Pg::createBooks(server.url());
    // The busy timeout is read and set on Database itself rather than on one connection, so the
    // old value is saved and restored at the end. Setting 300 ms keeps the wait short.
    const int saved = Database::busyTimeout();
    Database::setBusyTimeout(300);
    auto a = Pg::Connection::open(server.url());
    auto b = Pg::Connection::open(server.url());
    // a holds an open write transaction on CREATEINVNUM, so b cannot start one.
    a->begin();
    a->execute(QStringLiteral("UPDATE CREATEINVNUM SET LastInvNum=5"));
    QElapsedTimer t;
    t.start();
    try {
        // begin alone throws Busy, so starting a transaction is where the wait for the write lock
        // happens.
        b->begin();
        QFAIL("two writers at once");
    } catch (const DbError &e) {
        QCOMPARE(e.kind(), DbError::Kind::Busy);
        QCOMPARE(e.message(), QStringLiteral("The database is in use by another copy of Quorvo. "
                                             "Try again in a moment."));
    }
    // The error comes only after about the 300 ms timeout; 250 leaves room for timer slack.
    QVERIFY(t.elapsed() >= 250);
    // A refused begin leaves b outside any transaction.
    QVERIFY(!b->inTransaction());
    a->commit();
    // Free again: the next try goes through and sees the first one's work.
    int tries = 0;
    // Once a has committed, transact runs the lambda at its first attempt (tries is 1) and sees
    // a's committed 5.
    b->transact([&] {
        ++tries;
        QCOMPARE(b->scalar(QStringLiteral("SELECT * FROM CREATEINVNUM LIMIT 1")), qint64(5));
    });
    QCOMPARE(tries, 1);
    Database::setBusyTimeout(saved);
}

void tst_PgEngine::transactionRollsBackWithoutCommit()
{
    PG_REQUIRE_SERVER();
    PgTestDatabase server;
    Pg::createBooks(server.url());
    auto c = Pg::Connection::open(server.url());
    try {
        // The second key differs only by a trailing blank, so it duplicates the first.
        c->transact([&] {
            c->execute(QStringLiteral("INSERT INTO Customer (CustID) VALUES ('A')"));
            c->execute(QStringLiteral("INSERT INTO Customer (CustID) VALUES ('A ')"));
        });
        QFAIL("committed a duplicate");
    } catch (const DbError &e) {
        QCOMPARE(e.kind(), DbError::Kind::Constraint);
    }
    // transact rolls back before the error leaves it: no transaction stays open and neither
    // customer is kept.
    QVERIFY(!c->inTransaction());
    QCOMPARE(c->scalar(QStringLiteral("SELECT count(*) FROM Customer")), qint64(0));
}

void tst_PgEngine::lostConnectionIsReportedAndNextActionReconnects()
{
    PG_REQUIRE_SERVER();
    PgTestDatabase server;
    Pg::createBooks(server.url());
    auto c = Pg::Connection::open(server.url());
    // Lost between two actions: the next one connects again.
    server.dropConnections();
    // poll waits up to 5 s until the socket is readable, which it becomes once the server has
    // closed the connection.
    pollfd fd{c->socket(), POLLIN, 0};
    QCOMPARE(::poll(&fd, 1, 5000), 1);
    QThread::msleep(50);
    // The query after the drop succeeds and sees the six starter terms, so the connection was made
    // again with no action by the caller.
    QCOMPARE(c->scalar(QStringLiteral("SELECT count(*) FROM InvTerms")), qint64(6));

    // Lost in the middle of an action: reported, nothing of it kept.
    c->begin();
    // This insert comes before the drop, yet it must be lost along with the rest of the
    // transaction.
    c->execute(QStringLiteral("INSERT INTO Customer (CustID) VALUES ('A')"));
    server.dropConnections();
    try {
        c->execute(QStringLiteral("INSERT INTO Customer (CustID) VALUES ('B')"));
        c->commit();
        QFAIL("no error");
    } catch (const DbError &e) {
        // The loss is reported as Io, whether it surfaces at the second insert or at commit.
        QCOMPARE(e.kind(), DbError::Kind::Io);
        QVERIFY2(e.message().contains(QLatin1String("connection to the database server was lost")),
                 qPrintable(e.message()));
    }
    // Afterwards the connection is outside any transaction and, once reconnected, counts no
    // customers: neither A nor B was kept.
    QVERIFY(!c->inTransaction());
    QCOMPARE(c->scalar(QStringLiteral("SELECT count(*) FROM Customer")), qint64(0));
}

void tst_PgEngine::serverGoneUnderAWatchEndsQuietly()
{
    // A report's time limit is undone as the report ends, also when the
    // server went away under it and cannot be reached again.
    PG_REQUIRE_SERVER();
    PgTestDatabase server;
    Pg::createBooks(server.url());
    Database db = Database::open(server.url(), QString());
    {
        // The watch is scoped to this block so that it ends after the server has been made
        // unreachable.
        StatementWatch watch(db, {}, 5000);
        auto admin = Pg::Connection::openRaw(PgTestDatabase::adminUrl());
        const QString name = QUrl(server.url()).path().mid(1);
        // Barring new connections to the test database and dropping the current ones leaves db
        // unable to connect again, so the read below must fail.
        admin->execute(QStringLiteral("ALTER DATABASE %1 WITH ALLOW_CONNECTIONS false").arg(name));
        server.dropConnections();
        try {
            db.scalar(QStringLiteral("SELECT count(*) FROM InvTerms"));
            QFAIL("a read on books that cannot be reached");
        } catch (const DbError &e) {
            // The failed reach may surface as FileNotFound or as Io, and either is accepted.
            QVERIFY(e.kind() == DbError::Kind::FileNotFound || e.kind() == DbError::Kind::Io);
        }
    } // the watch ends here, with no server to tell
}

void tst_PgEngine::otherConnectionsChangesAreNoticed()
{
    PG_REQUIRE_SERVER();
    PgTestDatabase server;
    Pg::createBooks(server.url());
    auto watcher = Pg::Connection::open(server.url());
    auto clerk = Pg::Connection::open(server.url());
    // listen subscribes the watcher to notices of changes made by other connections.
    watcher->listen();
    watcher->execute(QStringLiteral("INSERT INTO Customer (CustID) VALUES ('OWN')"));
    QVERIFY(!watcher->takeNotices()); // its own change is no news

    // Two statements in one transaction by the clerk must produce a single notice, as the last
    // check shows.
    clerk->transact([&] {
        clerk->execute(QStringLiteral("INSERT INTO Customer (CustID) VALUES ('A')"));
        clerk->execute(QStringLiteral("UPDATE Customer SET CustName='x' WHERE CustID='A'"));
    });
    // poll waits up to 5 s for the notice to reach the watcher's socket.
    pollfd fd{watcher->socket(), POLLIN, 0};
    QCOMPARE(::poll(&fd, 1, 5000), 1);
    // takeNotices tells whether any notice arrived and clears them, so an immediate second call is
    // false.
    QVERIFY(watcher->takeNotices());
    QVERIFY(!watcher->takeNotices()); // one transaction, one notice
}

namespace {

// A file with a customer, a part, an invoice with two lines, a payment, a
// company row and awkward texts.
void fillFile(ProgramFixture &fx)
{
    // The customer key has trailing blanks, and the name holds a tab, a newline, a backslash and
    // quotes.
    Fixtures::addCustomer(QStringLiteral("C1  "), QStringLiteral("Tab\there, new\nline \\ 'q'"));
    Database db = fx.db();
    // Prices and totals are raw four-decimal integers: 125000 is 12.50.
    db.execute(QStringLiteral("INSERT INTO Inventory (ItemNo, ItemDescp, ItemPrice1, Taxable, "
                              "TaxRate) VALUES ('P1', 'Widget', 125000, 1, 725)"));
    db.execute(QStringLiteral("INSERT INTO ARINVOICE (CustInv, CustID, InvDate, Total, Paid) "
                              "VALUES (7, 'C1', '2026-01-31', 250000, 0)"));
    // The second line's quantity 0.1 has no exact double form.
    db.execute(QStringLiteral("INSERT INTO ARINVDETAIL (CustInv, ItemNo, Qty, Price, subTotal) "
                              "VALUES (7, 'P1', 1.5, 125000, 187500), (7, 'P1', 0.1, 3, 0)"));
    db.execute(QStringLiteral("INSERT INTO AmountPaid (CustInv, CustID, AmtPaid, PayDate) "
                              "VALUES (7, 'C1', 100000, '2026-02-01')"));
    db.execute(QStringLiteral("INSERT INTO COMPANY (CompName) VALUES ('Acme')"));
    db.execute(QStringLiteral("UPDATE CREATEINVNUM SET LastInvNum=7"));
    // Deleting COD and adding it again moves it last in rowid order, which copyBooksMovesEveryRow
    // checks is kept.
    db.execute(QStringLiteral("DELETE FROM InvTerms WHERE Terms='COD'"));
    db.execute(QStringLiteral("INSERT INTO InvTerms (Terms) VALUES ('COD')"));
}

} // namespace

void tst_PgEngine::copyBooksMovesEveryRow()
{
    PG_REQUIRE_SERVER();
    ProgramFixture fx;
    fillFile(fx);
    PgTestDatabase server;
    Pg::createBooks(server.url()); // the starter rows give way to the file's
    QList<Pg::CopyCounts> counts;
    // copyBooks returns a list of counts; their rows must add up to every row of every schema
    // table in the file.
    QVERIFY_DB(counts = Pg::copyBooks(fx.databasePath(), DatabaseFile::password(), server.url()));
    qint64 total = 0;
    for (const auto &c : counts)
        total += c.rows;
    qint64 expected = 0;
    for (const Schema::Table &t : Schema::tables())
        expected += fx.count(t.name);
    QCOMPARE(total, expected);

    auto c = Pg::Connection::open(server.url());
    QStringList terms;
    Pg::Result q = c->query(QStringLiteral("SELECT Terms FROM InvTerms ORDER BY rowid"));
    while (q.next())
        terms << q.text(0);
    QCOMPARE(terms.last(), QStringLiteral("COD")); // the file's order
    QCOMPARE(c->scalar(QStringLiteral("SELECT * FROM CREATEINVNUM LIMIT 1")), qint64(7));
    // The file's key "C1  " is found as C1, trailing blanks ignored.
    QCOMPARE(c->scalar(QStringLiteral("SELECT count(*) FROM Customer WHERE CustID=?"),
                       {QStringLiteral("C1")}),
             qint64(1));
    // New rows go after the copied ones.
    c->execute(QStringLiteral("INSERT INTO InvTerms (Terms) VALUES ('Net 60')"));
    Pg::Result last =
        c->query(QStringLiteral("SELECT Terms FROM InvTerms ORDER BY rowid DESC LIMIT 1"));
    QVERIFY(last.next());
    QCOMPARE(last.text(0), QStringLiteral("Net 60"));
}

void tst_PgEngine::copyBooksRefusesBooksAlreadyThere()
{
    PG_REQUIRE_SERVER();
    ProgramFixture fx;
    fillFile(fx);
    PgTestDatabase server;
    // The first copy fills the server; the second must be refused and leave the two invoice lines
    // as they were, not doubled.
    Pg::copyBooks(fx.databasePath(), DatabaseFile::password(), server.url());
    try {
        Pg::copyBooks(fx.databasePath(), DatabaseFile::password(), server.url());
        QFAIL("copied twice");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains(QLatin1String("already holds books")),
                 qPrintable(e.message()));
    }
    auto c = Pg::Connection::open(server.url());
    QCOMPARE(c->scalar(QStringLiteral("SELECT count(*) FROM ARINVDETAIL")), qint64(2));
}

void tst_PgEngine::copyBooksLeavesNothingOnBadRow()
{
    PG_REQUIRE_SERVER();
    ProgramFixture fx;
    fillFile(fx);
    // The file's check lets through a date that is no date.
    fx.db().execute(QStringLiteral("UPDATE ARINVOICE SET PayDate='2026-02-30'"));
    PgTestDatabase server;
    try {
        // The server's date check refuses 2026-02-30, and the error names the PayDate column.
        Pg::copyBooks(fx.databasePath(), DatabaseFile::password(), server.url());
        QFAIL("copied");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains(QLatin1String("PayDate")), qPrintable(e.message()));
    }
    // Nothing made, so the copy can simply be run again once corrected.
    auto raw = Pg::Connection::openRaw(server.url());
    // Counting the current schema's tables through openRaw, which expects no books, shows nothing
    // from the failed copy remains.
    QCOMPARE(raw->scalar(QStringLiteral("SELECT count(*) FROM pg_catalog.pg_tables "
                                        "WHERE schemaname = current_schema()")),
             qint64(0));
}

void tst_PgEngine::fileCopyOpensWithoutServer()
{
    PG_REQUIRE_SERVER();
    ProgramFixture fx;
    fillFile(fx);
    PgTestDatabase server;
    Pg::copyBooks(fx.databasePath(), DatabaseFile::password(), server.url());
    auto c = Pg::Connection::open(server.url());
    const QString copyPath = fx.dir() + QStringLiteral("/copy.mdb");
    // writeFileCopy writes the server's books to a new file with the given password, which is then
    // opened as a local Database.
    QVERIFY_DB(Pg::writeFileCopy(*c, copyPath, DatabaseFile::password()));
    Database copy = Database::open(copyPath, DatabaseFile::password());
    Database original = fx.db();
    for (const Schema::Table &t : Schema::tables()) {
        // Rows are compared in rowid order, column by column as text, rowid included, so the copy
        // keeps both values and row order.
        const QString sql = QStringLiteral("SELECT rowid, * FROM %1 ORDER BY rowid").arg(t.name);
        Query a = original.query(sql);
        Query b = copy.query(sql);
        while (a.next()) {
            QVERIFY(b.next());
            for (int i = 0; i < a.columnCount(); ++i)
                QCOMPARE(b.text(i), a.text(i));
        }
        // The copy must hold no rows past the original's last.
        QVERIFY(!b.next());
    }
}

void tst_PgEngine::commandLine()
{
    PG_REQUIRE_SERVER();
    // The program is looked for in ../bin from the test binary's folder; without it the test is
    // skipped.
    const QString program =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/quorvo");
    if (!QFile::exists(program))
        QSKIP("The program is not built beside the tests.");
    ProgramFixture fx;
    fillFile(fx);
    PgTestDatabase made;
    PgTestDatabase copied;
    // run starts the program with the test's own environment and waits up to 60 s. It returns the
    // exit code, and output collects standard output followed by standard error.
    const auto run = [&](const QStringList &args, QString *output = nullptr) {
        QProcess p;
        p.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        p.start(program, args);
        p.waitForFinished(60000);
        if (output)
            *output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitCode();
    };
    QString output;
    // Exit codes: 0 on success and 1 when the work is refused, as for books already there or a
    // missing file. A wrong command line, such as --copy-books with one argument, gives 2.
    QCOMPARE(run({QStringLiteral("--create-database"), made.url()}, &output), 0);
    QVERIFY_DB(Pg::Connection::open(made.url()));
    QCOMPARE(run({QStringLiteral("--create-database"), made.url()}, &output), 1);
    QVERIFY2(output.contains(QLatin1String("already holds")), qPrintable(output));
    QCOMPARE(run({QStringLiteral("--copy-books"), fx.databasePath(), copied.url()}, &output), 0);
    // The copy's output must include the word checked.
    QVERIFY2(output.contains(QLatin1String("checked")), qPrintable(output));
    QCOMPARE(Pg::Connection::open(copied.url())
                 ->scalar(QStringLiteral("SELECT count(*) FROM ARINVDETAIL")),
             qint64(2));
    QCOMPARE(
        run({QStringLiteral("--copy-books"), fx.dir() + QStringLiteral("/none.mdb"), copied.url()},
            &output),
        1);
    QCOMPARE(run({QStringLiteral("--copy-books"), fx.databasePath()}, &output), 2);
}

// QTEST_GUILESS_MAIN provides the QCoreApplication that applicationDirPath in commandLine needs.
QTEST_GUILESS_MAIN(tst_PgEngine)
#include "tst_pgengine.moc"
