#pragma once

#include "data/keyedline.h"

#include <QAbstractListModel>
#include <QString>

#include <vector>

class QComboBox;

// A flat, fast list of keyed lines for combo boxes and lists that hold
// thousands of records.
class KeyedListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    static constexpr int KeyRole = Qt::UserRole + 1;

    explicit KeyedListModel(QObject *parent = nullptr);

    void setLines(std::vector<KeyedLine> lines);
    const std::vector<KeyedLine> &lines() const { return m_lines; }
    QString key(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    std::vector<KeyedLine> m_lines;
};

// Gives the combo a KeyedListModel (once) and fills it with the lines,
// leaving nothing chosen and the text empty, without firing the combo's
// change signals.
KeyedListModel *fillKeyedCombo(QComboBox *combo, std::vector<KeyedLine> lines);
// The key of the combo's chosen line, or empty.
QString currentKey(const QComboBox *combo);
