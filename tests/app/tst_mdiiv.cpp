/*
 * Checks the main MDI window's frame: caption, size, icon and status bar, the whole menu tree, and
 * opening one child per kind through showChild. It also covers the Windows list, Exit, the About
 * and help windows, and the web commands. init gives each test a fresh fixture and a main window
 * with WA_DeleteOnClose, so triggering Exit destroys it and turns m_main null. cleanup deletes
 * what remains, including any AboutWindow, which has no parent and would otherwise survive the
 * test. Child windows come from factory lambdas passed to showChild, and counting their calls
 * shows whether a new widget was made or an open one was reused.
 */
#include "app/aboutwindow.h"
#include "app/helpwindow.h"
#include "app/mdiiv.h"
#include "data/programdir.h"
#include "support/testsupport.h"

#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTextBrowser>

namespace {

// Walks the menu bar: "name|caption" per item, "name|-" for separators,
// "[" and "]" around submenus.
QStringList menuTree(const QList<QAction *> &actions)
{
    // Recurses into each submenu in action order, so the flat list keeps the nesting; for example,
    // a menu with one submenu item reads "File|&File", "[", "sub|Item", "]".
    QStringList out;
    for (QAction *a : actions) {
        if (a->isSeparator()) {
            // Separators show their object name with "-", so a separator without a name reads
            // "|-".
            out << a->objectName() + QStringLiteral("|-");
            continue;
        }
        out << a->objectName() + QLatin1Char('|') + a->text();
        if (QMenu *sub = a->menu()) {
            out << QStringLiteral("[");
            out << menuTree(sub->actions());
            out << QStringLiteral("]");
        }
    }
    return out;
}

// The program ends when no top-level window is left visible.
int visibleTopLevels()
{
    // Each visible window adds 1 and each hidden one adds 0.
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        n += w->isVisible();
    return n;
}

// Installed as the handler for https links through QDesktopServices, so the web commands are
// recorded in order instead of opening a browser.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    // Must stay a slot with a QUrl argument, since the handler is invoked by its name "open".
    void open(const QUrl &url) { urls << url; }
};

} // namespace

class tst_MDIIV : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void captionSizeAndStatusBar();
    void menusInOrder();
    void noShortcutKeys();
    void oneWindowPerKind();
    void windowListShowsOpenChildren();
    void exitUnloadsEveryChild();
    void aboutWindowOutlivesExit();
    void webCommandsOpenTheMakersPages();
    void helpFallsBackToOwnWindow();
    void startTouchesNoDatabase();

private:
    std::unique_ptr<ProgramFixture> m_fx;
    QPointer<MDIIV> m_main;
};

void tst_MDIIV::init()
{
    m_fx = std::make_unique<ProgramFixture>();
    m_main = new MDIIV;
    m_main->setAttribute(Qt::WA_DeleteOnClose);
    Drive::showActive(m_main);
}

void tst_MDIIV::cleanup()
{
    delete m_main.data();
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<AboutWindow *>(w))
            delete w;
    }
    m_fx.reset();
}

void tst_MDIIV::captionSizeAndStatusBar()
{
    // The same web address also appears in a Help menu caption and as the host of the first
    // recorded link.
    QCOMPARE(m_main->windowTitle(), QStringLiteral("Quorvo - ") + MDIIV::webAddress());
    // At least the standard size; larger where the screen has room for a
    // whole 800 x 600 child window below the menus.
    QVERIFY(m_main->width() >= 800 && m_main->height() >= 600);
    QVERIFY(!m_main->windowIcon().isNull());
    // The icon's first available size must be 40 x 40.
    QCOMPARE(m_main->windowIcon().availableSizes().value(0), QSize(40, 40));
    QCOMPARE(m_main->statusPanel(0)->text(), QStringLiteral("Quorvo 3.6"));
    QCOMPARE(m_main->statusPanel(1)->text(),
             QDate::currentDate().toString(QStringLiteral("MM/dd/yy")));
}

void tst_MDIIV::menusInOrder()
{
    const QString web = QStringLiteral("Go to ") + MDIIV::webAddress();
    // Names are compared exactly as the menus define them, separators included, in bar order, with
    // each submenu bracketed.
    const QStringList expected = {"mnuFile|&File",
                                  "[",
                                  "munBack|Backup Database",
                                  "mnuCompt|Compact Database",
                                  "mnuCheck|Check Database",
                                  "mnudbsep|-",
                                  "mnuDel|Delete Invoice",
                                  "[",
                                  "mnuDelall|Delete All",
                                  "mnuDelOne|Delete One",
                                  "]",
                                  "mnuExsep|-",
                                  "mnuExit|E&xit",
                                  "]",
                                  "mnuOpt|&Options",
                                  "[",
                                  "mnuInv|Create Invoice",
                                  "mnuPay|Pay Invoice",
                                  "mnusep1|-",
                                  "mnucust|Create/Edit Customer",
                                  "mnucusthist|View Customer History",
                                  "mnusep2|-",
                                  "mnuAddInv|Add/Edit Inventory Item",
                                  "mnusep7|-",
                                  "mnuComp|Setup Company",
                                  "]",
                                  "mnuRep|&Reports",
                                  "[",
                                  "mnuAR|AR Report",
                                  "mnuARAsOf|Aging As Of...",
                                  "mnucustlist|Customer List",
                                  "mnucusthistrpt|Customer Payment History",
                                  "[",
                                  "mnucusthistcust|By Customer",
                                  "mnucusthistfull|Full Report",
                                  "]",
                                  "mnuCuststmt|Customer Statement",
                                  "mnuinvlist|Inventory List",
                                  "mnuMailLab|Mailing Labels",
                                  "mnuprtinv|Print All Invoices",
                                  "mnuSales|Sales Report",
                                  "[",
                                  "mnuSalseDate|By Date",
                                  "mnuSalesRep|Full",
                                  "]",
                                  "mnusaltax|Sales Tax",
                                  "[",
                                  "mnusaltaxdate|By Date",
                                  "mnusaltaxfull|Full",
                                  "]",
                                  "]",
                                  "mnuFind|Fi&nd",
                                  "[",
                                  "mnuFCust|Customer",
                                  "mnuFInventory|Inventory Item",
                                  "[",
                                  "mnuFInvItem|By Item Number",
                                  "mnuFInvDescp|By Description",
                                  "]",
                                  "mnuFInv|Invoice",
                                  "]",
                                  "mnuWin|&Windows",
                                  "[",
                                  "mnulst|List",
                                  "]",
                                  "mnuhlp|&Help",
                                  "[",
                                  "mnuQuorvo|About Quorvo",
                                  "mnuveltrane|" + web,
                                  "mnuFAQ|Go to FAQ",
                                  "mnuhlp1|Help",
                                  "]"};
    QCOMPARE(menuTree(m_main->menuBar()->actions()), expected);
}

void tst_MDIIV::noShortcutKeys()
{
    // findChildren searches recursively, so actions in submenus are checked too; a failure names
    // the action.
    for (QAction *a : m_main->menuBar()->findChildren<QAction *>())
        QVERIFY2(a->shortcut().isEmpty(), qPrintable(a->objectName()));
}

void tst_MDIIV::oneWindowPerKind()
{
    // Counts factory calls, so the test can tell a new child from one that was brought forward.
    int made = 0;
    const auto make = [&made] {
        ++made;
        auto *w = new QWidget;
        w->setWindowTitle(QStringLiteral("Create Invoice"));
        return w;
    };
    QWidget *first = m_main->showChild(QStringLiteral("ARInvoice"), make);
    QWidget *other = m_main->showChild(QStringLiteral("Payment"), [] {
        auto *w = new QWidget;
        w->setWindowTitle(QStringLiteral("Pay Invoice"));
        return w;
    });
    // The child opened last becomes the active one.
    QCOMPARE(m_main->mdiArea()->activeSubWindow()->widget(), other);
    // Asking again for a kind that is open activates the existing window without calling the
    // factory, so made stays 1 and the area still holds two subwindows.
    QWidget *again = m_main->showChild(QStringLiteral("ARInvoice"), make);
    QCOMPARE(again, first);
    QCOMPARE(made, 1);
    QCOMPARE(m_main->mdiArea()->subWindowList().size(), 2);
    QCOMPARE(m_main->mdiArea()->activeSubWindow()->widget(), first);

    // Once closed, the kind can be opened anew.
    m_main->mdiArea()->activeSubWindow()->close();
    // Lets the close run; the flush then deletes the child, so child() no longer finds the kind
    // and the next showChild builds a new one.
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(m_main->child(QStringLiteral("ARInvoice")), nullptr);
    m_main->showChild(QStringLiteral("ARInvoice"), make);
    QCOMPARE(made, 2);
}

void tst_MDIIV::windowListShowsOpenChildren()
{
    // The inner factory captures the literal's pointer, which stays valid for the whole program.
    const auto titled = [](const char *title) {
        return [title] {
            auto *w = new QWidget;
            w->setWindowTitle(QString::fromLatin1(title));
            return w;
        };
    };
    m_main->showChild(QStringLiteral("Customer"), titled("Create Customer"));
    m_main->showChild(QStringLiteral("inventory"), titled("Inventory Items"));
    // A top-level window outside the MDI area; the list below shows it is left out.
    auto *about = new AboutWindow;
    about->show();
    m_main->updateWindowList();
    QStringList listed;
    for (QAction *a : m_main->menuItem(QStringLiteral("mnuWin"))->menu()->actions())
        listed << a->text();
    // The fixed "List" item comes first, then the open children's titles in the order they were
    // opened.
    QCOMPARE(listed, (QStringList{"List", "Create Customer", "Inventory Items"}));
}

void tst_MDIIV::exitUnloadsEveryChild()
{
    QPointer<QWidget> a = m_main->showChild(QStringLiteral("A"), [] { return new QWidget; });
    QPointer<QWidget> b = m_main->showChild(QStringLiteral("B"), [] { return new QWidget; });
    // Exit closes the children and the main window. The flush deletes all of them, no visible
    // window remains, and no message box is shown.
    m_main->menuItem(QStringLiteral("mnuExit"))->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(a.isNull());
    QVERIFY(b.isNull());
    QVERIFY(m_main.isNull());
    QCOMPARE(visibleTopLevels(), 0);
    QVERIFY(!m_fx->messages().shown().size()); // Exit asks nothing
}

void tst_MDIIV::aboutWindowOutlivesExit()
{
    // The About window is found by scanning the top-level widgets, because it has no parent.
    m_main->menuItem(QStringLiteral("mnuQuorvo"))->trigger();
    AboutWindow *about = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *candidate = qobject_cast<AboutWindow *>(w))
            about = candidate;
    }
    QVERIFY(about);
    QCOMPARE(about->windowTitle(), QStringLiteral("About Quorvo"));
    QVERIFY(Drive::child<QLabel>(about, "lblTitle"));
    QCOMPARE(Drive::child<QLabel>(about, "lblTitle")->text(), QStringLiteral("Quorvo"));
    // Which file the books are in, in full.
    QVERIFY(Drive::child<QLabel>(about, "lblDatabase"));
    // The label must end with the database path in native separators, so the whole path is shown.
    QVERIFY(Drive::child<QLabel>(about, "lblDatabase")
                ->text()
                .endsWith(QDir::toNativeSeparators(ProgramDir::databasePath())));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(about->minimumSize(), about->maximumSize()); // a fixed border
    QVERIFY(about->parent() == nullptr);

    // Shown twice, still one.
    m_main->menuItem(QStringLiteral("mnuQuorvo"))->trigger();
    int abouts = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        abouts += qobject_cast<AboutWindow *>(w) && w->isVisible();
    QCOMPARE(abouts, 1);

    QPointer<AboutWindow> guard(about);
    m_main->menuItem(QStringLiteral("mnuExit"))->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(m_main.isNull());
    // Exit removes the main window but leaves the parentless About window open, so exactly one
    // visible window remains.
    QVERIFY(guard && guard->isVisible());
    QCOMPARE(visibleTopLevels(), 1);
    // Closing it deletes it after the flush, so the program is left with no visible window.
    guard->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard.isNull());
    QCOMPARE(visibleTopLevels(), 0);
}

void tst_MDIIV::webCommandsOpenTheMakersPages()
{
    UrlRecorder recorder;
    // The handler is removed before the assertions, so a failed comparison, which returns early,
    // cannot leave it installed.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    m_main->menuItem(QStringLiteral("mnuveltrane"))->trigger();
    m_main->menuItem(QStringLiteral("mnuFAQ"))->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(recorder.urls.size(), 2);
    QCOMPARE(recorder.urls[0].host(), MDIIV::webAddress());
    // The second link must point at the FAQ page, whatever its host.
    QCOMPARE(recorder.urls[1].path(), QStringLiteral("/faq.html"));
    QVERIFY(!QGuiApplication::overrideCursor()); // the hourglass is gone again
}

void tst_MDIIV::helpFallsBackToOwnWindow()
{
    // Forcing the check to report no desktop viewer makes Help build its own window. The real
    // check is restored right after the trigger.
    HelpWindow::setDesktopViewerCheck([] { return false; });
    m_main->menuItem(QStringLiteral("mnuhlp1"))->trigger();
    HelpWindow::setDesktopViewerCheck(nullptr);
    // The help window is a child of the main window, so findChild locates it.
    auto *help = m_main->findChild<HelpWindow *>();
    QVERIFY(help);
    QVERIFY(help->isVisible());
    // On failure the first 200 characters of the page are printed.
    QVERIFY2(help->browser()->toPlainText().contains(QStringLiteral("The main window")),
             qPrintable(help->browser()->toPlainText().left(200)));
}

void tst_MDIIV::startTouchesNoDatabase()
{
    // Building and showing the main window alone must not create the database file.
    QVERIFY(!QFile::exists(m_fx->databasePath()));
}

QTEST_MAIN(tst_MDIIV)
#include "tst_mdiiv.moc"
