/*
 * Provides a help window that shows pages built into the program's resources. It also offers a
 * static route that hands the compiled help file to the desktop's own viewer when one is
 * registered. The desktop check is held in a replaceable function pointer, so tests can substitute
 * the answer, and passing null restores the real check. Callers try openWithDesktopViewer first
 * and fall back to the window when it returns false.
 */
#include "app/helpwindow.h"

#include "forms_common/accessibility.h"
#include "forms_common/formutils.h"
#include "forms_common/keyboard.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QProcess>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {

bool desktopHasChmViewer()
{
    // Asking needs xdg-mime, opening needs xdg-open; without either the
    // program's own viewer is the only one there is.
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        return false;
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"),
                          QStringLiteral("application/vnd.ms-htmlhelp")});
    // A query that does not finish within two seconds counts as no viewer, so a hung xdg-mime
    // stalls opening help for at most that long.
    if (!query.waitForFinished(2000))
        return false;
    // The viewer named must still be installed.
    const QString desktopFile = QString::fromLocal8Bit(query.readAllStandardOutput().trimmed());
    // xdg-mime prints a desktop file name; it counts only if that file is found among the
    // installed application entries.
    return !desktopFile.isEmpty() &&
           !QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopFile).isEmpty();
}

// Returns a reference to one function-local static pointer, which starts as the real desktop
// check. setDesktopViewerCheck replaces it, and openWithDesktopViewer calls it.
bool (*&viewerCheck())()
{
    static bool (*check)() = desktopHasChmViewer;
    return check;
}

} // namespace

HelpWindow::HelpWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Quorvo Help"));
    setWindowIcon(programIcon());
    ensureProgramResources();
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("txtHelp"));
    m_browser->setOpenExternalLinks(true);
    // Relative links and images inside a help page resolve against the help resource folder.
    m_browser->setSearchPaths({QStringLiteral(":/help")});
    // The viewer does not load a page's linked style sheet itself.
    QFile css(QStringLiteral(":/help/quorvo.css"));
    // Without the file, pages still show, only unstyled.
    if (css.open(QIODevice::ReadOnly))
        m_browser->document()->setDefaultStyleSheet(QString::fromUtf8(css.readAll()));

    auto *bar = new QToolBar(this);
    QAction *contents = bar->addAction(QStringLiteral("Contents"));
    QAction *back = bar->addAction(QStringLiteral("Back"));
    QAction *forward = bar->addAction(QStringLiteral("Forward"));
    connect(contents, &QAction::triggered, this,
            [this] { showPage(QStringLiteral("index.html")); });
    connect(back, &QAction::triggered, m_browser, &QTextBrowser::backward);
    connect(forward, &QAction::triggered, m_browser, &QTextBrowser::forward);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(m_browser);
    resize(760, 560);
    setAccessibleRole(this, QAccessible::Window);
    closeOnEscape(this);
    pressFocusedButtonOnEnter(this);
    showPage(QStringLiteral("index.html"));
}

void HelpWindow::showPage(const QString &page)
{
    // page is a name relative to the help resources; for example, "index.html" loads
    // qrc:/help/index.html.
    m_browser->setSource(QUrl(QStringLiteral("qrc:/help/") + page));
}

bool HelpWindow::openWithDesktopViewer(const QString &chmPath)
{
    // The file is checked first, so a missing help file never runs the external xdg-mime query.
    if (!QFileInfo::exists(chmPath) || !viewerCheck()())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(chmPath));
}

void HelpWindow::setDesktopViewerCheck(bool (*check)())
{
    // Null resets to the real desktop check, so a test can undo its replacement.
    viewerCheck() = check ? check : desktopHasChmViewer;
}
