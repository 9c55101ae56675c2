/*
 * Drives the invoice window through creating and editing invoices, once for each backend that
 * initTestCase_data adds. init seeds two active customers and one inactive one, three parts and an
 * invoice counter of 41, so the window proposes number 42. The helpers chooseCustomer, choosePart
 * and addLine type as a user would, and press clicks a toolbar key. Tests check the boxes, the
 * line table and the messages, as well as the rows in ARINVOICE, ARINVDETAIL and CREATEINVNUM.
 * Some tests change the database behind the window's back, or install a statement hook that
 * throws, to see how the window copes.
 */
#include "app/mdiiv.h"
#include "data/dates.h"
#include "forms_common/linetable.h"
#include "invoicing/arinvoice.h"
#include "support/invoicefixture.h"
#include "support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include <memory>

namespace {

// Adds a customer with the credit fields the invoice checks read. An empty limit means no limit,
// as the "no limit entered" row of creditCheck shows; hold and inactive default to off.
void addCustomer(const QString &id, const QString &name, const QString &limit = QString(),
                 bool hold = false, bool inactive = false)
{
    Fixtures::addCustomer(id, name,
                          {{QStringLiteral("CreditLimit"), limit},
                           {QStringLiteral("CreditHold"), hold},
                           {QStringLiteral("Inactive"), inactive},
                           {QStringLiteral("CompID"), QStringLiteral("crsk")}});
}

// Writes a part straight into Inventory with its price and tax rate as given, such as price "12.5"
// and rate "6.5" for a taxable part.
void addPart(const QString &no, const QString &descp, const QString &price, bool taxable,
             const QString &rate)
{
    Database db = Database::open();
    db.insertRecord(QStringLiteral("Inventory"), {{QStringLiteral("ItemNo"), no},
                                                  {QStringLiteral("ItemDescp"), descp},
                                                  {QStringLiteral("ItemPrice1"), price},
                                                  {QStringLiteral("Taxable"), taxable},
                                                  {QStringLiteral("TaxRate"), rate}});
}

// Files an invoice with the given total. Paid invoices are left out of the credit check and of the
// list offered for editing.
void addInvoice(qint64 number, const QString &custId, const QString &total, bool paid)
{
    Fixtures::Invoice(number, custId).set(QStringLiteral("Total"), total).paid(paid).add();
}

// CREATEINVNUM holds the last number used, and the window proposes the next one: 41 here gives 42.
void setCounter(qint64 value)
{
    Database db = Database::open();
    db.execute(QStringLiteral("UPDATE CREATEINVNUM SET LastInvNum=?"), {value});
}

// The message text keeps its "\r\n" and leading blank exactly, since the checks compare whole
// strings.
const QString overLimitText = QStringLiteral(
    "This will put this customer over their credit limit\r\n You need to increase the customers "
    "credit limit.");

} // namespace

class tst_ARInvoice : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // addBackends makes each test function run once per backend row.
    void initTestCase_data() { addBackends(); }
    void init();
    void cleanup();

    void opensInCreateMode();
    void typeAheadChoosesCustomerAndRefillsList();
    void customerListFollowsTheFile();
    void partFillsRowAndLineTotalFollowsKeys();
    void leavingPriceWithoutQuantityAddsNothing();
    void keysMoveDeleteOrClickRemovesLineAndTakesOffItsOwnAmount();
    void roadOfOneInvoice();
    void creditCheck_data();
    void creditCheck();
    void createMessages_data();
    void createMessages();
    void failedLineWriteLeavesNothingAndKeepsInput();
    void numberTakenMeanwhileIsSkipped();
    void zeroTotalIsStoredPaid();
    void clearKeepsTermsAndForgetsCustomer();
    void editModeWithoutOpenInvoices();
    void editMessages();
    void editKeepsTermsNoLongerListed();
    void paidInvoiceIsNotListedForEditing();
    void editIgnoresTheDateBox();
    void menuOpensTheWindow();
    void keysWithBlanksAreKeptWhole();

private:
    ARInvoice *open();
    void chooseCustomer(const QString &typed);
    void choosePart(const QString &typed);
    void addLine(const QString &part, const QString &qty, const QString &price = QString());
    bool press(const QString &key)
    {
        return Drive::pressToolbarKey(Drive::child<QToolBar>(m_win.get(), "Toolbar1"), key);
    }

    std::unique_ptr<ProgramFixture> m_fx;
    std::unique_ptr<ARInvoice> m_win;
};

void tst_ARInvoice::init()
{
    // SKIP_WITHOUT_BACKEND comes before the fixture is built for currentBackend().
    SKIP_WITHOUT_BACKEND();
    m_fx = std::make_unique<ProgramFixture>(currentBackend());
    addCustomer(QStringLiteral("ACM-1"), QStringLiteral("Acme Supply"));
    addCustomer(QStringLiteral("ADS-2"), QStringLiteral("Adams Co"));
    addCustomer(QStringLiteral("OLD-3"), QStringLiteral("Old Gone"), QString(), false, true);
    addPart(QStringLiteral("A100"), QStringLiteral("Widget"), QStringLiteral("12.5"), true,
            QStringLiteral("6.5"));
    addPart(QStringLiteral("B200"), QStringLiteral("Bolt"), QStringLiteral("0.75"), false,
            QStringLiteral("0"));
    addPart(QStringLiteral("C300"), QStringLiteral("Cable"), QStringLiteral("4"), true,
            QStringLiteral("10"));
    // With 41 as the last number used, every test expects its first invoice to be 42.
    setCounter(41);
}

void tst_ARInvoice::cleanup()
{
    // The window is built on the fixture's session, so it is destroyed before the fixture.
    m_win.reset();
    m_fx.reset();
}

ARInvoice *tst_ARInvoice::open()
{
    m_win = std::make_unique<ARInvoice>(m_fx->session());
    // With delete-on-close off, a close cannot delete the window out from under m_win, which stays
    // its only owner.
    m_win->setAttribute(Qt::WA_DeleteOnClose, false);
    Drive::showActive(m_win.get());
    return m_win.get();
}

// Focuses the customer drop-down and selects its text so the typed keys replace the shown line and
// the type-ahead starts from scratch each time.
void tst_ARInvoice::chooseCustomer(const QString &typed)
{
    Drive::focus(Drive::child<QComboBox>(m_win.get(), "combCustID"));
    Drive::child<QComboBox>(m_win.get(), "combCustID")->lineEdit()->selectAll();
    QTest::keyClicks(Drive::child<QComboBox>(m_win.get(), "combCustID"), typed);
}

void tst_ARInvoice::choosePart(const QString &typed)
{
    // Typing completes the line; leaving the box chooses it.
    Drive::type(Drive::child<QComboBox>(m_win.get(), "combInvPartNo"), typed);
    Drive::tab(Drive::child<QComboBox>(m_win.get(), "combInvPartNo"));
}

// Enters one invoice line in tab order: part, quantity, then an optional price. With an empty
// price the part's own price stays, and tabbing out of the price box adds the line.
void tst_ARInvoice::addLine(const QString &part, const QString &qty, const QString &price)
{
    choosePart(part);
    Drive::type(Drive::child<QLineEdit>(m_win.get(), "txtInvQty"), qty);
    Drive::tab(Drive::child<QLineEdit>(m_win.get(), "txtInvQty"));
    if (!price.isEmpty())
        Drive::type(Drive::child<QLineEdit>(m_win.get(), "txtInvPrice"), price);
    Drive::tab(Drive::child<QLineEdit>(m_win.get(), "txtInvPrice"));
}

// A new window opens in create mode with the next invoice number, today's dates, zero amounts and
// the customer, part and terms lists filled.
void tst_ARInvoice::opensInCreateMode()
{
    ARInvoice *w = open();
    QToolBar *bar = Drive::child<QToolBar>(w, "Toolbar1");
    QCOMPARE(w->windowTitle(), QStringLiteral("Create Invoice"));
    QCOMPARE(Drive::child<QLineEdit>(w, "txtInvoice")->text(), QStringLiteral("42"));
    const QString today = Dates::toText(QDate::currentDate());
    QCOMPARE(Drive::child<QLineEdit>(w, "txtInvDate")->text(), today);
    QCOMPARE(Drive::child<QLineEdit>(w, "txtPostDate")->text(), today);
    for (QLineEdit *box :
         {Drive::child<QLineEdit>(w, "txtTax"), Drive::child<QLineEdit>(w, "txtFrt"),
          Drive::child<QLineEdit>(w, "txtDownPay"), Drive::child<QLineEdit>(w, "txtTotal")})
        QCOMPARE(box->text(), QStringLiteral("0.00"));
    // Create mode shows Create, Clear and Print but not Edit.
    QVERIFY(Drive::toolbarKeyVisible(bar, QStringLiteral("Create")));
    QVERIFY(!Drive::toolbarKeyVisible(bar, QStringLiteral("Edit")));
    QVERIFY(Drive::toolbarKeyVisible(bar, QStringLiteral("Clear")));
    QVERIFY(Drive::toolbarKeyVisible(bar, QStringLiteral("Print")));
    QCOMPARE(Drive::child<QLabel>(w, "Label1")->text(), QStringLiteral("Customer ID"));
    // The label's buddy is the customer drop-down, so its shortcut moves the focus there.
    QCOMPARE(Drive::child<QLabel>(w, "Label1")->buddy(), Drive::child<QComboBox>(w, "combCustID"));
    // The buttons show their Key; the tool tip tells the shortcut.
    QWidget *button = bar->widgetForAction(Drive::toolbarAction(bar, QStringLiteral("Clear")));
    QCOMPARE(static_cast<QToolButton *>(button)->text(), QStringLiteral("Clear"));
    QCOMPARE(Drive::toolbarAction(bar, QStringLiteral("Clear"))->toolTip(),
             QStringLiteral("Clear (Ctrl+L)"));

    // Active customers only, by name, two blanks; parts with three blanks.
    QCOMPARE(Drive::child<QComboBox>(w, "combCustID")->count(), 2);
    QCOMPARE(Drive::child<QComboBox>(w, "combCustID")->itemText(0),
             QStringLiteral("ACM-1  Acme Supply"));
    QCOMPARE(Drive::child<QComboBox>(w, "combCustID")->itemText(1),
             QStringLiteral("ADS-2  Adams Co"));
    QCOMPARE(Drive::child<QComboBox>(w, "combCustID")->currentText(), QString());
    // Part lines put three blanks between number and description, one more than customer lines.
    QCOMPARE(Drive::child<QComboBox>(w, "combInvPartNo")->itemText(0),
             QStringLiteral("A100   Widget"));
    // Six terms are listed and none is chosen until the user picks one.
    QCOMPARE(Drive::child<QComboBox>(w, "cmdTerms")->count(), 6);
    QCOMPARE(Drive::child<QComboBox>(w, "cmdTerms")->currentIndex(), -1);

    // Display-only boxes take no typing and are skipped by Tab.
    for (QWidget *box :
         {Drive::child<QWidget>(w, "txtInvoice"), Drive::child<QWidget>(w, "txtInvPartDescp"),
          Drive::child<QWidget>(w, "txtInvSubTotal"), Drive::child<QWidget>(w, "txtTax"),
          Drive::child<QWidget>(w, "txtTotal"), Drive::child<QWidget>(w, "txtPostDate")})
        QVERIFY2(!box->isEnabled(), qPrintable(box->objectName()));
    // From the invoice date Tab lands on the customer PO, and from the quantity on the price, so
    // the disabled boxes are skipped.
    Drive::focus(Drive::child<QLineEdit>(w, "txtInvDate"));
    Drive::tab(Drive::child<QLineEdit>(w, "txtInvDate"));
    QCOMPARE(QApplication::focusWidget(), Drive::child<QLineEdit>(w, "txtCustPO"));
    Drive::focus(Drive::child<QLineEdit>(w, "txtInvQty"));
    Drive::tab(Drive::child<QLineEdit>(w, "txtInvQty"));
    QCOMPARE(QApplication::focusWidget(), Drive::child<QLineEdit>(w, "txtInvPrice"));

    // The line table's tab stops lay out its five tab-separated columns.
    QCOMPARE(Drive::child<LineTable>(w, "lstInvItems")->tabStops(),
             (QList<int>{60, 175, 225, 275, 300}));
}

// "a" picks ACM-1, the first active customer whose line begins with it, and fills lstCust with its
// name and address lines.
void tst_ARInvoice::typeAheadChoosesCustomerAndRefillsList()
{
    ARInvoice *w = open();
    chooseCustomer(QStringLiteral("a"));
    QCOMPARE(w->currentCustID(), QStringLiteral("ACM-1"));
    QCOMPARE(Drive::child<QListWidget>(w, "lstCust")->count(), 3);
    QCOMPARE(Drive::child<QListWidget>(w, "lstCust")->item(0)->text(),
             QStringLiteral("Acme Supply"));
    QCOMPARE(Drive::child<QListWidget>(w, "lstCust")->item(2)->text(),
             QStringLiteral("Springfield, IL 62701"));
    QCOMPARE(Drive::child<QComboBox>(w, "combCustID")->currentText(),
             QStringLiteral("ACM-1  Acme Supply"));
    // The text the user did not type is left selected, so the next key replaces it.
    QCOMPARE(Drive::child<QComboBox>(w, "combCustID")->lineEdit()->selectedText(),
             QStringLiteral("CM-1  Acme Supply"));
    // The typed text is now "ad", which matches ADS-2 and reloads the address list.
    QTest::keyClick(Drive::child<QComboBox>(w, "combCustID"), Qt::Key_D);
    QCOMPARE(w->currentCustID(), QStringLiteral("ADS-2"));
    QCOMPARE(Drive::child<QListWidget>(w, "lstCust")->item(0)->text(), QStringLiteral("Adams Co"));
    // A key that continues no line changes nothing.
    QTest::keyClick(Drive::child<QComboBox>(w, "combCustID"), Qt::Key_Z);
    QCOMPARE(w->currentCustID(), QStringLiteral("ADS-2"));
}

// The customer drop-down is read from the table again, so another window's changes show the next
// time a customer is typed.
void tst_ARInvoice::customerListFollowsTheFile()
{
    ARInvoice *w = open();
    chooseCustomer(QStringLiteral("a"));
    QCOMPARE(Drive::child<QComboBox>(w, "combCustID")->count(), 2);
    // Another window adds one customer and retires another.
    addCustomer(QStringLiteral("ABS-4"), QStringLiteral("Abel Works"));
    {
        Database db = Database::open();
        db.execute(QStringLiteral("UPDATE Customer SET Inactive=1 WHERE CustID='ADS-2'"));
    }
    // Abel Works now sorts ahead of Acme Supply, and the retired ADS-2 has gone.
    chooseCustomer(QStringLiteral("a"));
    QCOMPARE(Drive::child<QComboBox>(w, "combCustID")->count(), 2);
    QCOMPARE(Drive::child<QComboBox>(w, "combCustID")->itemText(0),
             QStringLiteral("ABS-4  Abel Works"));
    QCOMPARE(Drive::child<QComboBox>(w, "combCustID")->itemText(1),
             QStringLiteral("ACM-1  Acme Supply"));
    // Typing "a" again now lands on ABS-4, the first line that begins with it.
    chooseCustomer(QStringLiteral("a"));
    QCOMPARE(w->currentCustID(), QStringLiteral("ABS-4"));
    QCOMPARE(Drive::child<QListWidget>(w, "lstCust")->item(0)->text(),
             QStringLiteral("Abel Works"));
}

// Choosing a part fills its description and price, and the line total follows each key typed into
// the quantity or price box.
void tst_ARInvoice::partFillsRowAndLineTotalFollowsKeys()
{
    ARInvoice *w = open();
    choosePart(QStringLiteral("A1"));
    QCOMPARE(Drive::child<QLineEdit>(w, "txtInvPartDescp")->text(), QStringLiteral("Widget"));
    QCOMPARE(Drive::child<QLineEdit>(w, "txtInvPrice")->text(), QStringLiteral("12.5"));
    QCOMPARE(Drive::child<QLineEdit>(w, "txtInvSubTotal")->text(), QString());
    Drive::type(Drive::child<QLineEdit>(w, "txtInvQty"), QStringLiteral("3"));
    // 3 × 12.5 gives 37.50, shown with two decimals.
    QCOMPARE(Drive::child<QLineEdit>(w, "txtInvSubTotal")->text(), QStringLiteral("37.50"));
    QTest::keyClick(Drive::child<QLineEdit>(w, "txtInvQty"), Qt::Key_0);
    QCOMPARE(Drive::child<QLineEdit>(w, "txtInvSubTotal")->text(), QStringLiteral("375.00"));
    // "30x" is not a number, so the line total empties instead of showing a stale amount.
    QTest::keyClick(Drive::child<QLineEdit>(w, "txtInvQty"), Qt::Key_X);
    QCOMPARE(Drive::child<QLineEdit>(w, "txtInvSubTotal")->text(),
             QString()); // not a number: nothing to add
    Drive::type(Drive::child<QLineEdit>(w, "txtInvQty"), QStringLiteral("3"));
    Drive::type(Drive::child<QLineEdit>(w, "txtInvPrice"), QStringLiteral("1.3333"));
    // 3 × 1.3333 is 3.9999, rounded to 4.00 for the line total.
    QCOMPARE(Drive::child<QLineEdit>(w, "txtInvSubTotal")->text(), QStringLiteral("4.00"));
    Drive::tab(Drive::child<QLineEdit>(w, "txtInvPrice"));
    QCOMPARE(Drive::child<LineTable>(w, "lstInvItems")->count(), 1);
    // The line keeps the price as typed and the rounded total. The part number carries a trailing
    // blank before the tab.
    QCOMPARE(Drive::child<LineTable>(w, "lstInvItems")->lineText(0),
             QStringLiteral("A100 \tWidget\t3\t1.3333\t4.00"));
    // The entry row is empty and the focus back in the part box.
    QTRY_COMPARE(QApplication::focusWidget(), Drive::child<QWidget>(w, "combInvPartNo"));
    for (QLineEdit *box :
         {Drive::child<QLineEdit>(w, "txtInvPartDescp"), Drive::child<QLineEdit>(w, "txtInvQty"),
          Drive::child<QLineEdit>(w, "txtInvPrice"), Drive::child<QLineEdit>(w, "txtInvSubTotal")})
        QCOMPARE(box->text(), QString());
    QCOMPARE(Drive::child<QComboBox>(w, "combInvPartNo")->currentText(), QString());
}

// Leaving the price box adds no line when no part is chosen, or when a part is chosen but no
// quantity typed.
void tst_ARInvoice::leavingPriceWithoutQuantityAddsNothing()
{
    ARInvoice *w = open();
    Drive::focus(Drive::child<QLineEdit>(w, "txtInvPrice"));
    Drive::tab(Drive::child<QLineEdit>(w, "txtInvPrice")); // no part chosen
    choosePart(QStringLiteral("B2"));
    Drive::focus(Drive::child<QLineEdit>(w, "txtInvPrice"));
    Drive::tab(Drive::child<QLineEdit>(w, "txtInvPrice")); // no quantity
    QCOMPARE(Drive::child<LineTable>(w, "lstInvItems")->count(), 0);
    QCOMPARE(Drive::child<QLineEdit>(w, "txtTotal")->text(), QStringLiteral("0.00"));
}

// Removing a line takes off the amounts that line was entered with, and moving through the lines
// removes nothing. B2 × 2 at 0.75 is 1.50; C3 × 2.5 at 4 is 10.00 plus 10% tax of 1.00, for a
// total of 12.50.
void tst_ARInvoice::keysMoveDeleteOrClickRemovesLineAndTakesOffItsOwnAmount()
{
    ARInvoice *w = open();
    addLine(QStringLiteral("B2"), QStringLiteral("2"));                        // 1.50
    addLine(QStringLiteral("C3"), QStringLiteral("2.5"), QStringLiteral("4")); // 10.00 + 1.00 tax
    QCOMPARE(Drive::child<QLineEdit>(w, "txtTotal")->text(), QStringLiteral("12.50"));
    QCOMPARE(Drive::child<QLineEdit>(w, "txtTax")->text(), QStringLiteral("1"));
    // The part's price changes meanwhile: the line's own amount still comes off.
    {
        Database db = Database::open();
        // The part's price changes in the table; if removal recomputed from it, the total after
        // Delete would not be 1.50.
        db.execute(QStringLiteral("UPDATE Inventory SET ItemPrice1=90000 WHERE ItemNo='C300'"));
    }
    Drive::focus(Drive::child<LineTable>(w, "lstInvItems")); // taking the focus removes nothing
    QCOMPARE(Drive::child<LineTable>(w, "lstInvItems")->count(), 2);
    // Moving through the lines never removes one.
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_PageUp,
                              Qt::Key_End, Qt::Key_Home, Qt::Key_Down})
        QTest::keyClick(Drive::child<LineTable>(w, "lstInvItems"), key);
    QCOMPARE(Drive::child<LineTable>(w, "lstInvItems")->count(), 2);
    QCOMPARE(Drive::child<QLineEdit>(w, "txtTotal")->text(), QStringLiteral("12.50"));
    QCOMPARE(Drive::child<LineTable>(w, "lstInvItems")->currentIndex().row(), 1);
    // Delete removes the line the keys are on.
    QTest::keyClick(Drive::child<LineTable>(w, "lstInvItems"), Qt::Key_Delete);
    QCOMPARE(Drive::child<LineTable>(w, "lstInvItems")->count(), 1);
    QCOMPARE(Drive::child<LineTable>(w, "lstInvItems")->lineText(0),
             QStringLiteral("B200 \tBolt\t2\t0.75\t1.50"));
    // 12.50 less the C300 line's 10.00 and its 1.00 tax leaves 1.50, with tax 0.
    QCOMPARE(Drive::child<QLineEdit>(w, "txtTotal")->text(), QStringLiteral("1.50"));
    QCOMPARE(Drive::child<QLineEdit>(w, "txtTax")->text(), QStringLiteral("0"));
    // Removing the last line by mouse empties every box, freight included.
    Drive::type(Drive::child<QLineEdit>(w, "txtFrt"), QStringLiteral("5"));
    Drive::clickLine(Drive::child<LineTable>(w, "lstInvItems"), 0);
    QCOMPARE(Drive::child<LineTable>(w, "lstInvItems")->count(), 0);
    for (QLineEdit *box :
         {Drive::child<QLineEdit>(w, "txtTax"), Drive::child<QLineEdit>(w, "txtFrt"),
          Drive::child<QLineEdit>(w, "txtDownPay"), Drive::child<QLineEdit>(w, "txtTotal")})
        QCOMPARE(box->text(), QStringLiteral("0.00"));
}

// Takes one invoice from an empty window through Create and then through Edit, checking every
// running total and the rows stored each time.
void tst_ARInvoice::roadOfOneInvoice()
{
    ARInvoice *w = open();
    chooseCustomer(QStringLiteral("ac"));
    QCOMPARE(w->currentCustID(), QStringLiteral("ACM-1"));
    Drive::type(Drive::child<QLineEdit>(w, "txtCustPO"), QStringLiteral("PO-77"));
    Drive::focus(Drive::child<QComboBox>(w, "cmdTerms"));
    // With no term chosen, Down picks the first listed term.
    QTest::keyClick(Drive::child<QComboBox>(w, "cmdTerms"), Qt::Key_Down);
    QCOMPARE(Drive::child<QComboBox>(w, "cmdTerms")->currentText(), QStringLiteral("Net 30"));

    addLine(QStringLiteral("A1"), QStringLiteral("3")); // 37.50, tax 2.4375 -> 2.44
    QCOMPARE(Drive::child<QLineEdit>(w, "txtTax")->text(), QStringLiteral("2.44"));
    // 37.50 plus 2.44 tax gives 39.94.
    QCOMPARE(Drive::child<QLineEdit>(w, "txtTotal")->text(), QStringLiteral("39.94"));
    addLine(QStringLiteral("B2"), QStringLiteral("10")); // 7.50, not taxable
    // 39.94 plus the untaxed 7.50 gives 47.44.
    QCOMPARE(Drive::child<QLineEdit>(w, "txtTotal")->text(), QStringLiteral("47.44"));
    // With Override Tax ticked, the next line adds no tax even though C300 is taxable.
    Drive::child<QCheckBox>(w, "chkOverTax")->click();
    addLine(QStringLiteral("C3"), QStringLiteral("2.5")); // 10.00, Override Tax
    QCOMPARE(Drive::child<QLineEdit>(w, "txtTax")->text(), QStringLiteral("2.44"));
    QCOMPARE(Drive::child<QLineEdit>(w, "txtTotal")->text(), QStringLiteral("57.44"));
    Drive::type(Drive::child<QLineEdit>(w, "txtFrt"), QStringLiteral("10"));
    // Freight is added: 57.44 + 10 = 67.44.
    QCOMPARE(Drive::child<QLineEdit>(w, "txtTotal")->text(), QStringLiteral("67.44"));
    Drive::type(Drive::child<QLineEdit>(w, "txtDownPay"), QStringLiteral("20"));
    // The down payment is taken off: 67.44 − 20 = 47.44.
    QCOMPARE(Drive::child<QLineEdit>(w, "txtTotal")->text(), QStringLiteral("47.44"));
    Drive::type(Drive::child<QPlainTextEdit>(w, "txtComm"), QStringLiteral("Rush"));

    QVERIFY(press(QStringLiteral("Create")));
    // No message means Create went through.
    QCOMPARE(m_fx->messages().texts(), QStringList());
    const QString today = Dates::toText(QDate::currentDate());
    QCOMPARE(
        m_fx->rows(QStringLiteral(
            "SELECT CustInv, CustID, InvDate, CustPO, Terms, SalesTax, Frt, DownPrePay, Total, "
            "Comm, PostDate, Paid, Printed FROM ARINVOICE")),
        (QList<QStringList>{{"42", "ACM-1", today, "PO-77", "Net 30", "2.44", "10", "20", "47.44",
                             "Rush", today, "False", "False"}}));
    // The part number read whole (a server's text joins drop trailing blanks).
    // Each line keeps whether tax was charged on it: not on the Override Tax line.
    const QString linesSql = QStringLiteral("SELECT CustInv, ItemNo, Descp, Qty, Price, "
                                            "subTotal, Taxed FROM ARINVDETAIL ORDER BY rowid");
    // Appends "|" to each item number so that a trailing blank shows up in the comparison.
    const auto linesNow = [&] {
        QList<QStringList> lines = m_fx->rows(linesSql);
        for (QStringList &line : lines)
            line[1] += u'|';
        return lines;
    };
    QCOMPARE(linesNow(), (QList<QStringList>{{"42", "A100 |", "Widget", "3", "12.5", "37.5", "1"},
                                             {"42", "B200 |", "Bolt", "10", "0.75", "7.5", "0"},
                                             {"42", "C300 |", "Cable", "2.5", "4", "10", "0"}}));
    // The counter now holds 42, the number just used.
    QCOMPARE(m_fx->value(QStringLiteral("SELECT LastInvNum FROM CREATEINVNUM")),
             QStringLiteral("42"));
    // The window is empty for the next invoice.
    QCOMPARE(Drive::child<QLineEdit>(w, "txtInvoice")->text(), QStringLiteral("43"));
    QCOMPARE(Drive::child<LineTable>(w, "lstInvItems")->count(), 0);
    // The address list and the lines are emptied, so the next invoice starts clean.
    QCOMPARE(Drive::child<QListWidget>(w, "lstCust")->count(), 0);
    QVERIFY(!Drive::child<QCheckBox>(w, "chkOverTax")->isChecked());
    QCOMPARE(Drive::child<QLineEdit>(w, "txtTotal")->text(), QStringLiteral("0.00"));

    // Edit it: remove the bolts, raise the freight.
    Drive::child<QCheckBox>(w, "chkEdit")->click();
    QVERIFY(
        Drive::toolbarKeyVisible(Drive::child<QToolBar>(w, "Toolbar1"), QStringLiteral("Edit")));
    QVERIFY(
        !Drive::toolbarKeyVisible(Drive::child<QToolBar>(w, "Toolbar1"), QStringLiteral("Create")));
    QCOMPARE(Drive::child<QLabel>(w, "Label1")->text(), QStringLiteral("Edit Invoice"));
    QCOMPARE(Drive::child<QComboBox>(w, "combCustID")->itemText(0), QStringLiteral("42  ACM-1"));
    // "4" matches the line "42  ACM-1" and loads the whole invoice back into the window.
    chooseCustomer(QStringLiteral("4"));
    QCOMPARE(Drive::child<QListWidget>(w, "lstCust")->item(0)->text(),
             QStringLiteral("Acme Supply"));
    QCOMPARE(Drive::child<QLineEdit>(w, "txtInvoice")->text(), QStringLiteral("42"));
    QCOMPARE(Drive::child<QLineEdit>(w, "txtCustPO")->text(), QStringLiteral("PO-77"));
    QCOMPARE(Drive::child<QComboBox>(w, "cmdTerms")->currentText(), QStringLiteral("Net 30"));
    QCOMPARE(Drive::child<QPlainTextEdit>(w, "txtComm")->toPlainText(), QStringLiteral("Rush"));
    QCOMPARE(Drive::child<QLineEdit>(w, "txtTax")->text(), QStringLiteral("2.44"));
    QCOMPARE(Drive::child<QLineEdit>(w, "txtFrt")->text(), QStringLiteral("10"));
    QCOMPARE(Drive::child<QLineEdit>(w, "txtDownPay")->text(), QStringLiteral("20"));
    QCOMPARE(Drive::child<QLineEdit>(w, "txtTotal")->text(), QStringLiteral("47.44"));
    QCOMPARE(Drive::child<LineTable>(w, "lstInvItems")->count(), 3);
    QCOMPARE(Drive::child<LineTable>(w, "lstInvItems")->lineText(1),
             QStringLiteral("B200 \tBolt\t10\t0.75\t7.5"));

    // Clicking the bolt line removes it: 47.44 − 7.50 = 39.94.
    Drive::clickLine(Drive::child<LineTable>(w, "lstInvItems"), 1);
    QCOMPARE(Drive::child<LineTable>(w, "lstInvItems")->count(), 2);
    QCOMPARE(Drive::child<QLineEdit>(w, "txtTotal")->text(), QStringLiteral("39.94"));
    Drive::type(Drive::child<QLineEdit>(w, "txtFrt"), QStringLiteral("12"));
    QCOMPARE(Drive::child<QLineEdit>(w, "txtTotal")->text(),
             QStringLiteral("41.94")); // freight counted once
    QVERIFY(press(QStringLiteral("Edit")));
    QCOMPARE(m_fx->messages().texts(), QStringList());

    // The header is rewritten with the new freight and total, and the invoice date is unchanged.
    QCOMPARE(
        m_fx->rows(QStringLiteral("SELECT CustInv, CustID, InvDate, SalesTax, Frt, DownPrePay, "
                                  "Total, Paid FROM ARINVOICE")),
        (QList<QStringList>{{"42", "ACM-1", today, "2.44", "12", "20", "41.94", "False"}}));
    // The stored lines are replaced by the two left in the window.
    QCOMPARE(linesNow(), (QList<QStringList>{{"42", "A100 |", "Widget", "3", "12.5", "37.5", "1"},
                                             {"42", "C300 |", "Cable", "2.5", "4", "10", "0"}}));
    // Editing uses no new number, so the counter stays at 42.
    QCOMPARE(m_fx->value(QStringLiteral("SELECT LastInvNum FROM CREATEINVNUM")),
             QStringLiteral("42"));
    // After Edit the window is back in create mode, proposing 43 and listing customers again.
    QVERIFY(!Drive::child<QCheckBox>(w, "chkEdit")->isChecked());
    QVERIFY(
        Drive::toolbarKeyVisible(Drive::child<QToolBar>(w, "Toolbar1"), QStringLiteral("Create")));
    QCOMPARE(Drive::child<QLineEdit>(w, "txtInvoice")->text(), QStringLiteral("43"));
    QCOMPARE(Drive::child<QComboBox>(w, "combCustID")->itemText(0),
             QStringLiteral("ACM-1  Acme Supply"));
}

// The unpaid amount billed plus the new invoice is compared with the limit: equal is accepted, one
// cent over is refused. A limit of 0 or an empty one sets no limit. Credit hold refuses on its
// own, but when the invoice is also over the limit, only the limit message is shown.
void tst_ARInvoice::creditCheck_data()
{
    QTest::addColumn<QString>("billed"); // unpaid invoices already on file; empty: none
    QTest::addColumn<QString>("limit");
    QTest::addColumn<bool>("hold");
    QTest::addColumn<QString>("price");   // one untaxed line at this price
    QTest::addColumn<QString>("message"); // empty: accepted

    QTest::newRow("900 billed + 100.00 within 1000") << "900"
                                                     << "1000" << false << "100"
                                                     << "";
    QTest::newRow("900 billed + 100.01 over 1000") << "900"
                                                   << "1000" << false << "100.01" << overLimitText;
    QTest::newRow("first invoice above the limit") << ""
                                                   << "1000" << false << "1000.01" << overLimitText;
    QTest::newRow("first invoice at the limit") << ""
                                                << "1000" << false << "1000"
                                                << "";
    QTest::newRow("limit 0 is no limit") << "5000"
                                         << "0" << false << "900"
                                         << "";
    QTest::newRow("no limit entered") << "5000"
                                      << "" << false << "900"
                                      << "";
    QTest::newRow("credit hold") << ""
                                 << "" << true << "1"
                                 << "This customer is on credit hold!";
    QTest::newRow("hold and over the limit: the limit speaks first")
        << "900"
        << "1000" << true << "200" << overLimitText;
}

void tst_ARInvoice::creditCheck()
{
    QFETCH(QString, billed);
    QFETCH(QString, limit);
    QFETCH(bool, hold);
    QFETCH(QString, price);
    QFETCH(QString, message);
    // Among the customers, only CRD-9 has an ID starting with "C", so typing "c" picks it.
    addCustomer(QStringLiteral("CRD-9"), QStringLiteral("Credit Test"), limit, hold);
    if (!billed.isEmpty()) {
        addInvoice(30, QStringLiteral("CRD-9"), billed, false);
        addInvoice(31, QStringLiteral("CRD-9"), QStringLiteral("7000"), true); // paid: not counted
    }
    // Counts the invoices filed before the window opens, so acceptance shows as exactly one more.
    const qint64 before = m_fx->count(QStringLiteral("ARINVOICE"));
    ARInvoice *w = open();
    chooseCustomer(QStringLiteral("c"));
    QCOMPARE(w->currentCustID(), QStringLiteral("CRD-9"));
    // One B200 line at the row's price; B200 is not taxable, so the invoice total equals the
    // price.
    addLine(QStringLiteral("B2"), QStringLiteral("1"), price);
    QVERIFY(press(QStringLiteral("Create")));
    if (message.isEmpty()) {
        QCOMPARE(m_fx->messages().texts(), QStringList());
        QCOMPARE(m_fx->count(QStringLiteral("ARINVOICE")), before + 1);
    } else {
        QCOMPARE(m_fx->messages().texts(), QStringList{message});
        QCOMPARE(m_fx->count(QStringLiteral("ARINVOICE")), before);
        // No lines were written for a refused invoice.
        QCOMPARE(m_fx->count(QStringLiteral("ARINVDETAIL")), 0);
        QCOMPARE(Drive::child<LineTable>(w, "lstInvItems")->count(),
                 1); // the window keeps the invoice
    }
}

// Each row leaves out or spoils one input and expects exactly one message, with nothing stored and
// the counter left at 41.
void tst_ARInvoice::createMessages_data()
{
    QTest::addColumn<QString>("customer"); // typed into the drop-down; empty: none
    QTest::addColumn<bool>("line");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("freight");
    QTest::addColumn<QString>("down");
    QTest::addColumn<bool>("dropCustomer"); // the customer record is deleted meanwhile
    QTest::addColumn<QString>("message");

    const QString ok = QStringLiteral("01/15/26");
    QTest::newRow("no customer, lines present")
        << "" << true << ok << "0"
        << "0" << false << "Please Select a customer to invoice.";
    QTest::newRow("customer, no line") << "a" << false << ok << "0"
                                       << "0" << false << "Please select a part number to invoice.";
    QTest::newRow("invoice date not a date")
        << "a" << true << "13/45/26"
        << "0"
        << "0" << false << "The invoice date is not a valid date. Please type it as mm/dd/yy.";
    QTest::newRow("freight not a number")
        << "a" << true << ok << "ten"
        << "0" << false
        << "The freight is not an amount. Please type it as a number, for example 12.50.";
    QTest::newRow("down payment not a number")
        << "a" << true << ok << "0"
        << "x" << false
        << "The down payment is not an amount. Please type it as a number, for example 12.50.";
    // The customer is chosen and then deleted from the table before Create is pressed.
    QTest::newRow("customer record gone")
        << "a" << true << ok << "0"
        << "0" << true << "This customer could not be found. Please choose the customer again.";
}

void tst_ARInvoice::createMessages()
{
    QFETCH(QString, customer);
    QFETCH(bool, line);
    QFETCH(QString, date);
    QFETCH(QString, freight);
    QFETCH(QString, down);
    QFETCH(bool, dropCustomer);
    QFETCH(QString, message);
    ARInvoice *w = open();
    if (!customer.isEmpty())
        chooseCustomer(customer);
    if (line)
        addLine(QStringLiteral("B2"), QStringLiteral("4"));
    Drive::type(Drive::child<QLineEdit>(w, "txtInvDate"), date);
    Drive::type(Drive::child<QLineEdit>(w, "txtFrt"), freight);
    Drive::type(Drive::child<QLineEdit>(w, "txtDownPay"), down);
    if (dropCustomer) {
        Database db = Database::open();
        // Removes the chosen customer while the window still holds it.
        db.execute(QStringLiteral("DELETE FROM Customer WHERE CustID='ACM-1'"));
    }
    QVERIFY(press(QStringLiteral("Create")));
    QCOMPARE(m_fx->messages().texts(), QStringList{message});
    QCOMPARE(m_fx->count(QStringLiteral("ARINVOICE")), 0);
    QCOMPARE(m_fx->value(QStringLiteral("SELECT LastInvNum FROM CREATEINVNUM")),
             QStringLiteral("41"));
    // The date box keeps what was typed, even when it is not a date.
    QCOMPARE(Drive::child<QLineEdit>(w, "txtInvDate")->text(), date);
    QCOMPARE(Drive::child<LineTable>(w, "lstInvItems")->count(), line ? 1 : 0);
}

// The second line insert fails, after the header and first line have already been written;
// afterwards neither table has a row and the counter is still 41, so the whole invoice is stored
// together or not at all. The total is 12.50 + 0.81 tax + 1.50 + 5 freight = 19.81.
void tst_ARInvoice::failedLineWriteLeavesNothingAndKeepsInput()
{
    ARInvoice *w = open();
    chooseCustomer(QStringLiteral("a"));
    addLine(QStringLiteral("A1"), QStringLiteral("1"));
    addLine(QStringLiteral("B2"), QStringLiteral("2"));
    Drive::type(Drive::child<QLineEdit>(w, "txtFrt"), QStringLiteral("5"));
    // The hook captures lineWrites by reference, so it is removed before this function returns.
    int lineWrites = 0;
    Database::setStatementHook([&lineWrites](const QString &sql) {
        if (sql.startsWith(QLatin1String("INSERT INTO ARINVDETAIL")) && ++lineWrites == 2)
            throw DbError(DbError::Kind::DiskFull, QStringLiteral("The disk is full."));
    });
    QVERIFY(press(QStringLiteral("Create")));
    Database::setStatementHook(nullptr);
    QCOMPARE(
        m_fx->messages().texts(),
        QStringList{QStringLiteral("The invoice could not be created; nothing was stored and the "
                                   "window keeps what you typed. The disk is full.")});
    QCOMPARE(m_fx->count(QStringLiteral("ARINVOICE")), 0);
    QCOMPARE(m_fx->count(QStringLiteral("ARINVDETAIL")), 0);
    QCOMPARE(m_fx->value(QStringLiteral("SELECT LastInvNum FROM CREATEINVNUM")),
             QStringLiteral("41"));
    QCOMPARE(Drive::child<LineTable>(w, "lstInvItems")->count(), 2);
    QCOMPARE(Drive::child<QLineEdit>(w, "txtFrt")->text(), QStringLiteral("5"));
    QCOMPARE(Drive::child<QLineEdit>(w, "txtTotal")->text(), QStringLiteral("19.81"));
    QCOMPARE(Drive::child<QLineEdit>(w, "txtInvoice")->text(), QStringLiteral("42"));
    QCOMPARE(w->currentCustID(), QStringLiteral("ACM-1"));
    // Pressing Create again once the disk has room stores it whole.
    m_fx->messages().clear();
    // With the hook gone the same input stores both lines under number 42.
    QVERIFY(press(QStringLiteral("Create")));
    QCOMPARE(m_fx->messages().texts(), QStringList());
    QCOMPARE(m_fx->count(QStringLiteral("ARINVDETAIL")), 2);
    QCOMPARE(m_fx->value(QStringLiteral("SELECT Total FROM ARINVOICE WHERE CustInv=42")),
             QStringLiteral("19.81"));
}

// Another invoice takes number 42 after the window has proposed it. Create stores this one as 43,
// tells the user, moves the counter to 43 and proposes 44.
void tst_ARInvoice::numberTakenMeanwhileIsSkipped()
{
    ARInvoice *w = open();
    QCOMPARE(Drive::child<QLineEdit>(w, "txtInvoice")->text(), QStringLiteral("42"));
    addInvoice(42, QStringLiteral("ADS-2"), QStringLiteral("5"), false); // another copy's invoice
    chooseCustomer(QStringLiteral("a"));
    addLine(QStringLiteral("B2"), QStringLiteral("4"));
    QVERIFY(press(QStringLiteral("Create")));
    QCOMPARE(
        m_fx->messages().texts(),
        QStringList{QStringLiteral("Invoice number 42 was taken in the meantime, so this invoice "
                                   "was stored as number 43.")});
    QCOMPARE(m_fx->value(QStringLiteral("SELECT CustID FROM ARINVOICE WHERE CustInv=42")),
             QStringLiteral("ADS-2"));
    QCOMPARE(m_fx->value(QStringLiteral("SELECT CustID FROM ARINVOICE WHERE CustInv=43")),
             QStringLiteral("ACM-1"));
    QCOMPARE(m_fx->value(QStringLiteral("SELECT LastInvNum FROM CREATEINVNUM")),
             QStringLiteral("43"));
    QCOMPARE(Drive::child<QLineEdit>(w, "txtInvoice")->text(), QStringLiteral("44"));
}

// An invoice whose total is 0 is stored as paid, while one cent is enough to leave it unpaid.
void tst_ARInvoice::zeroTotalIsStoredPaid()
{
    ARInvoice *w = open();
    chooseCustomer(QStringLiteral("a"));
    addLine(QStringLiteral("B2"), QStringLiteral("1"), QStringLiteral("0"));
    QVERIFY(press(QStringLiteral("Create")));
    addLine(QStringLiteral("B2"), QStringLiteral("1"), QStringLiteral("0.01"));
    // Create emptied the window, customer included, so the customer is chosen again for the second
    // invoice.
    chooseCustomer(QStringLiteral("a"));
    QVERIFY(press(QStringLiteral("Create")));
    QCOMPARE(m_fx->messages().texts(), QStringList());
    QCOMPARE(
        m_fx->rows(QStringLiteral("SELECT CustInv, Total, Paid FROM ARINVOICE ORDER BY CustInv")),
        (QList<QStringList>{{"42", "0", "True"}, {"43", "0.01", "False"}}));
    QCOMPARE(Drive::child<QLineEdit>(w, "txtInvoice")->text(), QStringLiteral("44"));
}

// Clear empties the invoice and forgets the customer, yet keeps all six terms, leaves none chosen
// and puts the focus back in the customer box.
void tst_ARInvoice::clearKeepsTermsAndForgetsCustomer()
{
    ARInvoice *w = open();
    chooseCustomer(QStringLiteral("a"));
    Drive::focus(Drive::child<QComboBox>(w, "cmdTerms"));
    QTest::keyClick(Drive::child<QComboBox>(w, "cmdTerms"), Qt::Key_Down);
    addLine(QStringLiteral("B2"), QStringLiteral("1"));
    Drive::child<QCheckBox>(w, "chkOverTax")->click();
    QVERIFY(press(QStringLiteral("Clear")));
    QCOMPARE(Drive::child<QComboBox>(w, "cmdTerms")->count(), 6);
    QCOMPARE(Drive::child<QComboBox>(w, "cmdTerms")->currentIndex(), -1);
    QCOMPARE(w->currentCustID(), QString());
    QCOMPARE(Drive::child<QListWidget>(w, "lstCust")->count(), 0);
    QCOMPARE(Drive::child<LineTable>(w, "lstInvItems")->count(), 0);
    QVERIFY(!Drive::child<QCheckBox>(w, "chkOverTax")->isChecked());
    QCOMPARE(Drive::child<QComboBox>(w, "combCustID")->count(), 2);
    QCOMPARE(QApplication::focusWidget(), Drive::child<QWidget>(w, "combCustID"));
    // Create after Clear needs a customer again.
    addLine(QStringLiteral("B2"), QStringLiteral("1"));
    QVERIFY(press(QStringLiteral("Create")));
    QCOMPARE(m_fx->messages().texts(),
             QStringList{QStringLiteral("Please Select a customer to invoice.")});
    QCOMPARE(m_fx->count(QStringLiteral("ARINVOICE")), 0);
    // Terms can still be chosen after the clear.
    Drive::focus(Drive::child<QComboBox>(w, "cmdTerms"));
    QTest::keyClick(Drive::child<QComboBox>(w, "cmdTerms"), Qt::Key_Down);
    QCOMPARE(Drive::child<QComboBox>(w, "cmdTerms")->currentText(), QStringLiteral("Net 30"));
}

// With only a paid invoice on file, edit mode offers one placeholder line, and choosing it loads
// nothing and shows no message.
void tst_ARInvoice::editModeWithoutOpenInvoices()
{
    addInvoice(7, QStringLiteral("ACM-1"), QStringLiteral("10"), true);
    ARInvoice *w = open();
    Drive::child<QCheckBox>(w, "chkEdit")->click();
    QCOMPARE(Drive::child<QComboBox>(w, "combCustID")->count(), 1);
    QCOMPARE(Drive::child<QComboBox>(w, "combCustID")->itemText(0),
             QStringLiteral("No open invoices to edit"));
    chooseCustomer(QStringLiteral("n"));
    QCOMPARE(Drive::child<LineTable>(w, "lstInvItems")->count(), 0);
    QCOMPARE(m_fx->messages().texts(), QStringList());
    // Clear returns to create mode with the customers listed.
    QVERIFY(press(QStringLiteral("Clear")));
    QVERIFY(!Drive::child<QCheckBox>(w, "chkEdit")->isChecked());
    QCOMPARE(Drive::child<QLabel>(w, "Label1")->text(), QStringLiteral("Customer ID"));
    QCOMPARE(Drive::child<QComboBox>(w, "combCustID")->count(), 2);
    QVERIFY(
        Drive::toolbarKeyVisible(Drive::child<QToolBar>(w, "Toolbar1"), QStringLiteral("Create")));
}

// Each part of this test presses Edit on a case that must be refused, and checks the latest
// message and that the stored invoice stayed as it was.
void tst_ARInvoice::editMessages()
{
    ARInvoice *w = open();
    chooseCustomer(QStringLiteral("a"));
    addLine(QStringLiteral("B2"), QStringLiteral("2"));
    QVERIFY(press(QStringLiteral("Create")));

    // A customer chosen in create mode is no invoice to edit.
    chooseCustomer(QStringLiteral("a"));
    addLine(QStringLiteral("B2"), QStringLiteral("9"));
    Drive::child<QCheckBox>(w, "chkEdit")->click();
    QVERIFY(press(QStringLiteral("Edit")));
    QCOMPARE(m_fx->messages().last(), QStringLiteral("Please select an invoice to edit."));
    QCOMPARE(m_fx->rows(QStringLiteral("SELECT CustInv, Qty FROM ARINVDETAIL")),
             (QList<QStringList>{{"42", "2"}}));

    // All lines removed: nothing to save.
    chooseCustomer(QStringLiteral("4"));
    QCOMPARE(Drive::child<LineTable>(w, "lstInvItems")->count(), 1);
    Drive::focus(Drive::child<LineTable>(w, "lstInvItems"));
    // Down puts the keys on the one line, so Delete has a line to remove.
    QTest::keyClick(Drive::child<LineTable>(w, "lstInvItems"), Qt::Key_Down);
    QTest::keyClick(Drive::child<LineTable>(w, "lstInvItems"), Qt::Key_Delete);
    QCOMPARE(Drive::child<LineTable>(w, "lstInvItems")->count(), 0);
    QVERIFY(press(QStringLiteral("Edit")));
    QCOMPARE(m_fx->messages().last(), QStringLiteral("Please select a part number to invoice."));

    // Paid meanwhile: left alone.
    chooseCustomer(QStringLiteral("4"));
    {
        Database db = Database::open();
        db.execute(QStringLiteral("UPDATE ARINVOICE SET Paid=1"));
    }
    Drive::type(Drive::child<QLineEdit>(w, "txtFrt"), QStringLiteral("3"));
    QVERIFY(press(QStringLiteral("Edit")));
    QCOMPARE(
        m_fx->messages().last(),
        QStringLiteral("Invoice 42 has been paid or deleted since it was opened, so it was not "
                       "changed."));
    // The freight typed in the window was not saved.
    QCOMPARE(m_fx->value(QStringLiteral("SELECT Frt FROM ARINVOICE")), QStringLiteral("0"));

    // Clear in edit mode forgets the customer too.
    QVERIFY(press(QStringLiteral("Clear")));
    // Clear left edit mode, so this click turns it on again with no invoice chosen.
    Drive::child<QCheckBox>(w, "chkEdit")->click();
    QVERIFY(press(QStringLiteral("Edit")));
    QCOMPARE(m_fx->messages().last(), QStringLiteral("Please Select a customer to invoice."));
}

// A term not among the six listed still loads with its invoice and is saved back unchanged.
void tst_ARInvoice::editKeepsTermsNoLongerListed()
{
    ARInvoice *w = open();
    chooseCustomer(QStringLiteral("a"));
    addLine(QStringLiteral("B2"), QStringLiteral("2"));
    QVERIFY(press(QStringLiteral("Create")));
    {
        Database db = Database::open();
        // Net 90 is not one of the listed terms.
        db.execute(QStringLiteral("UPDATE ARINVOICE SET Terms='Net 90'"));
    }
    Drive::child<QCheckBox>(w, "chkEdit")->click();
    chooseCustomer(QStringLiteral("4"));
    QCOMPARE(Drive::child<QComboBox>(w, "cmdTerms")->currentText(), QStringLiteral("Net 90"));
    QVERIFY(press(QStringLiteral("Edit")));
    QCOMPARE(m_fx->value(QStringLiteral("SELECT Terms FROM ARINVOICE")), QStringLiteral("Net 90"));
    QCOMPARE(Drive::child<QComboBox>(w, "cmdTerms")->count(),
             6); // only the invoice's own entry went
}

// Only open invoices are offered for editing: paid invoice 5 is left out.
void tst_ARInvoice::paidInvoiceIsNotListedForEditing()
{
    addInvoice(5, QStringLiteral("ACM-1"), QStringLiteral("10"), true);
    addInvoice(6, QStringLiteral("ADS-2"), QStringLiteral("12"), false);
    ARInvoice *w = open();
    Drive::child<QCheckBox>(w, "chkEdit")->click();
    QCOMPARE(Drive::child<QComboBox>(w, "combCustID")->count(), 1);
    QCOMPARE(Drive::child<QComboBox>(w, "combCustID")->itemText(0), QStringLiteral("6  ADS-2"));
}

// Edit writes back the stored invoice date and ignores whatever the date box holds, without any
// message.
void tst_ARInvoice::editIgnoresTheDateBox()
{
    ARInvoice *w = open();
    chooseCustomer(QStringLiteral("a"));
    addLine(QStringLiteral("B2"), QStringLiteral("2"));
    QVERIFY(press(QStringLiteral("Create")));
    // The date Create stored, read before the edit so it can be compared after.
    const QString stored = m_fx->value(QStringLiteral("SELECT InvDate FROM ARINVOICE"));
    Drive::child<QCheckBox>(w, "chkEdit")->click();
    chooseCustomer(QStringLiteral("4"));
    Drive::type(Drive::child<QLineEdit>(w, "txtInvDate"), QStringLiteral("not a date"));
    Drive::type(Drive::child<QLineEdit>(w, "txtCustPO"), QStringLiteral("PO-9"));
    QVERIFY(press(QStringLiteral("Edit")));
    QCOMPARE(m_fx->messages().texts(), QStringList());
    QCOMPARE(m_fx->rows(QStringLiteral("SELECT InvDate, CustPO FROM ARINVOICE")),
             (QList<QStringList>{{stored, "PO-9"}}));
}

// The frame's menu item opens one invoice window and brings the same one forward when triggered
// again.
void tst_ARInvoice::menuOpensTheWindow()
{
    MDIIV main;
    main.menuItem(QStringLiteral("mnuInv"))->trigger();
    QWidget *child = main.child(QStringLiteral("ARInvoice"));
    QVERIFY(child);
    QCOMPARE(child->windowTitle(), QStringLiteral("Create Invoice"));
    main.menuItem(QStringLiteral("mnuInv"))->trigger(); // the one window, brought forward
    QCOMPARE(main.child(QStringLiteral("ARInvoice")), child);
    // The frame closes its windows on the way out, as the program does.
    QVERIFY(main.close());
    // Closing schedules the child's deletion, and sending the DeferredDelete events carries it out
    // before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!main.child(QStringLiteral("ARInvoice")));
}

// Customer and part numbers that contain blanks are chosen, shown and stored whole.
void tst_ARInvoice::keysWithBlanksAreKeptWhole()
{
    addCustomer(QStringLiteral("A B-5"), QStringLiteral("Blank Key"));
    addPart(QStringLiteral("Z 9"), QStringLiteral("Spacer"), QStringLiteral("2"), false,
            QStringLiteral("0"));
    ARInvoice *w = open();
    // "a " matches the line "A B-5  Blank Key" and not "ACM-1  Acme Supply", whose second
    // character is "C".
    chooseCustomer(QStringLiteral("a "));
    QCOMPARE(w->currentCustID(), QStringLiteral("A B-5"));
    QCOMPARE(Drive::child<QListWidget>(w, "lstCust")->item(0)->text(), QStringLiteral("Blank Key"));
    addLine(QStringLiteral("Z 9"), QStringLiteral("3"));
    // 3 × 2 = 6.00, with no tax since the part is not taxable.
    QCOMPARE(Drive::child<QLineEdit>(w, "txtTotal")->text(), QStringLiteral("6.00"));
    QVERIFY(press(QStringLiteral("Create")));
    QCOMPARE(m_fx->value(QStringLiteral("SELECT CustID FROM ARINVOICE")), QStringLiteral("A B-5"));
    // The "|" shows that the stored number is "Z 9" followed by a trailing blank.
    QCOMPARE(m_fx->value(QStringLiteral("SELECT ItemNo FROM ARINVDETAIL")) + u'|',
             QStringLiteral("Z 9 |"));
}

// QTEST_MAIN creates the QApplication and runs every private slot, once per backend row. The moc
// include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_ARInvoice)
#include "tst_arinvoice.moc"
