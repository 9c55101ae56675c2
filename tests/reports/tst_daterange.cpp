// The two "By Date" report windows: the date check when a box is left,
// Enter and upper-casing in the end date, Get Report's messages and the
// selection it runs, and each window's own report.
#include "app/mdiiv.h"
#include "data/programdir.h"
#include "reports/daterangewindow.h"
#include "reports/engine/reportdocument.h"
#include "reports/reportcontrol.h"
#include "reports/salesreport.h"
#include "reports/saletax.h"
#include "support/reportfixture.h"
#include "support/testsupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

using Report::ReportDocument;

namespace {

// The exact warning text for a date the check refuses. leavingABox_data and getReport_data both
// expect it.
const char *const validDateMessage = "Please enter a valid date in mm/dd/yy format!";

} // namespace

class tst_DateRange : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void checkDateText_data();
    void checkDateText();
    void leavingABox_data();
    void leavingABox();
    void endDateKeys();
    void getReport_data();
    void getReport();
    void eachWindowRunsItsReport_data();
    void eachWindowRunsItsReport();

private:
    QWidget *open(const char *menuItem);
    QLineEdit *box(QWidget *w, const char *name) const { return Drive::child<QLineEdit>(w, name); }
    QPushButton *getReportButton(QWidget *w) const
    {
        // The Get Report button has the object name Command1.
        return Drive::child<QPushButton>(w, "Command1");
    }

    // Declared before the main window: its show handler captures them.
    std::unique_ptr<ProgramFixture> m_fx;
    // Collects each document the show handler receives, so its size is the number of reports that
    // ran.
    std::vector<std::shared_ptr<ReportDocument>> m_shown;
    std::unique_ptr<MDIIV> m_window;
};

void tst_DateRange::init()
{
    m_fx = std::make_unique<ProgramFixture>();
    m_shown.clear();
    // Builds the main window on the fixture with a show handler that stores each report document
    // in m_shown. The handler ignores the title and the number it is also given.
    m_window = ReportFixture::mainWindow(*m_fx, [this](std::shared_ptr<ReportDocument> doc,
                                                       const QString &,
                                                       int) { m_shown.push_back(std::move(doc)); });
    // Shows and activates the main window, because Qt reports hasFocus only for widgets in the
    // active window, and the focus checks depend on that.
    Drive::showActive(m_window.get());
}

void tst_DateRange::cleanup()
{
    // The window goes first because its handler captures this and writes to m_shown. The fixture
    // it was built on goes last.
    m_window.reset();
    m_shown.clear();
    m_fx.reset();
}

// Triggers the menu action found by that object name and returns the widget of the active MDI
// subwindow. If none is active it returns nullptr, so the caller's QVERIFY fails instead of
// crashing.
QWidget *tst_DateRange::open(const char *menuItem)
{
    m_window->menuItem(QString::fromLatin1(menuItem))->trigger();
    QMdiSubWindow *sub = m_window->mdiArea()->activeSubWindow();
    return sub ? sub->widget() : nullptr;
}

void tst_DateRange::checkDateText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("check");
    QTest::addColumn<QString>("shown");

    // The Check values are stored as int so the data column needs no metatype for the enum.
    const int valid = int(DateRange::Check::Valid);
    const int reformatted = int(DateRange::Check::Reformatted);
    const int invalid = int(DateRange::Check::Invalid);
    QTest::newRow("mm/dd/yy") << "01/15/03" << valid << "01/15/03";
    QTest::newRow("one-digit month and day") << "1/5/03" << valid << "1/5/03";
    QTest::newRow("four-digit year") << "01/15/2003" << valid << "01/15/2003";
    // An empty box passes this check, and Get Report then asks for the missing date itself.
    QTest::newRow("empty box") << "" << valid << "";
    // Exactly six digits become mm/dd/yy by inserting slashes, so 011503 becomes 01/15/03.
    QTest::newRow("six digits") << "011503" << reformatted << "01/15/03";
    // Adding the slashes does not test the date, so 123456 is reformatted to 12/34/56. Get Report
    // refuses it later (see "start not a date").
    QTest::newRow("six digits, not a date") << "123456" << reformatted << "12/34/56";
    QTest::newRow("five digits") << "11503" << invalid << "11503";
    QTest::newRow("seven digits") << "0115031" << invalid << "0115031";
    // Six characters with one blank are not six digits, so the text is refused and left as typed.
    QTest::newRow("six digits with a blank") << " 11503" << invalid << " 11503";
    // Text with slashes is checked as a real calendar date, so 30 February is refused.
    QTest::newRow("no such day") << "02/30/03" << invalid << "02/30/03";
    QTest::newRow("letters") << "JAN 5" << invalid << "JAN 5";
}

void tst_DateRange::checkDateText()
{
    QFETCH(QString, text);
    QFETCH(int, check);
    QFETCH(QString, shown);
    const DateRange::Checked checked = DateRange::checkDateText(text, ReportFixture::today());
    QCOMPARE(int(checked.check), check);
    QCOMPARE(checked.text, shown);
}

void tst_DateRange::leavingABox_data()
{
    QTest::addColumn<QString>("boxName");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("messages");

    // Both boxes run the same check when they are left, so the same three cases run for each.
    for (const char *name : {"txtSDate", "txtEDate"}) {
        const QString n = QString::fromLatin1(name);
        QTest::addRow("%s: six digits", name) << n << "011503"
                                              << "01/15/03" << QStringList();
        QTest::addRow("%s: a date", name) << n << "1/5/03"
                                          << "1/5/03" << QStringList();
        QTest::addRow("%s: five digits", name)
            << n << "11503"
            << "11503" << QStringList{QString::fromLatin1(validDateMessage)};
    }
}

void tst_DateRange::leavingABox()
{
    QFETCH(QString, boxName);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QStringList, messages);

    QWidget *w = open("mnuSalseDate");
    QVERIFY(w);
    QLineEdit *edit = box(w, boxName.toLatin1().constData());
    // Typing and then tabbing out is what starts the check on leaving the box.
    Drive::type(edit, typed);
    Drive::tab(edit);
    QCOMPARE(edit->text(), shown);
    QCOMPARE(m_fx->messages().texts(), messages);
    // The check only warns: the focus has moved on.
    QVERIFY(!edit->hasFocus());
}

void tst_DateRange::endDateKeys()
{
    QWidget *w = open("mnuSalseDate");
    QVERIFY(w);
    QLineEdit *start = box(w, "txtSDate");
    QLineEdit *end = box(w, "txtEDate");

    // Letters typed into the end date are upper-cased; the start date keeps them.
    Drive::type(start, QStringLiteral("jan"));
    QCOMPARE(start->text(), QStringLiteral("jan"));
    Drive::type(end, QStringLiteral("feb 1x"));
    QCOMPARE(end->text(), QStringLiteral("FEB 1X"));

    // Enter in the end date moves on to Get Report and adds nothing.
    Drive::type(end, QStringLiteral("02/15/03"));
    QTest::keyClick(end, Qt::Key_Return);
    QCOMPARE(end->text(), QStringLiteral("02/15/03"));
    QVERIFY(getReportButton(w)->hasFocus());
    // Enter in the start date does nothing special: no report, no move.
    Drive::type(start, QStringLiteral("01/15/03"));
    QTest::keyClick(start, Qt::Key_Return);
    QVERIFY(start->hasFocus());
    QVERIFY(m_shown.empty());
}

void tst_DateRange::getReport_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("focus"); // the box the focus goes back to; empty: a report ran
    QTest::addColumn<QString>("formula");
    QTest::addColumn<int>("records");

    // The wording, "a end" included, must match the program's messages exactly.
    const QString startMessage = QStringLiteral("Please enter a start date in the mm/dd/yy format");
    const QString endMessage = QStringLiteral("Please enter a end date in the mm/dd/yy format");
    const QString valid = QString::fromLatin1(validDateMessage);

    // The start date is checked first, so with both boxes empty only the start message appears and
    // the focus goes to the start box.
    QTest::newRow("no start date") << ""
                                   << "02/15/03" << QStringList{startMessage} << "txtSDate"
                                   << "" << 0;
    QTest::newRow("no dates at all") << ""
                                     << "" << QStringList{startMessage} << "txtSDate"
                                     << "" << 0;
    QTest::newRow("no end date") << "01/15/03"
                                 << "" << QStringList{endMessage} << "txtEDate"
                                 << "" << 0;
    // The formula writes a four-digit year and two-digit month and day, with a blank before the
    // second "(". This matches the date-range form that the parser test accepts.
    QTest::newRow("two dates") << "01/15/03"
                               << "02/15/03" << QStringList() << ""
                               << "{ARINVOICE.InvDate} in Date(2003,01,15) to Date (2003,02,15)"
                               << 0;
    // Each box is reformatted when it is left. Typing into the end box leaves the start box, and
    // the click leaves the end box, so Get Report already sees 01/15/03 and 02/15/03.
    QTest::newRow("six digits each") << "011503"
                                     << "021503" << QStringList() << ""
                                     << "{ARINVOICE.InvDate} in Date(2003,01,15) to Date "
                                        "(2003,02,15)"
                                     << 0;
    // 1/5/03 is padded to Date(2003,01,05), so the year 03 is written as 2003.
    QTest::newRow("one-digit month and day")
        << "1/5/03"
        << "1/31/03" << QStringList() << ""
        << "{ARINVOICE.InvDate} in Date(2003,01,05) to Date (2003,01,31)" << 0;
    // 05/01, 05/30 and 05/31: both ends of the range count.
    QTest::newRow("range with invoices")
        << "05/01/24"
        << "05/31/24" << QStringList() << ""
        << "{ARINVOICE.InvDate} in Date(2024,05,01) to Date (2024,05,31)" << 3;
    // Reversed dates are not swapped. The report runs and finds no records.
    QTest::newRow("start later than end")
        << "05/31/24"
        << "05/01/24" << QStringList() << ""
        << "{ARINVOICE.InvDate} in Date(2024,05,31) to Date (2024,05,01)" << 0;
    // Six digits that are no date are written with slashes when the box is
    // left, and Get Report then refuses them instead of running the report.
    QTest::newRow("start not a date") << "123456"
                                      << "02/15/03" << QStringList{valid} << "txtSDate"
                                      << "" << 0;
    // "abc" warns once when the click leaves the end box and once more from Get Report, so the
    // message appears twice.
    QTest::newRow("end not a date") << "01/15/03"
                                    << "abc" << QStringList{valid, valid} << "txtEDate"
                                    << "" << 0;
}

void tst_DateRange::getReport()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QStringList, messages);
    QFETCH(QString, focus);
    QFETCH(QString, formula);
    QFETCH(int, records);

    QWidget *w = open("mnuSalseDate");
    QVERIFY(w);
    Drive::type(box(w, "txtSDate"), start);
    Drive::type(box(w, "txtEDate"), end);
    QTest::mouseClick(getReportButton(w), Qt::LeftButton);

    QCOMPARE(m_fx->messages().texts(), messages);
    // A non-empty focus name means Get Report refused to run, so no document was shown and the
    // focus went back to that box.
    if (!focus.isEmpty()) {
        QVERIFY(m_shown.empty());
        QVERIFY(box(w, focus.toLatin1().constData())->hasFocus());
        return;
    }
    QCOMPARE(m_shown.size(), size_t(1));
    QCOMPARE(m_window->report1()->SelectionFormula(), formula);
    QCOMPARE(m_shown[0]->recordCount(), records);
    // The window stays open for another range.
    QCOMPARE(m_window->child(QStringLiteral("SalesReport")), w);
    QVERIFY(w->isVisible());
}

void tst_DateRange::eachWindowRunsItsReport_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");

    // The menu item names are used exactly as the program spells them. The Sales Tax caption ends
    // with a blank.
    QTest::newRow("Sales Report") << "mnuSalseDate"
                                  << "SalesReport"
                                  << "Enter Report Dates"
                                  << "Sales Report.rpt"
                                  << "Sales Report By Date";
    QTest::newRow("Sales Tax") << "mnusaltaxdate"
                               << "SaleTax"
                               << "Enter Report Date "
                               << "Sales Tax.rpt"
                               << "Sales Tax Report By Date";
}

void tst_DateRange::eachWindowRunsItsReport()
{
    QFETCH(QString, item);
    QFETCH(QString, kind);
    QFETCH(QString, caption);
    QFETCH(QString, file);
    QFETCH(QString, title);

    QWidget *w = open(item.toLatin1().constData());
    QVERIFY(w);
    // The window's class name and its object name are both expected to equal the kind.
    QCOMPARE(w->metaObject()->className(), kind.toLatin1());
    QCOMPARE(w->objectName(), kind);
    QCOMPARE(w->windowTitle(), caption);
    // A second choice of the command brings the same window forward.
    QCOMPARE(open(item.toLatin1().constData()), w);
    QCOMPARE(m_window->mdiArea()->subWindowList().size(), 1);

    // Centred over the main window's working area.
    const QWidget *frame = w->parentWidget();
    // The subwindow frame sits in the MDI viewport, so its geometry and the viewport rect use the
    // same coordinates. A tolerance of 1 pixel allows for rounding when an odd size is halved.
    const QRect area = m_window->mdiArea()->viewport()->rect();
    QVERIFY2(qAbs(frame->geometry().center().x() - area.center().x()) <= 1 &&
                 qAbs(frame->geometry().center().y() - area.center().y()) <= 1,
             qPrintable(QStringLiteral("frame %1,%2 %3x%4 in %5x%6")
                            .arg(frame->x())
                            .arg(frame->y())
                            .arg(frame->width())
                            .arg(frame->height())
                            .arg(area.width())
                            .arg(area.height())));

    // Every property is its own, whatever the report before left behind.
    ReportControl *report1 = m_window->report1();
    // Stale values go in first, so each comparison below shows that Get Report set that property
    // itself.
    report1->setReportFileName(QStringLiteral("/nowhere/old.rpt"));
    report1->setConnect(QString());
    report1->setDataFiles(0, QString());
    report1->setWindowState(0);
    Drive::type(box(w, "txtSDate"), QStringLiteral("06/01/24"));
    Drive::type(box(w, "txtEDate"), QStringLiteral("06/30/24"));
    QTest::mouseClick(getReportButton(w), Qt::LeftButton);
    QCOMPARE(m_fx->messages().texts(), QStringList());
    // The report file is the window's own .rpt under the program directory's Reports folder.
    QCOMPARE(report1->ReportFileName(), ProgramDir::path() + QStringLiteral("/Reports/") + file);
    QCOMPARE(report1->Connect(), QStringLiteral(";PWD=pelkar2957;"));
    QCOMPARE(report1->DataFiles(0), ProgramDir::databasePath());
    QCOMPARE(report1->WindowTitle(), title);
    QCOMPARE(report1->SelectionFormula(),
             QStringLiteral("{ARINVOICE.InvDate} in Date(2024,06,01) to Date (2024,06,30)"));
    QCOMPARE(report1->WindowState(), 2);
    QCOMPARE(report1->Action(), 1);
    QCOMPARE(m_shown.size(), size_t(1));
    QCOMPARE(m_shown[0]->recordCount(), 2); // 1001 (06/20) and 1005 (06/01)
}

// QTEST_MAIN creates a QApplication, which these widget tests need.
QTEST_MAIN(tst_DateRange)
#include "tst_daterange.moc"
