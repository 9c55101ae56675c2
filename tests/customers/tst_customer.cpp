/*
 * Qt Test cases for the customer maintenance window, run once for each backend row that
 * addBackends adds. Each test gets a fresh ProgramFixture and seeds rows with addCustomer or
 * addInvoice. It then builds a Customer window on the fixture's session and drives it with keys,
 * clicks and toolbar actions through the Drive helpers. Results are checked in three places: the
 * window's boxes and toolbar, the Customer rows and the CUSTCOUNT counter, and the texts the
 * fixture's message service recorded. Database::setStatementHook injects a failure into chosen
 * statements, and each test that sets it clears it again.
 */
#include "app/mdiiv.h"
#include "customers/customer.h"
#include "data/dates.h"
#include "support/invoicefixture.h"
#include "support/testsupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QToolBar>

#include <memory>

namespace {

using Answer = MessageService::Answer;

// Expected message texts, compared word for word with what the fixture's message service recorded.
const QString Required =
    QStringLiteral("The Customer Name, Address, City, State, Zip and Phone must be filled in!");
const QString OpenInvoices =
    QStringLiteral("There are open invoices for this customer, they can not be removed.");
const QString Question =
    QStringLiteral("Are you sure you want to remove this customer from the Database?");
const QString Cancelled = QStringLiteral("Deletion has been cancelled");
const QString Deleted = QStringLiteral("Customer has beed deleted from database");

QLineEdit *box(QWidget &w, const char *name)
{
    return Drive::child<QLineEdit>(&w, name);
}
QCheckBox *check(QWidget &w, const char *name)
{
    return Drive::child<QCheckBox>(&w, name);
}
QComboBox *combo(QWidget &w)
{
    return Drive::child<QComboBox>(&w, "combCustID");
}
QToolBar *bar(QWidget &w)
{
    return Drive::child<QToolBar>(&w, "Toolbar1");
}

// Types the boxes in order as a user would, moving on with Tab after each.
void fill(QWidget &w, const QList<std::pair<const char *, QString>> &boxes)
{
    for (const auto &[name, text] : boxes) {
        Drive::type(box(w, name), text);
        // An empty entry gets a Backspace keystroke, so the box is cleared by a key as a user
        // would clear it.
        if (text.isEmpty())
            QTest::keyClick(box(w, name), Qt::Key_Backspace);
        // Tab after each box makes its focus-out run; leaving the Name box is what makes the ID,
        // and leaving the State box is what upper-cases it.
        Drive::tab(box(w, name));
    }
}

// Fills the six boxes that Create requires. Leaving Text1 takes the first counter number, so on a
// fresh database the default name yields ID ALY-1.
void fillNewCustomer(QWidget &w, const QString &name = QStringLiteral("Acme Supply"))
{
    fill(w, {{"Text1", name},
             {"Text2", QStringLiteral("1 Main St")},
             {"Text3", QStringLiteral("Springfield")},
             {"Text4", QStringLiteral("IL")},
             {"Text5", QStringLiteral("62701")},
             {"Text6", QStringLiteral("555-0100")}});
}

// Seeds a complete customer straight into the table. CreditLimit is passed as text, and CompID and
// PostDate hold fixed values that the edit tests expect to survive.
void addCustomer(const ProgramFixture &fx, const QString &id, const QString &name,
                 const QString &limit = QStringLiteral("0"), bool inactive = false)
{
    Database db = fx.db();
    db.insertRecord(QStringLiteral("Customer"),
                    {{QStringLiteral("CustID"), id},
                     {QStringLiteral("CustName"), name},
                     {QStringLiteral("CustAdd"), QStringLiteral("9 Elm Rd")},
                     {QStringLiteral("CustCity"), QStringLiteral("Peoria")},
                     {QStringLiteral("CustState"), QStringLiteral("IL")},
                     {QStringLiteral("CustZip"), QStringLiteral("61602")},
                     {QStringLiteral("CustPhone"), QStringLiteral("555-0199")},
                     {QStringLiteral("CreditLimit"), limit},
                     {QStringLiteral("Inactive"), inactive},
                     {QStringLiteral("CompID"), QStringLiteral("crsk")},
                     {QStringLiteral("PostDate"), QStringLiteral("01/02/24")}});
}

// Each seeded invoice totals 100; paid decides whether it counts as open when a removal is tried.
void addInvoice(const ProgramFixture &fx, int number, const QString &custId, bool paid)
{
    Database db = fx.db();
    Fixtures::Invoice(number, custId).total(Money::fromUnits(100)).paid(paid).add(db);
}

// Reads the last number handed out; a fresh fixture reads 0, as counterWriteFailureTakesNoNumber
// expects.
QString counter(const ProgramFixture &fx)
{
    return fx.value(QStringLiteral("Select LastCustNum From CUSTCOUNT"));
}

// Chooses a customer by typing the start of its line into the drop-down.
void typeAhead(QWidget &w, const QString &keys)
{
    // Focus comes first, so the keys reach the drop-down's editor and its type-ahead matching.
    Drive::focus(combo(w));
    QTest::keyClicks(combo(w), keys);
    QApplication::processEvents(); // the toolbar lays its buttons out again
}

// A real click toggles the box as a user would; the events are then processed, so the removal's
// messages and refresh are done before the checks run.
void tickRemove(QWidget &w)
{
    QTest::mouseClick(check(w, "chkRemove"), Qt::LeftButton);
    QApplication::processEvents();
}

} // namespace

class tst_Customer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Adds the backend column, so every test below runs once per backend.
    void initTestCase_data() { addBackends(); }
    void init();
    void cleanup();

    void opensAsAnEmptyForm();
    void controls_data();
    void controls();
    void tabOrder();
    void menuOpensTheWindow();

    void nameFocusOutMakesId();
    void createStoresCustomer();
    void requiredFields_data();
    void requiredFields();
    void emptyCreditLimitIsZero();
    void creditLimitNotANumberIsRefused();
    void createWithoutIdIsRefused();
    void failedCreateKeepsBoxes_data();
    void failedCreateKeepsBoxes();
    void counterStopsAtLargestNumber();
    void counterWriteFailureTakesNoNumber();
    void closingWithNameTypedTakesNoNumber();

    void typeAheadChoosesCustomer();
    void mouseChoiceShowsCustomer();
    void keyWithBlankIsChosenWhole();
    void editKeepsIdAndCounter();
    void stateIsUpperCased();

    void removeRefusedWithUnpaidInvoice();
    void removeDeclinedKeepsCustomer();
    void removeDeletesCustomerOnly();
    void removeWithNothingChosen_data();
    void removeWithNothingChosen();
    void quoteInNameWorksThroughout();
    void customerGoneMeanwhile();

private:
    std::unique_ptr<ProgramFixture> m_fx;
};

void tst_Customer::init()
{
    SKIP_WITHOUT_BACKEND();
    // Runs after SKIP_WITHOUT_BACKEND; currentBackend gives the backend of the running data row.
    m_fx = std::make_unique<ProgramFixture>(currentBackend());
}

void tst_Customer::cleanup()
{
    // Each test builds its own fixture in init, so no rows and no counter value carry over.
    m_fx.reset();
}

// ------------------------------------------------------------------ shape

void tst_Customer::opensAsAnEmptyForm()
{
    addCustomer(*m_fx, QStringLiteral("ACM-1"), QStringLiteral("Acme Supply"));
    addCustomer(*m_fx, QStringLiteral("OLD-2"), QStringLiteral("Old Co"), QStringLiteral("0"),
                true);
    Customer w(m_fx->session());
    Drive::showActive(&w);
    // A new window is in create mode: Create and Clear show, and Edit stays hidden until a
    // customer is chosen.
    QCOMPARE(w.windowTitle(), QStringLiteral("Create Customer"));
    QCOMPARE(w.size(), QSize(800, 600));
    QVERIFY(Drive::toolbarKeyVisible(bar(w), QStringLiteral("Create")));
    QVERIFY(Drive::toolbarKeyVisible(bar(w), QStringLiteral("Clear")));
    QVERIFY(!Drive::toolbarKeyVisible(bar(w), QStringLiteral("Edit")));
    // Every customer, inactive ones too, as ID, three blanks, name.
    QCOMPARE(combo(w)->count(), 2);
    QCOMPARE(combo(w)->itemText(0), QStringLiteral("ACM-1   Acme Supply"));
    QCOMPARE(combo(w)->itemText(1), QStringLiteral("OLD-2   Old Co"));
    // The list is filled, but nothing is chosen at the start.
    QCOMPARE(combo(w)->currentText(), QString());
    // An empty credit limit shows 0.00, and the post date is today's date in the Dates text form.
    QCOMPARE(box(w, "Text12")->text(), QStringLiteral("0.00"));
    QCOMPARE(box(w, "txtPostDate")->text(), Dates::toText(QDate::currentDate()));
    QCOMPARE(QApplication::focusWidget(), box(w, "Text1"));
    QVERIFY(m_fx->messages().texts().isEmpty());
}

void tst_Customer::controls_data()
{
    // One row per edit box: its object name, the text of its buddy label and its maxLength.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("maxLength");

    QTest::newRow("name") << "Text1"
                          << "Name" << 30;
    QTest::newRow("address") << "Text2"
                             << "Address" << 30;
    QTest::newRow("city") << "Text3"
                          << "City, State, Zip" << 20;
    // An empty label skips the buddy check for this box.
    QTest::newRow("state") << "Text4"
                           << "" << 2;
    QTest::newRow("zip") << "Text5"
                         << "" << 10;
    QTest::newRow("phone") << "Text6"
                           << "Phone, Fax, Email" << 15;
    QTest::newRow("fax") << "Text7"
                         << "" << 15;
    QTest::newRow("e-mail") << "Text8"
                            << "" << 50;
    QTest::newRow("resale") << "Text10"
                            << "Resale No." << 25;
    // 32767 is the QLineEdit default, so these boxes set no length limit of their own.
    QTest::newRow("credit limit") << "Text12"
                                  << "Credit Limit" << 32767;
    QTest::newRow("id") << "txtID"
                        << "CustID" << 32767;
    QTest::newRow("post date") << "txtPostDate"
                               << "Post Date" << 32767;
}

void tst_Customer::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, label);
    QFETCH(int, maxLength);
    Customer w(m_fx->session());
    auto *b = Drive::child<QLineEdit>(&w, name);
    QVERIFY(b);
    QCOMPARE(b->maxLength(), maxLength);
    // Every box must carry an accessible name, whether it has a label or not.
    QVERIFY(!b->accessibleName().isEmpty());
    if (!label.isEmpty()) {
        bool found = false;
        const auto labels = w.findChildren<QLabel *>();
        for (const QLabel *l : labels)
            found = found || (l->buddy() == b && l->text() == label);
        QVERIFY2(found, qPrintable(name + QStringLiteral(" has no label ") + label));
    }
    // The ID and the post date are display-only and disabled; every other box must be enabled.
    const bool displayOnly = name == QLatin1String("txtID") || name == QLatin1String("txtPostDate");
    QCOMPARE(b->isEnabled(), !displayOnly);
    if (name == QLatin1String("Text12"))
        QCOMPARE(b->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    if (name == QLatin1String("txtPostDate"))
        QCOMPARE(b->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

void tst_Customer::tabOrder()
{
    Customer w(m_fx->session());
    Drive::showActive(&w);
    // Starting from Text1, each Tab must land on the next name in this list, and the last Tab must
    // reach chkCreditHold.
    const char *order[] = {"Text1", "Text2", "Text3", "Text4",  "Text5",
                           "Text6", "Text7", "Text8", "Text10", "Text12"};
    Drive::focus(box(w, "Text1"));
    for (const char *name : order) {
        QCOMPARE(QApplication::focusWidget(), box(w, name));
        Drive::tab(&w);
    }
    QCOMPARE(QApplication::focusWidget(), check(w, "chkCreditHold"));

    const auto tips = std::vector<std::pair<QString, QString>>{
        {QStringLiteral("Create"), QStringLiteral("Create Customer in Database (Ctrl+S)")},
        {QStringLiteral("Clear"), QStringLiteral("Clear From (Ctrl+L)")},
        {QStringLiteral("Edit"), QStringLiteral("Edit Customer (Ctrl+E)")}};
    // Exactly three toolbar actions in this order, each tooltip naming its shortcut.
    QCOMPARE(bar(w)->actions().size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(bar(w)->actions().at(i)->objectName(), tips[size_t(i)].first);
        QCOMPARE(bar(w)->actions().at(i)->toolTip(), tips[size_t(i)].second);
    }
}

void tst_Customer::menuOpensTheWindow()
{
    MDIIV main;
    // The window is found afterwards by the child name Customer.
    main.menuItem(QStringLiteral("mnucust"))->trigger();
    auto *w = qobject_cast<Customer *>(main.child(QStringLiteral("Customer")));
    QVERIFY(w);
    main.menuItem(QStringLiteral("mnucust"))->trigger();
    QCOMPARE(main.child(QStringLiteral("Customer")), w); // one window of the kind
    // Closed the way the frame closes them at exit, before the frame goes.
    main.mdiArea()->closeAllSubWindows();
    // Deferred deletions run here, so a window removed with deleteLater is really gone when the
    // check runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!main.child(QStringLiteral("Customer")));
}

// ----------------------------------------------------------------- create

void tst_Customer::nameFocusOutMakesId()
{
    Customer w(m_fx->session());
    Drive::showActive(&w);
    Drive::type(box(w, "Text1"), QStringLiteral("Acme Supply"));
    // Each time the Name box is left, a new number is taken, even for the same name. The IDs run
    // ALY-1, ALY-2, ALY-3, and the counter keeps step. As the expected IDs show, ALY is the first
    // letter and the last two letters of Acme Supply, upper-cased.
    for (int i = 1; i <= 3; ++i) {
        Drive::tab(&w);
        QCOMPARE(box(w, "txtID")->text(), QStringLiteral("ALY-%1").arg(i));
        QCOMPARE(counter(*m_fx), QString::number(i));
        Drive::focus(box(w, "Text1"));
    }
    // Leaving an empty (or blank) name clears the ID and takes no number.
    Drive::type(box(w, "Text1"), QStringLiteral("  "));
    Drive::tab(&w);
    QCOMPARE(box(w, "txtID")->text(), QString());
    QCOMPARE(counter(*m_fx), QStringLiteral("3"));
    QVERIFY(m_fx->messages().texts().isEmpty());
}

void tst_Customer::createStoresCustomer()
{
    Customer w(m_fx->session());
    Drive::showActive(&w);
    fillNewCustomer(w);
    // The optional boxes are filled too, so every column of the stored row is checked.
    fill(w, {{"Text7", QStringLiteral("555-0101")},
             {"Text8", QStringLiteral("orders@acme.example")},
             {"Text10", QStringLiteral("R-99")},
             {"Text12", QStringLiteral("1500")}});
    check(w, "chkCreditHold")->setChecked(true);
    // The ID was made when fillNewCustomer left the Name box.
    QCOMPARE(box(w, "txtID")->text(), QStringLiteral("ALY-1"));
    QVERIFY(Drive::pressToolbarKey(bar(w), QStringLiteral("Create")));

    QVERIFY(m_fx->messages().texts().isEmpty());
    const auto rows = m_fx->rows(QStringLiteral(
        "Select CustID, CustName, CustAdd, CustCity, CustState, CustZip, CustPhone, CustFax, "
        "CustEmail, Resale, CreditLimit, CreditHold, Inactive, CompID, PostDate From Customer"));
    QCOMPARE(rows.size(), 1);
    // CreditHold and Inactive are stored as the texts True and False, CompID gets the value the
    // seeded customers carry, and PostDate is today's date.
    QCOMPARE(rows[0],
             (QStringList{"ALY-1", "Acme Supply", "1 Main St", "Springfield", "IL", "62701",
                          "555-0100", "555-0101", "orders@acme.example", "R-99", "1500", "True",
                          "False", "crsk", Dates::toText(QDate::currentDate())}));
    QCOMPARE(counter(*m_fx), QStringLiteral("1"));

    // The window is emptied for the next customer, and lists the new one.
    for (const char *name : {"txtID", "Text1", "Text2", "Text6", "Text8", "Text10"})
        QCOMPARE(box(w, name)->text(), QString());
    QCOMPARE(box(w, "Text12")->text(), QStringLiteral("0.00"));
    QVERIFY(!check(w, "chkCreditHold")->isChecked());
    QCOMPARE(QApplication::focusWidget(), box(w, "Text1"));
    QVERIFY(Drive::toolbarKeyVisible(bar(w), QStringLiteral("Create")));
    // The list is rebuilt and holds only the customer just stored.
    QCOMPARE(combo(w)->count(), 1);
    QCOMPARE(combo(w)->itemText(0), QStringLiteral("ALY-1   Acme Supply"));
}

void tst_Customer::requiredFields_data()
{
    QTest::addColumn<QString>("empty");
    QTest::addColumn<QString>("text");
    // Twelve rows: each of the six required boxes is either empty or a single blank, and a blank
    // counts as not filled in.
    for (const char *name : {"Text1", "Text2", "Text3", "Text4", "Text5", "Text6"}) {
        QTest::addRow("%s empty", name) << QString::fromLatin1(name) << QString();
        QTest::addRow("%s blank", name) << QString::fromLatin1(name) << QStringLiteral(" ");
    }
}

void tst_Customer::requiredFields()
{
    QFETCH(QString, empty);
    QFETCH(QString, text);
    Customer w(m_fx->session());
    Drive::showActive(&w);
    fillNewCustomer(w);
    auto *b = Drive::child<QLineEdit>(&w, empty);
    // setText rather than typing, so no focus-out handling runs on the changed box.
    b->setText(text);
    QVERIFY(Drive::pressToolbarKey(bar(w), QStringLiteral("Create")));
    QCOMPARE(m_fx->messages().texts(), QStringList{Required});
    QCOMPARE(m_fx->count(QStringLiteral("Customer")), 0);
    // The boxes are left as they were: Text6 still holds its phone number unless it is the box
    // that was blanked.
    QCOMPARE(box(w, "Text6")->text(),
             empty == QLatin1String("Text6") ? text : QStringLiteral("555-0100"));
}

void tst_Customer::emptyCreditLimitIsZero()
{
    Customer w(m_fx->session());
    Drive::showActive(&w);
    fillNewCustomer(w);
    fill(w, {{"Text12", QString()}});
    QCOMPARE(box(w, "Text12")->text(), QString());
    QVERIFY(Drive::pressToolbarKey(bar(w), QStringLiteral("Create")));
    QVERIFY(m_fx->messages().texts().isEmpty());
    // An empty limit is stored as 0 rather than refused.
    QCOMPARE(m_fx->value(QStringLiteral("Select CreditLimit From Customer")), QStringLiteral("0"));

    // Choosing the stored customer shows its zero limit as an empty box, whereas Clear puts 0.00
    // back.
    typeAhead(w, QStringLiteral("a"));
    QCOMPARE(box(w, "Text1")->text(), QStringLiteral("Acme Supply"));
    QCOMPARE(box(w, "Text12")->text(), QString()); // no limit shows empty
    QVERIFY(Drive::pressToolbarKey(bar(w), QStringLiteral("Clear")));
    QCOMPARE(box(w, "Text12")->text(), QStringLiteral("0.00"));
}

void tst_Customer::creditLimitNotANumberIsRefused()
{
    // A limit that silently went missing would let any invoice through.
    Customer w(m_fx->session());
    Drive::showActive(&w);
    fillNewCustomer(w);
    // The comma makes the text unreadable as a number, so Create is refused.
    fill(w, {{"Text12", QStringLiteral("1,500")}});
    QVERIFY(Drive::pressToolbarKey(bar(w), QStringLiteral("Create")));
    QCOMPARE(m_fx->messages().texts(),
             QStringList{
                 QStringLiteral("The Credit Limit must be a number, for example 1500 or 250.50.")});
    QCOMPARE(m_fx->count(QStringLiteral("Customer")), 0);
    // The bad text stays for the user to correct, and the ID made earlier is kept.
    QCOMPARE(box(w, "Text12")->text(), QStringLiteral("1,500"));
    QCOMPARE(box(w, "txtID")->text(), QStringLiteral("ALY-1"));
}

void tst_Customer::createWithoutIdIsRefused()
{
    // The name typed last and Create pressed at once: the Name box never
    // lost focus, so no ID was made.
    Customer w(m_fx->session());
    Drive::showActive(&w);
    fill(w, {{"Text2", QStringLiteral("1 Main St")},
             {"Text3", QStringLiteral("Springfield")},
             {"Text4", QStringLiteral("IL")},
             {"Text5", QStringLiteral("62701")},
             {"Text6", QStringLiteral("555-0100")}});
    Drive::type(box(w, "Text1"), QStringLiteral("Acme Supply"));
    QVERIFY(Drive::pressToolbarKey(bar(w), QStringLiteral("Create")));
    QCOMPARE(m_fx->messages().texts(),
             QStringList{QStringLiteral(
                 "The customer has no Customer ID yet. Leave the Name box (press Tab) "
                 "to have one made, then press Create again.")});
    QCOMPARE(m_fx->count(QStringLiteral("Customer")), 0);
    QCOMPARE(box(w, "Text1")->text(), QStringLiteral("Acme Supply"));
    QCOMPARE(box(w, "Text2")->text(), QStringLiteral("1 Main St"));
}

void tst_Customer::failedCreateKeepsBoxes_data()
{
    QTest::addColumn<bool>("duplicate");
    QTest::addColumn<QString>("reason");
    // The first row injects a disk-full error into the insert. The second seeds ALY-1, so the
    // first number the counter hands out is already taken.
    QTest::newRow("insert refused") << false << "The disk is full. Free some space and try again.";
    QTest::newRow("ID already taken") << true << "A record with this key already exists.";
}

void tst_Customer::failedCreateKeepsBoxes()
{
    QFETCH(bool, duplicate);
    QFETCH(QString, reason);
    if (duplicate) {
        // A counter behind the file (a restored copy, say) hands out a used ID.
        addCustomer(*m_fx, QStringLiteral("ALY-1"), QStringLiteral("Ally Ltd"));
    } else {
        // The hook sees each SQL statement before it runs and throws only for the Customer insert,
        // so counter updates still go through.
        Database::setStatementHook([](const QString &sql) {
            if (sql.startsWith(QLatin1String("INSERT INTO Customer")))
                throw DbError(DbError::Kind::DiskFull,
                              QStringLiteral("The disk is full. Free some space and try again."));
        });
    }
    Customer w(m_fx->session());
    Drive::showActive(&w);
    fillNewCustomer(w);
    QVERIFY(Drive::pressToolbarKey(bar(w), QStringLiteral("Create")));
    // The failure reason follows a fixed lead sentence; in the duplicate case it is the key-exists
    // text.
    QCOMPARE(m_fx->messages().texts(),
             QStringList{QStringLiteral("The customer could not be saved. ") + reason});
    // In the duplicate case, the seeded Ally Ltd row is the only row.
    QCOMPARE(m_fx->count(QStringLiteral("Customer")), duplicate ? 1 : 0);
    // Nothing is cleared: the user can fix the cause and press Create again.
    QCOMPARE(box(w, "txtID")->text(), QStringLiteral("ALY-1"));
    QCOMPARE(box(w, "Text1")->text(), QStringLiteral("Acme Supply"));
    QCOMPARE(box(w, "Text6")->text(), QStringLiteral("555-0100"));
    QVERIFY(Drive::toolbarKeyVisible(bar(w), QStringLiteral("Create")));

    Database::setStatementHook(nullptr);
    m_fx->messages().clear();
    // Leaving the Name box again takes number 2, because the failed attempt used up number 1; so
    // the stored ID is ALY-2.
    Drive::focus(box(w, "Text1"));
    Drive::tab(&w); // a fresh number
    QVERIFY(Drive::pressToolbarKey(bar(w), QStringLiteral("Create")));
    QVERIFY(m_fx->messages().texts().isEmpty());
    QCOMPARE(m_fx->value(QStringLiteral("Select CustName From Customer Where CustID='ALY-2'")),
             QStringLiteral("Acme Supply"));
}

void tst_Customer::counterStopsAtLargestNumber()
{
    // One below 2147483647, the largest qint32, so the next number is the last one that can be
    // made.
    m_fx->db().execute(QStringLiteral("Update CUSTCOUNT Set LastCustNum=2147483646"));
    Customer w(m_fx->session());
    Drive::showActive(&w);
    Drive::type(box(w, "Text1"), QStringLiteral("Acme Supply"));
    Drive::tab(&w);
    QCOMPARE(box(w, "txtID")->text(), QStringLiteral("ALY-2147483647"));
    Drive::focus(box(w, "Text1"));
    // A second focus-out finds the counter at its top. It is refused with a message, the ID box is
    // emptied and the counter does not move.
    Drive::tab(&w);
    QCOMPARE(m_fx->messages().texts(),
             QStringList{QStringLiteral(
                 "No new Customer ID can be made: the customer counter has reached its "
                 "highest number, 2147483647.")});
    QCOMPARE(box(w, "txtID")->text(), QString());
    QCOMPARE(counter(*m_fx), QStringLiteral("2147483647"));
}

void tst_Customer::counterWriteFailureTakesNoNumber()
{
    // Makes every counter update fail with a Busy error, so no number can be recorded as taken.
    Database::setStatementHook([](const QString &sql) {
        if (sql.startsWith(QLatin1String("Update CUSTCOUNT")))
            throw DbError(DbError::Kind::Busy, QStringLiteral("busy"));
    });
    Customer w(m_fx->session());
    Drive::showActive(&w);
    Drive::type(box(w, "Text1"), QStringLiteral("Acme Supply"));
    Drive::tab(&w);
    // Cleared right after the focus-out, so the checks below run their queries normally.
    Database::setStatementHook(nullptr);
    QCOMPARE(m_fx->messages().texts(),
             QStringList{QStringLiteral("No new Customer ID could be made. busy")});
    QCOMPARE(box(w, "txtID")->text(), QString());
    // The counter keeps its start value of 0: a failed write takes no number.
    QCOMPARE(counter(*m_fx), QStringLiteral("0"));
}

void tst_Customer::closingWithNameTypedTakesNoNumber()
{
    // Closing the window is not leaving the Name box: no number is used up.
    MDIIV main;
    Drive::showActive(&main);
    main.menuItem(QStringLiteral("mnucust"))->trigger();
    auto *w = qobject_cast<Customer *>(main.child(QStringLiteral("Customer")));
    QVERIFY(w);
    // Lets the new sub-window show and take focus before typing starts.
    QApplication::processEvents();
    Drive::type(box(*w, "Text1"), QStringLiteral("Acme Supply"));
    QCOMPARE(QApplication::focusWidget(), box(*w, "Text1"));
    main.mdiArea()->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!main.child(QStringLiteral("Customer")));
    QCOMPARE(counter(*m_fx), QStringLiteral("0"));
}

// ----------------------------------------------------------- choose, edit

void tst_Customer::typeAheadChoosesCustomer()
{
    addCustomer(*m_fx, QStringLiteral("ACM-1"), QStringLiteral("Acme Supply"),
                QStringLiteral("250.50"));
    addCustomer(*m_fx, QStringLiteral("ABE-2"), QStringLiteral("Abe Parts"), QStringLiteral("1500"),
                true);
    Customer w(m_fx->session());
    Drive::showActive(&w);
    // The typed keys build up a prefix: a chooses ACM-1, then B makes AB, which matches ABE-2
    // whatever the case.
    typeAhead(w, QStringLiteral("a"));
    QCOMPARE(box(w, "txtID")->text(), QStringLiteral("ACM-1"));
    // A stored 250.50 comes back as 250.5, with no fixed two decimals once loaded.
    QCOMPARE(box(w, "Text12")->text(), QStringLiteral("250.5"));
    QVERIFY(!check(w, "chkInactive")->isChecked());
    QCOMPARE(combo(w)->currentText(), QStringLiteral("ACM-1   Acme Supply"));

    typeAhead(w, QStringLiteral("B")); // any case
    QCOMPARE(box(w, "txtID")->text(), QStringLiteral("ABE-2"));
    QCOMPARE(box(w, "Text1")->text(), QStringLiteral("Abe Parts"));
    QCOMPARE(box(w, "Text2")->text(), QStringLiteral("9 Elm Rd"));
    QCOMPARE(box(w, "Text4")->text(), QStringLiteral("IL"));
    QCOMPARE(box(w, "Text12")->text(), QStringLiteral("1500"));
    QVERIFY(check(w, "chkInactive")->isChecked());
    QCOMPARE(combo(w)->currentText(), QStringLiteral("ABE-2   Abe Parts"));
    // Only the completed part after the typed AB is selected, so further keys go on extending the
    // prefix.
    QCOMPARE(combo(w)->lineEdit()->selectedText(), QStringLiteral("E-2   Abe Parts"));
    // A chosen customer switches the toolbar to edit mode.
    QVERIFY(Drive::toolbarKeyVisible(bar(w), QStringLiteral("Edit")));
    QVERIFY(!Drive::toolbarKeyVisible(bar(w), QStringLiteral("Create")));
    QCOMPARE(combo(w)->count(), 2); // rebuilt, still whole

    // A character no line continues with, Delete and Backspace change nothing.
    QTest::keyClick(combo(w), Qt::Key_Q);
    QTest::keyClick(combo(w), Qt::Key_Delete);
    QTest::keyClick(combo(w), Qt::Key_Backspace);
    QCOMPARE(combo(w)->currentText(), QStringLiteral("ABE-2   Abe Parts"));
    QCOMPARE(box(w, "txtID")->text(), QStringLiteral("ABE-2"));
    QVERIFY(m_fx->messages().texts().isEmpty());
}

void tst_Customer::mouseChoiceShowsCustomer()
{
    addCustomer(*m_fx, QStringLiteral("ACM-1"), QStringLiteral("Acme Supply"));
    addCustomer(*m_fx, QStringLiteral("BOL-2"), QStringLiteral("Bolt Co"));
    Customer w(m_fx->session());
    Drive::showActive(&w);
    combo(w)->setCurrentIndex(1); // what a click on the second line does
    QCOMPARE(box(w, "txtID")->text(), QStringLiteral("BOL-2"));
    QCOMPARE(box(w, "Text1")->text(), QStringLiteral("Bolt Co"));
    QCOMPARE(combo(w)->currentText(), QString()); // the list was rebuilt
    QCOMPARE(combo(w)->count(), 2);
}

void tst_Customer::keyWithBlankIsChosenWhole()
{
    // An ID with a blank in it (a name whose last two letters hold one)
    // is taken whole from the list, not cut at the blank.
    addCustomer(*m_fx, QStringLiteral("A B-4"), QStringLiteral("Al B"));
    // This customer's ID equals the part before the blank, so a key cut at the blank would edit
    // the wrong row.
    addCustomer(*m_fx, QStringLiteral("A"), QStringLiteral("Not this one"));
    Customer w(m_fx->session());
    Drive::showActive(&w);
    combo(w)->setCurrentIndex(0);
    QCOMPARE(box(w, "txtID")->text(), QStringLiteral("A B-4"));
    QCOMPARE(box(w, "Text1")->text(), QStringLiteral("Al B"));
    fill(w, {{"Text2", QStringLiteral("2 New Rd")}});
    QVERIFY(Drive::pressToolbarKey(bar(w), QStringLiteral("Edit")));
    QCOMPARE(m_fx->value(QStringLiteral("Select CustAdd From Customer Where CustID='A B-4'")),
             QStringLiteral("2 New Rd"));
    // The other customer keeps its seeded address.
    QCOMPARE(m_fx->value(QStringLiteral("Select CustAdd From Customer Where CustID='A'")),
             QStringLiteral("9 Elm Rd"));
}

void tst_Customer::editKeepsIdAndCounter()
{
    addCustomer(*m_fx, QStringLiteral("ACM-1"), QStringLiteral("Acme Supply"),
                QStringLiteral("250.50"));
    // The counter is set to 1, so any number taken while editing would show up as 2.
    m_fx->db().execute(QStringLiteral("Update CUSTCOUNT Set LastCustNum=1"));
    Customer w(m_fx->session());
    Drive::showActive(&w);
    typeAhead(w, QStringLiteral("a"));
    fill(w, {{"Text1", QStringLiteral("Acme Supplies")}, // leaving Name: no new ID
             {"Text4", QStringLiteral("wi")},
             {"Text12", QString()}});
    QCOMPARE(box(w, "txtID")->text(), QStringLiteral("ACM-1"));
    QCOMPARE(box(w, "Text4")->text(), QStringLiteral("WI"));
    QCOMPARE(counter(*m_fx), QStringLiteral("1"));
    check(w, "chkCreditHold")->setChecked(true);
    QVERIFY(Drive::pressToolbarKey(bar(w), QStringLiteral("Edit")));

    QVERIFY(m_fx->messages().texts().isEmpty());
    // Name, state, hold flag and limit change, with the emptied limit saved as 0; the ID, CompID
    // and PostDate keep their seeded values.
    QCOMPARE(
        m_fx->rows(QStringLiteral("Select CustID, CustName, CustState, CreditLimit, CreditHold, "
                                  "CompID, PostDate From Customer")),
        (QList<QStringList>{{"ACM-1", "Acme Supplies", "WI", "0", "True", "crsk", "01/02/24"}}));
    QCOMPARE(counter(*m_fx), QStringLiteral("1"));
    // Emptied and back in create mode; the customer is forgotten.
    QCOMPARE(box(w, "Text1")->text(), QString());
    QCOMPARE(box(w, "txtID")->text(), QString());
    QVERIFY(Drive::toolbarKeyVisible(bar(w), QStringLiteral("Create")));
    QVERIFY(!Drive::toolbarKeyVisible(bar(w), QStringLiteral("Edit")));
}

void tst_Customer::stateIsUpperCased()
{
    Customer w(m_fx->session());
    Drive::showActive(&w);
    fillNewCustomer(w);
    fill(w, {{"Text4", QStringLiteral("il")}});
    QCOMPARE(box(w, "Text4")->text(), QStringLiteral("IL"));
    // Create pressed with the focus still in the box stores it upper-cased too.
    Drive::type(box(w, "Text4"), QStringLiteral("mo"));
    QVERIFY(Drive::pressToolbarKey(bar(w), QStringLiteral("Create")));
    QCOMPARE(m_fx->value(QStringLiteral("Select CustState From Customer")), QStringLiteral("MO"));
}

// ---------------------------------------------------------------- remove

void tst_Customer::removeRefusedWithUnpaidInvoice()
{
    addCustomer(*m_fx, QStringLiteral("ACM-1"), QStringLiteral("Acme Supply"));
    // One paid and one unpaid invoice: the single unpaid one is enough to refuse the removal.
    addInvoice(*m_fx, 1, QStringLiteral("ACM-1"), true);
    addInvoice(*m_fx, 2, QStringLiteral("ACM-1"), false);
    Customer w(m_fx->session());
    Drive::showActive(&w);
    typeAhead(w, QStringLiteral("a"));
    tickRemove(w);
    QCOMPARE(m_fx->messages().texts(), QStringList{OpenInvoices});
    QCOMPARE(m_fx->count(QStringLiteral("Customer")), 1);
    // After a refusal the tick stays and the customer is still shown.
    QVERIFY(check(w, "chkRemove")->isChecked());
    QCOMPARE(box(w, "Text1")->text(), QStringLiteral("Acme Supply"));
}

void tst_Customer::removeDeclinedKeepsCustomer()
{
    addCustomer(*m_fx, QStringLiteral("ACM-1"), QStringLiteral("Acme Supply"));
    Customer w(m_fx->session());
    Drive::showActive(&w);
    typeAhead(w, QStringLiteral("a"));
    // The answer is queued before the tick, because the tick is what asks the question.
    m_fx->messages().answer(Answer::No);
    tickRemove(w);
    QCOMPARE(m_fx->messages().texts(), (QStringList{Question, Cancelled}));
    // The confirmation offers Yes and No buttons.
    QCOMPARE(m_fx->messages().shown().front().buttons, MessageService::Buttons::YesNo);
    QCOMPARE(m_fx->count(QStringLiteral("Customer")), 1);
    QVERIFY(check(w, "chkRemove")->isChecked());
}

void tst_Customer::removeDeletesCustomerOnly()
{
    addCustomer(*m_fx, QStringLiteral("ACM-1"), QStringLiteral("Acme Supply"));
    addCustomer(*m_fx, QStringLiteral("BOL-2"), QStringLiteral("Bolt Co"));
    addInvoice(*m_fx, 1, QStringLiteral("ACM-1"), true);
    Customer w(m_fx->session());
    Drive::showActive(&w);
    typeAhead(w, QStringLiteral("a"));
    tickRemove(w);
    // With No not queued, the question is followed by the delete.
    QCOMPARE(m_fx->messages().texts(), (QStringList{Question, Deleted}));
    QCOMPARE(m_fx->rows(QStringLiteral("Select CustID From Customer")),
             (QList<QStringList>{{"BOL-2"}}));
    QCOMPARE(m_fx->count(QStringLiteral("ARINVOICE")), 1); // paid invoices stay
    // After a delete the tick is removed, the form is emptied, the list is rebuilt without ACM-1
    // and the window returns to create mode.
    QVERIFY(!check(w, "chkRemove")->isChecked());
    QCOMPARE(box(w, "Text1")->text(), QString());
    QCOMPARE(combo(w)->count(), 1);
    QVERIFY(Drive::toolbarKeyVisible(bar(w), QStringLiteral("Create")));
}

void tst_Customer::removeWithNothingChosen_data()
{
    QTest::addColumn<QString>("before");
    // Three ways to have no customer chosen: a new window, after Clear, and after a successful
    // Edit.
    QTest::newRow("window just opened") << "open";
    QTest::newRow("after Clear") << "clear";
    QTest::newRow("after Edit") << "edit";
}

void tst_Customer::removeWithNothingChosen()
{
    QFETCH(QString, before);
    addCustomer(*m_fx, QStringLiteral("ACM-1"), QStringLiteral("Acme Supply"));
    Customer w(m_fx->session());
    Drive::showActive(&w);
    if (before != QLatin1String("open")) {
        typeAhead(w, QStringLiteral("a"));
        QVERIFY(Drive::pressToolbarKey(bar(w), before == QLatin1String("clear")
                                                   ? QStringLiteral("Clear")
                                                   : QStringLiteral("Edit")));
    }
    tickRemove(w);
    QCOMPARE(m_fx->messages().texts(),
             QStringList{
                 QStringLiteral("No customer is chosen. Choose one in the Customer ID list first; "
                                "nothing was deleted.")});
    QCOMPARE(m_fx->count(QStringLiteral("Customer")), 1);
    // Ticking Remove with nothing chosen deletes nothing and unticks the box again.
    QVERIFY(!check(w, "chkRemove")->isChecked());
}

void tst_Customer::quoteInNameWorksThroughout()
{
    Customer w(m_fx->session());
    Drive::showActive(&w);
    fillNewCustomer(w, QStringLiteral("O'Brien's"));
    // The ID takes the apostrophe from the name's last two letters, so every statement built from
    // it meets a quote.
    QCOMPARE(box(w, "txtID")->text(), QStringLiteral("O'S-1"));
    QVERIFY(Drive::pressToolbarKey(bar(w), QStringLiteral("Create")));
    QVERIFY(m_fx->messages().texts().isEmpty());

    // Type-ahead still finds the line when the keys include an apostrophe.
    typeAhead(w, QStringLiteral("o'"));
    QCOMPARE(box(w, "Text1")->text(), QStringLiteral("O'Brien's"));
    fill(w, {{"Text1", QStringLiteral("O'Brien's 'Fine' Goods")}});
    QVERIFY(Drive::pressToolbarKey(bar(w), QStringLiteral("Edit")));
    // A bound parameter, so the check itself does not depend on quoting.
    QCOMPARE(m_fx->value(QStringLiteral("Select CustName From Customer Where CustID=?"),
                         {QStringLiteral("O'S-1")}),
             QStringLiteral("O'Brien's 'Fine' Goods"));

    // Chosen again after Edit emptied the form, then removed.
    typeAhead(w, QStringLiteral("o"));
    tickRemove(w);
    QCOMPARE(m_fx->messages().last(), Deleted);
    QCOMPARE(m_fx->count(QStringLiteral("Customer")), 0);
}

void tst_Customer::customerGoneMeanwhile()
{
    // Another copy of the program removed the customer after it was chosen.
    addCustomer(*m_fx, QStringLiteral("ACM-1"), QStringLiteral("Acme Supply"));
    Customer w(m_fx->session());
    Drive::showActive(&w);
    typeAhead(w, QStringLiteral("a"));
    // The rows are deleted straight in the database while the window still shows the customer.
    m_fx->db().execute(QStringLiteral("Delete From Customer"));

    fill(w, {{"Text2", QStringLiteral("2 New Rd")}});
    QVERIFY(Drive::pressToolbarKey(bar(w), QStringLiteral("Edit")));
    QCOMPARE(
        m_fx->messages().last(),
        QStringLiteral("Customer ACM-1 is not in the database any more; nothing was changed."));
    // The edit is refused, but the typed address stays.
    QCOMPARE(box(w, "Text2")->text(), QStringLiteral("2 New Rd"));
    QCOMPARE(m_fx->count(QStringLiteral("Customer")), 0);

    tickRemove(w);
    // mid(1) skips the Edit message; the question is still asked before the row is found missing.
    QCOMPARE(m_fx->messages().texts().mid(1),
             (QStringList{
                 Question,
                 QStringLiteral("Customer ACM-1 is not in the database; nothing was deleted.")}));
    // Afterwards the box is unticked and the window is back in create mode.
    QVERIFY(!check(w, "chkRemove")->isChecked());
    QVERIFY(Drive::toolbarKeyVisible(bar(w), QStringLiteral("Create")));
}

QTEST_MAIN(tst_Customer)
#include "tst_customer.moc"
