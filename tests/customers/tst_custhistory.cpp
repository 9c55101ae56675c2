/*
 * Qt Test cases for the customer history window. Before each test, init builds a fresh
 * ProgramFixture and seeds three customers, one of them inactive. Each test may post invoices and
 * payments first, then opens the window with open() and picks a customer with choose(). It then
 * compares the table's tab-separated lines and the drop-down's items with the expected text.
 * cleanup destroys the window before the fixture, since the window was built on the fixture's
 * session.
 */
#include "customers/custhistory.h"
#include "data/paymentstore.h"
#include "forms_common/keyedlistmodel.h"
#include "support/invoicefixture.h"
#include "support/testsupport.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>

#include "forms_common/linetable.h"
#include <QPushButton>

#include <memory>

namespace {

// Writes a Customer row through Database::open() rather than through the fixture, and sets only
// the ID, the name and the Inactive flag.
void addCustomer(const QString &id, const QString &name, bool inactive = false)
{
    Database db = Database::open();
    db.insertRecord(QStringLiteral("Customer"), {{QStringLiteral("CustID"), id},
                                                 {QStringLiteral("CustName"), name},
                                                 {QStringLiteral("Inactive"), inactive}});
}

void addInvoice(qint64 custInv, const QString &custId, Money total, Money downPrePay = Money())
{
    // Every invoice gets the same date and PO-7 and a single line priced at total plus down
    // payment; for 1002 that is 37.50 + 12.50 = 50.00.
    Fixtures::Invoice(custInv, custId)
        .date(QDate(2026, 1, 15))
        .custPO(QStringLiteral("PO-7"))
        .downPay(downPrePay)
        .total(total)
        .line(u"P-100", u"Widget", 1.0, total + downPrePay)
        .add();
}

void pay(qint64 custInv, const QString &custId, Money amount, QDate date, qint32 checkNo,
         const QString &creditMemo = QString())
{
    PaymentStore::PaymentPost p;
    p.custId = custId;
    p.amount = amount;
    p.payDate = date;
    p.checkNo = checkNo;
    // A non-empty memo number makes the payment a credit memo; 1003 is paid that way with check
    // number 0.
    p.creditMemo = !creditMemo.isEmpty();
    p.creditMemoNo = creditMemo;
    Session session;
    const auto result = PaymentStore(session).postPayment(*InvoiceNumber::fromValue(custInv), p);
    // Each payment must post, or the history the test expects is never written.
    QCOMPARE(result.outcome, PaymentStore::PostResult::Outcome::Posted);
}

} // namespace

class tst_CustHistory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void showsEveryInvoiceWithItsPayments();
    void noHistoryForThisCustomer();
    void clearAndInactiveCustomers();

private:
    void open();
    void choose(const QString &custId);

    std::unique_ptr<ProgramFixture> m_fx;
    std::unique_ptr<CustHistory> m_win;
    QComboBox *combCustID = nullptr;
    LineTable *List1 = nullptr;
};

void tst_CustHistory::init()
{
    // Each test starts on its own fixture, so the invoices of one test are absent from the next.
    m_fx = std::make_unique<ProgramFixture>();
    addCustomer(QStringLiteral("ACE-1"), QStringLiteral("Acme Supply"));
    addCustomer(QStringLiteral("BAR-2"), QStringLiteral("Barker Co"));
    addCustomer(QStringLiteral("OLD-3"), QStringLiteral("Old Timer"), true);
}

void tst_CustHistory::cleanup()
{
    // The window was built from m_fx's session, so it is destroyed while that session still
    // exists.
    m_win.reset();
    m_fx.reset();
}

void tst_CustHistory::open()
{
    m_win = std::make_unique<CustHistory>(m_fx->session());
    combCustID = Drive::child<QComboBox>(m_win.get(), "combCustID");
    List1 = Drive::child<LineTable>(m_win.get(), "List1");
    QVERIFY(combCustID && List1);
    Drive::showActive(m_win.get());
}

void tst_CustHistory::choose(const QString &custId)
{
    // Searches the ID held under KeyedListModel::KeyRole, not the shown text, which also carries
    // the name.
    const int row = combCustID->findData(custId, KeyedListModel::KeyRole);
    QVERIFY2(row >= 0, qPrintable(custId));
    combCustID->setCurrentIndex(row);
}

void tst_CustHistory::showsEveryInvoiceWithItsPayments()
{
    // 1001 paid in two checks, 1002 open with a down payment, 1003 settled
    // by a credit memo only.
    addInvoice(1001, QStringLiteral("ACE-1"), Money::fromUnits(100));
    addInvoice(1002, QStringLiteral("ACE-1"), Money::fromCents(3750), Money::fromCents(1250));
    addInvoice(1003, QStringLiteral("ACE-1"), Money::fromUnits(20));
    addInvoice(2001, QStringLiteral("BAR-2"), Money::fromUnits(5));
    pay(1001, QStringLiteral("ACE-1"), Money::fromUnits(40), QDate(2026, 2, 1), 501);
    pay(1001, QStringLiteral("ACE-1"), Money::fromUnits(60), QDate(2026, 3, 2), 502);
    pay(1003, QStringLiteral("ACE-1"), Money::fromUnits(20), QDate(2026, 2, 5), 0,
        QStringLiteral("CM-9"));

    open();
    QCOMPARE(m_win->windowTitle(), QStringLiteral("Customer History"));
    choose(QStringLiteral("ACE-1"));
    // 1001's two checks, 40 and 60, add up to 100 and the later one, 502, is shown with its date.
    // 1002 has no payment, so its last three fields are empty. 1003 shows CM-9 where the others
    // show PO-7, and it has no check number.
    QCOMPARE(Drive::lines(List1),
             (QStringList{QStringLiteral("1001\t01/15/26\tPO-7\t100\t0\t100\t502\t03/02/26"),
                          QStringLiteral("1002\t01/15/26\tPO-7\t37.5\t12.5\t\t\t"),
                          QStringLiteral("1003\t01/15/26\tCM-9\t20\t0\t20\t\t02/05/26")}));
    QCOMPARE(m_fx->messages().texts(), QStringList());
}

void tst_CustHistory::noHistoryForThisCustomer()
{
    open();
    choose(QStringLiteral("BAR-2"));
    // BAR-2 has no invoice in this test, so the list holds one placeholder line.
    QCOMPARE(Drive::lines(List1), QStringList{QStringLiteral("No history for this customer")});
}

void tst_CustHistory::clearAndInactiveCustomers()
{
    open();
    QStringList items;
    for (int i = 0; i < combCustID->count(); ++i)
        items << combCustID->itemText(i);
    // OLD-3 is inactive and is left out; each item is the ID, four blanks and the name.
    QCOMPARE(items, (QStringList{QStringLiteral("ACE-1    Acme Supply"),
                                 QStringLiteral("BAR-2    Barker Co")}));
    QCOMPARE(Drive::child<QLabel>(m_win.get(), "Label1")->buddy(), combCustID);

    choose(QStringLiteral("BAR-2"));
    // Added while the window is open, so only the refill done by Clear can list it, which makes
    // the count 3.
    addCustomer(QStringLiteral("CAR-4"), QStringLiteral("Carter"));
    QTest::mouseClick(Drive::child<QPushButton>(m_win.get(), "cmdClear"), Qt::LeftButton);
    QCOMPARE(List1->count(), 0);
    QCOMPARE(combCustID->currentText(), QString());
    QCOMPARE(combCustID->count(), 3); // refilled
    choose(QStringLiteral("BAR-2"));  // the same customer again shows its lines again
    QCOMPARE(List1->count(), 1);
}

QTEST_MAIN(tst_CustHistory)
#include "tst_custhistory.moc"
