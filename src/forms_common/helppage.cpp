/*
 * Keeps one opener function for the whole program and records each window's help page in a dynamic
 * property. addHelpKey gives a window its own F1 action that opens that page through the opener,
 * so F1 does nothing until setHelpPageOpener has been called.
 */
#include "forms_common/helppage.h"

#include <QAction>
#include <QWidget>

namespace {
std::function<void(const QString &)> &opener()
{
    // A function-local static is built on first use, so the opener can be set or read whatever
    // order code runs in at start-up.
    static std::function<void(const QString &)> open;
    return open;
}
} // namespace

void setHelpPageOpener(std::function<void(const QString &page)> open)
{
    opener() = std::move(open);
}

void openHelpPage(const QString &page)
{
    if (opener())
        opener()(page);
}

void setHelpPage(QWidget *window, const QString &page)
{
    window->setProperty("quorvoHelpPage", page);
}

QString helpPage(const QWidget *window)
{
    return window ? window->property("quorvoHelpPage").toString() : QString();
}

void addHelpKey(QWidget *window, const QString &page)
{
    setHelpPage(window, page);
    auto *help = new QAction(window);
    help->setObjectName(QStringLiteral("helpPage"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    help->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    help->setData(page);
    QObject::connect(help, &QAction::triggered, window, [page] { openHelpPage(page); });
    window->addAction(help);
}
