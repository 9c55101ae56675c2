/*
 * Drives the inventory window the way a user would, through its named text boxes, drop-downs,
 * check boxes and toolbar, and checks both what the window shows and what it writes to the
 * Inventory table. Qt calls init before every test function and every data row, so each one gets a
 * fresh ProgramFixture and an empty table unless seed writes rows into it first. InventoryWindow
 * wraps one window and finds its controls by object name, and its addMode and editMode read which
 * toolbar key is showing. Messages the window would pop up are collected by the fixture's message
 * service, where tests read them or set the answer beforehand.
 */
#include "data/dates.h"
#include "data/inventorystore.h"
#include "inventory/inventory.h"
#include "support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QToolBar>

#include <memory>

using Answer = MessageService::Answer;

namespace {

// The window and its controls by name, as a user sees them.
struct InventoryWindow
{
    explicit InventoryWindow(Session &session) : w(session) {}
    inventory w;
    // Looks up a line edit by its object name. The accessors below give the user-facing fields
    // their names, so a test reads partNo() where the window says Text1_0.
    QLineEdit *box(const char *name) const { return Drive::child<QLineEdit>(&w, name); }
    QLineEdit *partNo() const { return box("Text1_0"); }
    QLineEdit *descp() const { return box("Text1_1"); }
    QLineEdit *price() const { return box("Text1_2"); }
    QLineEdit *taxRate() const { return box("txtTaxRate"); }
    QLineEdit *postDate() const { return box("txtPostDate"); }
    QComboBox *items() const { return Drive::child<QComboBox>(&w, "combItemID"); }
    QComboBox *types() const { return Drive::child<QComboBox>(&w, "combItemType"); }
    QCheckBox *check(const char *name) const { return Drive::child<QCheckBox>(&w, name); }
    QToolBar *bar() const { return Drive::child<QToolBar>(&w, "Toolbar1"); }

    // Copies every line of the item drop-down in order, so one QCOMPARE checks both the entries
    // and their sort order.
    QStringList lines() const
    {
        QStringList out;
        for (int i = 0; i < items()->count(); ++i)
            out << items()->itemText(i);
        return out;
    }
    // The toolbar lays its buttons out on the next pass of the event loop.
    bool addMode() const
    {
        QApplication::processEvents();
        return Drive::toolbarKeyVisible(bar(), QStringLiteral("Add")) &&
               !Drive::toolbarKeyVisible(bar(), QStringLiteral("Edit"));
    }
    // Mirrors addMode: true only when Edit shows and Add is hidden, so a toolbar showing both keys
    // or neither fails both checks.
    bool editMode() const
    {
        QApplication::processEvents();
        return Drive::toolbarKeyVisible(bar(), QStringLiteral("Edit")) &&
               !Drive::toolbarKeyVisible(bar(), QStringLiteral("Add"));
    }
    // Types an item type through the type-ahead (only listed types go in).
    void typeItemType(const QString &keys) const
    {
        // The combo box must have the focus before the key clicks, or its type-ahead never sees
        // them.
        Drive::focus(types());
        QTest::keyClicks(types(), keys);
    }
    // Fills the entry boxes in tab order. An empty typeKeys leaves the item type unchosen, which
    // the "without item type" rows of toolbarChecks rely on.
    void fill(const QString &no, const QString &d, const QString &p, const QString &typeKeys,
              const QString &rate) const
    {
        Drive::type(partNo(), no);
        Drive::type(descp(), d);
        Drive::type(price(), p);
        if (!typeKeys.isEmpty())
            typeItemType(typeKeys);
        Drive::type(taxRate(), rate);
        if (rate.isEmpty())
            QTest::keyClick(taxRate(), Qt::Key_Backspace); // erases the selected "0"
    }
    // Chooses the item whose line starts with the number, as from the list.
    void choose(const QString &itemNo) const
    {
        for (int i = 0; i < items()->count(); ++i) {
            // Lines read "number  description" with two blanks, so matching the number plus two
            // blanks keeps choose("P") from landing on "P 100  ..." or "P-100  ...", whose text
            // after the "P" is not two blanks.
            if (items()->itemText(i).startsWith(itemNo + QStringLiteral("  "))) {
                items()->setCurrentIndex(i);
                return;
            }
        }
        // QFAIL returns only from this helper. The test is marked failed, but the calling test
        // runs on, and its later checks may report further failures.
        QFAIL(qPrintable(QStringLiteral("no line for ") + itemNo));
    }
};

// Writes one row straight into the table, bypassing the window. The raw numbers are shown scaled:
// the default price 125000 shows as 12.5 and TaxRate 65000 as 6.5, as
// chooseShowsItemAndEditRenumbers checks. Every seeded item is a taxable Part that is not
// inactive, and postDate is kept so an edit can be seen to leave it alone.
void seed(ProgramFixture &fx, const QString &no, const QString &descp, qint64 priceRaw = 125000,
          const QString &postDate = QStringLiteral("2024-03-01"))
{
    Database db = fx.db();
    db.execute(QStringLiteral("INSERT INTO Inventory (ItemNo, ItemDescp, ItemPrice1, ItemType, "
                              "Taxable, TaxRate, Inactive, PostDate) VALUES (?, ?, ?, 'Part', 1, "
                              "65000, 0, ?)"),
               {no, descp, priceRaw, postDate});
}

} // namespace

class tst_Inventory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A fresh fixture per test and per data row keeps the rows and messages of one case out of the
    // next.
    void init() { m_fx = std::make_unique<ProgramFixture>(); }
    // Destroying the fixture here discards the database and messages before the next init builds
    // new ones.
    void cleanup() { m_fx.reset(); }

    void opensInAddModeWithTypesAndToolbar();
    void toolbarChecks_data();
    void toolbarChecks();
    void addStoresItemAndEmptiesWindow();
    void taxRateFocusOut_data();
    void taxRateFocusOut();
    void chooseShowsItemAndEditRenumbers();
    void duplicatePartNumberRefused_data();
    void duplicatePartNumberRefused();
    void renumberOntoExistingRefused();
    void remove_data();
    void remove();
    void removeWithNothingChosen();
    void itemNumberWithBlank();
    void typeAhead_data();
    void typeAhead();
    void failedWriteKeepsInput();
    void unreadablePostDateRefused();

private:
    ProgramFixture &fx() { return *m_fx; }
    std::unique_ptr<ProgramFixture> m_fx;
};

// A newly opened window must be in add mode, with an empty form apart from the post date, and must
// not have shown any message.
void tst_Inventory::opensInAddModeWithTypesAndToolbar()
{
    InventoryWindow iw(m_fx->session());
    Drive::showActive(&iw.w);
    QCOMPARE(iw.w.windowTitle(), QStringLiteral("Inventory Items"));
    QVERIFY(iw.addMode());
    QCOMPARE(Drive::toolbarAction(iw.bar(), QStringLiteral("Add"))->toolTip(),
             QStringLiteral("Add inventory Itmes (Ctrl+S)"));
    QCOMPARE(Drive::toolbarAction(iw.bar(), QStringLiteral("Clear"))->toolTip(),
             QStringLiteral("Clear From (Ctrl+L)"));
    QCOMPARE(Drive::toolbarAction(iw.bar(), QStringLiteral("Edit"))->toolTip(),
             QStringLiteral("Edit inventory record (Ctrl+E)"));
    // Five item types are listed with Part first, and none is preselected until the user picks
    // one.
    QCOMPARE(iw.types()->count(), 5);
    QCOMPARE(iw.types()->itemText(0), QStringLiteral("Part"));
    QCOMPARE(iw.types()->currentText(), QString());
    // The post date starts as today's date, formatted by Dates::toText, the same helper the checks
    // compare against.
    QCOMPARE(iw.postDate()->text(), Dates::toText(QDate::currentDate()));
    // The part number takes at most 15 characters and the description at most 65.
    QCOMPARE(iw.partNo()->maxLength(), 15);
    QCOMPARE(iw.descp()->maxLength(), 65);
    QVERIFY(fx().messages().texts().isEmpty());
}

// Each row fills the form, presses one toolbar key and expects exactly one message, the name of
// the widget that then has the focus, and the tax rate text left afterwards. The checks stop at
// the first gap in the order part number, description, price, item type, so each row leaves out
// only one field or feeds one bad number.
void tst_Inventory::toolbarChecks_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("partNo");
    QTest::addColumn<QString>("descp");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("typeKeys");
    QTest::addColumn<QString>("taxRate");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("taxRateAfter");

    const QString noPart = QStringLiteral("Please enter a Part Number!");
    const QString noDescp = QStringLiteral("Please enter a Description!");
    const QString noPrice = QStringLiteral("Please enter a Price for this Part Number!");
    const QString noType = QStringLiteral("Please select a Inventory Type.");
    // Where the focus moves away from an empty tax rate, leaving the box
    // shows "0.00"; where the checks got as far as the item type, the empty
    // tax rate was filled in with "0" first.
    QTest::newRow("Add without part number") << "Add"
                                             << ""
                                             << "Widget"
                                             << "12.50"
                                             << "p"
                                             << "" << noPart << "Text1_0"
                                             << "0.00";
    // Clear runs the same checks as Add and, when one fails, empties nothing.
    QTest::newRow("Clear without part number clears nothing") << "Clear"
                                                              << ""
                                                              << "Widget"
                                                              << "12.50"
                                                              << "p"
                                                              << "" << noPart << "Text1_0"
                                                              << "0.00";
    QTest::newRow("Add without description") << "Add"
                                             << "P-100"
                                             << ""
                                             << "12.50"
                                             << "p"
                                             << "" << noDescp << "Text1_1"
                                             << "0.00";
    QTest::newRow("Add without price") << "Add"
                                       << "P-100"
                                       << "Widget"
                                       << ""
                                       << "p"
                                       << "" << noPrice << "Text1_2"
                                       << "0.00";
    // With typeKeys empty, fill never touches the type combo, so the checks get as far as the item
    // type with every box before it filled.
    QTest::newRow("Add without item type fills the tax rate first")
        << "Add"
        << "P-100"
        << "Widget"
        << "12.50"
        << ""
        << "" << noType << "combItemType"
        << "0";
    QTest::newRow("Clear without item type") << "Clear"
                                             << "P-100"
                                             << "Widget"
                                             << "12.50"
                                             << ""
                                             << "" << noType << "combItemType"
                                             << "0";
    // A comma is not accepted as a decimal point. The tax rate 6.5 is valid, so the price is the
    // only thing refused and the focus goes to Text1_2.
    QTest::newRow("Add with a price that is not a number")
        << "Add"
        << "P-100"
        << "Widget"
        << "12,50"
        << "p"
        << "6.5"
        << "The Sale Price must be a number, for example 12.50."
        << "Text1_2"
        << "6.5";
    // A toolbar button does not take the focus, so the tax rate's own
    // check on leaving the box has not run.
    QTest::newRow("Add with a tax rate that is not a number")
        << "Add"
        << "P-100"
        << "Widget"
        << "12.50"
        << "p"
        << "six"
        << "The Tax Rate must be a number, for example 6.5 for 6.5%."
        << "txtTaxRate"
        << "six";
}

void tst_Inventory::toolbarChecks()
{
    QFETCH(QString, key);
    QFETCH(QString, partNo);
    QFETCH(QString, descp);
    QFETCH(QString, price);
    QFETCH(QString, typeKeys);
    QFETCH(QString, taxRate);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(QString, taxRateAfter);

    InventoryWindow iw(m_fx->session());
    Drive::showActive(&iw.w);
    iw.fill(partNo, descp, price, typeKeys, taxRate);
    // QVERIFY fails the row if the toolbar key cannot be pressed.
    QVERIFY(Drive::pressToolbarKey(iw.bar(), key));

    // The list must hold exactly one message. A second message, or none, fails the row.
    QCOMPARE(fx().messages().texts(), QStringList{message});
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    // Nothing stored, nothing cleared: the window keeps what was typed.
    QCOMPARE(fx().count(QStringLiteral("Inventory")), 0);
    QCOMPARE(iw.partNo()->text(), partNo);
    QCOMPARE(iw.descp()->text(), descp);
    QCOMPARE(iw.price()->text(), price);
    QCOMPARE(iw.taxRate()->text(), taxRateAfter);
    // A refused check leaves the window in add mode.
    QVERIFY(iw.addMode());
}

// Adds two items through the window, then checks the emptied form, the sorted item list and the
// stored rows.
void tst_Inventory::addStoresItemAndEmptiesWindow()
{
    InventoryWindow iw(m_fx->session());
    Drive::showActive(&iw.w);
    // Second item first, so the list has to sort them.
    iw.fill(QStringLiteral("P-200"), QStringLiteral("Widget"), QStringLiteral("12.50"),
            QStringLiteral("s"), QString());
    // The window starts with Taxable unticked, so this click stores P-200 as taxable ("True").
    iw.check("chkTax")->click();
    QVERIFY(Drive::pressToolbarKey(iw.bar(), QStringLiteral("Add")));

    QVERIFY(fx().messages().texts().isEmpty());
    for (QLineEdit *box : {iw.partNo(), iw.descp(), iw.price()})
        QCOMPARE(box->text(), QString());
    // After a successful Add the tax rate box holds "0", not "0.00", while the other boxes are
    // empty.
    QCOMPARE(iw.taxRate()->text(), QStringLiteral("0"));
    QCOMPARE(iw.types()->currentText(), QString());
    // Add also unticks Taxable, so the next item starts from a clean form.
    QVERIFY(!iw.check("chkTax")->isChecked());
    QVERIFY(iw.addMode());

    iw.fill(QStringLiteral("B-100"), QStringLiteral("Bolt"), QStringLiteral("0.25"),
            QStringLiteral("p"), QStringLiteral("7.25"));
    // Ticking Inactive stores B-100 with Inactive "True".
    iw.check("chkInactive")->click();
    QVERIFY(Drive::pressToolbarKey(iw.bar(), QStringLiteral("Add")));
    // B-100 comes first although it was added second, so the list is sorted by item number.
    QCOMPARE(iw.lines(), (QStringList{"B-100  Bolt", "P-200  Widget"}));

    const QString today = Dates::toText(QDate::currentDate());
    // The price is stored as a number, so "12.50" comes back as "12.5". The type keys "s" and "p"
    // stored Service and Part, and both rows get today's post date.
    QCOMPARE(
        fx().rows(QStringLiteral("SELECT ItemNo, ItemDescp, ItemPrice1, ItemType, Taxable, "
                                 "TaxRate, Inactive, PostDate FROM Inventory ORDER BY ItemNo")),
        (QList<QStringList>{{"B-100", "Bolt", "0.25", "Part", "False", "7.25", "True", today},
                            // an empty tax rate is stored as 0
                            {"P-200", "Widget", "12.5", "Service", "True", "0", "False", today}}));
}

// Leaving the tax rate box with letters or nothing in it shows "0.00". A number is left exactly as
// typed, even with three decimals.
void tst_Inventory::taxRateFocusOut_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letters") << "abc"
                             << "0.00";
    QTest::newRow("empty") << ""
                           << "0.00";
    QTest::newRow("number kept as typed") << "7.5"
                                          << "7.5";
    QTest::newRow("more decimals kept") << "6.125"
                                        << "6.125";
}

void tst_Inventory::taxRateFocusOut()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    InventoryWindow iw(m_fx->session());
    Drive::showActive(&iw.w);
    Drive::type(iw.taxRate(), typed);
    // The box holds a selected "0" when it takes the focus, so Backspace is needed to leave it
    // empty, as in fill.
    if (typed.isEmpty())
        QTest::keyClick(iw.taxRate(), Qt::Key_Backspace);
    // The check runs only when the focus really leaves the box, which the next line confirms
    // before the text is read.
    Drive::tab(iw.taxRate());
    QVERIFY(!iw.taxRate()->hasFocus());
    QCOMPARE(iw.taxRate()->text(), shown);
}

// Choosing an item loads it into the form and switches to edit mode. Typing another part number
// and pressing Edit renumbers that row rather than adding one.
void tst_Inventory::chooseShowsItemAndEditRenumbers()
{
    seed(fx(), QStringLiteral("P-100"), QStringLiteral("Widget"), 125000);
    // The raw price 1500000 comes back as "150" in the stored rows below, the same scale as 125000
    // shown as 12.5.
    seed(fx(), QStringLiteral("P-300"), QStringLiteral("Gear"), 1500000);
    InventoryWindow iw(m_fx->session());
    Drive::showActive(&iw.w);
    iw.choose(QStringLiteral("P-100"));

    QVERIFY(iw.editMode());
    QCOMPARE(iw.items()->currentText(), QStringLiteral("P-100  Widget"));
    QCOMPARE(iw.partNo()->text(), QStringLiteral("P-100"));
    QCOMPARE(iw.descp()->text(), QStringLiteral("Widget"));
    QCOMPARE(iw.price()->text(), QStringLiteral("12.5")); // plain text, no fixed decimals
    QCOMPARE(iw.types()->currentText(), QStringLiteral("Part"));
    QVERIFY(iw.check("chkTax")->isChecked());
    // The seeded raw TaxRate 65000 shows as 6.5.
    QCOMPARE(iw.taxRate()->text(), QStringLiteral("6.5"));
    QVERIFY(!iw.check("chkInactive")->isChecked());
    // The post date box shows today, not the seeded date, yet the stored date survives the edit.
    QCOMPARE(iw.postDate()->text(), Dates::toText(QDate::currentDate()));

    Drive::type(iw.partNo(), QStringLiteral("P-200"));
    Drive::type(iw.price(), QStringLiteral("13"));
    // The seeded item is taxable, so this click unticks it and the row is stored with Taxable
    // "False".
    iw.check("chkTax")->click();
    QVERIFY(Drive::pressToolbarKey(iw.bar(), QStringLiteral("Edit")));

    QVERIFY(fx().messages().texts().isEmpty());
    // After Edit the window returns to add mode and no longer holds a chosen item number.
    QVERIFY(iw.addMode());
    QCOMPARE(iw.partNo()->text(), QString());
    QVERIFY(!iw.w.currentItemNo());
    QCOMPARE(iw.lines(), (QStringList{"P-200  Widget", "P-300  Gear"}));
    // Renumbered in place: the post date it was created with stays.
    QCOMPARE(fx().rows(QStringLiteral("SELECT ItemNo, ItemPrice1, Taxable, PostDate FROM Inventory "
                                      "ORDER BY ItemNo")),
             (QList<QStringList>{{"P-200", "13", "False", "03/01/24"},
                                 {"P-300", "150", "True", "03/01/24"}}));
}

// A number with a trailing blank counts as the same part number, and the message repeats exactly
// what was typed, blank included.
void tst_Inventory::duplicatePartNumberRefused_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("same number") << "P-100";
    QTest::newRow("same number with a trailing blank") << "P-100 ";
}

void tst_Inventory::duplicatePartNumberRefused()
{
    QFETCH(QString, typed);
    seed(fx(), QStringLiteral("P-100"), QStringLiteral("Widget"));
    InventoryWindow iw(m_fx->session());
    Drive::showActive(&iw.w);
    iw.fill(typed, QStringLiteral("Another widget"), QStringLiteral("9.99"), QStringLiteral("p"),
            QStringLiteral("5"));
    QVERIFY(Drive::pressToolbarKey(iw.bar(), QStringLiteral("Add")));

    QCOMPARE(fx().messages().texts(),
             QStringList{QStringLiteral("Part number %1 is already in the Database. Please enter "
                                        "another Part Number.")
                             .arg(typed)});
    // The focus goes back to the part number and every other box keeps its input, so the user only
    // has to change the number.
    QVERIFY(iw.partNo()->hasFocus());
    QCOMPARE(iw.partNo()->text(), typed);
    QCOMPARE(iw.descp()->text(), QStringLiteral("Another widget"));
    QCOMPARE(iw.price()->text(), QStringLiteral("9.99"));
    QCOMPARE(iw.types()->currentText(), QStringLiteral("Part"));
    QVERIFY(iw.addMode());
    // Only the seeded row is in the table, so nothing was added.
    QCOMPARE(fx().rows(QStringLiteral("SELECT ItemNo, ItemDescp FROM Inventory")),
             (QList<QStringList>{{"P-100", "Widget"}}));
}

// Renumbering a chosen item onto a number another item has is refused, and the window stays in
// edit mode with what was typed.
void tst_Inventory::renumberOntoExistingRefused()
{
    seed(fx(), QStringLiteral("P-100"), QStringLiteral("Widget"));
    seed(fx(), QStringLiteral("P-200"), QStringLiteral("Gear"));
    InventoryWindow iw(m_fx->session());
    Drive::showActive(&iw.w);
    iw.choose(QStringLiteral("P-200"));
    Drive::type(iw.partNo(), QStringLiteral("P-100"));
    Drive::type(iw.descp(), QStringLiteral("Gear, renamed"));
    QVERIFY(Drive::pressToolbarKey(iw.bar(), QStringLiteral("Edit")));

    QCOMPARE(fx().messages().last(),
             QStringLiteral("Part number P-100 is already in the Database. Please enter another "
                            "Part Number."));
    QVERIFY(iw.editMode());
    QCOMPARE(iw.partNo()->text(), QStringLiteral("P-100"));
    QCOMPARE(iw.descp()->text(), QStringLiteral("Gear, renamed"));
    // Neither row changed: P-200 was not renamed and P-100 was not overwritten.
    QCOMPARE(fx().rows(QStringLiteral("SELECT ItemNo, ItemDescp FROM Inventory ORDER BY ItemNo")),
             (QList<QStringList>{{"P-100", "Widget"}, {"P-200", "Gear"}}));

    // With another number the same edit goes through.
    Drive::type(iw.partNo(), QStringLiteral("P-250"));
    QVERIFY(Drive::pressToolbarKey(iw.bar(), QStringLiteral("Edit")));
    // The chosen row becomes P-250 with the new description, while P-100 is untouched.
    QCOMPARE(fx().rows(QStringLiteral("SELECT ItemNo, ItemDescp FROM Inventory ORDER BY ItemNo")),
             (QList<QStringList>{{"P-100", "Widget"}, {"P-250", "Gear, renamed"}}));
}

// Each row gives the answer to the confirmation question, the message that should follow it and
// how many rows remain.
void tst_Inventory::remove_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("left");
    QTest::newRow("yes deletes") << true << "Inventory Item has beed deleted from database" << 1;
    QTest::newRow("no keeps it") << false << "Deletion has been cancelled" << 2;
}

void tst_Inventory::remove()
{
    QFETCH(bool, yes);
    QFETCH(QString, reply);
    QFETCH(int, left);
    seed(fx(), QStringLiteral("P-100"), QStringLiteral("Widget"));
    seed(fx(), QStringLiteral("P-200"), QStringLiteral("Gear"));
    InventoryWindow iw(m_fx->session());
    Drive::showActive(&iw.w);
    iw.choose(QStringLiteral("P-100"));
    // Without a preset answer the message service replies Yes, which is what lets the "yes
    // deletes" row delete.
    if (!yes)
        fx().messages().answer(Answer::No);
    // Ticking Remove asks the question at once; no toolbar key is involved.
    iw.check("chkRemove")->click();

    QCOMPARE(fx().messages().texts(),
             (QStringList{"Are you sure you want to remove this part number from the Database?",
                          reply}));
    // The first message shown is the question, and it offers Yes and No.
    QCOMPARE(fx().messages().shown().front().buttons, MessageService::Buttons::YesNo);
    QCOMPARE(fx().count(QStringLiteral("Inventory")), left);
    if (yes) {
        QCOMPARE(fx().value(QStringLiteral("SELECT ItemNo FROM Inventory")),
                 QStringLiteral("P-200"));
        // After a delete the box unticks itself, the window goes back to add mode and the item
        // leaves the list.
        QVERIFY(!iw.check("chkRemove")->isChecked());
        QVERIFY(iw.addMode());
        QCOMPARE(iw.partNo()->text(), QString());
        QCOMPARE(iw.lines(), QStringList{"P-200  Gear"});
    } else {
        // The box stays ticked and the item stays shown; unticking does nothing.
        QVERIFY(iw.check("chkRemove")->isChecked());
        QCOMPARE(iw.partNo()->text(), QStringLiteral("P-100"));
        iw.check("chkRemove")->click();
        QCOMPARE(fx().messages().texts().size(), 2);
        QCOMPARE(fx().count(QStringLiteral("Inventory")), 2);
    }
}

// Ticking Remove with no item chosen asks no question and deletes nothing, whether no item was
// ever chosen or Clear dropped the one that was.
void tst_Inventory::removeWithNothingChosen()
{
    const QString nothing = QStringLiteral("Please choose an item under Edit Item before ticking "
                                           "Remove; nothing was deleted.");
    seed(fx(), QStringLiteral("P-100"), QStringLiteral("Widget"));
    InventoryWindow iw(m_fx->session());
    Drive::showActive(&iw.w);

    // Before any choice: no question, no delete, no claim of one.
    iw.check("chkRemove")->click();
    QCOMPARE(fx().messages().texts(), QStringList{nothing});
    // The box unticks itself, so the user can tick it again once an item is chosen.
    QVERIFY(!iw.check("chkRemove")->isChecked());

    // Clear forgets the chosen item, so Remove cannot act on it unseen.
    fx().messages().clear();
    iw.choose(QStringLiteral("P-100"));
    QVERIFY(Drive::pressToolbarKey(iw.bar(), QStringLiteral("Clear")));
    QVERIFY(iw.addMode());
    QVERIFY(!iw.w.currentItemNo());
    iw.check("chkRemove")->click();
    QCOMPARE(fx().messages().texts(), QStringList{nothing});
    // The one seeded row is still there.
    QCOMPARE(fx().count(QStringLiteral("Inventory")), 1);
}

void tst_Inventory::itemNumberWithBlank()
{
    // "P" is what cutting the line at its first blank would give.
    seed(fx(), QStringLiteral("P"), QStringLiteral("Plain part"));
    seed(fx(), QStringLiteral("P 100"), QStringLiteral("Part with a blank"));
    InventoryWindow iw(m_fx->session());
    Drive::showActive(&iw.w);
    // Choosing "P 100" works on the whole number, not on the part before the blank.
    iw.choose(QStringLiteral("P 100"));
    QCOMPARE(iw.partNo()->text(), QStringLiteral("P 100"));
    QCOMPARE(iw.descp()->text(), QStringLiteral("Part with a blank"));

    Drive::type(iw.descp(), QStringLiteral("Edited"));
    QVERIFY(Drive::pressToolbarKey(iw.bar(), QStringLiteral("Edit")));
    // Only the "P 100" row took the new description; the row numbered "P" is unchanged.
    QCOMPARE(fx().rows(QStringLiteral("SELECT ItemNo, ItemDescp FROM Inventory ORDER BY ItemNo")),
             (QList<QStringList>{{"P", "Plain part"}, {"P 100", "Edited"}}));

    // Edit returned the window to add mode, so the item has to be chosen again before Remove.
    iw.choose(QStringLiteral("P 100"));
    // No answer is preset, so the question is answered Yes and the item is deleted.
    iw.check("chkRemove")->click();
    QCOMPARE(fx().messages().last(),
             QStringLiteral("Inventory Item has beed deleted from database"));
    // Only the row numbered "P" is left, so the delete used the whole number.
    QCOMPARE(fx().rows(QStringLiteral("SELECT ItemNo FROM Inventory")),
             (QList<QStringList>{{"P"}}));
}

// Each row types keys into the item drop-down and expects the completed line, the selected text
// and the part number the form then shows. "p" and "P" both complete to "P-100  Widget", selecting
// everything after the first character; "p-3" moves on to P-300 with "00  Gear" selected. A key
// that continues no line keeps the last match, and a first key matching nothing leaves all three
// empty.
void tst_Inventory::typeAhead_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("shownPartNo");
    QTest::newRow("p") << "p"
                       << "P-100  Widget"
                       << "-100  Widget"
                       << "P-100";
    QTest::newRow("P") << "P"
                       << "P-100  Widget"
                       << "-100  Widget"
                       << "P-100";
    QTest::newRow("p-3 moves on") << "p-3"
                                  << "P-300  Gear"
                                  << "00  Gear"
                                  << "P-300";
    QTest::newRow("a key no line continues changes nothing") << "pz"
                                                             << "P-100  Widget"
                                                             << "-100  Widget"
                                                             << "P-100";
    QTest::newRow("no line begins with it") << "z"
                                            << ""
                                            << ""
                                            << "";
}

void tst_Inventory::typeAhead()
{
    QFETCH(QString, keys);
    QFETCH(QString, line);
    QFETCH(QString, selected);
    QFETCH(QString, shownPartNo);
    // A-1 is seeded so that "p" has to skip a line that sorts ahead of it.
    seed(fx(), QStringLiteral("A-1"), QStringLiteral("Anchor"));
    seed(fx(), QStringLiteral("P-100"), QStringLiteral("Widget"));
    seed(fx(), QStringLiteral("P-300"), QStringLiteral("Gear"));
    InventoryWindow iw(m_fx->session());
    Drive::showActive(&iw.w);
    Drive::focus(iw.items());
    QTest::keyClicks(iw.items(), keys);
    // Delete and Backspace are pressed after the keys to show that neither breaks up the completed
    // line: the row's line and selection must still hold afterwards.
    QTest::keyClick(iw.items(), Qt::Key_Delete);
    QTest::keyClick(iw.items(), Qt::Key_Backspace);

    QCOMPARE(iw.items()->currentText(), line);
    QCOMPARE(iw.items()->lineEdit()->selectedText(), selected);
    QCOMPARE(iw.partNo()->text(), shownPartNo);
    // The window is in edit mode only when a line was chosen.
    QCOMPARE(iw.editMode(), !line.isEmpty());

    // The item type takes only listed types.
    iw.typeItemType(QStringLiteral("x"));
    // "x" matches no listed type, so the type stays as it was: Part from the chosen item, or empty
    // when no item was chosen.
    QCOMPARE(iw.types()->currentText(), line.isEmpty() ? QString() : QStringLiteral("Part"));
    // "s" picks Service whether or not an item was chosen.
    iw.typeItemType(QStringLiteral("s"));
    QCOMPARE(iw.types()->currentText(), QStringLiteral("Service"));
}

// A statement hook makes every insert into Inventory fail as if the disk were full; the window
// must report the error and keep the form, and a second press must store the same input.
void tst_Inventory::failedWriteKeepsInput()
{
    InventoryWindow iw(m_fx->session());
    Drive::showActive(&iw.w);
    Database::setStatementHook([](const QString &sql) {
        if (sql.startsWith(QLatin1String("INSERT INTO Inventory")))
            throw DbError(DbError::Kind::DiskFull, QStringLiteral("The disk is full."));
    });
    iw.fill(QStringLiteral("P-100"), QStringLiteral("Widget"), QStringLiteral("12.50"),
            QStringLiteral("p"), QStringLiteral("6.5"));
    QVERIFY(Drive::pressToolbarKey(iw.bar(), QStringLiteral("Add")));
    // The hook is removed right after the press, so the second Add at the end goes through.
    Database::setStatementHook(nullptr);

    // The message joins the window's own text with the error's text.
    QCOMPARE(fx().messages().texts(),
             QStringList{"The inventory item could not be saved. The disk is full."});
    QCOMPARE(iw.partNo()->text(), QStringLiteral("P-100"));
    QCOMPARE(iw.price()->text(), QStringLiteral("12.50"));
    QCOMPARE(iw.types()->currentText(), QStringLiteral("Part"));
    QCOMPARE(fx().count(QStringLiteral("Inventory")), 0);

    // Pressed again once the disk has room, the same input is stored.
    QVERIFY(Drive::pressToolbarKey(iw.bar(), QStringLiteral("Add")));
    // The second press stores the row from the input that was kept.
    QCOMPARE(fx().count(QStringLiteral("Inventory")), 1);
}

void tst_Inventory::unreadablePostDateRefused()
{
    // Stored as it stands, a post date that is no date would be lost.
    InventoryWindow iw(m_fx->session());
    Drive::showActive(&iw.w);
    iw.fill(QStringLiteral("P-100"), QStringLiteral("Widget"), QStringLiteral("12.50"),
            QStringLiteral("p"), QStringLiteral("6.5"));
    // This date has a day the month does not have, so it cannot be read as mm/dd/yy.
    Drive::type(iw.postDate(), QStringLiteral("02/30/26"));
    QVERIFY(Drive::pressToolbarKey(iw.bar(), QStringLiteral("Add")));
    QCOMPARE(fx().messages().texts(), QStringList{"Please enter the Post Date as mm/dd/yy."});
    // The focus goes to the post date and nothing is stored, while the other boxes keep their
    // input.
    QVERIFY(iw.postDate()->hasFocus());
    QCOMPARE(fx().count(QStringLiteral("Inventory")), 0);
    QCOMPARE(iw.partNo()->text(), QStringLiteral("P-100"));

    Drive::type(iw.postDate(), QStringLiteral("02/28/26"));
    QVERIFY(Drive::pressToolbarKey(iw.bar(), QStringLiteral("Add")));
    // A valid date is stored exactly as typed.
    QCOMPARE(fx().value(QStringLiteral("SELECT PostDate FROM Inventory")),
             QStringLiteral("02/28/26"));
}

// QTEST_MAIN creates the QApplication and runs every private slot of tst_Inventory. The moc
// include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_Inventory)
#include "tst_inventory.moc"
