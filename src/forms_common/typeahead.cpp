#include "forms_common/typeahead.h"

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

bool TypeAhead::typeCharacter(QChar ch)
{
    const QString prefix = m_combo->currentText().left(m_typedSelStart) + ch;
    const int count = m_combo->count();
    for (int i = 0; i < count; ++i) {
        const QString line = m_combo->itemText(i);
        if (line.size() < prefix.size())
            continue;
        if (QStringView(line).left(prefix.size()).compare(prefix, Qt::CaseInsensitive) != 0)
            continue;
        m_combo->setCurrentIndex(i); // the window's choice handler runs here
        m_combo->setEditText(line);
        if (QLineEdit *edit = m_combo->lineEdit())
            edit->setSelection(int(line.size()), -int(line.size() - prefix.size()));
        return true;
    }
    return false;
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
