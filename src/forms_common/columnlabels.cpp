#include "forms_common/columnlabels.h"

#include "forms_common/linedelegate.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QLabel>
#include <QScrollBar>

namespace {
// LineDelegate draws a line's text this far in from the item's left edge.
constexpr int TextMargin = 2;
constexpr int Gap = 4;
} // namespace

ColumnLabels::ColumnLabels(QAbstractItemView *list, QWidget *header, const QList<QLabel *> &labels)
    : QObject(header), m_list(list), m_header(header), m_labels(labels)
{
}

ColumnLabels *ColumnLabels::install(QAbstractItemView *list, QWidget *header,
                                    const QList<QLabel *> &labels)
{
    auto *helper = new ColumnLabels(list, header, labels);
    // A point smaller than the lines, so captions fit their narrow columns.
    for (QLabel *label : labels) {
        QFont font = label->font();
        font.setPointSizeF(std::max(6.0, font.pointSizeF() - 1));
        label->setFont(font);
        // Runs of blanks in a caption ("Amount     Paid") only mark where it
        // may wrap; shown as rich text they collapse to one.
        label->setTextFormat(Qt::RichText);
    }
    list->installEventFilter(helper);
    header->installEventFilter(helper);
    connect(list->horizontalScrollBar(), &QScrollBar::valueChanged, helper, &ColumnLabels::arrange);
    helper->arrange();
    return helper;
}

QList<int> ColumnLabels::columnOffsets() const
{
    QList<int> out;
    const auto *delegate = qobject_cast<const LineDelegate *>(m_list->itemDelegate());
    if (!delegate || m_labels.isEmpty())
        return out;
    // A line of empty pieces puts each piece exactly at its stop.
    const QString line(m_labels.size() - 1, QLatin1Char('\t'));
    const QList<int> stops = delegate->pieceOffsets(line, m_list->font());
    const QWidget *top = m_header->window();
    const int base = m_list->viewport()->mapTo(top, QPoint(0, 0)).x() -
                     m_header->mapTo(top, QPoint(0, 0)).x() + TextMargin -
                     m_list->horizontalScrollBar()->value();
    for (int x : stops)
        out << base + x;
    return out;
}

void ColumnLabels::arrange()
{
    if (m_arranging)
        return;
    m_arranging = true;
    const QList<int> x = columnOffsets();
    QList<int> widths, heights;
    int height = 0;
    for (qsizetype i = 0; i < x.size(); ++i) {
        const QLabel *label = m_labels[i];
        const int right = i + 1 < x.size() ? x[i + 1] - Gap : m_header->width();
        widths << std::max(right - x[i], 10);
        heights << (label->wordWrap() ? label->heightForWidth(widths.last())
                                      : label->sizeHint().height());
        height = std::max(height, heights.last());
    }
    // Bottom-aligned, so one-line labels sit right above the list.
    for (qsizetype i = 0; i < x.size(); ++i)
        m_labels[i]->setGeometry(x[i], height - heights[i], widths[i], heights[i]);
    // Labels that do not fit beside each other are cut at the header's edge.
    m_header->setMinimumHeight(height);
    m_arranging = false;
}

bool ColumnLabels::eventFilter(QObject *watched, QEvent *event)
{
    Q_UNUSED(watched);
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::FontChange:
    case QEvent::LayoutRequest:
        arrange();
        break;
    default:
        break;
    }
    return false;
}
