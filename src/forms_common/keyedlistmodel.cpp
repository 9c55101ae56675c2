/*
 * Holds keyed lines in a list model that shows each line's text and gives back its key under
 * KeyRole, and fills combo boxes from it. fillKeyedCombo reuses the combo's KeyedListModel if it
 * already has one, or installs one that the combo owns, so later fills only reset the rows;
 * currentKey reads the chosen row's key back through the same role.
 */
#include "forms_common/keyedlistmodel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

KeyedListModel::KeyedListModel(QObject *parent) : QAbstractListModel(parent) {}

void KeyedListModel::setLines(std::vector<KeyedLine> lines)
{
    beginResetModel();
    m_lines = std::move(lines);
    endResetModel();
}

QString KeyedListModel::key(int row) const
{
    if (row < 0 || row >= int(m_lines.size()))
        return QString();
    return m_lines[size_t(row)].key;
}

int KeyedListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant KeyedListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_lines.size()))
        return {};
    const KeyedLine &line = m_lines[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return line.text;
    case KeyRole:
        return line.key;
    default:
        return {};
    }
}

KeyedListModel *fillKeyedCombo(QComboBox *combo, std::vector<KeyedLine> lines)
{
    auto *model = qobject_cast<KeyedListModel *>(combo->model());
    // The blocker covers the model swap, the reset and the cleared choice, so the combo sends no
    // change signals for the refill.
    const QSignalBlocker blocker(combo);
    if (!model) {
        model = new KeyedListModel(combo);
        combo->setModel(model);
    }
    model->setLines(std::move(lines));
    combo->setCurrentIndex(-1);
    if (combo->isEditable())
        combo->setEditText(QString());
    return model;
}

QString currentKey(const QComboBox *combo)
{
    const int row = combo->currentIndex();
    if (row < 0)
        return QString();
    return combo->itemData(row, KeyedListModel::KeyRole).toString();
}
