// Two copies of the program on one file: both get their work done, a busy
// file is waited for and then reported, and no update is lost.
#include "crashworld.h"
#include "customers/customer.h"
#include "reliability.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>

#include <memory>
#include <thread>

using namespace Reliability;

namespace {

// Runs two writers at once and waits for both.
void runTwo(const QString &dir, const QStringList &args)
{
    // Both children are started before either is waited for, so they run at the same time. Each
    // gets the file's directory, a writer number of 1 or 2, and the extra arguments.
    QProcess a, b;
    for (QProcess *p : {&a, &b}) {
        p->setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/crashchild"));
        p->setArguments(QStringList{dir, QString::number(p == &a ? 1 : 2)} + args);
        p->start();
    }
    for (QProcess *p : {&a, &b}) {
        // Each writer has up to 120000 ms to finish and must exit normally with code 0; its stderr
        // goes into the failure message.
        QVERIFY(p->waitForFinished(120000));
        QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0,
                 qPrintable(QStringLiteral("exit %1: %2")
                                .arg(p->exitCode())
                                .arg(QString::fromUtf8(p->readAllStandardError()))));
    }
}

} // namespace

// Every test starts from a fresh fixture made by init.
class tst_Concurrency : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { m_fx = std::make_unique<ProgramFixture>(); }
    // Resets the busy timeout to 5000 ms because busyFileIsReported lowers it to 300 through a
    // static call, which would otherwise carry into later tests.
    void cleanup()
    {
        Database::setBusyTimeout(5000);
        m_fx.reset();
    }
    void twoCopiesMakeCustomers();
    void twoCopiesPostPayments();
    void twoCopiesCreateInvoices();
    void busyFileIsWaitedFor();
    void busyFileIsReported();

private:
    std::unique_ptr<ProgramFixture> m_fx;
};

void tst_Concurrency::twoCopiesMakeCustomers()
{
    Database::open(); // made once, before both start
    // Two writers of 150 each must give 300 customers, 300 distinct IDs and a counter of 300.
    constexpr int Each = 150;
    runTwo(m_fx->dir(), {QStringLiteral("customers"), QString::number(Each)});
    // Every number handed out once, every customer stored, the counter at the last.
    QCOMPARE(m_fx->count(QStringLiteral("Customer")), 2 * Each);
    QCOMPARE(m_fx->value(QStringLiteral("SELECT LastCustNum FROM CUSTCOUNT")).toInt(), 2 * Each);
    QCOMPARE(m_fx->value(QStringLiteral("SELECT COUNT(DISTINCT CustID) FROM Customer")).toInt(),
             2 * Each);
    // substr(CustID, 5) drops a four-character prefix such as "ALY-", so "ALY-300" gives 300; the
    // highest number must equal the count.
    QCOMPARE(
        m_fx->value(QStringLiteral("SELECT MAX(CAST(substr(CustID, 5) AS INTEGER)) FROM Customer"))
            .toInt(),
        2 * Each);
    QCOMPARE(CrashWorld::problems(), QStringList());
}

void tst_Concurrency::twoCopiesPostPayments()
{
    addCustomer(QStringLiteral("ACE-1"), QStringLiteral("Acme Supply"));
    for (int i = 0; i < 4; ++i)
        addInvoice(1001 + i, QStringLiteral("ACE-1"), Money::fromUnits(1000));
    Database::open().execute(QStringLiteral("UPDATE ARINVOICE SET Comm='lines=2'"));
    constexpr int Each = 100;
    runTwo(m_fx->dir(), {QStringLiteral("payments"), QString::number(Each)});
    // Two writers make 100 payments each across invoices 1001 to 1004. The stored amounts must
    // total 2 * 100 * 10000 = 2000000, so no payment went missing.
    QCOMPARE(m_fx->count(QStringLiteral("AmountPaid")), 2 * Each);
    QCOMPARE(m_fx->value(QStringLiteral("SELECT SUM(AmtPaid) FROM AmountPaid")),
             QString::number(2 * Each * 10000));
    QCOMPARE(CrashWorld::problems(), QStringList());
}

void tst_Concurrency::twoCopiesCreateInvoices()
{
    addCustomer(QStringLiteral("ACE-1"), QStringLiteral("Acme Supply"));
    constexpr int Each = 100;
    runTwo(m_fx->dir(), {QStringLiteral("invoices"), QString::number(Each)});
    // Each invoice under a number of its own, the counter at the last one.
    QCOMPARE(m_fx->count(QStringLiteral("ARINVOICE")), 2 * Each);
    QCOMPARE(m_fx->value(QStringLiteral("SELECT COUNT(DISTINCT CustInv) FROM ARINVOICE")).toInt(),
             2 * Each);
    QCOMPARE(m_fx->value(QStringLiteral("SELECT LastInvNum FROM CREATEINVNUM")).toInt(), 2 * Each);
    // No invoice is seeded, so the 200 numbers must run up to 200 with none shared.
    QCOMPARE(m_fx->value(QStringLiteral("SELECT MAX(CustInv) FROM ARINVOICE")).toInt(), 2 * Each);
    QCOMPARE(CrashWorld::problems(), QStringList());
}

void tst_Concurrency::busyFileIsWaitedFor()
{
    // The other copy holds the write lock for a moment; this one waits for it.
    Database::open();
    auto window = std::make_unique<Customer>(m_fx->session());
    Drive::showActive(window.get());
    // Set by the other thread only once BEGIN IMMEDIATE has taken the write lock. The loop below
    // waits for it, so the Tab happens while the lock is held for 400 ms.
    std::atomic<bool> locked = false;
    std::thread other([&] {
        Database db = Database::open();
        db.execute(QStringLiteral("BEGIN IMMEDIATE"));
        locked = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        db.execute(QStringLiteral("COMMIT"));
    });
    while (!locked)
        std::this_thread::yield();
    QElapsedTimer clock;
    clock.start();
    auto *name = Drive::child<QLineEdit>(window.get(), "Text1");
    Drive::type(name, QStringLiteral("Acme Supply"));
    Drive::tab(name);
    // Time spent leaving the name box, where the ID is made; at least 300 ms shows it waited for
    // the lock rather than failing or running first.
    const qint64 waited = clock.elapsed();
    other.join();
    // After the wait there is no message, and the window holds the first ID, ALY-1.
    QCOMPARE(m_fx->messages().texts(), QStringList());
    QCOMPARE(Drive::child<QLineEdit>(window.get(), "txtID")->text(), QStringLiteral("ALY-1"));
    QVERIFY2(waited >= 300, qPrintable(QString::number(waited)));
}

void tst_Concurrency::busyFileIsReported()
{
    // A 300 ms wait, while this second connection holds its write lock until after the Tab.
    Database::setBusyTimeout(300);
    Database::open();
    auto window = std::make_unique<Customer>(m_fx->session());
    Drive::showActive(window.get());
    Database other = Database::open();
    other.execute(QStringLiteral("BEGIN IMMEDIATE"));
    QElapsedTimer clock;
    clock.start();
    auto *name = Drive::child<QLineEdit>(window.get(), "Text1");
    Drive::type(name, QStringLiteral("Acme Supply"));
    Drive::tab(name);
    QVERIFY(clock.elapsed() >= 250); // waited before giving up
    // After giving up, the window shows exactly this one message and keeps the typed name.
    QCOMPARE(m_fx->messages().texts(),
             QStringList{QStringLiteral("No new Customer ID could be made. The database is in use "
                                        "by another copy of Quorvo. Try again in a moment.")});
    QCOMPARE(name->text(), QStringLiteral("Acme Supply"));
    other.execute(QStringLiteral("ROLLBACK"));
    // After ROLLBACK the counter still reads 0, so the failed attempt used up no number.
    QCOMPARE(m_fx->value(QStringLiteral("SELECT LastCustNum FROM CUSTCOUNT")), QStringLiteral("0"));
}

QTEST_MAIN(tst_Concurrency)
#include "tst_concurrency.moc"
