/*
 * Holds the lines of a multi-column list and shows them in a read-only table with single-row
 * selection. The model keeps each line's cells, key and note flag, shows money columns with two
 * decimals through Money, and shows a note only in its first cell. The view turns tab stops in
 * dialog units into header section widths, can widen columns to fit their text, makes the header
 * tall enough for wrapped captions, and turns clicks, Enter and Delete into row signals.
 */
#include "forms_common/linetable.h"

#include "data/money.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

namespace {
const QChar Tab = u'\t';
// Room a header section keeps around its caption.
constexpr int HeaderMargin = 8;
} // namespace

LineTableModel::LineTableModel(QObject *parent) : QAbstractTableModel(parent) {}

void LineTableModel::setColumns(const QStringList &captions)
{
    beginResetModel();
    m_captions = captions;
    endResetModel();
}

void LineTableModel::setMoneyColumns(const QList<int> &columns)
{
    m_money = columns;
    // A change of money columns alters how every existing cell is shown, so the whole range is
    // announced; it is skipped with no rows, where rowCount() - 1 would be -1.
    if (!m_lines.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void LineTableModel::addLine(const QStringList &cells, const QVariant &key, bool note)
{
    const int row = rowCount();
    beginInsertRows({}, row, row);
    m_lines.push_back({cells, key, note});
    endInsertRows();
}

void LineTableModel::removeLine(int row)
{
    Q_ASSERT(row >= 0 && row < rowCount());
    beginRemoveRows({}, row, row);
    m_lines.erase(m_lines.begin() + row);
    endRemoveRows();
}

void LineTableModel::clear()
{
    beginResetModel();
    m_lines.clear();
    endResetModel();
}

QString LineTableModel::cell(int row, int column) const
{
    // The row must be in range; a column past the line's own cells reads as empty, so short lines
    // fill out with blanks.
    const QStringList &cells = m_lines[size_t(row)].cells;
    return column < cells.size() ? cells[column] : QString();
}

QString LineTableModel::lineText(int row) const
{
    return m_lines[size_t(row)].cells.join(Tab);
}

QString LineTableModel::shown(int row, int column) const
{
    const Line &line = m_lines[size_t(row)];
    // A note shows its text in column 0 only; the view spans that cell across the line.
    if (line.note)
        return column == 0 ? line.cells.value(0) : QString();
    const QString text = cell(row, column);
    // Text that Money::parse does not accept is shown as it was given.
    if (isMoneyColumn(column)) {
        // Amounts always show their cents, whatever text they were given as.
        if (const auto amount = Money::parse(text.trimmed()))
            return amount->toFixed2();
    }
    return text;
}

int LineTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

int LineTableModel::columnCount(const QModelIndex &parent) const
{
    // There is at least one column, so lines and notes have somewhere to show before any captions
    // are set.
    return parent.isValid() ? 0 : int(std::max<qsizetype>(m_captions.size(), 1));
}

QVariant LineTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole: {
        const QString text = shown(row, column);
        // An empty cell gives no tool tip at all, while display and accessible text still get the
        // empty string.
        return text.isEmpty() && role == Qt::ToolTipRole ? QVariant() : QVariant(text);
    }
    case Qt::AccessibleDescriptionRole:
        // A screen reader says which column a cell is in.
        return isNote(row) ? QString() : m_captions.value(column).simplified();
    case Qt::TextAlignmentRole:
        // Notes stay left-aligned even when column 0 is a money or number column.
        return QVariant::fromValue(Qt::Alignment(
            (isRightAligned(column) && !isNote(row) ? Qt::AlignRight : Qt::AlignLeft) |
            Qt::AlignVCenter));
    case KeyRole:
        return m_lines[size_t(row)].key;
    default:
        return {};
    }
}

QVariant LineTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // Captions keep their runs of blanks; the header may wrap them.
        return m_captions.value(section);
    case Qt::AccessibleTextRole:
        return m_captions.value(section).simplified();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(
            Qt::Alignment((isRightAligned(section) ? Qt::AlignRight : Qt::AlignLeft) |
                          Qt::AlignVCenter | Qt::TextWordWrap));
    default:
        return {};
    }
}

LineTable::LineTable(QWidget *parent) : QTableView(parent), m_model(new LineTableModel(this))
{
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setShowGrid(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height of the font's height plus 4 pixels; changeEvent sets this again
    // when the font changes.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setMinimumSectionSize(8);
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &index) { emit lineClicked(index.row()); });
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { emit lineActivated(index.row()); });
    // Any section resize, whether by the user or by applyStops, can change how captions wrap.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &LineTable::fitHeaderHeight);
}

void LineTable::setColumns(const QStringList &captions, const QList<int> &moneyColumns,
                           const QList<int> &numberColumns)
{
    m_model->setColumns(captions);
    // The captions are set before the stops are applied, since applyStops sizes only as many
    // sections as the model has columns.
    m_model->setMoneyColumns(moneyColumns);
    m_model->setNumberColumns(numberColumns);
    applyStops();
}

void LineTable::setTabStops(const QList<int> &dialogUnits)
{
    m_stops = dialogUnits;
    applyStops();
}

int LineTable::dialogUnitsToPixels(int units) const
{
    return int(units * fontMetrics().averageCharWidth() / 4.0);
}

void LineTable::applyStops()
{
    QHeaderView *header = horizontalHeader();
    const int columns = m_model->columnCount();
    int left = 0;
    // Each stop is an absolute right edge, so a section's width is its stop minus the previous
    // stop: stops 40 and 100 at an 8-pixel average give 80 and 200 pixels, so widths of 80 and
    // 120. A width below the header's minimum is raised to that minimum, and columns past the last
    // stop keep their size.
    for (int c = 0; c < columns && c < m_stops.size(); ++c) {
        const int right = dialogUnitsToPixels(m_stops[c]);
        header->resizeSection(c, std::max(right - left, header->minimumSectionSize()));
        left = right;
    }
    // Once fitting has been turned on, it runs after every stop or font change, on top of the
    // plain stop widths.
    if (m_fitToContents)
        fitColumnsToContents();
    fitHeaderHeight();
}

void LineTable::fitColumnsToContents()
{
    m_fitToContents = true;
    QHeaderView *header = horizontalHeader();
    const int columns = m_model->columnCount();
    const QFontMetrics fm(font());
    const int pad = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 8;
    std::vector<int> widths(size_t(columns), 0);
    // Each column starts from the width of its simplified caption plus padding, measured in the
    // table's font.
    for (int c = 0; c < columns; ++c)
        widths[size_t(c)] = fm.horizontalAdvance(m_model->captions().value(c).simplified()) + pad;
    for (int r = 0; r < m_model->rowCount(); ++r) {
        // Notes span every column, so their text is kept out of column 0's width.
        if (m_model->isNote(r))
            continue;
        for (int c = 0; c < columns; ++c) {
            // The text is read through data(), so money cells count at their shown two-decimal
            // width.
            const QString text = m_model->data(m_model->index(r, c), Qt::DisplayRole).toString();
            widths[size_t(c)] = std::max(widths[size_t(c)], fm.horizontalAdvance(text) + pad);
        }
    }
    int left = 0;
    for (int c = 0; c < columns; ++c) {
        int stopWidth = 0;
        if (c < m_stops.size()) {
            const int right = dialogUnitsToPixels(m_stops[c]);
            stopWidth = right - left;
            left = right;
        }
        // A column takes whichever is wider, its stop width or its widest text; columns past the
        // stops get their text width alone.
        header->resizeSection(c, std::max(widths[size_t(c)], stopWidth));
    }
}

void LineTable::fitHeaderHeight()
{
    // A caption wider than its column wraps over as many lines as it needs.
    QHeaderView *header = horizontalHeader();
    const QFontMetrics fm(header->font());
    int height = fm.lineSpacing();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const QString caption = m_model->captions().value(c);
        // Wrapping is measured at the section width less the margin, floored at 1 pixel for
        // collapsed sections.
        const int width = std::max(header->sectionSize(c) - HeaderMargin, 1);
        height = std::max(
            height, fm.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, caption).height());
    }
    header->setMinimumHeight(height + HeaderMargin);
}

void LineTable::addLine(const QStringList &cells, const QVariant &key)
{
    m_model->addLine(cells, key);
    // A fitted list measures all rows again after each added line, so a new line can still widen
    // its columns.
    if (m_fitToContents)
        fitColumnsToContents();
}

void LineTable::addLine(const QString &tabbedText, const QVariant &key)
{
    addLine(tabbedText.split(Tab), key);
}

void LineTable::addNote(const QString &text)
{
    m_model->addLine({text}, {}, true);
    // The note is the row just added, and its span covers the columns the model has now. Adding a
    // note does not refit the columns, and fitting skips notes.
    setSpan(m_model->rowCount() - 1, 0, 1, m_model->columnCount());
}

void LineTable::removeLine(int row)
{
    if (row < 0 || row >= count())
        return;
    m_model->removeLine(row);
}

void LineTable::clear()
{
    // Spans belong to the view, not the model, so they are cleared first; otherwise they would
    // stay on rows after the notes are gone.
    clearSpans();
    m_model->clear();
    horizontalScrollBar()->setValue(0);
}

int LineTable::count() const
{
    return m_model->rowCount();
}

QString LineTable::lineText(int row) const
{
    return m_model->lineText(row);
}

QVariant LineTable::key(int row) const
{
    return m_model->key(row);
}

QRect LineTable::lineRect(int row) const
{
    return visualRect(m_model->index(row, 0));
}

void LineTable::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (current.isValid() && event->modifiers() == Qt::NoModifier) {
            emit lineActivated(current.row());
            event->accept();
            return;
        }
        break;
    case Qt::Key_Delete:
        if (current.isValid()) {
            emit deleteRequested(current.row());
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QTableView::keyPressEvent(event);
}

void LineTable::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    // The last section stretches when the table resizes, which changes its width, so its caption's
    // wrap is measured again.
    fitHeaderHeight();
}

void LineTable::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Stop pixels depend on the font's average character width, so a font change resizes every
        // column.
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
        applyStops();
    }
}
