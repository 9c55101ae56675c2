// Four copies of the program on books on a database server, writing
// invoices, payments and customers at once: nothing lost, no number used
// twice, and a copy killed in the middle of its work leaves nothing behind.
#include "crashworld.h"
#include "data/database.h"
#include "data/pg/pgbooks.h"
#include "data/pg/pgconnection.h"
#include "data/programdir.h"
#include "reliability.h"
#include "support/pgtest.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QProcess>

#include <memory>

using namespace Reliability;

// Runs several copies of a separate child program against one server database and checks the
// result from the test process.
class tst_PgConcurrency : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Without a server, m_server stays null; each test begins with PG_REQUIRE_SERVER before it is
    // used.
    void init()
    {
        if (!PgTestDatabase::available())
            return;
        m_server = std::make_unique<PgTestDatabase>();
        // Builds the books on the test database before any copy starts.
        Pg::createBooks(m_server->url());
        // Points the program's database setting at the server URL, so Database::open() in the test
        // and in the fixtures goes there.
        ProgramDir::setDatabaseFile(m_server->url());
    }
    void cleanup()
    {
        // Clears the setting so later tests fall back to the normal file.
        ProgramDir::setDatabaseFile(QString());
        m_server.reset();
    }
    void fourWritersLoseNothing();
    void killedWriterLeavesNothingBehind();

private:
    // Starts one child without waiting; the caller waits for its output or its exit.
    QProcess *start(const QStringList &args, int seed)
    {
        // Parented to the test object, so the process objects are freed with it.
        auto *p = new QProcess(this);
        p->setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/crashchild"));
        // Arguments: server URL, seed, then the mode and, for most modes, a count.
        p->setArguments(QStringList{m_server->url(), QString::number(seed)} + args);
        p->start();
        return p;
    }
    std::unique_ptr<PgTestDatabase> m_server;
};

// Seeds 10 invoices and counters at 10, then lets four copies write at once.
void tst_PgConcurrency::fourWritersLoseNothing()
{
    PG_REQUIRE_SERVER();
    addCustomer(QStringLiteral("ACE-1"), QStringLiteral("Acme Supply"));
    for (int i = 0; i < 10; ++i)
        addInvoice(1 + i, QStringLiteral("ACE-1"), Money::fromUnits(1000));
    // Sets every invoice's Comm to the same text before the writers start.
    Database::open().execute(QStringLiteral("UPDATE ARINVOICE SET Comm='lines=2'"));
    // Starts the invoice counter at the 10 seeded invoices, so new numbers must follow them.
    Database::open().execute(QStringLiteral("UPDATE CREATEINVNUM SET LastInvNum=10"));
    // Each writer does 60 units of work.
    constexpr int Each = 60;
    // Two writers compete for invoice numbers; the customer and payment writers run at the same
    // time.
    const QList<QProcess *> writers{
        start({QStringLiteral("invoices"), QString::number(Each)}, 1),
        start({QStringLiteral("invoices"), QString::number(Each)}, 2),
        start({QStringLiteral("customers"), QString::number(Each)}, 3),
        start({QStringLiteral("payments"), QString::number(Each)}, 4),
    };
    for (QProcess *p : writers) {
        // Up to three minutes per copy; each must exit normally with code 0, and its error output
        // is shown if not.
        QVERIFY(p->waitForFinished(180000));
        QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0,
                 qPrintable(QStringLiteral("exit %1: %2")
                                .arg(p->exitCode())
                                .arg(QString::fromUtf8(p->readAllStandardError()))));
    }
    Database db = Database::open();
    // Reads one number; -1 when the query gives no value, which no expectation below equals.
    const auto one = [&](const char *sql) { return db.scalar(QLatin1String(sql)).value_or(-1); };
    // 10 seeded + 2 × 60 = 130 invoices, 130 distinct numbers, a counter of 130 and a highest
    // number of 130.
    QCOMPARE(one("SELECT count(*) FROM ARINVOICE"), 10 + 2 * Each);
    QCOMPARE(one("SELECT count(DISTINCT CustInv) FROM ARINVOICE"), 10 + 2 * Each);
    QCOMPARE(one("SELECT LastInvNum FROM CREATEINVNUM"), 10 + 2 * Each);
    QCOMPARE(one("SELECT max(CustInv) FROM ARINVOICE"), 10 + 2 * Each);
    // The seeded customer plus 60 new ones, all with distinct IDs; the counter shows 60 because it
    // started without the seeded one.
    QCOMPARE(one("SELECT count(*) FROM Customer"), 1 + Each);
    QCOMPARE(one("SELECT count(DISTINCT CustID) FROM Customer"), 1 + Each);
    QCOMPARE(one("SELECT LastCustNum FROM CUSTCOUNT"), Each);
    // 60 payments whose amounts add up to 60 × 10000 = 600000.
    QCOMPARE(one("SELECT count(*) FROM AmountPaid"), Each);
    QCOMPARE(one("SELECT sum(AmtPaid) FROM AmountPaid"), Each * 10000);
    // Further checks on the data the children wrote, reported as a list of problems.
    const QStringList problems = CrashWorld::problems();
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
}

// Kills one copy while it works and checks that the other copy and the data are unaffected.
void tst_PgConcurrency::killedWriterLeavesNothingBehind()
{
    PG_REQUIRE_SERVER();
    addCustomer(QStringLiteral("ACE-1"), QStringLiteral("Acme Supply"));
    QProcess *victim = start({QStringLiteral("chaos")}, 7);
    QProcess *other = start({QStringLiteral("invoices"), QStringLiteral("40")}, 8);
    // Waits for the victim's first output, so it is running before the pause starts.
    QVERIFY(victim->waitForReadyRead(30000));
    // Let it get well into its work, then cut it off mid-action.
    QTest::qWait(1500);
    // Kill ends the process without letting it clean up.
    victim->kill();
    QVERIFY(victim->waitForFinished(10000));
    // (waitForFinished is false for a copy that has already finished.)
    QVERIFY(other->state() == QProcess::NotRunning || other->waitForFinished(180000));
    // The copy that was not killed must finish with code 0.
    QVERIFY2(other->exitCode() == 0, qPrintable(QString::fromUtf8(other->readAllStandardError())));
    const QStringList problems = CrashWorld::problems();
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    // The server has let go of the killed copy's locks: a write goes through.
    Database db = Database::open();
    // Wraps the update in a transaction and commits it.
    Transaction tx(db);
    // Updates the counter row to its own value, so it changes nothing but still needs the lock on
    // the row.
    db.execute(QStringLiteral("UPDATE CUSTCOUNT SET LastCustNum=LastCustNum"));
    tx.commit();
}

QTEST_GUILESS_MAIN(tst_PgConcurrency)
#include "tst_pgconcurrency.moc"
