/*
 * Builds the program's main multiple-document window: a menu bar from a static table, a two-panel
 * status bar, and an MDI area. Child windows are made on demand, one per kind string, and brought
 * forward when asked for again. They are tracked by kind in m_children: showChild creates,
 * cascades and enlarges the frame for a new one, and child looks one up. Help goes to the desktop
 * viewer when possible, otherwise to one lazily made HelpWindow, which F1 points at the active
 * child's page. Closing the frame closes every child and the help window, then makes a safety copy
 * of a changed database.
 */
#include "app/mdiiv.h"

#include "app/aboutwindow.h"
#include "app/helpwindow.h"
#include "data/dates.h"
#include "data/programdir.h"
#include "data/safetycopy.h"
#include "data/session.h"
#include "forms_common/formutils.h"
#include "forms_common/helppage.h"
#include "forms_common/messageservice.h"
#include "reports/reportcontrol.h"

#include <QAction>
#include <QCloseEvent>
#include <QDate>
#include <QDesktopServices>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QUrl>

namespace {

// One entry of the menu bar: a menu (with entries) or a command.
struct MenuEntry
{
    // Object name given to the created menu, submenu or action; menuItem looks entries up by it.
    const char *name;
    const char *caption; // nullptr: a separator line
    // Non-empty makes the entry a submenu; empty with a caption makes it a command.
    std::vector<MenuEntry> entries = {};
};

// Captions mark their keyboard mnemonic with "&"; for example, "&File" opens with Alt+F.
std::vector<MenuEntry> menuBarEntries()
{
    return {
        {"mnuFile",
         "&File",
         {{"munBack", "Backup Database"},
          {"mnuCompt", "Compact Database"},
          {"mnuCheck", "Check Database"},
          {"mnudbsep", nullptr},
          {"mnuDel", "Delete Invoice", {{"mnuDelall", "Delete All"}, {"mnuDelOne", "Delete One"}}},
          {"mnuExsep", nullptr},
          {"mnuExit", "E&xit"}}},
        {"mnuOpt",
         "&Options",
         {{"mnuInv", "Create Invoice"},
          {"mnuPay", "Pay Invoice"},
          {"mnusep1", nullptr},
          {"mnucust", "Create/Edit Customer"},
          {"mnucusthist", "View Customer History"},
          {"mnusep2", nullptr},
          {"mnuAddInv", "Add/Edit Inventory Item"},
          {"mnusep7", nullptr},
          {"mnuComp", "Setup Company"}}},
        {"mnuRep",
         "&Reports",
         {{"mnuAR", "AR Report"},
          {"mnuARAsOf", "Aging As Of..."},
          {"mnucustlist", "Customer List"},
          {"mnucusthistrpt",
           "Customer Payment History",
           {{"mnucusthistcust", "By Customer"}, {"mnucusthistfull", "Full Report"}}},
          {"mnuCuststmt", "Customer Statement"},
          {"mnuinvlist", "Inventory List"},
          {"mnuMailLab", "Mailing Labels"},
          {"mnuprtinv", "Print All Invoices"},
          {"mnuSales", "Sales Report", {{"mnuSalseDate", "By Date"}, {"mnuSalesRep", "Full"}}},
          {"mnusaltax", "Sales Tax", {{"mnusaltaxdate", "By Date"}, {"mnusaltaxfull", "Full"}}}}},
        {"mnuFind",
         "Fi&nd",
         {{"mnuFCust", "Customer"},
          {"mnuFInventory",
           "Inventory Item",
           {{"mnuFInvItem", "By Item Number"}, {"mnuFInvDescp", "By Description"}}},
          {"mnuFInv", "Invoice"}}},
        {"mnuWin", "&Windows", {{"mnulst", "List"}}},
        {"mnuhlp",
         "&Help",
         {{"mnuQuorvo", "About Quorvo"},
          {"mnuveltrane", "Go to"},
          {"mnuFAQ", "Go to FAQ"},
          {"mnuhlp1", "Help"}}},
    };
}

// Recurses into submenus, so the table can nest to any depth. Commands only get an object name
// here; handlers are connected later through menuItem.
void addEntries(QWidget *owner, QMenu *menu, const std::vector<MenuEntry> &entries)
{
    for (const MenuEntry &e : entries) {
        if (!e.caption) {
            QAction *sep = menu->addSeparator();
            sep->setObjectName(QLatin1String(e.name));
            continue;
        }
        if (!e.entries.empty()) {
            QMenu *sub = menu->addMenu(QString::fromUtf8(e.caption));
            sub->setObjectName(QLatin1String(e.name));
            // The submenu's own action gets the same name, so menuItem finds submenus as well as
            // commands.
            sub->menuAction()->setObjectName(QLatin1String(e.name));
            addEntries(owner, sub, e.entries);
            continue;
        }
        QAction *action = menu->addAction(QString::fromUtf8(e.caption));
        action->setObjectName(QLatin1String(e.name));
        Q_UNUSED(owner);
    }
}

} // namespace

MDIIV::MDIIV(QWidget *parent) : QMainWindow(parent), m_session(std::make_shared<Session>())
{
    setObjectName(QStringLiteral("MDIIV"));
    setWindowTitle(QStringLiteral("Quorvo - ") + webAddress());
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("mdiArea"));
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdi);

    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    // Panel 0 shows the version and takes all spare width (stretch 1); panel 1 shows the date at
    // its natural width.
    m_panels[0] = new QLabel(QStringLiteral("Quorvo 3.6"), this);
    m_panels[1] = new QLabel(Dates::toText(QDate::currentDate()), this);
    for (QLabel *panel : m_panels) {
        panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        panel->setContentsMargins(6, 0, 6, 0);
        statusBar()->addPermanentWidget(panel, panel == m_panels[0] ? 1 : 0);
    }

    // The report control receives the session's raw pointer, not the shared one.
    m_report1 = new ReportControl(m_session.get(), this);

    buildMenus();
    addWindowKeys();
    // Order matters: menus and window keys exist before the load step sizes the frame, and
    // fitToChildWindows measures the menu bar's height.
    MDIForm_Load();
}

MDIIV::~MDIIV()
{
    // The child windows go while this window's members still exist, not
    // later in QWidget's destructor.
    delete m_mdi;
    m_mdi = nullptr;
}

QString MDIIV::webAddress()
{
    return QStringLiteral("www.quorvo.example");
}

QString MDIIV::faqAddress()
{
    return QStringLiteral("https://") + webAddress() + QStringLiteral("/faq.html");
}

void MDIIV::MDIForm_Load()
{
    WaitCursor wait;
    applyStandardWindow(this);
    fitToChildWindows();
}

void MDIIV::fitToChildWindows()
{
    // Room for a whole 800 x 600 child window and its frame below the
    // menus, as far as the screen allows.
    ensurePolished();
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const int frameWidth = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    // For example, a frame width of 4 and a title bar of 22 give 812 x 630, before the menu bar
    // and status bar heights are added.
    QSize wanted(800 + 2 * frameWidth + 4, 600 + titleBar + frameWidth + 4);
    wanted.rheight() += menuBar()->sizeHint().height() + statusBar()->sizeHint().height();
    if (const QScreen *s = screen())
        wanted = wanted.boundedTo(s->availableGeometry().size() - QSize(16, 48));
    // Never shrinks a window that is already larger than wanted.
    resize(wanted.expandedTo(size()));
}

void MDIIV::addWindowKeys()
{
    // The keys of any multiple-document program: Ctrl+F4 closes the active
    // child window, Ctrl+Tab and Ctrl+Shift+Tab go to the next or previous.
    const auto add = [this](const char *name, const QKeySequence &keys, auto slot) {
        auto *action = new QAction(this);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(keys);
        // With WindowShortcut, the keys work anywhere in this window, including inside child
        // windows, but not in separate top-level windows such as help.
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, m_mdi, slot);
        addAction(action);
    };
    auto *help = new QAction(this);
    help->setObjectName(QStringLiteral("helpForWindow"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    help->setShortcutContext(Qt::WindowShortcut);
    connect(help, &QAction::triggered, this, &MDIIV::helpForActiveWindow);
    addAction(help);
    // Help requests made through the shared opener land in the same viewer that F1 uses.
    setHelpPageOpener([this](const QString &page) { showHelpPage(page); });
    add("closeChild", QKeySequence(Qt::CTRL | Qt::Key_F4), &QMdiArea::closeActiveSubWindow);
    add("nextChild", QKeySequence(Qt::CTRL | Qt::Key_Tab), &QMdiArea::activateNextSubWindow);
    // Shift+Tab arrives as Key_Backtab, so Ctrl+Shift+Tab has to be bound with Backtab, not Tab.
    add("previousChild", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
        &QMdiArea::activatePreviousSubWindow);
}

void MDIIV::buildMenus()
{
    for (const MenuEntry &top : menuBarEntries()) {
        QMenu *menu = menuBar()->addMenu(QString::fromUtf8(top.caption));
        menu->setObjectName(QLatin1String(top.name));
        menu->menuAction()->setObjectName(QLatin1String(top.name));
        addEntries(this, menu, top.entries);
        // Kept so the window list can be rebuilt each time this menu opens.
        if (qstrcmp(top.name, "mnuWin") == 0)
            m_windowMenu = menu;
    }
    // The caption is set here because it includes webAddress.
    menuItem(QStringLiteral("mnuveltrane"))->setText(QStringLiteral("Go to ") + webAddress());
    connect(m_windowMenu, &QMenu::aboutToShow, this, &MDIIV::updateWindowList);

    connect(menuItem(QStringLiteral("mnuExit")), &QAction::triggered, this, &MDIIV::mnuExit_Click);
    connect(menuItem(QStringLiteral("mnuQuorvo")), &QAction::triggered, this,
            &MDIIV::mnuQuorvo_Click);
    connect(menuItem(QStringLiteral("mnuhlp1")), &QAction::triggered, this, &MDIIV::mnuhlp1_Click);
    connect(menuItem(QStringLiteral("mnuveltrane")), &QAction::triggered, this,
            [this] { openWebPage(QStringLiteral("https://") + webAddress()); });
    connect(menuItem(QStringLiteral("mnuFAQ")), &QAction::triggered, this,
            [this] { openWebPage(faqAddress()); });
    wireWindowCommands();
}

QAction *MDIIV::menuItem(const QString &name) const
{
    const auto actions = menuBar()->findChildren<QAction *>(name);
    for (QAction *a : actions) {
        if (a->objectName() == name)
            return a;
    }
    return nullptr;
}

QLabel *MDIIV::statusPanel(int index) const
{
    return (index == 0 || index == 1) ? m_panels[index] : nullptr;
}

QWidget *MDIIV::showChild(const QString &kind, const std::function<QWidget *()> &make)
{
    // A kind with no entry gives null and a new window is made; otherwise the existing one is
    // reused, so this path keeps at most one window per kind.
    QMdiSubWindow *sub = m_children.value(kind);
    if (!sub) {
        QWidget *window = nullptr;
        {
            WaitCursor wait;
            // The wait cursor covers only building the widget; its scope ends before the widget is
            // placed in the area.
            window = make();
        }
        window->setAttribute(Qt::WA_DeleteOnClose);
        // Whether the widget was given a size, and that size, are read before it is wrapped in a
        // frame.
        const bool sized = window->testAttribute(Qt::WA_Resized);
        const QSize size = window->size();
        sub = m_mdi->addSubWindow(window);
        if (sized)
            sub->resize(size); // the window's own 800 x 600, frame included
        // Both the widget and its frame delete themselves on close.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setWindowIcon(programIcon());
        sub->setObjectName(kind + QStringLiteral("Frame"));
        // The frame's own menu claims Ctrl+F4 too, which would make the
        // key ambiguous; the main window's closes the active child.
        if (QMenu *menu = sub->systemMenu()) {
            for (QAction *a : menu->actions()) {
                if (a->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_F4))
                    a->setShortcut({});
            }
        }
        m_children.insert(kind, sub);
        // Placed before it is shown and before the frame grows, so makeRoomFor sees its final
        // position.
        cascade(sub);
        sub->show();
        makeRoomFor(sub);
    } else if (sub->isMinimized()) {
        // An existing minimized window is restored; any other existing window is only activated
        // and raised.
        sub->showNormal();
    }
    m_mdi->setActiveSubWindow(sub);
    sub->raise();
    return sub->widget();
}

void MDIIV::cascade(QMdiSubWindow *sub)
{
    // Each new window a title bar lower and to the right of the last one,
    // starting again at the top left when it would leave the work area.
    const int step = style()->pixelMetric(QStyle::PM_TitleBarHeight) + 4;
    const auto subs = m_mdi->subWindowList(QMdiArea::CreationOrder);
    // The frame grows to make room (makeRoomFor) as far as the screen allows.
    QSize room = m_mdi->viewport()->size();
    if (const QScreen *s = screen())
        room = room.expandedTo(s->availableGeometry().size() -
                               (frameGeometry().size() - m_mdi->viewport()->size()));
    // n counts the other visible windows; for example, with a step of 26 and two others open, the
    // new one goes to (52, 52).
    int n = 0;
    for (QMdiSubWindow *other : subs) {
        if (other != sub && other->isVisible())
            ++n;
    }
    QPoint at(n * step, n * step);
    // If it would cross the right or bottom edge of that room, it starts again at (0, 0).
    if (at.x() + sub->width() > room.width() || at.y() + sub->height() > room.height())
        at = QPoint(0, 0);
    sub->move(at);
}

void MDIIV::makeRoomFor(QMdiSubWindow *sub)
{
    // The frame grows, as far as the screen allows, so a new window is seen
    // whole rather than cut off at the bottom of an 800 x 600 frame.
    const QPoint lacking = sub->frameGeometry().bottomRight() + QPoint(1, 1) -
                           QPoint(m_mdi->viewport()->width(), m_mdi->viewport()->height());
    if (lacking.x() <= 0 && lacking.y() <= 0)
        return;
    // Only positive overhangs grow the frame, so one dimension can grow alone.
    QSize wanted = size() + QSize(std::max(lacking.x(), 0), std::max(lacking.y(), 0));
    if (const QScreen *s = screen()) {
        const QRect room = s->availableGeometry();
        const QSize frameExtra = frameGeometry().size() - size();
        // frameExtra is the window decoration, subtracted so the whole frame, decoration included,
        // fits on screen.
        wanted = wanted.boundedTo(room.size() - frameExtra);
        resize(wanted);
        const QRect frame = frameGeometry();
        // After resizing, a frame that sticks out is moved back inside the available area.
        // std::max keeps each upper bound at least equal to the lower one, so a frame larger than
        // the room is put at the left or top edge.
        if (!room.contains(frame))
            move(std::clamp(frame.left(), room.left(),
                            std::max(room.left(), room.right() - frame.width())),
                 std::clamp(frame.top(), room.top(),
                            std::max(room.top(), room.bottom() - frame.height())));
        return;
    }
    // With no screen known, the frame grows by the full amount.
    resize(wanted);
}

QWidget *MDIIV::child(const QString &kind) const
{
    QMdiSubWindow *sub = m_children.value(kind);
    return sub ? sub->widget() : nullptr;
}

void MDIIV::updateWindowList()
{
    // Entries from the previous opening are removed first, so opening the menu repeatedly does not
    // duplicate them; the fixed List entry stays.
    for (QAction *a : std::as_const(m_windowListActions)) {
        m_windowMenu->removeAction(a);
        a->deleteLater();
    }
    m_windowListActions.clear();
    const auto subs = m_mdi->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow *sub : subs) {
        QAction *a = m_windowMenu->addAction(sub->windowTitle());
        a->setCheckable(true);
        a->setChecked(sub == m_mdi->activeSubWindow());
        // The QPointer becomes null if its window closes after the menu was built, and choosing
        // that entry then does nothing.
        connect(a, &QAction::triggered, this, [this, sub = QPointer<QMdiSubWindow>(sub)] {
            if (sub)
                m_mdi->setActiveSubWindow(sub);
        });
        m_windowListActions << a;
    }
}

void MDIIV::closeEvent(QCloseEvent *event)
{
    // Every child window is unloaded with the frame; none of them asks.
    m_mdi->closeAllSubWindows();
    // A child that refused to close is still listed, so the frame stays open too and no safety
    // copy is made.
    if (!m_mdi->subWindowList().isEmpty()) {
        event->ignore();
        return;
    }
    if (m_help)
        m_help->close();
    makeSafetyCopy();
    event->accept();
}

void MDIIV::makeSafetyCopy()
{
    SafetyCopy::Result result;
    {
        WaitCursor wait;
        // The result is taken inside the scope, so the wait cursor ends before any warning box
        // appears.
        result = SafetyCopy::makeIfChanged(*m_session);
    }
    // Quitting goes on either way; the user is told, never left to believe
    // a copy exists.
    if (result.status == SafetyCopy::Result::Status::Failed)
        Messages::show(result.message, MessageService::Icon::Warning);
}

void MDIIV::mnuExit_Click()
{
    close();
}

void MDIIV::mnuQuorvo_Click()
{
    if (!m_about) {
        // A top-level window of its own: it stays open after Exit until
        // the user closes it.
        m_about = new AboutWindow;
    }
    // Showing, raising and activating also bring an already open dialog to the front.
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}

void MDIIV::mnuhlp1_Click()
{
    // The desktop viewer wins when it accepts the file; otherwise the built-in window opens at the
    // contents page.
    if (HelpWindow::openWithDesktopViewer(ProgramDir::helpFilePath()))
        return;
    showHelpPage(QStringLiteral("index.html"));
}

void MDIIV::showHelpPage(const QString &page)
{
    // The program's own viewer: a desktop viewer cannot be sent to one page.
    if (!m_help)
        m_help = new HelpWindow(this);
    // The stored pointer is of the general widget type, hence the cast to reach showPage.
    static_cast<HelpWindow *>(m_help.data())->showPage(page);
    m_help->show();
    m_help->raise();
    m_help->activateWindow();
}

void MDIIV::helpForActiveWindow()
{
    const QMdiSubWindow *sub = m_mdi->activeSubWindow();
    // No active child, or a child with no help page, falls back to the contents page.
    const QString page = sub ? helpPage(sub->widget()) : QString();
    showHelpPage(page.isEmpty() ? QStringLiteral("index.html") : page);
}

void MDIIV::openWebPage(const QString &address)
{
    WaitCursor wait;
    QDesktopServices::openUrl(QUrl(address));
}

ReportCommands::InvoicePrinter MDIIV::invoicePrinter()
{
    // The returned function captures this window and its report control, so it can only be used
    // while this window exists.
    return [this](InvoiceNumber number) { ReportCommands::printInvoice(m_report1, number); };
}
