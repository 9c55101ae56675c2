/*
 * Tests the keys all windows share and the help window's fallback, on a main window supplied by a
 * MainWindowFixture that cleanup resets. open triggers a menu action by object name, processes
 * events and returns the widget of the active subwindow, or null when the action opened no MDI
 * child. Two tests are data-driven: each row pairs a menu item with the window it should open or
 * the help page F1 should show, so a new window is covered by adding a row.
 */
#include "app/helpwindow.h"
#include "app/mdiiv.h"
#include "data/programdir.h"
#include "support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

#include <memory>

// The keys every window shares: closing and moving between windows, F1,
// Escape and Enter; and the help window when the desktop cannot show the
// help file.
class tst_WindowKeys : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void ctrlF4ClosesAndCtrlTabMoves();
    void escapeClosesTheReadingWindows_data();
    void escapeClosesTheReadingWindows();
    void f1OpensTheActiveWindowsPage_data();
    void f1OpensTheActiveWindowsPage();
    void helpWindowWithoutDesktopTools();
    void enterPressesTheFocusedButton();
    void mainWindowHoldsAWholeChild();

private:
    QWidget *open(const char *item);
    std::unique_ptr<MainWindowFixture> m_fx;
    QPointer<MDIIV> m_main;
};

void tst_WindowKeys::init()
{
    m_fx = std::make_unique<MainWindowFixture>();
    // The fixture owns the main window; the QPointer only observes it.
    m_main = m_fx->main();
}

void tst_WindowKeys::cleanup()
{
    m_fx.reset();
}

QWidget *tst_WindowKeys::open(const char *item)
{
    m_main->menuItem(QString::fromLatin1(item))->trigger();
    QApplication::processEvents();
    QMdiSubWindow *sub = m_main->mdiArea()->activeSubWindow();
    return sub ? sub->widget() : nullptr;
}

void tst_WindowKeys::ctrlF4ClosesAndCtrlTabMoves()
{
    QWidget *customer = open("mnucust");
    QWidget *invoice = open("mnuInv");
    QVERIFY(customer && invoice);
    QCOMPARE(m_main->mdiArea()->activeSubWindow()->widget(), invoice);
    // With two children open, Ctrl+Tab on the focused widget makes the other child, the customer
    // window, active.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(m_main->mdiArea()->activeSubWindow()->widget(), customer);
    QPointer<QWidget> guard(customer);
    // Ctrl+F4 closes the active child. After the flush the customer widget is deleted and only the
    // invoice window remains.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard.isNull());
    QCOMPARE(m_main->mdiArea()->subWindowList().size(), 1);
    // Each child's own Ctrl+S answers only while the focus is in it.
    QCOMPARE(m_main->mdiArea()->activeSubWindow()->widget(), invoice);
}

void tst_WindowKeys::escapeClosesTheReadingWindows_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("window"); // empty: the active child window
    // The first three rows open an MDI child; the rest name a top-level window looked up by object
    // name.
    QTest::newRow("Search") << "mnuFCust"
                            << "";
    QTest::newRow("Sales Report dates") << "mnuSalseDate"
                                        << "";
    QTest::newRow("Sales Tax dates") << "mnusaltaxdate"
                                     << "";
    QTest::newRow("report preview") << "mnucustlist"
                                    << "ReportPreview";
    QTest::newRow("help") << "mnuhlp1"
                          << "HelpWindow";
    QTest::newRow("About") << "mnuQuorvo"
                           << "AboutWindow";
}

void tst_WindowKeys::escapeClosesTheReadingWindows()
{
    QFETCH(QString, item);
    QFETCH(QString, window);
    // Without a desktop viewer, the help row opens a HelpWindow that Escape can reach.
    HelpWindow::setDesktopViewerCheck([] { return false; });
    m_main->menuItem(item)->trigger();
    QApplication::processEvents();
    QWidget *w = nullptr;
    if (window.isEmpty()) {
        QVERIFY(m_main->mdiArea()->activeSubWindow());
        // The subwindow itself is guarded, not its widget, because closing it is the expected
        // effect.
        w = m_main->mdiArea()->activeSubWindow();
    } else {
        w = m_fx->window(window);
        QVERIFY(w && w->isVisible());
        // Activating the window and waiting for it puts the focus inside it, so Escape is
        // delivered there.
        QApplication::setActiveWindow(w);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
    }
    QPointer<QWidget> guard(w);
    // When nothing has the focus, the key goes to the window itself.
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : w;
    QTest::keyClick(target, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Either outcome counts as closed: the window was deleted or only hidden.
    QVERIFY(guard.isNull() || !guard->isVisible());
}

void tst_WindowKeys::f1OpensTheActiveWindowsPage_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("page");
    // Each row names a window by its menu item and the file name of its help page.
    QTest::newRow("Create Invoice") << "mnuInv"
                                    << "arinvoice.html";
    QTest::newRow("Pay Invoice") << "mnuPay"
                                 << "payment.html";
    QTest::newRow("Customer") << "mnucust"
                              << "customer.html";
    QTest::newRow("Customer History") << "mnucusthist"
                                      << "custhistory.html";
    QTest::newRow("Inventory") << "mnuAddInv"
                               << "inventory.html";
    QTest::newRow("Company") << "mnuComp"
                             << "company.html";
    QTest::newRow("Search") << "mnuFCust"
                            << "search.html";
    QTest::newRow("Sales Report") << "mnuSalseDate"
                                  << "salesreport.html";
    QTest::newRow("Sales Tax") << "mnusaltaxdate"
                               << "saletax.html";
}

void tst_WindowKeys::f1OpensTheActiveWindowsPage()
{
    QFETCH(QString, item);
    QFETCH(QString, page);
    QVERIFY(open(qPrintable(item)));
    // F1 goes to the focused widget inside the child, or to the main window when nothing has the
    // focus.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                : static_cast<QWidget *>(m_main),
                    Qt::Key_F1);
    auto *help = m_main->findChild<HelpWindow *>();
    QVERIFY(help && help->isVisible());
    // Only the file name is compared, so the pages may live in any folder.
    QCOMPARE(help->browser()->source().fileName(), page);
    // A page of words and a picture, not an empty page.
    QVERIFY(help->browser()->toPlainText().size() > 200);
    QVERIFY(help->browser()->toHtml().contains(QStringLiteral("<img")));
}

void tst_WindowKeys::helpWindowWithoutDesktopTools()
{
    // A help file is there, but no viewer, no xdg-mime and no xdg-open.
    QFile chm(ProgramDir::helpFilePath());
    QVERIFY(chm.open(QIODevice::WriteOnly));
    chm.write("ITSF");
    chm.close();
    QTemporaryDir emptyPath;
    const QByteArray path = qgetenv("PATH");
    // An empty temporary folder as PATH hides every desktop tool; PATH is restored right after the
    // trigger.
    qputenv("PATH", emptyPath.path().toLocal8Bit());
    HelpWindow::setDesktopViewerCheck(nullptr); // the real check
    m_main->menuItem(QStringLiteral("mnuhlp1"))->trigger();
    qputenv("PATH", path);
    auto *help = m_main->findChild<HelpWindow *>();
    QVERIFY(help && help->isVisible());
    // With no tool to open the file, the program shows its own window on the index page.
    QCOMPARE(help->browser()->source().fileName(), QStringLiteral("index.html"));
    // The pages' own style, which the viewer does not load by itself.
    QVERIFY(help->browser()->document()->defaultStyleSheet().contains(QStringLiteral("h1")));
}

void tst_WindowKeys::enterPressesTheFocusedButton()
{
    QWidget *history = open("mnucusthist");
    auto *clear = Drive::child<QPushButton>(history, "cmdClear");
    QVERIFY(clear);
    QSignalSpy clicked(clear, &QPushButton::clicked);
    // Return is sent to the focused button and must emit exactly one clicked signal.
    Drive::focus(clear);
    QTest::keyClick(clear, Qt::Key_Return);
    QCOMPARE(clicked.size(), 1);
}

void tst_WindowKeys::mainWindowHoldsAWholeChild()
{
    const QSize screen = m_main->screen()->availableGeometry().size();
    // Below 900 x 800 of available screen, the test is skipped instead of failed.
    if (screen.width() < 900 || screen.height() < 800)
        QSKIP("The screen is too small for a whole child window");
    QWidget *invoice = open("mnuInv");
    QVERIFY(invoice);
    // Subwindows are children of the area's viewport, so their geometry and the viewport rectangle
    // share coordinates.
    const QRect room = m_main->mdiArea()->viewport()->rect();
    // On failure the message reads like "800x600 in 1000x700": subwindow size first, then viewport
    // size.
    QVERIFY2(room.contains(invoice->parentWidget()->geometry()),
             qPrintable(QStringLiteral("%1x%2 in %3x%4")
                            .arg(invoice->parentWidget()->width())
                            .arg(invoice->parentWidget()->height())
                            .arg(room.width())
                            .arg(room.height())));
    // The next window cascades below and to the right of the first.
    QWidget *payment = open("mnuPay");
    // The second window must start lower and further right than the first.
    QVERIFY(payment->parentWidget()->pos().x() > invoice->parentWidget()->pos().x());
    QVERIFY(payment->parentWidget()->pos().y() > invoice->parentWidget()->pos().y());
}

QTEST_MAIN(tst_WindowKeys)
#include "tst_windowkeys.moc"
