// Takes a picture of every window with demonstration data in it, for the
// README and the help pages:   quorvo-shots OUTDIR
// Run it on a display (for example under xvfb-run); it needs the Reports
// folder beside it, as the program does.
#include "app/aboutwindow.h"
#include "app/helpwindow.h"
#include "app/mdiiv.h"
#include "data/database.h"
#include "data/programdir.h"
#include "demodata/demodata.h"
#include "forms_common/messageservice.h"
#include "forms_common/workprogress.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {

// No boxes on screen: every question is answered Yes, every input box
// gets the queued text.
class QuietMessages : public MessageService
{
public:
    // A box offering only Ok gets Ok, and any other button set gets Yes, so confirmations go ahead
    // without a click.
    Answer message(const QString &, Buttons buttons, Icon) override
    {
        return buttons == Buttons::Ok ? Answer::Ok : Answer::Yes;
    }
    // The same queued text is returned for every input box and is not used up. main empties it
    // before the customer search.
    QString input(const QString &) override { return next; }
    QString next;
};

// Five rounds of event processing, each with a 60 ms wait (about 300 ms in all), let queued
// paints, timers and focus changes finish before the next step or grab.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QTest::qWait(60);
    }
}

// Settles first so the grab shows the finished window, then prints "wrote" or "FAILED" with the
// name. The result lets the progress observer know it got its picture.
bool save(QWidget *w, const QString &dir, const QString &name)
{
    settle();
    const bool ok = w->grab().save(QDir(dir).filePath(name));
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(name));
    return ok;
}

// MDI children sit inside a QMdiSubWindow, so grabbing the parent includes the title bar and
// border. A widget with any other parent is returned as it is.
QWidget *frameOf(QWidget *child)
{
    auto *frame = qobject_cast<QMdiSubWindow *>(child->parentWidget());
    return frame ? static_cast<QWidget *>(frame) : child;
}

// Searches all descendants by object name and gives null when none matches.
template <class T> T *find(QWidget *w, const char *name)
{
    return w->findChild<T *>(QString::fromLatin1(name));
}

// Null combos and rows past the end are ignored, so a short demo list leaves the current choice as
// it is instead of failing.
void choose(QComboBox *combo, int row)
{
    if (combo && combo->count() > row)
        combo->setCurrentIndex(row);
}

// Focus comes first so the keys arrive as typing would. Selecting all in a line edit makes the
// text replace the old value; other widgets get the keys added to what they hold.
void typeInto(QWidget *box, const QString &text)
{
    box->setFocus();
    if (auto *edit = qobject_cast<QLineEdit *>(box))
        edit->selectAll();
    QTest::keyClicks(box, text);
}

// Matches a visible top-level window by object name or by class name through inherits, and returns
// the first one found.
QWidget *topLevel(const QString &objectName)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() &&
            (w->objectName() == objectName || w->inherits(qPrintable(objectName))))
            return w;
    }
    return nullptr;
}

} // namespace

int main(int argc, char *argv[])
{
    // QApplication removes Qt's own options from argc and argv, so the count below sees only the
    // output directory.
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: quorvo-shots OUTDIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    QTemporaryDir dir;
    const QString programDir = QCoreApplication::applicationDirPath();
    // The program directory is pointed at a temporary folder, so the demo file and the copied
    // reports live there and are deleted with it at exit.
    ProgramDir::setPath(dir.path());
    QDir(programDir + QStringLiteral("/Reports"))
        .entryList(QDir::Files)
        .isEmpty(); // the Reports folder must be there
    QDir().mkpath(dir.filePath(QStringLiteral("Reports")));
    // Each file in the Reports folder beside this tool is copied into the temporary program
    // directory, where the report windows will look.
    for (const QString &f : QDir(programDir + QStringLiteral("/Reports")).entryList(QDir::Files))
        QFile::copy(programDir + QStringLiteral("/Reports/") + f,
                    dir.filePath(QStringLiteral("Reports/")) + f);
    DemoData::Options options;
    options.customers = 12;
    options.parts = 12;
    options.invoices = 60;
    options.years = 2;
    // The file path is inside the new temporary folder, so it cannot exist yet and createFile's
    // refusal of existing files is not met.
    DemoData::createFile(ProgramDir::databasePath(), options);
    QuietMessages messages;
    // Installed before any window opens, so every prompt from the windows reaches QuietMessages.
    MessageService::install(&messages);
    HelpWindow::setDesktopViewerCheck([] { return false; });

    // main is shown as the MDI frame, and its menu actions are triggered by object name below.
    MDIIV main;
    main.show();
    // No window manager under Xvfb: the window is made active by hand, or
    // focus moves (leaving the price adds a line) never reach it.
    QApplication::setActiveWindow(&main);
    main.activateWindow();
    settle();
    // Triggers a menu action by object name and returns the widget of the sub-window that became
    // active, or null when none did.
    const auto open = [&](const char *item) {
        main.menuItem(QString::fromLatin1(item))->trigger();
        settle();
        QMdiSubWindow *sub = main.mdiArea()->activeSubWindow();
        return sub ? sub->widget() : nullptr;
    };
    // Each window is closed before the next is opened, so open() sees the new window as the active
    // one.
    const auto closeAll = [&] {
        main.mdiArea()->closeAllSubWindows();
        settle();
    };

    // The invoice window with an invoice being written.
    QWidget *w = open("mnuInv");
    choose(find<QComboBox>(w, "combCustID"), 2);
    typeInto(find<QWidget>(w, "txtCustPO"), QStringLiteral("PO-2291"));
    choose(find<QComboBox>(w, "cmdTerms"), 0);
    // Part rows 0, 3 and 5 get quantities part+2, that is 2, 5 and 7.
    for (int part : {0, 3, 5}) {
        choose(find<QComboBox>(w, "combInvPartNo"), part);
        typeInto(find<QWidget>(w, "txtInvQty"), QString::number(part + 2));
        QWidget *price = find<QWidget>(w, "txtInvPrice");
        price->setFocus();
        settle();
        QTest::keyClick(price, Qt::Key_Tab); // leaving the price adds the line
        settle();
    }
    typeInto(find<QWidget>(w, "txtFrt"), QStringLiteral("12.50"));
    typeInto(find<QWidget>(w, "txtDownPay"), QStringLiteral("50"));
    // The whole main window is saved first, then the invoice sub-window alone.
    save(&main, out, QStringLiteral("screenshot.png"));
    save(frameOf(w), out, QStringLiteral("arinvoice.png"));
    closeAll();

    w = open("mnuPay");
    auto *custs = find<QComboBox>(w, "combCustID");
    // A customer with open invoices.
    for (int i = 0; i < custs->count(); ++i) {
        choose(custs, i);
        settle();
        if (find<QAbstractItemView>(w, "List2")->model()->rowCount() > 1)
            break;
    }
    save(frameOf(w), out, QStringLiteral("payment.png"));
    closeAll();

    w = open("mnucust");
    choose(find<QComboBox>(w, "combCustID"), 1);
    save(frameOf(w), out, QStringLiteral("customer.png"));
    closeAll();

    w = open("mnucusthist");
    custs = find<QComboBox>(w, "combCustID");
    // Stops at the first customer whose history list has more than four rows.
    for (int i = 0; i < custs->count(); ++i) {
        choose(custs, i);
        settle();
        if (find<QAbstractItemView>(w, "List1")->model()->rowCount() > 4)
            break;
    }
    save(frameOf(w), out, QStringLiteral("custhistory.png"));
    closeAll();

    w = open("mnuAddInv");
    choose(find<QComboBox>(w, "combItemID"), 1);
    save(frameOf(w), out, QStringLiteral("inventory.png"));
    closeAll();

    w = open("mnuComp");
    const char *company[] = {"Quorvo Supplies",
                             "9 Dock Rd",
                             "Portland",
                             "OR",
                             "97201",
                             "555-0199",
                             "555-0198",
                             "office@quorvo.example",
                             "www.quorvo.example"};
    // Text1_0 to Text1_8 get the nine company values in order.
    for (int i = 0; i < 9; ++i)
        typeInto(find<QWidget>(w, qPrintable(QStringLiteral("Text1_%1").arg(i))),
                 QString::fromLatin1(company[i]));
    save(frameOf(w), out, QStringLiteral("company.png"));
    closeAll();

    // With the queued text empty, the search's input box is answered with empty text.
    messages.next.clear();
    main.menuItem(QStringLiteral("mnuFCust"))->trigger();
    settle();
    w = main.mdiArea()->activeSubWindow()->widget();
    save(frameOf(w), out, QStringLiteral("search.png"));
    closeAll();

    w = open("mnuSalseDate");
    save(frameOf(w), out, QStringLiteral("salesreport.png"));
    closeAll();

    // The report preview, backup, help and about windows open as top-level windows, not
    // sub-windows, so each is found with topLevel and skipped if it is not visible.
    main.menuItem(QStringLiteral("mnuAR"))->trigger();
    settle();
    if (QWidget *preview = topLevel(QStringLiteral("ReportPreview"))) {
        save(preview, out, QStringLiteral("preview.png"));
        preview->close();
    }
    main.menuItem(QStringLiteral("munBack"))->trigger();
    settle();
    if (QWidget *backup = topLevel(QStringLiteral("Backup"))) {
        save(backup, out, QStringLiteral("backup.png"));
        backup->close();
    }
    main.menuItem(QStringLiteral("mnuhlp1"))->trigger();
    settle();
    if (QWidget *help = topLevel(QStringLiteral("HelpWindow"))) {
        save(help, out, QStringLiteral("help.png"));
        help->close();
    }
    main.menuItem(QStringLiteral("mnuQuorvo"))->trigger();
    settle();
    if (QWidget *about = topLevel(QStringLiteral("AboutWindow"))) {
        save(about, out, QStringLiteral("about.png"));
        about->close();
    }
    // Compacting the demonstration file takes too short a moment for its
    // progress dialog to appear: at its first step the work waits, as on a
    // file of years of invoices, until the dialog's own timer shows it.
    bool progressTaken = false;
    // Only the first call takes a picture. It waits up to 50 × 20 ms, about one second, for the
    // dialog to become visible.
    WorkProgressDialog::setObserver([&](QProgressDialog &dialog) {
        if (progressTaken)
            return;
        for (int i = 0; i < 50 && !dialog.isVisible(); ++i) {
            QThread::msleep(20);
            QApplication::processEvents();
        }
        progressTaken = save(&dialog, out, QStringLiteral("progress.png"));
    });
    // The compacting runs inside trigger, so the observer can be removed right after it returns.
    main.menuItem(QStringLiteral("mnuCompt"))->trigger();
    WorkProgressDialog::setObserver(nullptr);
    if (!progressTaken)
        std::printf("FAILED progress.png\n");
    // The service is uninstalled before messages goes out of scope.
    MessageService::install(nullptr);
    return 0;
}
