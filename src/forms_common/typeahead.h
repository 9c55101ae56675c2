#pragma once

#include <QObject>

class QComboBox;

// Completes typed text against a combo box's lines. Each typed character
// extends the prefix (the text before the caret); the first line that
// starts with it, in any case, is chosen (firing the combo's
// currentIndexChanged), shown whole, and the part after the prefix is
// selected. A key that continues no line, Backspace and Delete change
// nothing; the combo never inserts typed characters itself.
class TypeAhead : public QObject
{
    Q_OBJECT
public:
    static TypeAhead *install(QComboBox *combo);

    // The caret position saved at the last key-down.
    int typedSelStart() const { return m_typedSelStart; }

    // One typed character, as the key-press handler sees it. Returns true
    // when a line was found and chosen.
    bool typeCharacter(QChar ch);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TypeAhead(QComboBox *combo);
    int caretPosition() const;

    QComboBox *m_combo;
    int m_typedSelStart = 0;
};
