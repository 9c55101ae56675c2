#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <QTableView>
#include <QVariant>

#include <vector>

// The lines of a multi-column list: cells under column captions, an
// optional record key per line, and notes ("No history for this customer")
// that stand for a whole line.
class LineTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int KeyRole = Qt::UserRole + 1;

    explicit LineTableModel(QObject *parent = nullptr);

    void setColumns(const QStringList &captions);
    const QStringList &captions() const { return m_captions; }
    // Money columns are right-aligned and show two decimals.
    void setMoneyColumns(const QList<int> &columns);
    bool isMoneyColumn(int column) const { return m_money.contains(column); }
    // Other figures (quantities, numbers) are right-aligned as given.
    void setNumberColumns(const QList<int> &columns) { m_numbers = columns; }
    bool isRightAligned(int column) const
    {
        return m_money.contains(column) || m_numbers.contains(column);
    }

    void addLine(const QStringList &cells, const QVariant &key = {}, bool note = false);
    void removeLine(int row);
    void clear();

    bool isNote(int row) const { return m_lines[size_t(row)].note; }
    QString cell(int row, int column) const;
    QVariant key(int row) const { return m_lines[size_t(row)].key; }
    // The cells as one text, tab between them, as the line was given.
    QString lineText(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Line
    {
        QStringList cells;
        QVariant key;
        bool note = false;
    };
    QString shown(int row, int column) const;

    QStringList m_captions;
    QList<int> m_money;
    QList<int> m_numbers;
    std::vector<Line> m_lines;
};

// A multi-column list: a table with a real header whose column boundaries
// come from tab stops in dialog units (SetTabStops), money right-aligned,
// cut text elided with the whole text in the tool tip. A click reports the
// line (lineClicked); double-click or Enter chooses it (lineActivated);
// Delete asks for it to be removed (deleteRequested). Arrow and page keys
// only move.
class LineTable : public QTableView
{
    Q_OBJECT
public:
    explicit LineTable(QWidget *parent = nullptr);

    LineTableModel *lines() const { return m_model; }

    void setColumns(const QStringList &captions, const QList<int> &moneyColumns = {},
                    const QList<int> &numberColumns = {});
    // Stops in dialog units: column i ends at stop i; the last column
    // takes the rest of the width.
    void setTabStops(const QList<int> &dialogUnits);
    const QList<int> &tabStops() const { return m_stops; }
    // Widens columns whose contents do not fit their stops (lists that are
    // read, not chosen from), never narrower than the stops.
    void fitColumnsToContents();

    // A line of cells; a text with tabs is split at them.
    void addLine(const QStringList &cells, const QVariant &key = {});
    void addLine(const QString &tabbedText, const QVariant &key = {});
    // A line that is not a record: spans every column.
    void addNote(const QString &text);
    void removeLine(int row);
    void clear();
    int count() const;
    QString lineText(int row) const;
    QVariant key(int row) const;
    // Where a line is drawn, in viewport coordinates.
    QRect lineRect(int row) const;

    // Pixel width of the dialog units in this list's font.
    int dialogUnitsToPixels(int units) const;

signals:
    void lineClicked(int row);
    void lineActivated(int row);
    void deleteRequested(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyStops();
    void fitHeaderHeight();

    LineTableModel *m_model;
    QList<int> m_stops;
    bool m_fitToContents = false;
};
