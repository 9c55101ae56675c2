#pragma once

#include <QList>
#include <QObject>

class QAbstractItemView;
class QLabel;
class QWidget;

// Keeps a row of column labels over a list with tab stops: each label
// starts where its column's pieces are drawn and is as wide as the column,
// whatever the font, the window size or the sideways scroll.
class ColumnLabels : public QObject
{
    Q_OBJECT
public:
    // The labels are children of header, which sits above the list. Call
    // after SetTabStops.
    static ColumnLabels *install(QAbstractItemView *list, QWidget *header,
                                 const QList<QLabel *> &labels);

    // Left edge of each column in header coordinates.
    QList<int> columnOffsets() const;
    void arrange();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ColumnLabels(QAbstractItemView *list, QWidget *header, const QList<QLabel *> &labels);

    QAbstractItemView *m_list;
    QWidget *m_header;
    QList<QLabel *> m_labels;
    bool m_arranging = false;
};
