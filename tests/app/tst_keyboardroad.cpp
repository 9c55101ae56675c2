/*
 * Drives one invoice through the whole program using only simulated key presses, and checks the
 * database rows and message boxes each step leaves behind. init builds a fresh program fixture
 * with the report files and shows the main window. cleanup deletes that window, flushes deferred
 * deletes and drops the fixture, so the test starts and ends with no database of its own. The
 * helpers key, typeText, tabTo and menu all send keys to whatever widget holds the focus at that
 * moment, then process events, so each step sees the state the previous one left. box searches
 * only the active MDI child, so a step must open its window before it looks up boxes by name.
 */
#include "app/mdiiv.h"
#include "data/dates.h"
#include "reports/reportcontrol.h"
#include "support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>

#include <memory>

// One invoice's whole road driven from the keyboard alone: menus with Alt
// and the arrows, boxes reached with Tab, drop-downs by typing, the
// toolbar by its shortcuts, lists with the arrows and Enter, windows
// closed with Ctrl+F4 and Escape.
class tst_KeyboardRoad : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void oneInvoiceFromCompanyToAgingReport();

private:
    // Alt+mnemonic opens the menu; Down until the item; Enter.
    bool menu(Qt::Key mnemonic, const QString &item);
    // Tab until the widget has the focus; false when Tab never gets there.
    bool tabTo(QWidget *target);
    // Reads the focus widget again for every character, so if a character moves the focus, the
    // rest of the text goes to the new widget.
    void typeText(const QString &text);
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The widget held by the active MDI subwindow, or null when no child is active, for example
    // right after Ctrl+F4 closes the last one.
    QWidget *active() const;
    // Returns null when no child is active or no descendant has that object name; tabTo then fails
    // at once instead of pressing Tab.
    template <class T> T *box(const char *name) const
    {
        QWidget *w = active();
        return w ? w->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }

    // Owns the program directory and database for one test; it is reset only after the main window
    // is gone.
    std::unique_ptr<ProgramFixture> m_fx;
    // A QPointer, so cleanup sees null if the window was already destroyed; deleting null does
    // nothing.
    QPointer<MDIIV> m_main;
};

void tst_KeyboardRoad::init()
{
    m_fx = std::make_unique<ProgramFixture>();
    // The report files are copied before the window is built, so the report menu at the end of the
    // test finds them in the fixture's directory.
    Fixtures::copyReports(m_fx->dir());
    m_main = new MDIIV;
    Drive::showActive(m_main);
}

void tst_KeyboardRoad::cleanup()
{
    // The window goes first, and posted deleteLater calls are flushed next, so no child window
    // outlives the fixture's database.
    delete m_main.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_fx.reset();
}

QWidget *tst_KeyboardRoad::active() const
{
    QMdiSubWindow *sub = m_main->mdiArea()->activeSubWindow();
    return sub ? sub->widget() : nullptr;
}

void tst_KeyboardRoad::key(int k, Qt::KeyboardModifiers modifiers)
{
    // Falls back to the active top-level window when nothing has the focus, so keys such as Ctrl+S
    // still reach the program.
    QWidget *target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    QTest::keyClick(target, Qt::Key(k), modifiers);
    // Lets slots and posted events run before the caller checks the result.
    QApplication::processEvents();
}

void tst_KeyboardRoad::typeText(const QString &text)
{
    for (const QChar c : text)
        QTest::keyClicks(QApplication::focusWidget(), QString(c));
    QApplication::processEvents();
}

bool tst_KeyboardRoad::tabTo(QWidget *target)
{
    // Checks the focus before each Tab, so a target that already has it costs no key; sixty
    // presses bound the search.
    for (int i = 0; i < 60 && target; ++i) {
        if (QApplication::focusWidget() == target)
            return true;
        key(Qt::Key_Tab);
    }
    // Covers the focus reached by the sixtieth Tab, which the loop itself never checks.
    return target && QApplication::focusWidget() == target;
}

bool tst_KeyboardRoad::menu(Qt::Key mnemonic, const QString &item)
{
    // Sent to the main window, where Alt plus the mnemonic opens that menu's popup.
    QTest::keyClick(m_main, mnemonic, Qt::AltModifier);
    QApplication::processEvents();
    // Matches the highlighted action by object name, not by caption. A fresh popup has no
    // highlighted action, so the first Down selects the first item. At most thirty moves are
    // tried, and the function fails as soon as no popup is open.
    for (int i = 0; i < 30; ++i) {
        auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!popup)
            return false;
        if (popup->activeAction() && popup->activeAction()->objectName() == item) {
            QTest::keyClick(popup, Qt::Key_Return);
            QApplication::processEvents();
            return true;
        }
        QTest::keyClick(popup, Qt::Key_Down);
    }
    return false;
}

void tst_KeyboardRoad::oneInvoiceFromCompanyToAgingReport()
{
    // The fixture records message boxes instead of showing them; texts() lists what was shown
    // since the last clear().
    auto &messages = m_fx->messages();
    // Formatted the way the program stores dates, for comparison with PayDate in the payment rows.
    const QString today = Dates::toText(QDate::currentDate());

    // The company.
    QVERIFY(menu(Qt::Key_O, QStringLiteral("mnuComp")));
    // The Company window must be the active child before its boxes are looked up.
    QVERIFY(active() && active()->objectName() == u"Company");
    const std::pair<const char *, const char *> company[] = {
        {"Text1_0", "Quorvo Supplies"}, {"Text1_1", "9 Dock Rd"},
        {"Text1_2", "Portland"},        {"Text1_3", "OR"},
        {"Text1_4", "97201"},           {"Text1_5", "555-0199"}};
    for (const auto &[name, text] : company) {
        QVERIFY2(tabTo(box<QWidget>(name)), name);
        typeText(QString::fromLatin1(text));
    }
    // Saving the company is the one step that confirms with a message.
    key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(messages.texts(), QStringList{"Company information has been added to the Database."});
    // Ctrl+F4 closes the active child; with no other child open, active() becomes null.
    key(Qt::Key_F4, Qt::ControlModifier);
    QVERIFY(!active());

    // The customer.
    messages.clear();
    // A customer save shows no message, so the checks below use an emptied list.
    QVERIFY(menu(Qt::Key_O, QStringLiteral("mnucust")));
    const std::pair<const char *, const char *> customer[] = {
        {"Text1", "Acme Supply"}, {"Text2", "1 Main St"}, {"Text3", "Springfield"},
        {"Text4", "IL"},          {"Text5", "62701"},     {"Text6", "555-0100"}};
    for (const auto &[name, text] : customer) {
        QVERIFY2(tabTo(box<QWidget>(name)), name);
        typeText(QString::fromLatin1(text));
    }
    key(Qt::Key_Tab);
    key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(messages.texts(), QStringList());
    // The customer ID is generated by the program, so it is read back here and compared with the
    // invoice row later.
    const QString custId = m_fx->value(QStringLiteral("SELECT CustID FROM Customer"));
    QVERIFY(!custId.isEmpty());
    key(Qt::Key_F4, Qt::ControlModifier);

    // Two items, the first taxable.
    QVERIFY(menu(Qt::Key_O, QStringLiteral("mnuAddInv")));
    struct Item
    {
        const char *no, *descp, *price, *type;
        bool taxable;
    };
    // Both items are entered in the same window, which stays open; each Ctrl+S must save without
    // any message.
    for (const Item &item :
         {Item{"A100", "Widget", "12.50", "P", true}, Item{"B200", "Bolt", "0.75", "P", false}}) {
        QVERIFY(tabTo(box<QWidget>("Text1_0")));
        typeText(QString::fromLatin1(item.no));
        QVERIFY(tabTo(box<QWidget>("Text1_1")));
        typeText(QString::fromLatin1(item.descp));
        QVERIFY(tabTo(box<QWidget>("Text1_2")));
        typeText(QString::fromLatin1(item.price));
        QVERIFY(tabTo(box<QWidget>("combItemType")));
        // Typing the first letter picks the drop-down entry; "P" is stored as "Part", as the query
        // below shows.
        typeText(QString::fromLatin1(item.type));
        if (item.taxable) {
            // Space toggles the check box, and only then is the rate box reached and filled.
            QVERIFY(tabTo(box<QWidget>("chkTax")));
            key(Qt::Key_Space);
            QVERIFY(tabTo(box<QWidget>("txtTaxRate")));
            typeText(QStringLiteral("8"));
        }
        key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(messages.texts(), QStringList());
    }
    // Numbers come back without trailing zeros (12.50 reads "12.5"), the flag reads True or False,
    // and the untaxed item's rate is 0.
    QCOMPARE(m_fx->rows(QStringLiteral(
                 "SELECT ItemNo, ItemPrice1, ItemType, Taxable, TaxRate FROM Inventory "
                 "ORDER BY ItemNo")),
             (QList<QStringList>{{"A100", "12.5", "Part", "True", "8"},
                                 {"B200", "0.75", "Part", "False", "0"}}));
    key(Qt::Key_F4, Qt::ControlModifier);

    // The invoice: three lines, tax, freight and a down payment.
    QVERIFY(menu(Qt::Key_O, QStringLiteral("mnuInv")));
    QVERIFY(tabTo(box<QWidget>("combCustID")));
    // Only one customer exists, so the single letter selects it.
    typeText(QStringLiteral("A"));
    QVERIFY(tabTo(box<QWidget>("txtCustPO")));
    typeText(QStringLiteral("PO-1"));
    QVERIFY(tabTo(box<QWidget>("cmdTerms")));
    typeText(QStringLiteral("N"));
    // Parts are picked by their first letter: "A" gives A100 and "B" gives B200.
    const std::pair<const char *, const char *> lines[] = {{"A", "2"}, {"B", "10"}, {"A", "1"}};
    for (const auto &[part, qty] : lines) {
        QVERIFY(tabTo(box<QWidget>("combInvPartNo")));
        typeText(QString::fromLatin1(part));
        QVERIFY(tabTo(box<QWidget>("txtInvQty")));
        typeText(QString::fromLatin1(qty));
        QVERIFY(tabTo(box<QWidget>("txtInvPrice")));
        key(Qt::Key_Tab); // leaving the price adds the line
    }
    QVERIFY(tabTo(box<QWidget>("txtFrt")));
    typeText(QStringLiteral("5"));
    QVERIFY(tabTo(box<QWidget>("txtDownPay")));
    typeText(QStringLiteral("10"));
    // 3 x 12.50 + 10 x 0.75 = 45.00; tax 8 % of 37.50 = 3.00; + 5 - 10.
    QCOMPARE(box<QLineEdit>("txtTotal")->text(), QStringLiteral("43.00"));
    key(Qt::Key_S, Qt::ControlModifier);
    // Saving may show at most one message; when more appear, all of them are printed joined by
    // "|".
    QVERIFY2(messages.texts().size() <= 1, qPrintable(messages.texts().join(u'|')));
    // This is the first invoice, so its number is 1. SalesTax is 3, and Paid stays False until
    // payments are recorded.
    QCOMPARE(m_fx->rows(QStringLiteral("SELECT CustInv, CustID, CustPO, SalesTax, Frt, DownPrePay, "
                                       "Total, Paid FROM ARINVOICE")),
             (QList<QStringList>{{"1", custId, "PO-1", "3", "5", "10", "43", "False"}}));
    // RTRIM strips any padding from the stored item number. rowid keeps the entry order, and
    // subTotal is qty times price, for example 2 x 12.5 = 25.
    QCOMPARE(
        m_fx->rows(QStringLiteral("SELECT RTRIM(ItemNo), Qty, subTotal FROM ARINVDETAIL "
                                  "ORDER BY rowid")),
        (QList<QStringList>{{"A100", "2", "25"}, {"B200", "10", "7.5"}, {"A100", "1", "12.5"}}));
    key(Qt::Key_F4, Qt::ControlModifier);

    // A partial and a final payment, the invoice chosen with Enter.
    messages.clear();
    QVERIFY(menu(Qt::Key_O, QStringLiteral("mnuPay")));
    // The payments are 20 and then 23.00; together they reach the 43.00 total, so only the second
    // one settles the invoice.
    for (const auto &[amount, check] : {std::pair{"20", "101"}, std::pair{"23.00", "102"}}) {
        QVERIFY(tabTo(box<QWidget>("combCustID")));
        typeText(QStringLiteral("A"));
        // In the list of open invoices, Down selects the first row and Enter loads it. That fills
        // labInvNum and moves the focus straight to the amount box.
        QVERIFY(tabTo(box<QWidget>("List2")));
        key(Qt::Key_Down);
        key(Qt::Key_Return);
        QCOMPARE(box<QLabel>("labInvNum")->text(), QStringLiteral("1"));
        QCOMPARE(QApplication::focusWidget(), box<QWidget>("Text1"));
        typeText(QString::fromLatin1(amount));
        QVERIFY(tabTo(box<QWidget>("txtCheckNo")));
        typeText(QString::fromLatin1(check));
        key(Qt::Key_S, Qt::ControlModifier);
        QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join(u'|')));
    }
    // After the first row, 20 of 43 is paid, so Paid is False; after the second, 20 + 23 = 43, so
    // it is True. Both rows carry today's date.
    QCOMPARE(m_fx->rows(QStringLiteral("SELECT CustInv, AmtPaid, PayDate, Paid FROM "
                                       "AmountPaid ORDER BY rowid")),
             (QList<QStringList>{{"1", "20", today, "False"}, {"1", "23", today, "True"}}));
    // The invoice is marked paid and keeps the check number of the last payment.
    QCOMPARE(m_fx->rows(QStringLiteral("SELECT Paid, CheckNo FROM ARINVOICE")),
             (QList<QStringList>{{"True", "102"}}));
    key(Qt::Key_F4, Qt::ControlModifier);
    QVERIFY(m_main->mdiArea()->subWindowList().isEmpty());

    // The aging report, shown and closed with Escape.
    QVERIFY(menu(Qt::Key_R, QStringLiteral("mnuAR")));
    QWidget *preview = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->objectName() == u"ReportPreview")
            preview = w;
    }
    QVERIFY(preview);
    // Escape may delete the preview, so the guard lets the final check tell deletion and hiding
    // apart.
    QPointer<QWidget> guard(preview);
    // Both activation calls and the wait are needed so that key() finds the focus inside the
    // preview and not in the main window.
    preview->activateWindow();
    QApplication::setActiveWindow(preview);
    QVERIFY(QTest::qWaitForWindowActive(preview));
    key(Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Either outcome counts as closed: the preview was deleted or only hidden.
    QVERIFY(guard.isNull() || !guard->isVisible());
}

QTEST_MAIN(tst_KeyboardRoad)
#include "tst_keyboardroad.moc"
