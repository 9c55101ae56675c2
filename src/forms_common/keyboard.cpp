#include "forms_common/keyboard.h"

#include <QAction>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

namespace {
// Clicks the tool button Enter or Return lands on.
class EnterPressesToolButton : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            key->modifiers() & ~Qt::KeypadModifier)
            return false;
        auto *button = qobject_cast<QToolButton *>(watched);
        if (!button || !button->isEnabled())
            return false;
        button->click();
        return true;
    }
};
} // namespace

void closeWindow(QWidget *window)
{
    if (auto *frame = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
        frame->close();
    else
        window->close();
}

void closeOnEscape(QWidget *window)
{
    auto *escape = new QAction(window);
    escape->setObjectName(QStringLiteral("closeOnEscape"));
    escape->setShortcut(QKeySequence(Qt::Key_Escape));
    escape->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(escape, &QAction::triggered, window, [window] { closeWindow(window); });
    window->addAction(escape);
}

void pressFocusedButtonOnEnter(QWidget *window)
{
    // A push button outside a dialog only answers Enter when it is an
    // "auto default" button.
    const auto pushButtons = window->findChildren<QPushButton *>();
    for (QPushButton *button : pushButtons)
        button->setAutoDefault(true);
    // Found again by name: the filter class has no meta-object of its own,
    // so a typed findChild would take any child object for it.
    const QString name = QStringLiteral("enterPressesToolButton");
    QObject *filter = window->findChild<QObject *>(name, Qt::FindDirectChildrenOnly);
    if (!filter) {
        filter = new EnterPressesToolButton(window);
        filter->setObjectName(name);
    }
    const auto toolButtons = window->findChildren<QToolButton *>();
    for (QToolButton *button : toolButtons)
        button->installEventFilter(filter);
}

void toolButtonsTakeFocus(QWidget *window)
{
    const auto toolButtons = window->findChildren<QToolButton *>();
    for (QToolButton *button : toolButtons)
        button->setFocusPolicy(Qt::StrongFocus);
}
