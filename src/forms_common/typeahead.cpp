#include "forms_common/typeahead.h"

#include "forms_common/keyedlistmodel.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

TypeAhead::TypeAhead(QComboBox *combo) : QObject(combo), m_combo(combo) {}

TypeAhead *TypeAhead::install(QComboBox *combo)
{
    auto *helper = new TypeAhead(combo);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
    combo->installEventFilter(helper);
    if (QLineEdit *edit = combo->lineEdit()) {
        edit->installEventFilter(helper);
        // An editable combo chooses the line matching its text again when
        // the focus leaves it; here a line is chosen once, by the type-ahead
        // or the mouse.
        QObject::disconnect(edit, &QLineEdit::editingFinished, combo, nullptr);
    }
    return helper;
}

int TypeAhead::caretPosition() const
{
    const QLineEdit *edit = m_combo->lineEdit();
    if (!edit)
        return 0;
    return edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
}

namespace {

bool startsWith(QStringView line, QStringView prefix)
{
    return line.size() >= prefix.size() &&
           line.left(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

// The first line of the combo that starts with the prefix, or -1. A list of
// thousands of customers is searched in place rather than line by line
// through the combo.
int firstMatch(const QComboBox *combo, QStringView prefix)
{
    if (const auto *model = qobject_cast<const KeyedListModel *>(combo->model());
        model && combo->modelColumn() == 0) {
        const auto &lines = model->lines();
        for (size_t i = 0; i < lines.size(); ++i) {
            if (startsWith(lines[i].text, prefix))
                return int(i);
        }
        return -1;
    }
    for (int i = 0, count = combo->count(); i < count; ++i) {
        if (startsWith(combo->itemText(i), prefix))
            return i;
    }
    return -1;
}

} // namespace

bool TypeAhead::typeCharacter(QChar ch)
{
    const QString prefix = m_combo->currentText().left(m_typedSelStart) + ch;
    const int i = firstMatch(m_combo, prefix);
    if (i < 0)
        return false;
    const QString line = m_combo->itemText(i);
    m_combo->setCurrentIndex(i); // the window's choice handler runs here
    m_combo->setEditText(line);
    if (QLineEdit *edit = m_combo->lineEdit())
        edit->setSelection(int(line.size()), -int(line.size() - prefix.size()));
    return true;
}

bool TypeAhead::eventFilter(QObject *watched, QEvent *event)
{
    Q_UNUSED(watched);
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Delete)
        return true;
    m_typedSelStart = caretPosition();
    const QString text = key->text();
    if (text.isEmpty())
        return false; // arrows, Home, End, Tab ... keep their usual meaning
    const QChar ch = text.front();
    if (key->key() == Qt::Key_Backspace || ch.isPrint()) {
        typeCharacter(ch);
        return true;
    }
    return false;
}
