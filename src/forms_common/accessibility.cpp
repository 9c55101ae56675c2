/*
 * Tells screen readers about widgets through a factory that is installed with Qt once. A widget
 * carrying the role property is reported as a plain QAccessibleWidget in that role. A QComboBox
 * gets ComboAccessible, which takes its name from its accessible name or its buddy label.
 * setAccessibleRole stores the role as a dynamic property, which the factory reads when Qt asks
 * for the widget's interface. nameViewsByLabels instead copies label texts straight onto
 * scroll-area views; any widget the factory returns nullptr for keeps Qt's own interface.
 */
#include "forms_common/accessibility.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace {
// Dynamic property holding a QAccessible::Role as an int; any valid value selects the plain role
// interface in factory().
const char *const RoleProperty = "quorvoAccessibleRole";

QString withoutMnemonic(QString text)
{
    // "&File" is read as "File"; "&&" is a plain ampersand.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

QLabel *labelOf(const QWidget *widget)
{
    // The whole top-level window is searched, since a buddy label need not share the widget's
    // parent; the first label found wins.
    const QWidget *window = widget->window();
    const auto labels = window->findChildren<QLabel *>();
    for (QLabel *label : labels) {
        if (label->buddy() == widget)
            return label;
    }
    return nullptr;
}

// A combo box named by its label whatever is chosen in it; the chosen line
// is its value. Its children are the drop-down list and, for a combo that
// takes typing, its text box.
class ComboAccessible : public QAccessibleWidget
{
public:
    explicit ComboAccessible(QComboBox *combo) : QAccessibleWidget(combo, QAccessible::ComboBox)
    {
        addControllingSignal(QStringLiteral("currentIndexChanged(int)"));
    }

    QComboBox *combo() const { return static_cast<QComboBox *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: {
            // An accessible name set on the combo wins over its label; with neither, the name is
            // empty.
            if (!combo()->accessibleName().isEmpty())
                return combo()->accessibleName();
            const QLabel *label = labelOf(combo());
            return label ? withoutMnemonic(label->text()) : QString();
        }
        case QAccessible::Value:
            // For an editable combo the value is read from its line edit.
            return combo()->isEditable() ? combo()->lineEdit()->text() : combo()->currentText();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    // Child 0 is the drop-down view; child 1 exists only while the combo is editable, which keeps
    // child() and indexOfChild() in step.
    int childCount() const override { return combo()->isEditable() ? 2 : 1; }

    QAccessibleInterface *child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(combo()->view());
        if (index == 1 && combo()->isEditable())
            return QAccessible::queryAccessibleInterface(combo()->lineEdit());
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        if (child->object() == combo()->view())
            return 0;
        if (combo()->isEditable() && child->object() == combo()->lineEdit())
            return 1;
        return -1;
    }

    // No hit testing: a point never resolves to a child.
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QStringList actionNames() const override
    {
        // Show-menu comes first, ahead of the inherited actions, and doAction opens the popup for
        // it.
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &actionName) override
    {
        if (actionName == showMenuAction())
            combo()->showPopup();
        else
            QAccessibleWidget::doAction(actionName);
    }
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    Q_UNUSED(className);
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    const QVariant role = widget->property(RoleProperty);
    // A role set with setAccessibleRole takes precedence over the combo interface, even for a
    // combo box.
    if (role.isValid())
        return new QAccessibleWidget(widget, QAccessible::Role(role.toInt()));
    // Only the class itself, so a combo is not also asked for as a QWidget.
    if (auto *combo = qobject_cast<QComboBox *>(widget);
        combo && className == QString::fromLatin1(combo->metaObject()->className()))
        return new ComboAccessible(combo);
    return nullptr;
}
} // namespace

void installAccessibility()
{
    // The function-local static runs the installation once, however many windows call this.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

void setAccessibleRole(QWidget *widget, QAccessible::Role role)
{
    // The factory is installed first so that the property set next is read when the interface is
    // built.
    installAccessibility();
    widget->setProperty(RoleProperty, int(role));
}

void nameViewsByLabels(QWidget *window)
{
    const auto labels = window->findChildren<QLabel *>();
    for (const QLabel *label : labels) {
        // A buddy that is no scroll area (a line edit, say) casts to null and is skipped; names
        // set by hand are kept.
        auto *view = qobject_cast<QAbstractScrollArea *>(label->buddy());
        if (view && view->accessibleName().isEmpty())
            view->setAccessibleName(withoutMnemonic(label->text()).simplified());
    }
}
