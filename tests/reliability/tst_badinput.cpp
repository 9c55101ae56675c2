// One table of awkward texts typed into every box that takes typing, then
// the window's toolbar action. Nothing may crash; a text the window cannot
// store gets a message; what is stored is whole and is what was typed.
#include "customers/customer.h"
#include "data/money.h"
#include "forms_common/keyedlistmodel.h"
#include "inventory/company.h"
#include "inventory/inventory.h"
#include "invoicing/arinvoice.h"
#include "maintenance/maintenancecommands.h"
#include "payments/payment.h"
#include "reliability.h"
#include "support/testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolBar>

#include <memory>

using namespace Reliability;

namespace {

// Looks up a QLineEdit child of the window by object name; combo boxes, the check box and the
// comment box are fetched with Drive::child directly instead.
QLineEdit *box(QWidget *w, const char *name)
{
    return Drive::child<QLineEdit>(w, name);
}

} // namespace

// Each box test runs once for every row of texts(), and init and cleanup wrap every row, so each
// row starts from a fresh fixture holding only what init seeds.
class tst_BadInput : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    // Prints how many text-and-box pairs were driven over the whole run, as counted in m_tried.
    void cleanupTestCase() { qInfo("%d bad inputs tried", m_tried); }

    // Every _data slot fills the same table, so all six tests see the same awkward texts.
    void customerBoxes_data() { texts(); }
    void customerBoxes();
    void invoiceBoxes_data() { texts(); }
    void invoiceBoxes();
    void paymentBoxes_data() { texts(); }
    void paymentBoxes();
    void inventoryBoxes_data() { texts(); }
    void inventoryBoxes();
    void companyBoxes_data() { texts(); }
    void companyBoxes();
    void deleteOneNumber_data() { texts(); }
    void deleteOneNumber();

private:
    static void texts();
    // After an action: the file changed, or a message said why not.
    void changedOrSaid(const QStringList &before, const QString &where);

    // Rebuilt for each data row. Within a row, the loops below share it, which is why each loop
    // pass deletes the records it added before the next box is tried.
    std::unique_ptr<ProgramFixture> m_fx;
    // Bumped once per box per row by changedOrSaid, and once per row by deleteOneNumber.
    int m_tried = 0;
};

// Declares the single column "text" and one row per awkward input; the row names appear in failure
// output.
void tst_BadInput::texts()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks only") << QStringLiteral("     ");
    QTest::newRow("letters") << QStringLiteral("abc");
    QTest::newRow("digits then letters") << QStringLiteral("12x");
    // Twenty-three nines, past the largest qint64 value 9223372036854775807.
    QTest::newRow("beyond 64 bits") << QStringLiteral("99999999999999999999999");
    // One below the smallest qint64 value, -9223372036854775808.
    QTest::newRow("beyond 64 bits negative") << QStringLiteral("-9223372036854775809");
    QTest::newRow("negative amount") << QStringLiteral("-5.00");
    QTest::newRow("zero") << QStringLiteral("0");
    QTest::newRow("many decimals") << QStringLiteral("1.23456789");
    // Exponent form; 1e308 is close to the largest finite double.
    QTest::newRow("exponent") << QStringLiteral("1e308");
    QTest::newRow("1000 characters") << QString(1000, QLatin1Char('W'));
    QTest::newRow("1000 digits") << QString(1000, QLatin1Char('9'));
    QTest::newRow("quotes") << QStringLiteral("O'Brien \"Q\"");
    QTest::newRow("percent and underscore") << QStringLiteral("%_%");
    QTest::newRow("statement") << QStringLiteral("'; DELETE FROM Customer; --");
    QTest::newRow("non-ASCII name") << QStringLiteral("Müller & Søn");
    // A date in month/day/year form for a day that does not exist.
    QTest::newRow("impossible date") << QStringLiteral("02/30/26");
    // Control characters inside the text; the customer test compares against what the box holds
    // afterwards, not against this row.
    QTest::newRow("tab and newline") << QStringLiteral("a\tb\nc");
}

// Seeds customer ACE-1, invoice 1001 for 100 units and inventory item A100. The tests below count
// records against these: invoiceBoxes expects two ARINVDETAIL rows when only 1001 exists, and
// inventoryBoxes allows at most one item beyond A100.
void tst_BadInput::init()
{
    m_fx = std::make_unique<ProgramFixture>();
    addCustomer(QStringLiteral("ACE-1"), QStringLiteral("Acme Supply"));
    addInvoice(1001, QStringLiteral("ACE-1"), Money::fromUnits(100));
    Database db = Database::open();
    db.insertRecord(QStringLiteral("Inventory"),
                    {{QStringLiteral("ItemNo"), QStringLiteral("A100")},
                     {QStringLiteral("ItemDescp"), QStringLiteral("Widget")},
                     {QStringLiteral("ItemPrice1"), QStringLiteral("12.5")},
                     {QStringLiteral("TaxRate"), QStringLiteral("0")}});
}

void tst_BadInput::cleanup()
{
    m_fx.reset();
}

// Passes when the file differs from the snapshot, or, if it is unchanged, when at least one
// message was shown. Callers clear the messages before driving the window, since a message left
// from the previous box would otherwise satisfy the unchanged case.
void tst_BadInput::changedOrSaid(const QStringList &before, const QString &where)
{
    ++m_tried;
    if (dumpAll(*m_fx) == before)
        QVERIFY2(!m_fx->messages().texts().isEmpty(),
                 qPrintable(where + QStringLiteral(": nothing stored and nothing said")));
}

// For each of ten customer boxes, a new Customer window is filled with valid values, the awkward
// text is typed into that one box, and Create is pressed. Afterwards either only ACE-1 exists, or
// the new customer holds exactly what the box kept.
void tst_BadInput::customerBoxes()
{
    QFETCH(QString, text);
    for (const char *name : {"Text1", "Text2", "Text3", "Text4", "Text5", "Text6", "Text7", "Text8",
                             "Text10", "Text12"}) {
        m_fx->messages().clear();
        auto w = std::make_unique<Customer>(m_fx->session());
        Drive::showActive(w.get());
        const char *boxes[] = {"Text1", "Text2", "Text3", "Text4", "Text5", "Text6", "Text12"};
        const char *valid[] = {"Zeta Works", "2 Elm St", "Dover", "DE",
                               "19901",      "555-0199", "1500"};
        // Starts at 1 because Text1 is typed rather than set below: leaving it by Tab is what
        // makes the ID.
        for (int i = 1; i < 7; ++i)
            box(w.get(), boxes[i])->setText(QString::fromLatin1(valid[i]));
        Drive::type(box(w.get(), boxes[0]), QString::fromLatin1(valid[0]));
        Drive::tab(box(w.get(), boxes[0])); // the ID is made as the Name box is left
        // Typed last, so for a prefilled box the awkward text is entered after the valid value was
        // set.
        typeText(box(w.get(), name), text);
        Drive::tab(box(w.get(), name));
        // Read back after Tab, so the expectation follows whatever the box kept rather than the
        // row's text.
        const QString typed = box(w.get(), name)->text();
        // Snapshot taken after the boxes are left, so only what the Create press stores counts as
        // a change.
        const QStringList before = dumpAll(*m_fx);
        QVERIFY(Drive::pressToolbarKey(Drive::child<QToolBar>(w.get(), "Toolbar1"),
                                       QStringLiteral("Create")));
        changedOrSaid(before, QString::fromLatin1(name));
        const qint64 customers = m_fx->count(QStringLiteral("Customer"));
        // One means the create was refused and only ACE-1 remains; two means exactly one new
        // customer was stored.
        QVERIFY(customers == 1 || customers == 2);
        if (customers == 2) {
            // Stored as typed (the state upper-cased, the limit as an amount).
            const QStringList row =
                m_fx->rows(QStringLiteral("SELECT CustName, CustAdd, CustCity, CustState, CustZip, "
                                          "CustPhone, CustFax, CustEmail, Resale, CreditLimit FROM "
                                          "Customer WHERE CustID<>'ACE-1'"))
                    .value(0);
            // Same order as the SELECT columns, so the box's index picks its column: Text4 is
            // index 3, CustState, and Text12 is index 9, CreditLimit.
            const QStringList order{"Text1", "Text2", "Text3", "Text4",  "Text5",
                                    "Text6", "Text7", "Text8", "Text10", "Text12"};
            const int at = order.indexOf(QString::fromLatin1(name));
            QString expected = typed;
            // The state is expected upper-cased, so "abc" typed into Text4 must be stored as
            // "ABC".
            if (at == 3)
                expected = typed.toUpper();
            // The credit limit is compared as the Money form of the typed text, with an empty box
            // read as "0".
            if (at == 9)
                expected =
                    Money::parse(typed.isEmpty() ? QStringLiteral("0") : typed)->toPlainText();
            QCOMPARE(row.value(at), expected);
            // Removes the new customer so the next box again starts with ACE-1 alone.
            Database::open().execute(QStringLiteral("DELETE FROM Customer WHERE CustID<>'ACE-1'"));
        }
    }
}

// Each of seven invoice boxes gets the awkward text on an invoice otherwise filled with part A1
// and quantity 2. After Create, the new invoice, its lines and the invoice counter must be present
// together, or the invoice must be absent.
void tst_BadInput::invoiceBoxes()
{
    QFETCH(QString, text);
    for (const char *name : {"txtInvDate", "txtCustPO", "txtInvQty", "txtInvPrice", "txtFrt",
                             "txtDownPay", "txtComm"}) {
        m_fx->messages().clear();
        auto w = std::make_unique<ARInvoice>(m_fx->session());
        // Qt deletes a WA_DeleteOnClose widget when it closes; turning it off leaves deletion to
        // the unique_ptr alone.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        Drive::showActive(w.get());
        Drive::focus(Drive::child<QComboBox>(w.get(), "combCustID"));
        Drive::child<QComboBox>(w.get(), "combCustID")->lineEdit()->selectAll();
        // Picks the customer by typing into the combo's edit after selecting its text.
        QTest::keyClicks(Drive::child<QComboBox>(w.get(), "combCustID"), QStringLiteral("a"));
        Drive::type(Drive::child<QComboBox>(w.get(), "combInvPartNo"), QStringLiteral("A1"));
        Drive::tab(Drive::child<QComboBox>(w.get(), "combInvPartNo"));
        // Quantity and price are line values. They are filled after the part, and when the awkward
        // text goes into quantity, the price box is also tabbed through, as in the other branch.
        const bool lineBox = qstrcmp(name, "txtInvQty") == 0 || qstrcmp(name, "txtInvPrice") == 0;
        if (qstrcmp(name, "txtComm") == 0) {
            Drive::focus(Drive::child<QPlainTextEdit>(w.get(), "txtComm"));
            // The comment box is a QPlainTextEdit, so its text is set directly rather than typed.
            Drive::child<QPlainTextEdit>(w.get(), "txtComm")->setPlainText(text);
        } else if (lineBox) {
            Drive::type(Drive::child<QLineEdit>(w.get(), "txtInvQty"), QStringLiteral("2"));
            Drive::tab(Drive::child<QLineEdit>(w.get(), "txtInvQty"));
            typeText(box(w.get(), name), text);
            Drive::tab(box(w.get(), name));
            if (qstrcmp(name, "txtInvQty") == 0)
                Drive::tab(Drive::child<QLineEdit>(w.get(), "txtInvPrice"));
        } else {
            // Quantity and price are passed before the header box, so the same line entry happens
            // in every branch before the awkward text.
            Drive::type(Drive::child<QLineEdit>(w.get(), "txtInvQty"), QStringLiteral("2"));
            Drive::tab(Drive::child<QLineEdit>(w.get(), "txtInvQty"));
            Drive::tab(Drive::child<QLineEdit>(w.get(), "txtInvPrice"));
            typeText(box(w.get(), name), text);
            Drive::tab(box(w.get(), name));
        }
        const QStringList before = dumpAll(*m_fx);
        // Lines shown before Create; a stored invoice must carry exactly this many ARINVDETAIL
        // rows.
        const int lines = Drive::child<LineTable>(w.get(), "lstInvItems")->count();
        QVERIFY(Drive::pressToolbarKey(Drive::child<QToolBar>(w.get(), "Toolbar1"),
                                       QStringLiteral("Create")));
        changedOrSaid(before, QString::fromLatin1(name));
        // Whole or absent: header, its lines and the counter together.
        const QString stored = m_fx->value(QStringLiteral("SELECT MAX(CustInv) FROM ARINVOICE"));
        // Anything other than 1001 is the invoice just stored. LastInvNum is not reset, so later
        // boxes may get higher numbers, and both checks use the number MAX returns. Example: if
        // 1002 is stored with 1 line shown, ARINVDETAIL needs 1 row for 1002 and LastInvNum must
        // read 1002.
        if (stored != QLatin1String("1001")) {
            QCOMPARE(m_fx->value(QStringLiteral("SELECT COUNT(*) FROM ARINVDETAIL WHERE CustInv=?"),
                                 {stored}),
                     QString::number(lines));
            QCOMPARE(m_fx->value(QStringLiteral("SELECT LastInvNum FROM CREATEINVNUM")), stored);
            Database::open().execute(QStringLiteral("DELETE FROM ARINVOICE WHERE CustInv<>1001"));
            Database::open().execute(QStringLiteral("DELETE FROM ARINVDETAIL WHERE CustInv<>1001"));
        } else {
            // A refused create must leave ARINVDETAIL at the two rows it held after init.
            QCOMPARE(m_fx->count(QStringLiteral("ARINVDETAIL")), 2);
        }
    }
}

// Pays against ACE-1 with amount 40.00 and check 501 set, replaces one box's value with the
// awkward text, and presses Pay. A stored payment must match what the box held and leave the
// invoice and its lines agreeing on Paid.
void tst_BadInput::paymentBoxes()
{
    QFETCH(QString, text);
    for (const char *name : {"Text1", "txtCheckNo", "txtCreditMemo"}) {
        m_fx->messages().clear();
        auto w = std::make_unique<Payment>(m_fx->session());
        Drive::showActive(w.get());
        auto *comb = Drive::child<QComboBox>(w.get(), "combCustID");
        comb->setCurrentIndex(comb->findData(QStringLiteral("ACE-1"), KeyedListModel::KeyRole));
        // Double-clicks row 0 of List2 to choose what is paid.
        doubleClick(Drive::child<LineTable>(w.get(), "List2"), 0);
        box(w.get(), "Text1")->setText(QStringLiteral("40.00"));
        box(w.get(), "txtCheckNo")->setText(QStringLiteral("501"));
        // The credit memo box is only exercised with chkCredit ticked.
        if (qstrcmp(name, "txtCreditMemo") == 0)
            Drive::child<QCheckBox>(w.get(), "chkCredit")->setChecked(true);
        typeText(box(w.get(), name), text);
        const QString typed = box(w.get(), name)->text();
        const QStringList before = dumpAll(*m_fx);
        QVERIFY(Drive::pressToolbarKey(Drive::child<QToolBar>(w.get(), "Toolbar1"),
                                       QStringLiteral("Pay")));
        changedOrSaid(before, QString::fromLatin1(name));
        const qint64 payments = m_fx->count(QStringLiteral("AmountPaid"));
        // At most one, because each pass deletes the payment it made.
        QVERIFY(payments <= 1);
        if (payments == 1) {
            // The last column counts detail lines whose Paid differs from their invoice's; it must
            // be 0.
            const QStringList row =
                m_fx->rows(
                        QStringLiteral("SELECT p.AmtPaid, i.CheckNo, i.CustPO, i.Paid, "
                                       "(SELECT COUNT(*) FROM ARINVDETAIL d WHERE d.Paid<>i.Paid) "
                                       "FROM AmountPaid p JOIN ARINVOICE i USING (CustInv)"))
                    .value(0);
            if (qstrcmp(name, "Text1") == 0) {
                const auto amount = Money::parse(typed);
                // A stored amount must parse, lie above zero and be at most the 100 units of
                // invoice 1001, so rows such as "0", "-5.00" or "abc" must not be stored here.
                QVERIFY2(amount && *amount > Money() && *amount <= Money::fromUnits(100),
                         qPrintable(typed));
                QCOMPARE(row.value(0), amount->toPlainText());
            }
            if (qstrcmp(name, "txtCheckNo") == 0)
                QCOMPARE(row.value(1).toLongLong(), typed.trimmed().toLongLong());
            if (qstrcmp(name, "txtCreditMemo") == 0)
                QCOMPARE(row.value(2), typed);
            QCOMPARE(row.value(4), QStringLiteral("0"));
            // Undoes the payment and clears Paid on the invoice and its lines, so the next box
            // pays the same open invoice.
            Database db = Database::open();
            db.execute(QStringLiteral("DELETE FROM AmountPaid"));
            db.execute(QStringLiteral("UPDATE ARINVOICE SET Paid=0"));
            db.execute(QStringLiteral("UPDATE ARINVDETAIL SET Paid=0"));
        }
    }
}

// Fills all four item boxes with valid values, overwrites one with the awkward text, and presses
// Add; only the count is checked here, at most A100 plus one new item.
void tst_BadInput::inventoryBoxes()
{
    QFETCH(QString, text);
    for (const char *name : {"Text1_0", "Text1_1", "Text1_2", "txtTaxRate"}) {
        m_fx->messages().clear();
        auto w = std::make_unique<inventory>(m_fx->session());
        Drive::showActive(w.get());
        const char *boxes[] = {"Text1_0", "Text1_1", "Text1_2", "txtTaxRate"};
        const char *valid[] = {"Z900", "Zip tie", "0.25", "6.5"};
        for (int i = 0; i < 4; ++i)
            box(w.get(), boxes[i])->setText(QString::fromLatin1(valid[i]));
        auto *type = Drive::child<QComboBox>(w.get(), "combItemType");
        type->setCurrentIndex(0);
        typeText(box(w.get(), name), text);
        Drive::tab(box(w.get(), name));
        const QStringList before = dumpAll(*m_fx);
        auto *bar = Drive::child<QToolBar>(w.get(), "Toolbar1");
        QVERIFY(Drive::pressToolbarKey(bar, QStringLiteral("Add")));
        changedOrSaid(before, QString::fromLatin1(name));
        QVERIFY(m_fx->count(QStringLiteral("Inventory")) <= 2);
        // Keeps A100, which init seeded, and removes any added item before the next box.
        Database::open().execute(QStringLiteral("DELETE FROM Inventory WHERE ItemNo<>'A100'"));
    }
}

// Covers Text1_0 through Text1_8 and then txtPostDate, starting from an empty COMPANY table each
// time, so at most one company row may exist after Add.
void tst_BadInput::companyBoxes()
{
    QFETCH(QString, text);
    for (int i = 0; i <= 9; ++i) {
        m_fx->messages().clear();
        Database::open().execute(QStringLiteral("DELETE FROM COMPANY"));
        auto w = std::make_unique<Company>(m_fx->session());
        Drive::showActive(w.get());
        // For example, i=3 gives "Text1_3" and i=9 gives "txtPostDate".
        const QByteArray name =
            i < 9 ? "Text1_" + QByteArray::number(i) : QByteArray("txtPostDate");
        // Text1_0 gets a company name first, except in the date pass; when i is 0, the awkward
        // text is then typed into that same box.
        if (i < 9)
            box(w.get(), "Text1_0")->setText(QStringLiteral("Quorvo Test Co"));
        typeText(box(w.get(), name.constData()), text);
        Drive::tab(box(w.get(), name.constData()));
        const QStringList before = dumpAll(*m_fx);
        auto *bar = Drive::child<QToolBar>(w.get(), "Toolbar1");
        QVERIFY(Drive::pressToolbarKey(bar, QStringLiteral("Add")));
        changedOrSaid(before, QString::fromLatin1(name));
        QVERIFY(m_fx->count(QStringLiteral("COMPANY")) <= 1);
    }
}

// Gives the awkward text to the fixture's messages as the typed answer and runs the delete-one
// command. The file must stay unchanged and a message must be shown; this test counts itself in
// m_tried because changedOrSaid is not used.
void tst_BadInput::deleteOneNumber()
{
    QFETCH(QString, text);
    const QStringList before = dumpAll(*m_fx);
    m_fx->messages().type(text);
    MaintenanceCommands::mnuDelOne_Click(m_fx->session());
    ++m_tried;
    // No typed text names invoice 1001: nothing goes, and the user is told.
    QCOMPARE(dumpAll(*m_fx), before);
    QVERIFY(!m_fx->messages().texts().isEmpty());
}

QTEST_MAIN(tst_BadInput)
#include "tst_badinput.moc"
