// The program's session: one connection kept for the run, told of every
// commit, noticing another copy's writes, and never writing to a file that
// was replaced under its name. The first tests run on both back ends; on a
// server another clerk's commit arrives as a notice without any polling.
#include "data/activelists.h"
#include "data/customerstore.h"
#include "data/maintenancestore.h"
#include "data/session.h"
#include "support/pgtest.h"
#include "support/testsupport.h"

#include <QFile>
#include <QSignalSpy>

class tst_Session : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { addBackends(); }
    void init()
    {
        SKIP_WITHOUT_BACKEND();
        m_fx = std::make_unique<ProgramFixture>(currentBackend());
    }
    void cleanup() { m_fx.reset(); }

    void opensOnceAndKeepsTheConnection();
    void changedAfterEveryCommit();
    void pollNoticesAnotherCopysWrite();
    void anotherClerksCommitArrivesByItself();
    void ownCommitIsNotAnnouncedTwice();
    void lostServerIsReportedAndTheNextActionWorks();
    void holdsNoLockBetweenActions();
    void reopensAfterCompacting();
    void replacedFileIsNeverWrittenThroughTheOldConnection();
    void activeListsAreReadOnceAndFollowTheFile();

private:
    static void addCustomerThrough(Session &s, const QString &id)
    {
        CustomerStore::CustomerRecord c;
        c.custId = id;
        c.name = QStringLiteral("Customer ") + id;
        CustomerStore(s).create(c, QDate(2026, 1, 15));
    }
    std::unique_ptr<ProgramFixture> m_fx;
};

void tst_Session::opensOnceAndKeepsTheConnection()
{
    m_fx->db(); // the file exists: its making checks nothing
    Session &s = m_fx->session();
    int checks = 0;
    const Database *first = nullptr;
    Database::setStatementHook([&](const QString &sql) {
        if (sql.contains(QLatin1String("application_id")))
            ++checks;
    });
    if (m_fx->backend() == Backend::Server) {
        first = &s.db();
        checks = 1; // checked as it connected (not through the statement seam)
    }
    for (int i = 0; i < 3; ++i)
        CustomerStore(s).customerLines();
    Database::setStatementHook(nullptr);
    QCOMPARE(checks, 1);
    if (first)
        QCOMPARE(&s.db(), first);
}

void tst_Session::changedAfterEveryCommit()
{
    Session &s = m_fx->session();
    QSignalSpy spy(&s, &Session::changed);
    CustomerStore store(s);
    store.customerLines(); // a read commits nothing
    QCOMPARE(spy.count(), 0);
    const quint64 before = s.version();
    store.nextCustomerNumber(); // a transaction
    QCOMPARE(spy.count(), 1);
    CustomerStore::CustomerRecord c;
    c.custId = QStringLiteral("ACE-1");
    c.name = QStringLiteral("Acme Supply");
    store.create(c, QDate(2026, 1, 15)); // one statement outside a transaction
    QCOMPARE(spy.count(), 2);
    QVERIFY(s.version() > before);
}

void tst_Session::pollNoticesAnotherCopysWrite()
{
    Session &s = m_fx->session();
    CustomerStore(s).customerLines();
    QSignalSpy spy(&s, &Session::changed);
    s.poll();
    QCOMPARE(spy.count(), 0);
    Fixtures::addCustomer(QStringLiteral("ACE-1"), QStringLiteral("Acme Supply"));
    // A server's notice takes a moment on its way.
    QTRY_VERIFY_WITH_TIMEOUT((s.poll(), spy.count() == 1), 5000);
    s.poll();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(s.lists().customers().size(), size_t(1));
}

void tst_Session::anotherClerksCommitArrivesByItself()
{
    if (m_fx->backend() == Backend::File)
        QSKIP("a server announces commits; a file is polled");
    Session &mine = m_fx->session();
    Session clerk; // another clerk's program on the same books
    CustomerStore(mine).customerLines();
    QSignalSpy spy(&mine, &Session::changed);
    const quint64 before = mine.version();
    addCustomerThrough(clerk, QStringLiteral("ACE-1"));
    // No poll(): the notice wakes the session in the event loop.
    QVERIFY(spy.wait(5000));
    QVERIFY(mine.version() > before);
    QCOMPARE(mine.lists().customers().size(), size_t(1));
    // A transaction of several statements is announced once.
    {
        Database &db = clerk.db();
        Transaction tx(db);
        db.execute(QStringLiteral("UPDATE CUSTCOUNT SET LastCustNum=LastCustNum+1"));
        db.execute(QStringLiteral("UPDATE CREATEINVNUM SET LastInvNum=LastInvNum+1"));
        tx.commit();
    }
    QVERIFY(spy.wait(5000));
    QTest::qWait(100);
    QCOMPARE(spy.count(), 2);
    // A transaction rolled back announces nothing.
    {
        Database &db = clerk.db();
        Transaction tx(db);
        db.execute(QStringLiteral("UPDATE CUSTCOUNT SET LastCustNum=LastCustNum+1"));
    }
    QVERIFY(!spy.wait(300));
}

void tst_Session::ownCommitIsNotAnnouncedTwice()
{
    if (m_fx->backend() == Backend::File)
        QSKIP("a server announces commits; a file is polled");
    Session &s = m_fx->session();
    CustomerStore(s).customerLines();
    QSignalSpy spy(&s, &Session::changed);
    addCustomerThrough(s, QStringLiteral("ACE-1"));
    QCOMPARE(spy.count(), 1);
    // The server's notice of our own commit is no news.
    QTest::qWait(300);
    s.poll();
    QCOMPARE(spy.count(), 1);
}

void tst_Session::lostServerIsReportedAndTheNextActionWorks()
{
    if (m_fx->backend() == Backend::File)
        QSKIP("a server announces commits; a file is polled");
    Session &s = m_fx->session();
    Session clerk;
    CustomerStore(s).customerLines();
    CustomerStore(clerk).customerLines();
    // As a server restart would, every connection is ended, here in the
    // middle of an action: it is told so, with nothing half-written.
    try {
        Database &db = s.db();
        Transaction tx(db);
        db.execute(QStringLiteral("UPDATE CUSTCOUNT SET LastCustNum=LastCustNum+1"));
        m_fx->server()->dropConnections();
        db.execute(QStringLiteral("UPDATE CREATEINVNUM SET LastInvNum=LastInvNum+1"));
        tx.commit();
        QFAIL("an action went on over a lost connection");
    } catch (const DbError &e) {
        QCOMPARE(e.kind(), DbError::Kind::Io);
        QVERIFY2(e.message().contains(QLatin1String("connection")), qPrintable(e.message()));
    }
    QCOMPARE(m_fx->value(QStringLiteral("SELECT LastCustNum FROM CUSTCOUNT")), QStringLiteral("0"));
    // The next actions connect again and work; the other clerk still hears of them.
    QSignalSpy spy(&clerk, &Session::changed);
    QVERIFY_DB(addCustomerThrough(s, QStringLiteral("ACE-1")));
    QVERIFY_DB(addCustomerThrough(clerk, QStringLiteral("ACE-2")));
    QCOMPARE(s.lists().customers().size(), size_t(2));
    QVERIFY(spy.count() >= 1);
    spy.clear();
    QVERIFY_DB(addCustomerThrough(s, QStringLiteral("ACE-3")));
    QVERIFY(spy.wait(5000));
}

void tst_Session::holdsNoLockBetweenActions()
{
    if (m_fx->backend() == Backend::Server)
        QSKIP("about the file's own locks and replacement");
    Fixtures::addCustomer(QStringLiteral("ACE-1"), QStringLiteral("Acme Supply"));
    Session &s = m_fx->session();
    CustomerStore(s).customerLines();
    CustomerStore(s).load(QStringLiteral("ACE-1"));
    // Another copy can take the write lock and commit at once.
    Database::setBusyTimeout(0);
    Database other = m_fx->db();
    QVERIFY_DB(other.execute(QStringLiteral("BEGIN EXCLUSIVE")));
    QVERIFY_DB(other.execute(QStringLiteral("COMMIT")));
    Database::setBusyTimeout(5000);
}

void tst_Session::reopensAfterCompacting()
{
    if (m_fx->backend() == Backend::Server)
        QSKIP("about the file's own locks and replacement");
    Fixtures::addCustomer(QStringLiteral("ACE-1"), QStringLiteral("Acme Supply"));
    Session &s = m_fx->session();
    CustomerStore(s).customerLines();
    QVERIFY_DB(MaintenanceStore(s).compact());
    QVERIFY(!s.db().fileReplaced());
    QCOMPARE(CustomerStore(s).customerLines().size(), size_t(1));
}

void tst_Session::replacedFileIsNeverWrittenThroughTheOldConnection()
{
    if (m_fx->backend() == Backend::Server)
        QSKIP("about the file's own locks and replacement");
    // Another copy compacts: the file gets a new inode under the same name.
    Session &s = m_fx->session();
    CustomerStore(s).customerLines();
    {
        Session other;
        QVERIFY_DB(MaintenanceStore(other).compact());
    }
    CustomerStore::CustomerRecord c;
    c.custId = QStringLiteral("ACE-1");
    c.name = QStringLiteral("Acme Supply");
    QVERIFY_DB(CustomerStore(s).create(c, QDate(2026, 1, 15)));
    QCOMPARE(m_fx->count(QStringLiteral("Customer")), 1);
    // A transaction begun on a connection whose file was replaced meanwhile is refused.
    Database &old = s.db();
    const QString path = m_fx->databasePath();
    QVERIFY(QFile::copy(path, path + QStringLiteral(".copy")));
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::rename(path + QStringLiteral(".copy"), path));
    try {
        Transaction tx(old);
        QFAIL("a transaction began on a replaced file");
    } catch (const DbError &e) {
        QCOMPARE(e.kind(), DbError::Kind::Busy);
    }
    // The next action opens the file now under the name.
    QVERIFY_DB(CustomerStore(s).nextCustomerNumber());
    QCOMPARE(m_fx->value(QStringLiteral("SELECT LastCustNum FROM CUSTCOUNT")), QStringLiteral("1"));
}

void tst_Session::activeListsAreReadOnceAndFollowTheFile()
{
    Fixtures::addCustomer(QStringLiteral("ZED-1"), QStringLiteral("Zed Tools"));
    Fixtures::addCustomer(QStringLiteral("ACE-1"), QStringLiteral("Acme Supply"));
    Fixtures::addCustomer(QStringLiteral("OLD-1"), QStringLiteral("Bygone Ltd"),
                          {{QStringLiteral("Inactive"), qint64(1)}});
    for (const auto &[no, descp, inactive] :
         {std::tuple("P-200", "Bolt", 0), std::tuple("P-100", "Widget", 0),
          std::tuple("P-050", "Retired", 1)}) {
        QVERIFY_DB(m_fx->db().insertRecord(
            QStringLiteral("Inventory"), {{QStringLiteral("ItemNo"), QString::fromLatin1(no)},
                                          {QStringLiteral("ItemDescp"), QString::fromLatin1(descp)},
                                          {QStringLiteral("Inactive"), qint64(inactive)}}));
    }
    Session &s = m_fx->session();
    const auto keys = [](const std::vector<KeyedLine> &lines) {
        QStringList out;
        for (const auto &l : lines)
            out << l.key + QLatin1Char('=') + l.text;
        return out;
    };
    // Active customers by name, active parts by number.
    QCOMPARE(keys(s.lists().customers()),
             QStringList({QStringLiteral("ACE-1=Acme Supply"), QStringLiteral("ZED-1=Zed Tools")}));
    QCOMPARE(keys(s.lists().parts()),
             QStringList({QStringLiteral("P-100=Widget"), QStringLiteral("P-200=Bolt")}));

    // Asked again with nothing committed, the lists are not read again.
    int reads = 0;
    Database::setStatementHook([&](const QString &sql) {
        if (sql.contains(QLatin1String("FROM Customer")))
            ++reads;
    });
    s.lists().customers();
    s.lists().customers();
    QCOMPARE(reads, 0);

    // A commit of this program, and one of another copy, are seen.
    CustomerStore::CustomerRecord c;
    c.custId = QStringLiteral("BEE-1");
    c.name = QStringLiteral("Beeline");
    QVERIFY_DB(CustomerStore(s).create(c, QDate(2026, 1, 15)));
    QCOMPARE(s.lists().customers().size(), size_t(3));
    QCOMPARE(reads, 1);
    Fixtures::addCustomer(QStringLiteral("CAT-1"), QStringLiteral("Catalyst"));
    // A server's notice of it arrives through the event loop.
    QTRY_COMPARE(s.lists().customers().size(), size_t(4));
    QCOMPARE(reads, 2);
    Database::setStatementHook(nullptr);
}

QTEST_MAIN(tst_Session)
#include "tst_session.moc"
