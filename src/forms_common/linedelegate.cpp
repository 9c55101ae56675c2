/*
 * Draws list lines whose tab-separated pieces sit at tab stops given in dialog units. pieceOffsets
 * works out the pixel start of each piece. paint draws the item's background with no text, then
 * draws each piece at its offset, eliding every piece but the last to the room before the next
 * one. sizeHint uses the same offsets, so the reported width covers the last piece, the base hint
 * and the set extent.
 */
#include "forms_common/linedelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

namespace {
// Beyond the last stop, tabs fall every 32 dialog units, as list boxes do.
constexpr int DefaultStep = 32;
constexpr int Margin = 2;
} // namespace

LineDelegate::LineDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void LineDelegate::setTabStops(const QList<int> &dialogUnits)
{
    m_stops = dialogUnits;
}

QList<int> LineDelegate::pieceOffsets(const QString &text, const QFont &font) const
{
    const QFontMetrics fm(font);
    // One dialog unit is a quarter of the average character width; with an 8-pixel average, a stop
    // of 40 units lands at 80 pixels.
    const double unit = fm.averageCharWidth() / 4.0;
    const QStringList pieces = text.split(QLatin1Char('\t'));
    QList<int> offsets;
    int x = 0;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            // Each piece starts at its own stop, so columns line up even when
            // a piece before it is too long (that piece is cut at the stop).
            // Past the last stop, tabs fall every 32 dialog units.
            const qsizetype stop = i - 1;
            int stopX = stop < m_stops.size() ? int(m_stops[stop] * unit) : -1;
            // A missing stop (-1), or one not to the right of the previous piece's start, falls to
            // the next multiple of 32 units past x; with a 2-pixel unit the step is 64, so x = 100
            // gives 128.
            if (stopX <= offsets.last()) {
                const int step = int(DefaultStep * unit);
                stopX = (x / step + 1) * step;
            }
            x = stopX;
        }
        offsets << x;
        x += fm.horizontalAdvance(pieces[i]);
    }
    return offsets;
}

void LineDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    // With the text cleared, the style draws only the background, selection and focus; the pieces
    // are drawn separately below.
    opt.text.clear();
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const QStringList pieces = text.split(QLatin1Char('\t'));
    const QList<int> offsets = pieceOffsets(text, opt.font);
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                         : QPalette::Text));
    const QRect r = opt.rect.adjusted(Margin, 0, 0, 0);
    const QFontMetrics fm(opt.font);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        QString piece = pieces[i];
        if (i + 1 < pieces.size()) {
            // Room is the gap to the next piece less a margin on each side, floored at zero so the
            // width given to elidedText is never negative.
            const int room = offsets[i + 1] - offsets[i] - Margin * 2;
            piece = fm.elidedText(piece, Qt::ElideRight, std::max(room, 0));
        }
        painter->drawText(QRect(r.left() + offsets[i], r.top(), r.width() + 10000, r.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, piece);
    }
    painter->restore();
}

QSize LineDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const QString text = index.data(Qt::DisplayRole).toString();
    const QList<int> offsets = pieceOffsets(text, option.font);
    const QStringList pieces = text.split(QLatin1Char('\t'));
    const int width =
        offsets.last() + QFontMetrics(option.font).horizontalAdvance(pieces.last()) + 2 * Margin;
    size.setWidth(std::max({size.width(), width, m_extent}));
    return size;
}
