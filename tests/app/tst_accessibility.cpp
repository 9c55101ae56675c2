/*
 * Opens windows from a test main window's menu and checks them through Qt's accessibility
 * interfaces, as a screen reader sees them. The misnamed helper walks a window's accessible tree
 * and keeps the widgets that take input. It compares each one's accessible name with the text of
 * the label whose buddy it is, and it also reports input widgets the walk never reached. The first
 * test runs this check before and after picking the last entry of each drop-down. The second test
 * checks that separate windows report a Window or Dialog role and their title as name.
 */
#include "app/helpwindow.h"
#include "app/mdiiv.h"
#include "data/database.h"
#include "support/testsupport.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSpinBox>
#include <QTest>

#include <memory>

// What a screen reader finds in each window: every control that takes
// input is named, by its label where it has one, before and after a
// choice; the program's own top-level windows are windows or dialogs.
class tst_Accessibility : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everyInputControlIsNamedByItsLabel_data();
    void everyInputControlIsNamedByItsLabel();
    void topLevelWindowsAreWindowsOrDialogs_data();
    void topLevelWindowsAreWindowsOrDialogs();

private:
    // A new fixture for each test row, built in init and dropped in cleanup, so every row starts
    // from a fresh main window and database.
    std::unique_ptr<MainWindowFixture> m_fx;
    // QPointer turns null if the main window is destroyed first, instead of dangling.
    QPointer<MDIIV> m_main;
};

namespace {

// Drops every ampersand and collapses whitespace, so "&Start  Date" compares as "Start Date".
QString labelText(const QLabel *label)
{
    QString text = label->text();
    text.remove(QLatin1Char('&'));
    return text.simplified();
}

// True for line edits, combos, item views, check boxes, plain text edits and spin boxes, but false
// for any widget nested inside a combo, spin box or item view, since those are parts of the outer
// control.
bool takesInput(const QWidget *w)
{
    // The text box and drop-down list inside a combo are parts of it, as
    // is a table's header.
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        if (qobject_cast<const QComboBox *>(p) || qobject_cast<const QAbstractSpinBox *>(p) ||
            qobject_cast<const QAbstractItemView *>(p))
            return false;
    }
    // Excluded by class name, since this class is private to Qt and has no public type to cast to.
    if (w->inherits("QComboBoxPrivateContainer"))
        return false;
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QAbstractItemView *>(w) || qobject_cast<const QCheckBox *>(w) ||
           qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w);
}

// Every accessible object under the interface, depth first.
void walk(QAccessibleInterface *iface, QList<QAccessibleInterface *> &out, int depth = 0)
{
    // Null children are skipped, and the recursion stops below 40 levels.
    if (!iface || depth > 40)
        return;
    out << iface;
    // Cells of long lists are not controls; their table is.
    if (iface->tableInterface())
        return;
    for (int i = 0; i < iface->childCount(); ++i)
        walk(iface->child(i), out, depth + 1);
}

// Names that are wrong: empty, or not the label's text.
QStringList misnamed(QWidget *window)
{
    // Maps each buddied widget to its label's cleaned text; when two labels share one buddy, the
    // one found later replaces the earlier.
    QHash<const QWidget *, QString> labels;
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        if (label->buddy())
            labels.insert(label->buddy(), labelText(label));
    }
    QList<QAccessibleInterface *> all;
    walk(QAccessible::queryAccessibleInterface(window), all);
    QStringList wrong;
    QSet<const QWidget *> seen;
    // Only visible input widgets are judged, and each judged widget is recorded in seen for the
    // second pass.
    for (QAccessibleInterface *iface : std::as_const(all)) {
        auto *w = qobject_cast<QWidget *>(iface->object());
        if (!w || !w->isVisibleTo(window) || !takesInput(w))
            continue;
        seen.insert(w);
        const QString name = iface->text(QAccessible::Name);
        const QString value = iface->text(QAccessible::Value);
        // A box that carries a name of its own (one of several boxes behind
        // one label, or a label that is an instruction) keeps that name.
        const QString expected = w->accessibleName().isEmpty() ? labels.value(w) : QString();
        // A combo whose name equals its non-empty value took its name from the current entry, e.g.
        // a combo showing Widget and named Widget.
        const bool nameIsChoice = qobject_cast<QComboBox *>(w) && !value.isEmpty() && name == value;
        // Fails on a blank name, a name copied from the choice, or, where a label is expected, a
        // name that differs from it after whitespace is collapsed; the message gives the widget's
        // objectName.
        if (name.trimmed().isEmpty() || nameIsChoice ||
            (!expected.isEmpty() && name.simplified() != expected))
            wrong << QStringLiteral("%1 named \"%2\"%3")
                         .arg(w->objectName(), name,
                              expected.isEmpty() ? QString()
                                                 : QStringLiteral(", label \"%1\"").arg(expected));
    }
    // The walk reaches every input control the window shows.
    for (QWidget *w : window->findChildren<QWidget *>()) {
        // Widgets hidden relative to the window are skipped in both passes, so a hidden box is
        // never reported.
        if (w->isVisibleTo(window) && takesInput(w) && !seen.contains(w))
            wrong << w->objectName() + QStringLiteral(" not in the accessible tree");
    }
    return wrong;
}

} // namespace

void tst_Accessibility::init()
{
    m_fx = std::make_unique<MainWindowFixture>();
    m_main = m_fx->main();
    Database db = m_fx->db();
    // One inventory item and one invoice give the drop-downs and lists in the opened windows
    // entries to pick.
    QVERIFY_DB(db.insertRecord(QStringLiteral("Inventory"),
                               {{QStringLiteral("ItemNo"), QStringLiteral("A100")},
                                {QStringLiteral("ItemDescp"), QStringLiteral("Widget")},
                                {QStringLiteral("ItemPrice1"), QStringLiteral("12.5")},
                                {QStringLiteral("ItemType"), QStringLiteral("Part")}}));
    QVERIFY_DB(db.insertRecord(QStringLiteral("ARINVOICE"),
                               {{QStringLiteral("CustInv"), 1},
                                {QStringLiteral("CustID"), QStringLiteral("ACM-1")},
                                {QStringLiteral("InvDate"), QStringLiteral("2026-12-01")},
                                {QStringLiteral("Total"), QStringLiteral("25")}}));
}

void tst_Accessibility::cleanup()
{
    m_fx.reset();
}

void tst_Accessibility::everyInputControlIsNamedByItsLabel_data()
{
    QTest::addColumn<QString>("item");
    QTest::newRow("Create Invoice") << "mnuInv";
    QTest::newRow("Pay Invoice") << "mnuPay";
    QTest::newRow("Customer") << "mnucust";
    QTest::newRow("Customer History") << "mnucusthist";
    QTest::newRow("Inventory") << "mnuAddInv";
    QTest::newRow("Company") << "mnuComp";
    QTest::newRow("Sales by date") << "mnuSalseDate";
    QTest::newRow("Sales tax by date") << "mnusaltaxdate";
}

void tst_Accessibility::everyInputControlIsNamedByItsLabel()
{
    QFETCH(QString, item);
    // Triggers the menu action by its object name; the window it opens must become the active MDI
    // subwindow.
    m_main->menuItem(item)->trigger();
    QMdiSubWindow *sub = m_main->mdiArea()->activeSubWindow();
    QVERIFY(sub);
    QWidget *window = sub->widget();
    // Lets queued events run before the accessible tree is walked.
    QApplication::processEvents();
    QStringList wrong = misnamed(window);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));

    // After a choice in every drop-down the names are still the labels'.
    int chosen = 0;
    for (QComboBox *combo : window->findChildren<QComboBox *>()) {
        if (!combo->isVisibleTo(window) || combo->count() == 0)
            continue;
        // Picks the last entry, which differs from the first whenever the combo holds two or more.
        combo->setCurrentIndex(combo->count() - 1);
        QApplication::processEvents();
        ++chosen;
        // The choice is the combo's value, not its name.
        if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(combo))
            QCOMPARE(iface->text(QAccessible::Value), combo->currentText());
    }
    wrong = misnamed(window);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    // These four windows must have at least one visible, non-empty drop-down, so for them the
    // check after a choice is not vacuous.
    if (item == u"mnuInv" || item == u"mnuPay" || item == u"mnuAddInv" || item == u"mnucusthist")
        QVERIFY(chosen > 0);
}

void tst_Accessibility::topLevelWindowsAreWindowsOrDialogs_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("objectName");
    QTest::newRow("report preview") << "mnuinvlist"
                                    << "ReportPreview";
    QTest::newRow("help") << "mnuhlp1"
                          << "HelpWindow";
    QTest::newRow("backup") << "munBack"
                            << "Backup";
    QTest::newRow("about") << "mnuQuorvo"
                           << "AboutWindow";
}

void tst_Accessibility::topLevelWindowsAreWindowsOrDialogs()
{
    QFETCH(QString, item);
    QFETCH(QString, objectName);
    // The desktop-viewer check is forced to answer false, so the help row does not depend on what
    // the machine has installed.
    HelpWindow::setDesktopViewerCheck([] { return false; });
    m_main->menuItem(item)->trigger();
    QApplication::processEvents();
    // Looked up by object name through the fixture rather than as the active MDI subwindow.
    QWidget *window = m_fx->window(objectName);
    QVERIFY(window);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(window);
    QVERIFY(iface);
    const QAccessible::Role role = iface->role();
    // On failure the role number is printed in hexadecimal.
    QVERIFY2(role == QAccessible::Window || role == QAccessible::Dialog,
             qPrintable(QString::number(role, 16)));
    // The accessible name must match the window title.
    QCOMPARE(iface->text(QAccessible::Name), window->windowTitle());
    const QStringList wrong = misnamed(window);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
}

QTEST_MAIN(tst_Accessibility)
#include "tst_accessibility.moc"
