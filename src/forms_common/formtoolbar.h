#pragma once

#include <QString>
#include <QStyle>

#include <initializer_list>

class QAction;
class QKeySequence;
class QToolBar;
class QWidget;

// One button of a window's toolbar: its Key (the action's name and text),
// tool tip and picture.
struct ToolbarKey
{
    QString key;
    QString toolTip;
    QStyle::StandardPixmap picture = QStyle::SP_CustomBase; // SP_CustomBase: none
};

// The toolbar "Toolbar1" of a maintenance window: fixed, text beside the
// pictures, one action per Key named after it.
QToolBar *makeFormToolbar(QWidget *form, std::initializer_list<ToolbarKey> keys);
// Gives each Key its keyboard shortcut, working while the focus is
// anywhere in the form and shown in the button's tool tip: Ctrl+S stores
// (Create, Add, Pay), Ctrl+E saves changes (Edit), Ctrl+L clears,
// Ctrl+P prints.
void addToolbarShortcuts(QWidget *form, QToolBar *bar);
// The shortcut of a Key; empty for a Key without one.
QKeySequence toolbarShortcut(const QString &key);
// The action of a Key, or nullptr.
QAction *toolbarKey(const QToolBar *bar, const QString &key);
