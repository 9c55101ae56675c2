/*
 * Checks LineTable from the outside. Each test builds a fresh table, gives it captions with
 * setColumns, and fills it with addLine or addNote. It then reads the results back through the
 * model, the header, the accessibility interface or the emitted signals. Column geometry comes
 * from the shared SetTabStops routine, so the width checks convert stops with a unit of a quarter
 * of the average character width. Each data-driven test pairs with its _data method of the same
 * name through QFETCH columns.
 */
#include "forms_common/formutils.h"
#include "forms_common/linetable.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

// The multi-column lists: columns from tab stops, money, notes, keys and
// what a screen reader is told.
class tst_LineTable : public QObject
{
    Q_OBJECT
private slots:
    void columnsEndAtTheTabStops_data();
    void columnsEndAtTheTabStops();
    void moneyShowsTwoDecimalsOnTheRight_data();
    void moneyShowsTwoDecimalsOnTheRight();
    void cutTextKeepsItsWholeTextInTheToolTip();
    void captionsKeepTheirBlanksAndWrap();
    void noteSpansTheLineAndCarriesNoKey();
    void keysMoveDeleteAsksEnterChooses();
    void fitToContentsNeverNarrowerThanStops();
    void screenReaderHearsCellsWithTheirColumn();
};

namespace {
// Captions for a five-column invoice line; tests take a prefix with mid() when they need fewer
// columns.
QStringList fiveColumns()
{
    return {QStringLiteral("Part #"), QStringLiteral("Description"), QStringLiteral("Quantity"),
            QStringLiteral("Price"), QStringLiteral("Total")};
}
} // namespace

void tst_LineTable::columnsEndAtTheTabStops_data()
{
    QTest::addColumn<QList<int>>("stops");
    QTest::addColumn<int>("columns");
    // Stops mark each column's right edge, so four stops close five columns. A fifth stop has no
    // column left to end. With only two stops, the last three columns are left to the table.
    QTest::newRow("one stop per boundary") << QList<int>{60, 175, 225, 275} << 5;
    QTest::newRow("a stop past the last column") << QList<int>{60, 175, 225, 275, 300} << 5;
    QTest::newRow("fewer stops than boundaries") << QList<int>{60, 175} << 5;
}

void tst_LineTable::columnsEndAtTheTabStops()
{
    QFETCH(QList<int>, stops);
    QFETCH(int, columns);
    LineTable t;
    t.resize(900, 200);
    t.setColumns(fiveColumns().mid(0, columns));
    SetTabStops(&t, stops); // the shared routine sets the columns of a table
    // The stops read back exactly as given, including one past the last column.
    QCOMPARE(t.tabStops(), stops);
    // One unit is a quarter of the average character width; with an 8 px average, a stop of 60
    // lands at 120 px.
    const double unit = QFontMetrics(t.font()).averageCharWidth() / 4.0;
    // Only columns that have a stop and are not the last are checked; for stops {60, 175} with
    // five columns that is columns 0 and 1.
    for (int c = 0; c < columns - 1 && c < stops.size(); ++c) {
        // Each column starts at the previous stop truncated to whole pixels and reaches its own
        // stop; with 2 px units, column 1 starts at 120 and is 350 - 120 = 230 wide.
        const int left = c == 0 ? 0 : int(stops[c - 1] * unit);
        QCOMPARE(t.horizontalHeader()->sectionPosition(c), left);
        QCOMPARE(t.columnWidth(c), int(stops[c] * unit) - left);
    }
    // The last column takes the rest, nothing to scroll sideways.
    t.show();
    // Scroll bar ranges settle only once the widget is laid out and shown, so the check waits for
    // the window to be exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&t));
    QCOMPARE(t.horizontalScrollBar()->maximum(), 0);
}

void tst_LineTable::moneyShowsTwoDecimalsOnTheRight_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("shown");
    // Money columns show the given text with exactly two decimals; the rows cover padding,
    // rounding, sign and text that is passed through untouched.
    QTest::newRow("one decimal") << "1343.9"
                                 << "1343.90";
    QTest::newRow("zero") << "0"
                          << "0.00";
    // Half a cent rounds away from zero, so 4.005 becomes 4.01.
    QTest::newRow("four decimals round half away") << "4.005"
                                                   << "4.01";
    QTest::newRow("negative") << "-12.5"
                              << "-12.50";
    // An empty cell and text that is not a number keep their text, so a money column never blanks
    // or alters what it cannot read.
    QTest::newRow("empty stays empty") << ""
                                       << "";
    QTest::newRow("not a number is shown as it is") << "n/a"
                                                    << "n/a";
}

void tst_LineTable::moneyShowsTwoDecimalsOnTheRight()
{
    QFETCH(QString, given);
    QFETCH(QString, shown);
    LineTable t;
    // The second argument names the money columns (3 and 4) and the third names the figure column
    // (2), both by index.
    t.setColumns(fiveColumns(), {3, 4}, {2});
    t.addLine({QStringLiteral("A1"), QStringLiteral("Widget"), QStringLiteral("3"), given, given});
    const QAbstractItemModel *m = t.model();
    // Both money columns receive the same text and must format it the same way.
    QCOMPARE(m->index(0, 3).data().toString(), shown);
    QCOMPARE(m->index(0, 4).data().toString(), shown);
    // The line's own text is what was given, so nothing is lost.
    QCOMPARE(t.lineText(0), QStringLiteral("A1\tWidget\t3\t") + given + u'\t' + given);
    // Only the horizontal bits are compared, so vertical alignment flags do not affect the result.
    const auto align = [m](int column) {
        return Qt::Alignment(m->index(0, column).data(Qt::TextAlignmentRole).toInt()) &
               Qt::AlignHorizontal_Mask;
    };
    QCOMPARE(align(0), Qt::AlignLeft);
    QCOMPARE(align(2), Qt::AlignRight); // a quantity is a figure too
    QCOMPARE(align(3), Qt::AlignRight);
    // The caption of a money column is right-aligned too, so it sits over its figures.
    QCOMPARE(Qt::Alignment(m->headerData(3, Qt::Horizontal, Qt::TextAlignmentRole).toInt()) &
                 Qt::AlignHorizontal_Mask,
             Qt::AlignRight);
}

void tst_LineTable::cutTextKeepsItsWholeTextInTheToolTip()
{
    LineTable t;
    t.resize(400, 200);
    t.setColumns(fiveColumns());
    // Stops 20 units apart make the description column far too narrow for the long text below.
    SetTabStops(&t, {20, 40, 60, 80});
    const QString longText = QStringLiteral("1/2\" hex bolt, zinc plated, box of one hundred");
    t.addLine({QStringLiteral("B2"), longText, QStringLiteral("3"), QString(), QString()});
    // Text that does not fit is cut at the right end and not wrapped, so each line keeps a single
    // row height.
    QCOMPARE(t.textElideMode(), Qt::ElideRight);
    QVERIFY(!t.wordWrap());
    // The tool tip carries the whole uncut text, while an empty cell has no tool tip at all rather
    // than an empty one.
    QCOMPARE(t.model()->index(0, 1).data(Qt::ToolTipRole).toString(), longText);
    QVERIFY(!t.model()->index(0, 3).data(Qt::ToolTipRole).isValid());
    // No raw tabs anywhere a screen reader or a tool tip would read them.
    for (int c = 0; c < t.model()->columnCount(); ++c)
        QVERIFY(!t.model()->index(0, c).data().toString().contains(u'\t'));
}

void tst_LineTable::captionsKeepTheirBlanksAndWrap()
{
    LineTable t;
    t.resize(600, 200);
    const QStringList captions{QStringLiteral("Invoice #"), QStringLiteral("Invoice      Date"),
                               QStringLiteral("Amount     Paid")};
    t.setColumns(captions);
    const QHeaderView *h = t.horizontalHeader();
    // Header text is stored as given, with its runs of spaces intact.
    for (int c = 0; c < captions.size(); ++c)
        QCOMPARE(t.model()->headerData(c, Qt::Horizontal).toString(), captions[c]);
    SetTabStops(&t, {200, 400});
    // The header height with wide columns, where each caption fits on one line, is the baseline
    // for the narrow case.
    const int oneLine = h->minimumHeight();
    // Too narrow for a caption on one line: the header takes two.
    SetTabStops(&t, {40, 60});
    QVERIFY2(h->minimumHeight() > oneLine,
             qPrintable(QStringLiteral("%1 vs %2").arg(h->minimumHeight()).arg(oneLine)));
    // The header asks for word wrap through its alignment flags, which is what lets a caption take
    // a second line.
    QVERIFY(Qt::Alignment(t.model()->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).toInt()) &
            Qt::TextWordWrap);
}

void tst_LineTable::noteSpansTheLineAndCarriesNoKey()
{
    LineTable t;
    t.setColumns(fiveColumns());
    t.addNote(QStringLiteral("No open invoices for this customer"));
    // A note counts as a line of the table.
    QCOMPARE(t.count(), 1);
    // The note's first cell spans all five columns.
    QCOMPARE(t.columnSpan(0, 0), 5);
    // A note has no key, so code reading key() gets an invalid value.
    QVERIFY(!t.key(0).isValid());
    QCOMPARE(t.lineText(0), QStringLiteral("No open invoices for this customer"));
    t.clear();
    // A shorter list fills only the leading cells; the second argument is the line's key.
    t.addLine({QStringLiteral("1")}, 42);
    // clear() must drop spans as well, or the new first line would stay merged across the columns.
    QCOMPARE(t.columnSpan(0, 0), 1); // the span went with the note
    QCOMPARE(t.key(0).toInt(), 42);
}

void tst_LineTable::keysMoveDeleteAsksEnterChooses()
{
    LineTable t;
    t.resize(500, 300);
    t.setColumns(fiveColumns());
    for (int i = 0; i < 30; ++i)
        t.addLine(QStringLiteral("P%1\tPart\t1\t2\t2").arg(i));
    t.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t));
    t.setFocus();
    QSignalSpy clicked(&t, &LineTable::lineClicked);
    QSignalSpy activated(&t, &LineTable::lineActivated);
    QSignalSpy deleted(&t, &LineTable::deleteRequested);
    // Moving keys change the current line but must not click, activate or ask for deletion.
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_PageDown, Qt::Key_PageUp,
                              Qt::Key_End, Qt::Key_Home, Qt::Key_Down, Qt::Key_Up, Qt::Key_Down})
        QTest::keyClick(&t, key);
    QCOMPARE(t.count(), 30);
    QCOMPARE(clicked.size() + activated.size() + deleted.size(), 0);
    // Ctrl+Home returns to the first line wherever the moves above ended, so the next Down lands
    // on row 1.
    QTest::keyClick(&t, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(&t, Qt::Key_Down);
    QCOMPARE(t.currentIndex().row(), 1);
    // Delete does not remove the line itself; it emits deleteRequested carrying the current row,
    // 1.
    QTest::keyClick(&t, Qt::Key_Delete);
    QCOMPARE(deleted.size(), 1);
    QCOMPARE(deleted.at(0).at(0).toInt(), 1);
    QTest::keyClick(&t, Qt::Key_Return);
    QCOMPARE(activated.size(), 1);
    QCOMPARE(activated.at(0).at(0).toInt(), 1);
    // lineRect gives the row's rectangle in viewport coordinates, so clicks are sent to the
    // viewport; a single click emits only lineClicked.
    QTest::mouseClick(t.viewport(), Qt::LeftButton, {}, t.lineRect(3).center());
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked.at(0).at(0).toInt(), 3);
    // This Qt's mouseDClick sends no first click of its own.
    QTest::mouseClick(t.viewport(), Qt::LeftButton, {}, t.lineRect(4).center());
    // Only the double-click adds to activated; the click before it just completes the press
    // sequence a user makes.
    QTest::mouseDClick(t.viewport(), Qt::LeftButton, {}, t.lineRect(4).center());
    QCOMPARE(activated.size(), 2);
    QCOMPARE(activated.at(1).at(0).toInt(), 4);
}

void tst_LineTable::fitToContentsNeverNarrowerThanStops()
{
    LineTable t;
    t.resize(600, 200);
    t.setColumns(
        {QStringLiteral("CustID"), QStringLiteral("Customer Name"), QStringLiteral("Zip")});
    // A 5-unit stop leaves column 0 narrower than both its caption and its data, while column 1 is
    // far wider than its contents.
    SetTabStops(&t, {5, 200});
    // Fitting is asked for before any line exists, so the table must keep fitting as lines arrive.
    t.fitColumnsToContents();
    t.addLine({QStringLiteral("NCO-9"), QStringLiteral("N"), QStringLiteral("62701")});
    const QFontMetrics fm(t.font());
    // Column 0 grows to the wider of its data and its caption.
    QVERIFY(t.columnWidth(0) >= fm.horizontalAdvance(QStringLiteral("NCO-9")));
    QVERIFY(t.columnWidth(0) >= fm.horizontalAdvance(QStringLiteral("CustID")));
    // The wide stop stays where the contents are narrower.
    QCOMPARE(t.columnWidth(1), t.dialogUnitsToPixels(200) - t.dialogUnitsToPixels(5));
}

void tst_LineTable::screenReaderHearsCellsWithTheirColumn()
{
    LineTable t;
    // This name is what assistive tools read as the table's name.
    t.setAccessibleName(QStringLiteral("Invoice lines"));
    t.resize(600, 200);
    t.setColumns(fiveColumns(), {3, 4});
    t.addLine({QStringLiteral("A1"), QStringLiteral("Widget"), QStringLiteral("3"),
               QStringLiteral("1.5"), QStringLiteral("4.5")});
    t.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t));
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(&t);
    QVERIFY(table && table->tableInterface());
    QCOMPARE(table->text(QAccessible::Name), QStringLiteral("Invoice lines"));
    QCOMPARE(table->tableInterface()->columnCount(), 5);
    // Cell (0, 3) is in the Price column, so its name is the formatted 1.50, not the 1.5 that was
    // given.
    QAccessibleInterface *cell = table->tableInterface()->cellAt(0, 3);
    QVERIFY(cell && cell->tableCellInterface());
    QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("1.50"));
    // The description carries the column caption, so a reader can say which column a figure
    // belongs to.
    QCOMPARE(cell->text(QAccessible::Description), QStringLiteral("Price"));
    const auto headers = cell->tableCellInterface()->columnHeaderCells();
    // Exactly one header cell is linked to the cell: the Price caption.
    QCOMPARE(headers.size(), 1);
    QCOMPARE(headers.first()->text(QAccessible::Name), QStringLiteral("Price"));
}

QTEST_MAIN(tst_LineTable)
#include "tst_linetable.moc"
