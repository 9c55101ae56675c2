#pragma once

#include <QList>
#include <QStyledItemDelegate>

// Draws a list line's tab-separated pieces at tab stops given in dialog
// units, and reports a minimum line width so a list can scroll sideways.
class LineDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit LineDelegate(QObject *parent = nullptr);

    void setTabStops(const QList<int> &dialogUnits);
    const QList<int> &tabStops() const { return m_stops; }
    void setExtent(int pixels) { m_extent = pixels; }
    int extent() const { return m_extent; }

    // Pixel x of each piece of the text in the given font.
    QList<int> pieceOffsets(const QString &text, const QFont &font) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QList<int> m_stops;
    int m_extent = 0;
};
