/*
 * Tests PaymentEditor, the Pay checks without the window, and how it works with PaymentStore.
 * checks runs one table of inputs, where each row gives the message of the first rule the input
 * breaks. balanceOfStoredInvoice writes an invoice with a fixture, reads its balance back through
 * invoiceBalance and openInvoices, and posts it through the store. postCarriesTheCheckedValues
 * checks the PaymentPost that post() builds from a Form. An invoice is given to the editor with
 * choose() and taken back with forgetInvoice(); without one, check() returns NoInvoice.
 */
#include "data/paymentstore.h"
#include "payments/paymenteditor.h"
#include "support/invoicefixture.h"
#include "support/testsupport.h"

#include <QTest>

#include <memory>

// The Pay checks without the window, and the balance a chosen invoice
// carries, read from a stored invoice with and without a down payment.
class tst_PaymentEditor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void checks_data();
    void checks();
    void balanceOfStoredInvoice_data();
    void balanceOfStoredInvoice();
    void postCarriesTheCheckedValues();
};

namespace {

// Builds an InvoiceBalance from a number, a total and an amount paid; the fourth field is 0 when
// paid is zero and 1 otherwise.
PaymentStore::InvoiceBalance balance(qint64 number, Money total, Money paid = Money())
{
    return {*InvoiceNumber::fromValue(number), total, paid, paid.isZero() ? 0 : 1};
}

} // namespace

void tst_PaymentEditor::checks_data()
{
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<QString>("checkNo");
    QTest::addColumn<QString>("custId");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<bool>("memo");
    QTest::addColumn<QString>("memoNo");
    QTest::addColumn<QString>("message"); // empty: accepted

    const QString noInvoice =
        QStringLiteral("Please double click the list box for the invoice you wish to pay!");
    const QString onlyNumbers = QStringLiteral("Only numbers are allowed in the Check # box");
    const QString noCustomer = QStringLiteral("Please select a Customer!");
    const QString noAmount = QStringLiteral("Please select an invoice to pay!");
    const QString noNumber = QStringLiteral("Please enter a Check Or Credit Memo number!");
    const QString range =
        QStringLiteral("The Check # must be a whole number from 0 to 2147483647.");
    const QString notNumber =
        QStringLiteral("Please enter the amount as a number, for example 40.00.");
    const QString notAbove0 = QStringLiteral("The amount must be more than 0.00.");
    const QString above =
        QStringLiteral("The amount is more than the balance due of 100.00 on invoice 1001.");

    // In the order the user meets them: each row breaks one more rule than
    // the checks before it let through.
    QTest::newRow("no invoice chosen") << false << "x"
                                       << ""
                                       << "" << false << "" << noInvoice;
    // Letters in the check number are caught before the missing customer and the empty amount.
    QTest::newRow("check # letters first") << true << "12a"
                                           << ""
                                           << "" << false << "" << onlyNumbers;
    // With a valid check number, the missing customer is the next rule met.
    QTest::newRow("no customer") << true << "501"
                                 << ""
                                 << "40" << false << "" << noCustomer;
    // Even with a customer given, letters in the check number still come before an empty amount.
    QTest::newRow("check # letters before an empty amount") << true << "x1"
                                                            << "ACE-1"
                                                            << "" << false << "" << onlyNumbers;
    QTest::newRow("amount empty, check fine") << true << "501"
                                              << "ACE-1"
                                              << "" << false << "" << noAmount;
    // Exactly 0.00 reads as no amount, while a plain 0 further down is refused as not above 0.00.
    QTest::newRow("amount 0.00 exactly") << true << "501"
                                         << "ACE-1"
                                         << "0.00" << false << "" << noAmount;
    // A check number of 0 stands for an empty box, and so does +0.
    QTest::newRow("check # 0 (an empty box)") << true << "0"
                                              << "ACE-1"
                                              << "40" << false << "" << noNumber;
    QTest::newRow("check # +0") << true << "+0"
                                << "ACE-1"
                                << "40" << false << "" << noNumber;
    QTest::newRow("check # 12.5") << true << "12.5"
                                  << "ACE-1"
                                  << "40" << false << "" << range;
    // 12.0 is refused just like 12.5, so the check number must be written as a whole number.
    QTest::newRow("check # 12.0") << true << "12.0"
                                  << "ACE-1"
                                  << "40" << false << "" << range;
    QTest::newRow("check # -5") << true << "-5"
                                << "ACE-1"
                                << "40" << false << "" << range;
    // 2147483648, one past the top of the range, is refused, and 2147483647 itself is accepted.
    QTest::newRow("check # 2147483648") << true << "2147483648"
                                        << "ACE-1"
                                        << "40" << false << "" << range;
    QTest::newRow("check # 2147483647") << true << "2147483647"
                                        << "ACE-1"
                                        << "40" << false << "" << QString();
    // Blanks around the check number and leading zeros are accepted.
    QTest::newRow("check # with blanks and zeros") << true << " 0501 "
                                                   << "ACE-1"
                                                   << "40" << false << "" << QString();
    // A memo number made only of blanks counts as no number.
    QTest::newRow("credit memo without number") << true << "0"
                                                << "ACE-1"
                                                << "40" << true << "  " << noNumber;
    // With the memo ticked, an out-of-range check number is ignored.
    QTest::newRow("credit memo: the check # box does not count")
        << true << "99999999999"
        << "ACE-1"
        << "40" << true << "CM-1" << QString();
    QTest::newRow("amount letters") << true << "501"
                                    << "ACE-1"
                                    << "forty" << false << "" << notNumber;
    QTest::newRow("amount 0") << true << "501"
                              << "ACE-1"
                              << "0" << false << "" << notAbove0;
    QTest::newRow("amount negative") << true << "501"
                                     << "ACE-1"
                                     << "-5.00" << false << "" << notAbove0;
    // A twenty-digit amount is read as a number and refused against the balance; with a minus sign
    // it is refused as not above 0.00.
    QTest::newRow("amount too many digits") << true << "501"
                                            << "ACE-1"
                                            << "99999999999999999999" << false << "" << above;
    QTest::newRow("amount too many digits, negative")
        << true << "501"
        << "ACE-1"
        << "-99999999999999999999" << false << "" << notAbove0;
    // Above the balance but a number: the store refuses it as it writes.
    QTest::newRow("amount above balance") << true << "501"
                                          << "ACE-1"
                                          << "100.01" << false << "" << QString();
    // Exactly the balance is accepted.
    QTest::newRow("amount in full") << true << "501"
                                    << "ACE-1"
                                    << "100.00" << false << "" << QString();
}

void tst_PaymentEditor::checks()
{
    QFETCH(bool, chosen);
    QFETCH(QString, checkNo);
    QFETCH(QString, custId);
    QFETCH(QString, amount);
    QFETCH(bool, memo);
    QFETCH(QString, memoNo);
    QFETCH(QString, message);

    // A new editor is used for each row, and it is given invoice 1001 with 100.00 due only when
    // the row says an invoice is chosen.
    PaymentEditor e;
    if (chosen)
        e.choose(balance(1001, Money::fromUnits(100)));
    e.setAmountText(amount);
    // The Form holds the check text, the parsed customer id, the memo flag and the memo number; an
    // empty custId stands for no customer chosen.
    const PaymentEditor::Form form{checkNo, CustomerId::parse(custId), memo, memoNo};
    const auto refusal = e.check(form);
    // Refusal::None is mapped to an empty string, so accepted rows compare with an empty message.
    QCOMPARE(refusal == PaymentEditor::Refusal::None ? QString() : e.message(refusal), message);
}

void tst_PaymentEditor::balanceOfStoredInvoice_data()
{
    // Amounts in cents.
    QTest::addColumn<qint64>("lines");
    QTest::addColumn<qint64>("downPay");
    QTest::addColumn<qint64>("paidBefore");
    QTest::addColumn<qint64>("balance");
    QTest::addColumn<QString>("inFull"); // an amount that settles it

    QTest::newRow("no down payment") << 10000LL << 0LL << 0LL << 10000LL << "100.00";
    // The stored total already has the down payment taken off: it must not
    // come off a second time.
    QTest::newRow("down payment") << 10000LL << 3000LL << 0LL << 7000LL << "70";
    QTest::newRow("down payment and a part paid")
        << 10000LL << 3000LL << 2000LL << 5000LL << "50.00";
    // The total is stored as 12345 - 45 = 12300, and 1 cent paid leaves 12299 due, written as
    // 122.99.
    QTest::newRow("down payment in cents") << 12345LL << 45LL << 1LL << 12299LL << "122.99";
}

void tst_PaymentEditor::balanceOfStoredInvoice()
{
    QFETCH(qint64, lines);
    QFETCH(qint64, downPay);
    QFETCH(qint64, paidBefore);
    QFETCH(qint64, balance);
    QFETCH(QString, inFull);
    const Money due = Money::fromCents(balance);

    ProgramFixture fx;
    Fixtures::addCustomer(QStringLiteral("ACE-1"), QStringLiteral("Ace"));
    Fixtures::Invoice invoice(1001, u"ACE-1");
    // The stored total is the lines less the down payment, and the single line carries the full
    // line amount.
    invoice.downPay(Money::fromCents(downPay))
        .total(Money::fromCents(lines - downPay))
        .line(u"P-100", u"Widget", 1, Money::fromCents(lines));
    // A prior payment is added only when the row has one.
    if (paidBefore != 0)
        invoice.payment(Money::fromCents(paidBefore), QDate(2026, 2, 1));
    QVERIFY_DB(invoice.add());

    std::optional<PaymentStore::InvoiceBalance> read;
    QVERIFY_DB(read = PaymentStore(fx.session()).invoiceBalance(*InvoiceNumber::fromValue(1001)));
    // The invoice must be found before its balance is handed to the editor.
    QVERIFY(read);
    PaymentEditor e;
    e.choose(*read);
    QCOMPARE(e.balanceDue(), due);
    // The open-invoice list shows the same balance.
    std::vector<PaymentStore::OpenInvoice> open;
    QVERIFY_DB(open = PaymentStore(fx.session()).openInvoices(QStringLiteral("ACE-1")));
    QCOMPARE(open.size(), size_t(1));
    // openInvoices must give the same balance as invoiceBalance for the one open invoice.
    QCOMPARE(open[0].balanceDue(), due);

    e.setAmountText(inFull);
    QVERIFY(e.paysInFull());
    // One cent short of the balance does not pay in full; for 5000 cents due that is 49.99.
    e.setAmountText((due - Money::fromCents(1)).toFixed2());
    QVERIFY(!e.paysInFull());

    // Paying what is due marks the invoice paid; a cent more is refused
    // with the balance in the message.
    const PaymentEditor::Form form{QStringLiteral("501"), CustomerId::parse(u"ACE-1"), false, {}};
    // One cent over the balance, 50.01 when 50.00 is due, passes the editor's checks but is
    // refused by the store, whose balanceDue then fills the message.
    e.setAmountText((due + Money::fromCents(1)).toFixed2());
    PaymentStore::PostResult result;
    QVERIFY_DB(
        result =
            PaymentStore(fx.session()).postPayment(*e.invoice(), e.post(form, QDate(2026, 3, 1))));
    QCOMPARE(result.outcome, PaymentStore::PostResult::Outcome::AboveBalance);
    QCOMPARE(e.message(PaymentEditor::Refusal::AmountAboveBalance, result.balanceDue),
             QStringLiteral("The amount is more than the balance due of %1 on invoice 1001.")
                 .arg(due.toFixed2()));
    // The settling amount is then posted, marks the result as paid in full and sets the invoice's
    // Paid to True.
    e.setAmountText(inFull);
    QVERIFY_DB(
        result =
            PaymentStore(fx.session()).postPayment(*e.invoice(), e.post(form, QDate(2026, 3, 1))));
    QCOMPARE(result.outcome, PaymentStore::PostResult::Outcome::Posted);
    QVERIFY(result.paidInFull);
    QCOMPARE(fx.value(QStringLiteral("SELECT Paid FROM ARINVOICE")), QStringLiteral("True"));
}

void tst_PaymentEditor::postCarriesTheCheckedValues()
{
    PaymentEditor e;
    // A total of 100 with 40 paid leaves 60 due.
    e.choose(balance(1001, Money::fromUnits(100), Money::fromUnits(40)));
    QCOMPARE(e.balanceDue(), Money::fromUnits(60));
    // Blanks around the amount and a third decimal place still read as exactly 60.
    e.setAmountText(QStringLiteral(" 60.000 "));
    QVERIFY(e.paysInFull());

    // +0042 becomes check number 42, the trailing blanks come off the customer id, and the memo
    // number is ignored while the memo flag is off.
    const PaymentEditor::Form check{QStringLiteral("+0042"), CustomerId::parse(u"ACE-1  "), false,
                                    QStringLiteral("ignored")};
    QCOMPARE(e.check(check), PaymentEditor::Refusal::None);
    const auto post = e.post(check, QDate(2026, 3, 1));
    QCOMPARE(post.custId, QStringLiteral("ACE-1"));
    QCOMPARE(post.amount, Money::fromUnits(60));
    QCOMPARE(post.checkNo, 42);
    QCOMPARE(post.payDate, QDate(2026, 3, 1));
    QVERIFY(!post.creditMemo);

    const PaymentEditor::Form memo{QStringLiteral("0"), CustomerId::parse(u"ACE-1"), true,
                                   QStringLiteral("CM-7")};
    // In a memo post the memo flag and number are carried over, and the check number becomes 0.
    const auto memoPost = e.post(memo, QDate(2026, 3, 1));
    QVERIFY(memoPost.creditMemo);
    QCOMPARE(memoPost.creditMemoNo, QStringLiteral("CM-7"));
    QCOMPARE(memoPost.checkNo, 0);

    // Another customer chosen: the invoice and its balance are forgotten.
    e.forgetInvoice();
    // After forgetInvoice there is no invoice, nothing pays in full, and the same form is refused
    // with NoInvoice.
    QCOMPARE(e.invoice(), std::nullopt);
    QVERIFY(!e.paysInFull());
    QCOMPARE(e.check(check), PaymentEditor::Refusal::NoInvoice);
}

// QTEST_MAIN runs the PaymentEditor tests.
QTEST_MAIN(tst_PaymentEditor)
#include "tst_paymenteditor.moc"
