/*
 * Builds a window's toolbar from a list of keys and gives the keys with a standard meaning a
 * keyboard shortcut. Each action's object name is its key, and toolbarShortcut and toolbarKey find
 * it again by that name.
 */
#include "forms_common/formtoolbar.h"

#include <QAction>
#include <QKeySequence>
#include <QToolBar>
#include <QWidget>

QToolBar *makeFormToolbar(QWidget *form, std::initializer_list<ToolbarKey> keys)
{
    auto *bar = new QToolBar(form);
    bar->setObjectName(QStringLiteral("Toolbar1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setMovable(false);
    for (const ToolbarKey &k : keys) {
        // SP_CustomBase marks a text-only button, e.g. {"Clear", "Clears the form"} gets no icon.
        QAction *action = k.picture == QStyle::SP_CustomBase
                              ? bar->addAction(k.key)
                              : bar->addAction(form->style()->standardIcon(k.picture), k.key);
        action->setObjectName(k.key);
        action->setToolTip(k.toolTip);
    }
    addToolbarShortcuts(form, bar);
    return bar;
}

QKeySequence toolbarShortcut(const QString &key)
{
    // Create, Add and Pay share Ctrl+S; any other key, e.g. "Delete", gets an empty sequence and
    // so no shortcut.
    if (key == u"Create" || key == u"Add" || key == u"Pay")
        return QKeySequence(Qt::CTRL | Qt::Key_S);
    if (key == u"Edit")
        return QKeySequence(Qt::CTRL | Qt::Key_E);
    if (key == u"Clear")
        return QKeySequence(Qt::CTRL | Qt::Key_L);
    if (key == u"Print")
        return QKeySequence(Qt::CTRL | Qt::Key_P);
    return {};
}

void addToolbarShortcuts(QWidget *form, QToolBar *bar)
{
    const auto actions = bar->actions();
    for (QAction *action : actions) {
        const QKeySequence keys = toolbarShortcut(action->objectName());
        if (keys.isEmpty())
            continue;
        action->setShortcut(keys);
        // Each child window has its own Ctrl+S; only the one with the focus answers.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // The action is added to the form as well, so the shortcut answers with the focus anywhere
        // in the form, not only on the toolbar.
        form->addAction(action);
        // e.g. "Clears the form" becomes "Clears the form (Ctrl+L)" where the native text is
        // Ctrl+L.
        action->setToolTip(action->toolTip() + QStringLiteral(" (") +
                           keys.toString(QKeySequence::NativeText) + QLatin1Char(')'));
    }
}

QAction *toolbarKey(const QToolBar *bar, const QString &key)
{
    const auto actions = bar->actions();
    for (QAction *a : actions) {
        // The first action with that name wins.
        if (a->objectName() == key)
            return a;
    }
    return nullptr;
}
