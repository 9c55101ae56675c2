#pragma once

#include <QString>
#include <QStyle>

#include <initializer_list>

class QAction;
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
// The action of a Key, or nullptr.
QAction *toolbarKey(const QToolBar *bar, const QString &key);
