/*
 * Drives the Pay Invoice window through its own widgets, running once for each backend row from
 * addBackends, and checks what it writes to AmountPaid, ARINVOICE and ARINVDETAIL and which
 * messages it shows. init builds a new fixture with two customers and one 100.00 invoice for
 * ACE-1. open() must run before any widget pointer is used, and choose() then doubleClick() pick
 * an invoice the way a user does. The fixture collects the messages, so tests compare their texts,
 * buttons and icons in order. A few tests post through PaymentStore directly, either to act as
 * another window or to reach the store's own refusals.
 */
#include "app/mdiiv.h"
#include "customers/custhistory.h"
#include "data/dates.h"
#include "data/paymentstore.h"
#include "forms_common/keyedlistmodel.h"
#include "payments/payment.h"
#include "payments/paymentrules.h"
#include "support/invoicefixture.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include "forms_common/linetable.h"
#include <QToolBar>

#include <memory>

namespace {

// Sets the customer's Inactive field through the fixture helper; customerLines relies on an
// inactive customer being left out of the list.
void addCustomer(const QString &id, const QString &name, bool inactive = false)
{
    Fixtures::addCustomer(id, name, {{QStringLiteral("Inactive"), inactive}});
}

// An invoice with two lines whose amounts make up the total.
void addInvoice(qint64 custInv, const QString &custId, Money total, Money downPrePay = Money())
{
    // Integer division drops any fraction of whole units before 60 of them are taken as cents, and
    // the second line takes whatever is left, so the two lines always add up to the total exactly.
    // For example, if raw() counts ten-thousandths, 37.50 gives 375000/100/100*60 = 2220 cents,
    // making lines of 22.20 and 15.30.
    const Money first = Money::fromCents(total.raw() / 100 / 100 * 60);
    // The fixed invoice date and PO are what appear as the second and third columns of each
    // open-invoice line.
    Fixtures::Invoice(custInv, custId)
        .date(QDate(2026, 1, 15))
        .custPO(QStringLiteral("PO-7"))
        .terms(QStringLiteral("Net 30"))
        .downPay(downPrePay)
        .total(total)
        .postDate(QDate(2026, 1, 15))
        .line(u"P-100", u"Widget", 1.0, first)
        .line(u"P-100", u"Widget", 1.0, total - first)
        .add();
}

} // namespace

class tst_Payment : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // addBackends turns every test into one run per backend row; init opens with
    // SKIP_WITHOUT_BACKEND before building the fixture for currentBackend().
    void initTestCase_data() { addBackends(); }
    void init();
    void cleanup();

    void opensEmpty();
    void customerLines();
    void payInTwoParts();
    void creditMemoReplacesPOKeepsCheckNo();
    void refusedInput_data();
    void refusedInput();
    void payMessagesInOrder();
    void choosingAnotherCustomerForgetsInvoice();
    void noOpenInvoicesLineChoosesNothing();
    void paymentsMadeMeanwhileCount();
    void downPaymentIsTakenOnce();
    void postingRefusesAnotherCustomersInvoice();
    void failedWriteKeepsInput();
    void clearEmptiesWindow();
    void menuOpensWindows();

private:
    void open();
    void choose(const QString &custId);
    void doubleClick(int row);
    // Returns whether the Pay key on Toolbar1 was pressed, so each QVERIFY(pay()) checks that the
    // key was found. Any refusal shows up afterwards in the fixture's messages.
    [[nodiscard]] bool pay()
    {
        return Drive::pressToolbarKey(Drive::child<QToolBar>(m_win.get(), "Toolbar1"),
                                      QStringLiteral("Pay"));
    }

    // m_win is built on m_fx's session, and cleanup resets the window before the fixture so the
    // window never outlives that session.
    std::unique_ptr<ProgramFixture> m_fx;
    std::unique_ptr<Payment> m_win;
    // These raw pointers point at children owned by m_win. They are null until open() fills them
    // and are stale once cleanup resets the window.
    QComboBox *combCustID = nullptr;
    QListWidget *List1 = nullptr;
    LineTable *List2 = nullptr;
    QLabel *labInvNum = nullptr;
    QLabel *Label9 = nullptr;
    QLineEdit *Text1 = nullptr;
    QLineEdit *txtCheckNo = nullptr;
    QLineEdit *txtCreditMemo = nullptr;
    QLineEdit *txtPostDate = nullptr;
    QCheckBox *chkCredit = nullptr;
};

void tst_Payment::init()
{
    SKIP_WITHOUT_BACKEND();
    m_fx = std::make_unique<ProgramFixture>(currentBackend());
    addCustomer(QStringLiteral("ACE-1"), QStringLiteral("Acme Supply"));
    addCustomer(QStringLiteral("BAR-2"), QStringLiteral("Barker Co"));
    // Invoice 1001 has no down payment and two lines of 60.00 and 40.00.
    addInvoice(1001, QStringLiteral("ACE-1"), Money::fromUnits(100));
}

void tst_Payment::cleanup()
{
    m_win.reset();
    m_fx.reset();
}

void tst_Payment::open()
{
    m_win = std::make_unique<Payment>(m_fx->session());
    // Widgets are found by object name, and the QVERIFY below fails the test if any one of them is
    // missing.
    combCustID = Drive::child<QComboBox>(m_win.get(), "combCustID");
    List1 = Drive::child<QListWidget>(m_win.get(), "List1");
    List2 = Drive::child<LineTable>(m_win.get(), "List2");
    labInvNum = Drive::child<QLabel>(m_win.get(), "labInvNum");
    Label9 = Drive::child<QLabel>(m_win.get(), "Label9");
    Text1 = Drive::child<QLineEdit>(m_win.get(), "Text1");
    txtCheckNo = Drive::child<QLineEdit>(m_win.get(), "txtCheckNo");
    txtCreditMemo = Drive::child<QLineEdit>(m_win.get(), "txtCreditMemo");
    txtPostDate = Drive::child<QLineEdit>(m_win.get(), "txtPostDate");
    chkCredit = Drive::child<QCheckBox>(m_win.get(), "chkCredit");
    QVERIFY(combCustID && List1 && List2 && labInvNum && Label9 && Text1 && txtCheckNo &&
            txtCreditMemo && txtPostDate && chkCredit);
    // The window is shown and made active so that the isVisible and hasFocus checks in the tests
    // have meaning.
    Drive::showActive(m_win.get());
}

void tst_Payment::choose(const QString &custId)
{
    // Looks the customer up by the key stored in KeyRole, not by the shown text, which also holds
    // the name.
    const int row = combCustID->findData(custId, KeyedListModel::KeyRole);
    QVERIFY2(row >= 0, qPrintable(custId));
    combCustID->setCurrentIndex(row);
}

void tst_Payment::doubleClick(int row)
{
    QVERIFY(row < List2->count());
    QApplication::processEvents(); // the list lays its lines out
    const QPoint at = List2->lineRect(row).center();
    // This Qt's mouseDClick sends no first click of its own.
    QTest::mousePress(List2->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(List2->viewport(), Qt::LeftButton, {}, at);
    // The press and release followed by the double click give the whole sequence a real double
    // click produces.
    QTest::mouseDClick(List2->viewport(), Qt::LeftButton, {}, at);
}

void tst_Payment::opensEmpty()
{
    open();
    QCOMPARE(m_win->windowTitle(), QStringLiteral("Pay Invoice"));
    // A new window starts with a 0.00 amount, today's post date in a locked box, a disabled
    // address list and no customer chosen.
    QCOMPARE(Text1->text(), QStringLiteral("0.00"));
    QCOMPARE(txtPostDate->text(), Dates::toText(QDate::currentDate()));
    QVERIFY(!txtPostDate->isEnabled());
    QVERIFY(!List1->isEnabled());
    QCOMPARE(combCustID->currentText(), QString());
    // The window starts in check mode: the Check # label and box are shown and the credit memo box
    // is hidden.
    QCOMPARE(Label9->text(), QStringLiteral("Check #"));
    QVERIFY(txtCheckNo->isVisible());
    QVERIFY(!txtCreditMemo->isVisible());
    QCOMPARE(
        Drive::toolbarAction(Drive::child<QToolBar>(m_win.get(), "Toolbar1"), QStringLiteral("Pay"))
            ->toolTip(),
        QStringLiteral("Pay Invoice (Ctrl+S)"));
    QCOMPARE(Drive::toolbarAction(Drive::child<QToolBar>(m_win.get(), "Toolbar1"),
                                  QStringLiteral("Clear"))
                 ->toolTip(),
             QStringLiteral("Clear Form (Ctrl+L)"));
    // Every box is announced by its label.
    const auto buddy = [this](const char *label) {
        auto *l = Drive::child<QLabel>(m_win.get(), label);
        // A missing label yields null, so the compare below fails instead of crashing.
        return l ? l->buddy() : nullptr;
    };
    QCOMPARE(buddy("Label1"), combCustID);
    QCOMPARE(buddy("Label3"), Text1);
    QCOMPARE(buddy("Label4"), txtPostDate);
    QCOMPARE(buddy("Label9"), txtCheckNo);
}

void tst_Payment::customerLines()
{
    // Inactive customers are left out; quotes and blanks in keys and names
    // work, and the key comes from the line's record, not its text.
    addCustomer(QStringLiteral("OLD-3"), QStringLiteral("Old Timer"), true);
    // The key has a blank in it and the name has an apostrophe and an ampersand; the invoice is
    // 37.50.
    addCustomer(QStringLiteral("O B-4"), QStringLiteral("O'Brien & Sons"));
    addInvoice(1002, QStringLiteral("O B-4"), Money::fromCents(3750));
    open();
    QStringList items;
    for (int i = 0; i < combCustID->count(); ++i)
        items << combCustID->itemText(i);
    // Each line is the key, three blanks and the name; OLD-3 is absent because it is inactive.
    QCOMPARE(items, (QStringList{QStringLiteral("ACE-1   Acme Supply"),
                                 QStringLiteral("BAR-2   Barker Co"),
                                 QStringLiteral("O B-4   O'Brien & Sons")}));

    // The type-ahead chooses the customer as the letters are typed.
    Drive::focus(combCustID);
    // Typing "o" lands on O B-4, which is the only listed key starting with that letter once OLD-3
    // is left out.
    QTest::keyClicks(combCustID, QStringLiteral("o"));
    QCOMPARE(combCustID->currentText(), QStringLiteral("O B-4   O'Brien & Sons"));
    // List1 holds the customer's name and address lines, with a tab before the zip.
    QCOMPARE(Drive::lines(List1),
             (QStringList{QStringLiteral("O'Brien & Sons"), QStringLiteral("1 Main St"),
                          QStringLiteral("Springfield, IL\t62701")}));
    // The columns are invoice number, date, PO, total, paid so far, down payment and balance;
    // 37.50 is shown as 37.5.
    QCOMPARE(Drive::lines(List2),
             QStringList{QStringLiteral("1002\t01/15/26\tPO-7\t37.5\t0\t0\t37.5")});
}

void tst_Payment::payInTwoParts()
{
    open();
    choose(QStringLiteral("ACE-1"));
    QCOMPARE(Drive::lines(List2),
             QStringList{QStringLiteral("1001\t01/15/26\tPO-7\t100\t0\t0\t100")});
    doubleClick(0);
    // Double-clicking a line chooses its invoice, fills the amount with the whole balance and
    // moves focus to the amount box.
    QCOMPARE(labInvNum->text(), QStringLiteral("1001"));
    QCOMPARE(m_win->selectedInvoice(), 1001);
    QCOMPARE(Text1->text(), QStringLiteral("100.00"));
    QVERIFY(Text1->hasFocus());

    Drive::type(Text1, QStringLiteral("40.00"));
    Drive::tab(Text1);
    // Once focus leaves the amount box, 40.00 against a 100.00 balance does not pay in full.
    QVERIFY(!m_win->payInFull());
    Drive::type(txtCheckNo, QStringLiteral("501"));
    QVERIFY(pay());
    QCOMPARE(m_fx->messages().texts(), QStringList());

    const QString today = Dates::toText(QDate::currentDate());
    // A partial payment writes a payment row with Paid False and stamps the check number and pay
    // date on the invoice, yet the invoice and both of its lines stay unpaid.
    QCOMPARE(m_fx->rows(QStringLiteral("SELECT AmtPaid, CustID, PayDate, Paid FROM AmountPaid")),
             (QList<QStringList>{{"40", "ACE-1", today, "False"}}));
    QCOMPARE(m_fx->rows(QStringLiteral("SELECT Paid, CheckNo, PayDate, CustPO FROM ARINVOICE")),
             (QList<QStringList>{{"False", "501", today, "PO-7"}}));
    QCOMPARE(m_fx->rows(QStringLiteral("SELECT Paid FROM ARINVDETAIL")),
             (QList<QStringList>{{"False"}, {"False"}}));
    // The window is emptied for the next payment.
    QCOMPARE(List1->count(), 0);
    QCOMPARE(List2->count(), 0);
    QCOMPARE(labInvNum->text(), QString());
    QCOMPARE(Text1->text(), QStringLiteral("0.00"));
    QCOMPARE(txtCheckNo->text(), QString());
    QCOMPARE(combCustID->currentText(), QString());

    choose(QStringLiteral("ACE-1"));
    // The second pass shows 40 paid and 60 left.
    QCOMPARE(Drive::lines(List2),
             QStringList{QStringLiteral("1001\t01/15/26\tPO-7\t100\t40\t0\t60")});
    doubleClick(0);
    // The proposed amount is now the remaining 60.00, which counts as paying in full.
    QCOMPARE(Text1->text(), QStringLiteral("60.00"));
    Drive::tab(Text1);
    QVERIFY(m_win->payInFull());
    Drive::type(txtCheckNo, QStringLiteral("502"));
    QVERIFY(pay());
    QCOMPARE(m_fx->messages().texts(), QStringList());

    QCOMPARE(m_fx->rows(QStringLiteral("SELECT AmtPaid, Paid FROM AmountPaid ORDER BY rowid")),
             (QList<QStringList>{{"40", "False"}, {"60", "True"}}));
    QCOMPARE(m_fx->value(QStringLiteral("SELECT Sum(AmtPaid) FROM AmountPaid WHERE CustInv=1001")),
             QStringLiteral("1000000")); // ten-thousandths: 100.00
    // The invoice takes the second check number, and it and both of its lines become paid.
    QCOMPARE(m_fx->rows(QStringLiteral("SELECT Paid, CheckNo FROM ARINVOICE")),
             (QList<QStringList>{{"True", "502"}}));
    QCOMPARE(m_fx->rows(QStringLiteral("SELECT Paid FROM ARINVDETAIL")),
             (QList<QStringList>{{"True"}, {"True"}}));

    choose(QStringLiteral("ACE-1"));
    // A customer with nothing left to pay gets a single placeholder line instead of invoices.
    QCOMPARE(Drive::lines(List2),
             QStringList{QStringLiteral("No open invoices for this customer")});
}

void tst_Payment::creditMemoReplacesPOKeepsCheckNo()
{
    {
        // The inner block limits the Database handle to this one update, before the window is
        // opened.
        Database db = m_fx->db();
        // A check number is set beforehand to show that a credit memo payment leaves it in place.
        db.execute(QStringLiteral("UPDATE ARINVOICE SET CheckNo=77 WHERE CustInv=1001"));
    }
    open();
    choose(QStringLiteral("ACE-1"));
    doubleClick(0);
    Drive::type(txtCheckNo, QStringLiteral("123")); // hidden below, never written
    // Ticking chkCredit relabels Label9, points its buddy at the memo box and swaps which of the
    // two boxes is visible.
    chkCredit->setCheckState(Qt::Checked);
    QCOMPARE(Label9->text(), QStringLiteral("Credit Memo"));
    QCOMPARE(Label9->buddy(), txtCreditMemo);
    QVERIFY(!txtCheckNo->isVisible());
    QVERIFY(txtCreditMemo->isVisible());
    Drive::type(txtCreditMemo, QStringLiteral("CM-9"));
    QVERIFY(pay());
    QCOMPARE(m_fx->messages().texts(), QStringList());
    // The memo number replaces CustPO, the earlier CheckNo of 77 stays, and the 123 typed into the
    // hidden box is not written.
    QCOMPARE(m_fx->rows(QStringLiteral("SELECT Paid, CustPO, CheckNo FROM ARINVOICE")),
             (QList<QStringList>{{"True", "CM-9", "77"}}));
    QCOMPARE(m_fx->rows(QStringLiteral("SELECT AmtPaid, Paid FROM AmountPaid")),
             (QList<QStringList>{{"100", "True"}}));
    // Clear after Pay goes back to a check payment.
    QCOMPARE(chkCredit->checkState(), Qt::Unchecked);
    QCOMPARE(Label9->text(), QStringLiteral("Check #"));
    QVERIFY(txtCheckNo->isVisible());
}

// Each row sets the amount and check number text, with invoice 1001 chosen, and gives the one
// message Pay must show.
void tst_Payment::refusedInput_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("checkNo");
    QTest::addColumn<QString>("message");
    const QString ok = QStringLiteral("501");
    const QString above =
        QStringLiteral("The amount is more than the balance due of 100.00 on invoice 1001.");
    const QString notNumber =
        QStringLiteral("Please enter the amount as a number, for example 40.00.");
    const QString notAbove0 = QStringLiteral("The amount must be more than 0.00.");
    const QString range =
        QStringLiteral("The Check # must be a whole number from 0 to 2147483647.");
    const QString noNumber = QStringLiteral("Please enter a Check Or Credit Memo number!");

    // An empty amount and exactly 0.00 both get the select-an-invoice message, even though an
    // invoice is chosen.
    QTest::newRow("amount empty") << "" << ok << "Please select an invoice to pay!";
    QTest::newRow("amount 0.00") << "0.00" << ok << "Please select an invoice to pay!";
    QTest::newRow("amount letters") << "forty" << ok << notNumber;
    // A plain 0 is refused as not above 0.00, unlike 0.00.
    QTest::newRow("amount 0") << "0" << ok << notAbove0;
    QTest::newRow("amount negative") << "-5.00" << ok << notAbove0;
    QTest::newRow("amount above the balance") << "100.01" << ok << above;
    // Amounts too large for 32 bits, or even 64 bits, are still read as numbers and refused as
    // above the balance.
    QTest::newRow("amount 4294967296") << "4294967296" << ok << above;
    QTest::newRow("amount 99999999999999999999") << "99999999999999999999" << ok << above;
    QTest::newRow("check # empty") << "40.00"
                                   << "" << noNumber;
    QTest::newRow("check # letters") << "40.00"
                                     << "12a"
                                     << "Only numbers are allowed in the Check # box";
    // A check number of 0 counts as no number, the same as an empty box.
    QTest::newRow("check # 0") << "40.00"
                               << "0" << noNumber;
    // Negative, fractional and out-of-range check numbers all get the range message.
    QTest::newRow("check # negative") << "40.00"
                                      << "-5" << range;
    QTest::newRow("check # with a fraction") << "40.00"
                                             << "12.5" << range;
    QTest::newRow("check # 4294967296") << "40.00"
                                        << "4294967296" << range;
    QTest::newRow("check # 99999999999999999999") << "40.00"
                                                  << "99999999999999999999" << range;
}

void tst_Payment::refusedInput()
{
    QFETCH(QString, amount);
    QFETCH(QString, checkNo);
    QFETCH(QString, message);
    open();
    choose(QStringLiteral("ACE-1"));
    doubleClick(0);
    Text1->setText(amount);
    txtCheckNo->setText(checkNo);
    QVERIFY(pay());
    // Exactly one message is shown, and it is the row's message.
    QCOMPARE(m_fx->messages().texts(), QStringList{message});
    // Nothing written, and the window keeps what was typed.
    QCOMPARE(m_fx->count(QStringLiteral("AmountPaid")), 0);
    // ARINVOICE keeps an empty CheckNo and PayDate.
    QCOMPARE(m_fx->rows(QStringLiteral("SELECT Paid, CheckNo, PayDate FROM ARINVOICE")),
             (QList<QStringList>{{"False", "", ""}}));
    QCOMPARE(labInvNum->text(), QStringLiteral("1001"));
    QCOMPARE(Text1->text(), amount);
    QCOMPARE(List2->count(), 1);
}

// Six presses of Pay in turn: no invoice chosen, letters in the check box, the customer box
// emptied, a 0.00 amount, a 0 check number and finally a valid one. The first five each give one
// message and the last one pays.
void tst_Payment::payMessagesInOrder()
{
    open();
    auto &messages = m_fx->messages();
    QVERIFY(pay());
    choose(QStringLiteral("ACE-1"));
    doubleClick(0);
    Drive::type(txtCheckNo, QStringLiteral("x1"));
    QVERIFY(pay());
    txtCheckNo->clear();
    // Emptying the edit text leaves no customer chosen while the invoice stays, so the customer
    // check is reached.
    combCustID->setEditText(QString()); // the customer box emptied
    QVERIFY(pay());
    // After that refusal, the cleared check box reads 0.
    QCOMPARE(txtCheckNo->text(), QStringLiteral("0")); // an empty check number reads 0
    // Choosing BAR-2 and then ACE-1 brings a customer back and lists ACE-1's invoice again so it
    // can be double-clicked.
    choose(QStringLiteral("BAR-2"));
    choose(QStringLiteral("ACE-1"));
    doubleClick(0);
    Text1->setText(QStringLiteral("0.00"));
    QVERIFY(pay());
    // The check box still reads 0, which is refused as no number.
    Text1->setText(QStringLiteral("100.00"));
    QVERIFY(pay());
    txtCheckNo->setText(QStringLiteral("501"));
    QVERIFY(pay());
    QCOMPARE(messages.texts(),
             (QStringList{QStringLiteral(
                              "Please double click the list box for the invoice you wish to pay!"),
                          QStringLiteral("Only numbers are allowed in the Check # box"),
                          QStringLiteral("Please select a Customer!"),
                          QStringLiteral("Please select an invoice to pay!"),
                          QStringLiteral("Please enter a Check Or Credit Memo number!")}));
    // Every message is shown with only an Ok button and no icon.
    for (const auto &shown : messages.shown()) {
        QCOMPARE(shown.buttons, MessageService::Buttons::Ok);
        QCOMPARE(shown.icon, MessageService::Icon::None);
    }
    // The final press pays the whole 100.00 and the invoice becomes paid.
    QCOMPARE(m_fx->value(QStringLiteral("SELECT Paid FROM ARINVOICE")), QStringLiteral("True"));
}

void tst_Payment::choosingAnotherCustomerForgetsInvoice()
{
    // BAR-2 gets its own 50.00 invoice so that its list is not empty.
    addInvoice(1002, QStringLiteral("BAR-2"), Money::fromUnits(50));
    open();
    choose(QStringLiteral("ACE-1"));
    doubleClick(0);
    QCOMPARE(labInvNum->text(), QStringLiteral("1001"));
    choose(QStringLiteral("BAR-2"));
    // Choosing another customer clears the invoice number, the selected invoice and the amount.
    QCOMPARE(labInvNum->text(), QString());
    QCOMPARE(m_win->selectedInvoice(), 0);
    QCOMPARE(Text1->text(), QStringLiteral("0.00"));
    QCOMPARE(Drive::lines(List2),
             QStringList{QStringLiteral("1002\t01/15/26\tPO-7\t50\t0\t0\t50")});
    txtCheckNo->setText(QStringLiteral("501"));
    QVERIFY(pay());
    // Pay then refuses for lack of a chosen invoice and writes nothing.
    QCOMPARE(m_fx->messages().texts(),
             QStringList{QStringLiteral(
                 "Please double click the list box for the invoice you wish to pay!")});
    QCOMPARE(m_fx->count(QStringLiteral("AmountPaid")), 0);
}

void tst_Payment::noOpenInvoicesLineChoosesNothing()
{
    open();
    choose(QStringLiteral("BAR-2"));
    QCOMPARE(Drive::lines(List2),
             QStringList{QStringLiteral("No open invoices for this customer")});
    // Double-clicking the placeholder line chooses no invoice and leaves the amount at 0.00.
    doubleClick(0);
    QCOMPARE(labInvNum->text(), QString());
    QCOMPARE(Text1->text(), QStringLiteral("0.00"));
}

void tst_Payment::paymentsMadeMeanwhileCount()
{
    // Another window pays part of the invoice after it was chosen here: the
    // full amount shown is now above what is due, and settling is judged on
    // the balance at the moment of writing.
    open();
    choose(QStringLiteral("ACE-1"));
    doubleClick(0);
    // The other payment of 30 is posted straight through PaymentStore on the same session while
    // this window still holds invoice 1001.
    PaymentStore::PaymentPost other;
    other.custId = QStringLiteral("ACE-1");
    other.amount = Money::fromUnits(30);
    other.payDate = QDate::currentDate();
    other.checkNo = 400;
    QVERIFY_DB(PaymentStore(m_fx->session()).postPayment(*InvoiceNumber::fromValue(1001), other));

    txtCheckNo->setText(QStringLiteral("501"));
    // The amount box still holds the 100.00 put there by the double click, which is above the
    // 70.00 now due.
    QVERIFY(pay());
    QCOMPARE(m_fx->messages().texts(),
             QStringList{QStringLiteral(
                 "The amount is more than the balance due of 70.00 on invoice 1001.")});
    // The only payment row is the one the other window posted.
    QCOMPARE(m_fx->count(QStringLiteral("AmountPaid")), 1);

    // Clearing the messages lets the next check see only what the second press shows.
    m_fx->messages().clear();
    // 70 without decimals is accepted and settles the invoice, as the second payment row's Paid
    // True shows.
    Text1->setText(QStringLiteral("70"));
    QVERIFY(pay());
    QCOMPARE(m_fx->messages().texts(), QStringList());
    QCOMPARE(m_fx->rows(QStringLiteral("SELECT AmtPaid, Paid FROM AmountPaid ORDER BY rowid")),
             (QList<QStringList>{{"30", "False"}, {"70", "True"}}));
    QCOMPARE(m_fx->value(QStringLiteral("SELECT Paid FROM ARINVOICE")), QStringLiteral("True"));
}

void tst_Payment::downPaymentIsTakenOnce()
{
    // The stored total is already net of the down payment: what is due is
    // the total less what was paid, with the down payment shown beside it.
    addInvoice(1002, QStringLiteral("BAR-2"), Money::fromUnits(90), Money::fromUnits(10));
    open();
    choose(QStringLiteral("BAR-2"));
    QCOMPARE(Drive::lines(List2),
             QStringList{QStringLiteral("1002\t01/15/26\tPO-7\t90\t0\t10\t90")});
    doubleClick(0);
    QCOMPARE(Text1->text(), QStringLiteral("90.00"));
    Drive::tab(Text1);
    QVERIFY(m_win->payInFull());
    Drive::type(txtCheckNo, QStringLiteral("77"));
    QVERIFY(pay());
    QCOMPARE(m_fx->messages().texts(), QStringList());
    QCOMPARE(m_fx->value(QStringLiteral("SELECT Paid FROM ARINVOICE WHERE CustInv=1002")),
             QStringLiteral("True"));
}

void tst_Payment::postingRefusesAnotherCustomersInvoice()
{
    // Invoice 1001 is ACE-1's: a payment in BAR-2's name writes nothing.
    PaymentStore::PaymentPost wrong;
    wrong.custId = QStringLiteral("BAR-2");
    wrong.amount = Money::fromUnits(100);
    wrong.payDate = QDate::currentDate();
    wrong.checkNo = 12;
    // result is declared outside the macro so that QVERIFY_DB can wrap the assignment.
    PaymentStore::PostResult result;
    QVERIFY_DB(
        result = PaymentStore(m_fx->session()).postPayment(*InvoiceNumber::fromValue(1001), wrong));
    // A payment in the wrong customer's name is reported as InvoiceNotFound and leaves the
    // payment, invoice and line rows untouched.
    QCOMPARE(result.outcome, PaymentStore::PostResult::Outcome::InvoiceNotFound);
    QCOMPARE(m_fx->count(QStringLiteral("AmountPaid")), 0);
    QCOMPARE(m_fx->rows(QStringLiteral("SELECT Paid, CheckNo FROM ARINVOICE")),
             (QList<QStringList>{{"False", ""}}));
    QCOMPARE(m_fx->rows(QStringLiteral("SELECT Paid FROM ARINVDETAIL")),
             (QList<QStringList>{{"False"}, {"False"}}));
}

void tst_Payment::failedWriteKeepsInput()
{
    open();
    choose(QStringLiteral("ACE-1"));
    doubleClick(0);
    Text1->setText(QStringLiteral("40.00"));
    txtCheckNo->setText(QStringLiteral("501"));
    // The lines are written last: the invoice and payment row must go back too.
    Database::setStatementHook([](const QString &sql) {
        // The hook throws only on the line update, after the invoice and payment statements have
        // run, so the checks below show that those writes were undone as well.
        if (sql.startsWith(QLatin1String("UPDATE ARINVDETAIL")))
            throw DbError(DbError::Kind::DiskFull, QStringLiteral("The disk is full."));
    });
    QVERIFY(pay());
    // The hook is removed right after the press, so later queries and the retry run normally.
    Database::setStatementHook(nullptr);
    QCOMPARE(m_fx->messages().texts(),
             QStringList{QStringLiteral("The payment could not be recorded. The disk is full.")});
    // A failed write is shown with the critical icon.
    QCOMPARE(m_fx->messages().shown().front().icon, MessageService::Icon::Critical);
    QCOMPARE(m_fx->count(QStringLiteral("AmountPaid")), 0);
    QCOMPARE(m_fx->rows(QStringLiteral("SELECT Paid, CheckNo, PayDate FROM ARINVOICE")),
             (QList<QStringList>{{"False", "", ""}}));
    // The window keeps the invoice, the amount, the check number and the listed line, so the user
    // can try again.
    QCOMPARE(labInvNum->text(), QStringLiteral("1001"));
    QCOMPARE(Text1->text(), QStringLiteral("40.00"));
    QCOMPARE(txtCheckNo->text(), QStringLiteral("501"));
    QCOMPARE(List2->count(), 1);

    m_fx->messages().clear();
    QVERIFY(pay()); // the same input goes through once the disk has room
    QCOMPARE(m_fx->messages().texts(), QStringList());
    QCOMPARE(m_fx->count(QStringLiteral("AmountPaid")), 1);
}

void tst_Payment::clearEmptiesWindow()
{
    open();
    // The post date box is locked to the user, but setText still changes it, and Clear must keep
    // the value.
    txtPostDate->setText(QStringLiteral("02/01/26"));
    choose(QStringLiteral("ACE-1"));
    doubleClick(0);
    txtCheckNo->setText(QStringLiteral("501"));
    chkCredit->setCheckState(Qt::Checked);
    txtCreditMemo->setText(QStringLiteral("CM-1"));
    QVERIFY(Drive::pressToolbarKey(Drive::child<QToolBar>(m_win.get(), "Toolbar1"),
                                   QStringLiteral("Clear")));
    QCOMPARE(List1->count(), 0);
    QCOMPARE(List2->count(), 0);
    QCOMPARE(combCustID->currentText(), QString());
    // Clear empties the customer box but keeps its two active customer lines.
    QCOMPARE(combCustID->count(), 2); // its lines stay
    QCOMPARE(chkCredit->checkState(), Qt::Unchecked);
    QCOMPARE(Label9->text(), QStringLiteral("Check #"));
    QVERIFY(txtCheckNo->isVisible());
    QVERIFY(!txtCreditMemo->isVisible());
    QCOMPARE(labInvNum->text(), QString());
    QCOMPARE(txtCheckNo->text(), QString());
    QCOMPARE(txtCreditMemo->text(), QString());
    QCOMPARE(Text1->text(), QStringLiteral("0.00"));
    // The post date set before Clear is kept.
    QCOMPARE(txtPostDate->text(), QStringLiteral("02/01/26"));
    QCOMPARE(m_fx->messages().texts(), QStringList());
}

void tst_Payment::menuOpensWindows()
{
    MDIIV main;
    // Both menu items are triggered and their windows are then found by object name as children of
    // the main window.
    main.menuItem(QStringLiteral("mnuPay"))->trigger();
    main.menuItem(QStringLiteral("mnucusthist"))->trigger();
    QVERIFY(qobject_cast<Payment *>(main.child(QStringLiteral("Payment"))));
    QVERIFY(qobject_cast<CustHistory *>(main.child(QStringLiteral("CustHistory"))));
}

// QTEST_MAIN gives the tests the QApplication their widgets need.
QTEST_MAIN(tst_Payment)
#include "tst_payment.moc"
