#include "forms_common/formtoolbar.h"

#include <QAction>
#include <QToolBar>
#include <QWidget>

QToolBar *makeFormToolbar(QWidget *form, std::initializer_list<ToolbarKey> keys)
{
    auto *bar = new QToolBar(form);
    bar->setObjectName(QStringLiteral("Toolbar1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setMovable(false);
    for (const ToolbarKey &k : keys) {
        QAction *action = k.picture == QStyle::SP_CustomBase
                              ? bar->addAction(k.key)
                              : bar->addAction(form->style()->standardIcon(k.picture), k.key);
        action->setObjectName(k.key);
        action->setToolTip(k.toolTip);
    }
    return bar;
}

QAction *toolbarKey(const QToolBar *bar, const QString &key)
{
    const auto actions = bar->actions();
    for (QAction *a : actions) {
        if (a->objectName() == key)
            return a;
    }
    return nullptr;
}
