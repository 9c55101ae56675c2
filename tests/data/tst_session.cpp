// The program's session: one connection kept for the run, told of every
// commit, noticing another copy's writes, and never writing to a file that
// was replaced under its name.
#include "data/customerstore.h"
#include "data/maintenancestore.h"
#include "data/session.h"
#include "support/testsupport.h"

#include <QFile>
#include <QSignalSpy>

class tst_Session : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { m_fx = std::make_unique<ProgramFixture>(); }
    void cleanup() { m_fx.reset(); }

    void opensOnceAndKeepsTheConnection();
    void changedAfterEveryCommit();
    void pollNoticesAnotherCopysWrite();
    void holdsNoLockBetweenActions();
    void reopensAfterCompacting();
    void replacedFileIsNeverWrittenThroughTheOldConnection();

private:
    std::unique_ptr<ProgramFixture> m_fx;
};

void tst_Session::opensOnceAndKeepsTheConnection()
{
    m_fx->db(); // the file exists: its making checks nothing
    Session &s = m_fx->session();
    int checks = 0;
    Database::setStatementHook([&](const QString &sql) {
        if (sql.contains(QLatin1String("application_id")))
            ++checks;
    });
    for (int i = 0; i < 3; ++i)
        CustomerStore(s).activeCustomers();
    Database::setStatementHook(nullptr);
    QCOMPARE(checks, 1);
}

void tst_Session::changedAfterEveryCommit()
{
    Session &s = m_fx->session();
    QSignalSpy spy(&s, &Session::changed);
    CustomerStore store(s);
    store.activeCustomers(); // a read commits nothing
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
    CustomerStore(s).activeCustomers();
    QSignalSpy spy(&s, &Session::changed);
    s.poll();
    QCOMPARE(spy.count(), 0);
    Fixtures::addCustomer(QStringLiteral("ACE-1"), QStringLiteral("Acme Supply"));
    s.poll();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(CustomerStore(s).activeCustomers().size(), size_t(1));
}

void tst_Session::holdsNoLockBetweenActions()
{
    Fixtures::addCustomer(QStringLiteral("ACE-1"), QStringLiteral("Acme Supply"));
    Session &s = m_fx->session();
    CustomerStore(s).activeCustomers();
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
    Fixtures::addCustomer(QStringLiteral("ACE-1"), QStringLiteral("Acme Supply"));
    Session &s = m_fx->session();
    CustomerStore(s).activeCustomers();
    QVERIFY_DB(MaintenanceStore(s).compact());
    QVERIFY(!s.db().fileReplaced());
    QCOMPARE(CustomerStore(s).activeCustomers().size(), size_t(1));
}

void tst_Session::replacedFileIsNeverWrittenThroughTheOldConnection()
{
    // Another copy compacts: the file gets a new inode under the same name.
    Session &s = m_fx->session();
    CustomerStore(s).activeCustomers();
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

QTEST_MAIN(tst_Session)
#include "tst_session.moc"
