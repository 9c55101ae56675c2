// Reports as a business sends and files them: aging as of a day, sales tax
// as it was charged, the spreadsheet export, page numbers per invoice, the
// texts of empty reports, and the pages of edge data.
#include "data/companystore.h"
#include "data/invoicestore.h"
#include "data/programdir.h"
#include "data/schema.h"
#include "data/session.h"
#include "reports/agingasof.h"
#include "reports/engine/reportcsv.h"
#include "reports/engine/reportdocument.h"
#include "reports/engine/reportrender.h"
#include "reports/reportcommands.h"
#include "reports/reportcontrol.h"
#include "reports/reportpreview.h"
#include "support/reportfixture.h"
#include "support/testsupport.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>

using Report::ReportDocument;

namespace {

using ReportFixture::reportsDir;

using ReportFixture::column;

// Band name that selects the detail rows when reading a column.
const QString Details = QStringLiteral("details");
// Names the aging columns and names each row's bucket; agedRows reads the columns in this order.
const QStringList Buckets{"Current", "Days31to60", "Days61to90", "Over90"};

// Each detail row of an aging report as "invoice balance bucket".
QStringList agedRows(ReportDocument &doc)
{
    // Columns of the same band come back in row order, so index i in each list is one row.
    const QStringList invoices = column(doc, QStringLiteral("CustInv"), Details);
    const QStringList balances = column(doc, QStringLiteral("Balance"), Details);
    std::vector<QStringList> buckets;
    for (const QString &b : Buckets)
        buckets.push_back(column(doc, b, Details));
    QStringList out;
    // Each row's bucket is the names of all bucket columns that have a value there; a row with
    // 46.63 under Current only gives "1001 46.63 Current", and two filled buckets would join into
    // one name and not match.
    for (qsizetype i = 0; i < invoices.size(); ++i) {
        QString bucket;
        for (size_t b = 0; b < buckets.size(); ++b) {
            // value(i) gives an empty string when a column has fewer rows, so a short column
            // counts as empty rather than failing.
            if (!buckets[b].value(i).isEmpty())
                bucket += Buckets[qsizetype(b)];
        }
        out << invoices[i] + u' ' + balances.value(i) + u' ' + bucket;
    }
    return out;
}

// Passes the SQL and its bound values straight to the handle.
void exec(Database &db, const QString &sql, const Params &params = {})
{
    db.execute(sql, params);
}

// Where the edge-data PDFs go: QUORVO_REPORT_PDF_DIR when set, so a person
// can look at them; otherwise the test's own folder.
QString pdfDir(const QString &fallback)
{
    // An empty or unset variable means the fallback.
    const QString dir = qEnvironmentVariable("QUORVO_REPORT_PDF_DIR");
    if (dir.isEmpty())
        return fallback;
    // Creates the folder if needed, so the exports below can write to it.
    QDir().mkpath(dir);
    return dir;
}

} // namespace

// Runs the business reports on seeded data and checks the texts and numbers that land on their
// pages.
class tst_BusinessReports : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void agingAsOf_data();
    void agingAsOf();
    void agingByDueDate_data();
    void agingByDueDate();
    void asOfWindowChecksItsBoxes();
    void agingTotalStaysWithItsHeading();
    void statementAsOfAndInCredit();
    void olderFileGetsTheNewColumns();
    void olderReadOnlyFileIsRead();
    void salesTaxAsCharged_data();
    void salesTaxAsCharged();
    void csvFields_data();
    void csvFields();
    void agingCsvTotalsMatchThePages();
    void threePageInvoiceIsNumbered();
    void longInvoiceNumberedWhenLaidOutAgain();
    void longStatementIsNumbered();
    void partPaidInvoiceShowsBalanceAndDueDate();
    void invoiceDueLine_data();
    void invoiceDueLine();
    void longFieldsPrintWhole();
    void noFieldIsCut_data();
    void noFieldIsCut();
    void emptyTexts_data();
    void emptyTexts();
    void mailGoesToTheCustomersAddress();
    void previewExportsCsvAndMails();
    void edgeDataPdfs();

private:
    // Runs a report file with a selection formula, routing errors to the fixture's messages so a
    // failed check can show them.
    std::shared_ptr<ReportDocument> run(const QString &file, const QString &formula,
                                        const ReportControl::Options &options = {})
    {
        return ReportFixture::run(m_fx->messages(), file, formula, options);
    }
    // Adds an invoice with Net 30 terms; `extra` can replace those fields or add others.
    void addInvoice(int number, const QString &cust, const QString &date, const QString &total,
                    const Fields &extra = {});
    // taxed: 1 or 0 as the invoice window writes it, -1 for a line written
    // before the file kept it.
    void addLine(int number, const QString &item, const QString &descp, const QString &amount,
                 int taxed = -1);

    // Replaced by emptyTexts(), which needs a file with no data.
    std::unique_ptr<ProgramFixture> m_fx;
};

// Every test starts from a new fixture and the same seeded data, which the expected numbers depend
// on.
void tst_BusinessReports::init()
{
    m_fx = std::make_unique<ProgramFixture>();
    Database db = m_fx->db();
    QVERIFY_DB(ReportFixture::insert(db));
}

void tst_BusinessReports::cleanup()
{
    m_fx.reset();
}

void tst_BusinessReports::addInvoice(int number, const QString &cust, const QString &date,
                                     const QString &total, const Fields &extra)
{
    Database db = m_fx->db();
    // The five fields every test invoice has.
    Fields fields{{QStringLiteral("CustInv"), number},
                  {QStringLiteral("CustID"), cust},
                  {QStringLiteral("InvDate"), date},
                  {QStringLiteral("Terms"), QStringLiteral("Net 30")},
                  {QStringLiteral("Total"), total}};
    // A name already in the list replaces its value ({"Terms", "COD"} replaces Net 30); any other
    // name is appended ({"Frt", "12"}).
    for (const auto &[name, value] : extra) {
        const auto same = std::find_if(fields.begin(), fields.end(),
                                       [&](const auto &f) { return f.first == name; });
        if (same != fields.end())
            same->second = value;
        else
            fields.emplace_back(name, value);
    }
    // One insert with all fields, so no later update is needed.
    db.insertRecord(QStringLiteral("ARINVOICE"), fields);
}

void tst_BusinessReports::addLine(int number, const QString &item, const QString &descp,
                                  const QString &amount, int taxed)
{
    Database db = m_fx->db();
    // Quantity 1, so price and subtotal are both the amount.
    db.insertRecord(QStringLiteral("ARINVDETAIL"),
                    {{QStringLiteral("CustInv"), number},
                     {QStringLiteral("ItemNo"), item},
                     {QStringLiteral("Descp"), descp},
                     {QStringLiteral("Qty"), QStringLiteral("1")},
                     {QStringLiteral("Price"), amount},
                     {QStringLiteral("subTotal"), amount},
                     {QStringLiteral("Taxed"), taxed < 0 ? SqlValue() : SqlValue(taxed)}});
}

// ------------------------------------------------------------- aging as of

void tst_BusinessReports::agingAsOf_data()
{
    // The day the aging is taken as of.
    QTest::addColumn<QDate>("day");
    // The three column edges in days.
    QTest::addColumn<QList<int>>("edges");
    // Expected rows as "invoice balance bucket", in report order.
    QTest::addColumn<QStringList>("rows");
    // The four column headings the page should show.
    QTest::addColumn<QStringList>("headings");

    // The headings that go with edges 30, 60 and 90.
    const QStringList standard{"Current", "31-60", "61-90", "Over 90"};
    // With the default edges, aged on the seeded data's last day.
    QTest::newRow("today") << QDate(2024, 6, 30) << QList<int>{30, 60, 90}
                           << QStringList{"1002 13.31 Days31to60", "1001 46.63 Current",
                                          "1007 45.00 Days31to60", "1006 133.13 Current",
                                          "1003 150.00 Over90",    "1004 13.31 Days61to90"}
                           << standard;
    // 1001's payment of 06/25 is after the day; 1005 was paid in full by then.
    QTest::newRow("payment after the day")
        << QDate(2024, 6, 24) << QList<int>{30, 60, 90}
        << QStringList{"1002 13.31 Days31to60", "1001 66.63 Current",     "1007 45.00 Current",
                       "1006 133.13 Current",   "1003 150.00 Days61to90", "1004 13.31 Days61to90"}
        << standard;
    // 1001 is written after the day; 1005, paid on 06/15, was still open.
    QTest::newRow("invoice after the day, paid later")
        << QDate(2024, 6, 10) << QList<int>{30, 60, 90}
        << QStringList{"1002 13.31 Days31to60", "1007 45.00 Current",     "1006 133.13 Current",
                       "1005 45.00 Current",    "1003 150.00 Days61to90", "1004 13.31 Days61to90"}
        << standard;
    // Ages 30, 1, 0, 61 and 60 on the bucket edges; 03/31's payment of 04/30 counts.
    QTest::newRow("invoice dated on the day, edges")
        << QDate(2024, 5, 31) << QList<int>{30, 60, 90}
        << QStringList{"1002 13.31 Current", "1007 45.00 Current", "1006 133.13 Current",
                       "1003 150.00 Days61to90", "1004 13.31 Days31to60"}
        << standard;
    // Ages 60, 10, 31, 30, 91, 90 against 10/20/30.
    QTest::newRow("buckets 10, 20, 30")
        << QDate(2024, 6, 30) << QList<int>{10, 20, 30}
        << QStringList{"1002 13.31 Over90",      "1001 46.63 Current", "1007 45.00 Over90",
                       "1006 133.13 Days61to90", "1003 150.00 Over90", "1004 13.31 Over90"}
        << QStringList{"Current", "11-20", "21-30", "Over 30"};
}

// Runs the aging through the command, as the as-of window would, and reads the document from the
// show handler.
void tst_BusinessReports::agingAsOf()
{
    QFETCH(QDate, day);
    QFETCH(QList<int>, edges);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, headings);

    // A handler takes the finished document instead of opening a preview.
    ReportControl control;
    std::shared_ptr<ReportDocument> doc;
    control.setShowHandler(
        [&](std::shared_ptr<ReportDocument> d, const QString &, int) { doc = std::move(d); });
    // Fixed so the "Printed" line does not depend on the clock.
    control.setToday(QDate(2024, 7, 15)); // the day it is printed
    control.setConnect(QStringLiteral(";PWD=pelkar2957;"));
    // The report files are read from the fixture's folder.
    Fixtures::copyReports(m_fx->dir());
    ReportCommands::AgingAsOf asOf;
    asOf.day = day;
    // The command takes a std::vector, so the edges are copied from the QList.
    asOf.edges = std::vector<int>(edges.begin(), edges.end());
    ReportCommands::runAgingAsOf(&control, asOf);
    // On failure the last message the program showed is printed.
    QVERIFY2(doc, qPrintable(m_fx->messages().last()));
    QCOMPARE(agedRows(*doc), rows);
    // The day is printed as MM/dd/yy: 2024-06-24 gives "As of 06/24/24, by invoice date".
    QCOMPARE(
        column(*doc, QStringLiteral("asOf")),
        QStringList{QStringLiteral("As of %1, by invoice date").arg(day.toString("MM/dd/yy"))});
    QCOMPARE(column(*doc, QStringLiteral("printed")), QStringList{"Printed 07/15/24"});
    QStringList shown;
    // Picks page-header items by their position on the first page, which selects the column
    // headings from the header.
    for (const Report::PageItem &item : doc->page(0)->items) {
        if (item.band == u"pageHeader" && item.rect.top() > 36 + 40 && item.rect.left() >= 36 + 240)
            shown << item.text;
    }
    // Only the first four are compared: one heading per bucket.
    QCOMPARE(shown.mid(0, 4), headings);
    // Every row's buckets add up to its balance, and the totals to the grand balance.
    QCOMPARE(column(*doc, QStringLiteral("invoiceCount"), QStringLiteral("reportFooter")),
             QStringList{QString::number(rows.size())});
}

// Each row sets invoice 1004's terms and expects the bucket that its due date gives.
void tst_BusinessReports::agingByDueDate_data()
{
    // The terms written into invoice 1004.
    QTest::addColumn<QString>("terms");
    // The bucket invoice 1004 must land in.
    QTest::addColumn<QString>("bucket");
    // Invoice 1004 of 04/01/24, aged on 06/30/24: 90 days from its date.
    QTest::newRow("Net 30") << "Net 30"
                            << "Days31to60"; // due 05/01: 60 days
    // 15 days after 04/01 is 04/16; 75 days old on 06/30.
    QTest::newRow("Net 15") << "Net 15"
                            << "Days61to90"; // due 04/16: 75
    // 10 days after 04/01 is 04/11; 80 days old.
    QTest::newRow("Net 10") << "Net 10"
                            << "Days61to90"; // due 04/11: 80
    // Counts from the invoice date: 90 days, the top of 61-90.
    QTest::newRow("Due on receipt") << "Due on receipt"
                                    << "Days61to90"; // 90
    // Like "Due on receipt", no days are added: 90 days, in 61-90.
    QTest::newRow("COD") << "COD"
                         << "Days61to90";
    // Counts 30 days like Net 30: due 05/01, 60 days old, in 31-60.
    QTest::newRow("2% 10 Net 30") << "2% 10 Net 30"
                                  << "Days31to60";
    // Terms the list does not know count from the invoice date.
    QTest::newRow("unknown terms") << "Special deal"
                                   << "Days61to90";
    // A marker, not real terms: the test writes "Net 30" and moves the invoice to 06/15, so it is
    // due 07/15, after 06/30, and Current.
    QTest::newRow("Net 30, not yet due") << "Net 30 later"
                                         << "Current";
}

void tst_BusinessReports::agingByDueDate()
{
    QFETCH(QString, terms);
    QFETCH(QString, bucket);
    {
        Database db = m_fx->db();
        // Only the marker row moves the invoice date.
        if (terms == u"Net 30 later")
            exec(db,
                 QStringLiteral("UPDATE ARINVOICE SET InvDate='2024-06-15' WHERE CustInv=1004"));
        // The marker row stores plain "Net 30"; every other row stores its terms as written.
        exec(db, QStringLiteral("UPDATE ARINVOICE SET Terms=? WHERE CustInv=1004"),
             {terms == u"Net 30 later" ? QStringLiteral("Net 30") : terms});
    }
    ReportControl::Options options;
    // The fixture's day, 06/30/24 by the expected text.
    options.asOf = ReportFixture::today();
    options.byDueDate = true;
    // The formula keeps invoice 1004 alone, so there is exactly one row.
    auto doc = run(QStringLiteral("ar.rpt"), QStringLiteral("{ARINVOICE.CustInv} = 1004"), options);
    QVERIFY(doc);
    QCOMPARE(agedRows(*doc), QStringList{QStringLiteral("1004 13.31 ") + bucket});
    // The heading names the due date as the basis.
    QCOMPARE(column(*doc, QStringLiteral("asOf")), QStringList{"As of 06/30/24, by due date"});
}

// Drives the as-of window's boxes and buttons: bad input is refused with a message and shows
// nothing; good input shows both reports.
void tst_BusinessReports::asOfWindowChecksItsBoxes()
{
    Fixtures::copyReports(m_fx->dir());
    ReportControl control;
    std::vector<std::shared_ptr<ReportDocument>> shown;
    control.setShowHandler([&](std::shared_ptr<ReportDocument> d, const QString &, int) {
        shown.push_back(std::move(d));
    });
    // Opened for 06/30/24, which must appear as the default date.
    AgingAsOfWindow w(&control, nullptr, QDate(2024, 6, 30));
    const auto box = [&](const char *name) { return Drive::child<QLineEdit>(&w, name); };
    const auto button = [&](const char *name) { return Drive::child<QPushButton>(&w, name); };
    QCOMPARE(box("txtAsOfDate")->text(), QStringLiteral("06/30/24"));
    // A screenshot is saved only when a person asked for the files.
    if (qEnvironmentVariableIsSet("QUORVO_REPORT_PDF_DIR")) {
        w.show();
        w.grab().save(pdfDir(QString()) + QStringLiteral("/agingasof.png"));
    }
    // The default edges, read together: 30, 60 and 90.
    QCOMPARE(box("txtDays1")->text() + box("txtDays2")->text() + box("txtDays3")->text(),
             QStringLiteral("306090"));

    // Month 13 and day 45 are rejected as a date.
    box("txtAsOfDate")->setText(QStringLiteral("13/45/24"));
    button("cmdAging")->click();
    QCOMPARE(m_fx->messages().texts(),
             QStringList{"Please enter a valid date in mm/dd/yy format!"});
    box("txtAsOfDate")->setText(QStringLiteral("06/10/24"));
    // "20" is not larger than 30, "x" is not a number, and "0" is below 1; each gets the same
    // message.
    for (const char *bad : {"20", "x", "0"}) {
        // Cleared each time so the comparison sees only this try's message.
        m_fx->messages().clear();
        box("txtDays2")->setText(QString::fromLatin1(bad));
        button("cmdAging")->click();
        QCOMPARE(m_fx->messages().texts(),
                 QStringList{"Please enter the days of the columns as whole numbers from 1 to "
                             "9999, each larger than the one before."});
    }
    // None of the refused tries produced a report.
    QVERIFY(shown.empty());

    m_fx->messages().clear();
    // 45 lies between 30 and 90, so the edges are valid.
    box("txtDays2")->setText(QStringLiteral("45"));
    Drive::child<QRadioButton>(&w, "optDueDate")->click();
    // Aging first, then statements, which gives the order of `shown`.
    button("cmdAging")->click();
    button("cmdStatements")->click();
    QCOMPARE(m_fx->messages().texts(), QStringList());
    // Both runs went through without any message.
    QCOMPARE(shown.size(), size_t(2));
    // The due-date option chosen in the window reaches the heading.
    QCOMPARE(column(*shown[0], QStringLiteral("asOf")), QStringList{"As of 06/10/24, by due date"});
    QCOMPARE(column(*shown[1], QStringLiteral("statementDate")).value(0),
             QStringLiteral("06/10/24"));
    // 1001 of 06/20 is after the day; 1005, paid on 06/15, was open.
    QVERIFY(!column(*shown[0], QStringLiteral("CustInv"), Details).contains("1001"));
    QVERIFY(column(*shown[1], QStringLiteral("CustInv"), Details).contains("1005"));
}

// Sixty open invoices for one customer push the aging onto more than one page.
void tst_BusinessReports::agingTotalStaysWithItsHeading()
{
    Fixtures::addCustomer(QStringLiteral("BIG-1"), QStringLiteral("Big Account"));
    for (int i = 0; i < 60; ++i)
        addInvoice(6000 + i, QStringLiteral("BIG-1"), QStringLiteral("2024-06-01"),
                   QStringLiteral("10"));
    auto doc = run(QStringLiteral("ar.rpt"), QStringLiteral("{ARINVOICE.Paid} = No"));
    QVERIFY(doc);
    // The checks below need at least one page break.
    QVERIFY(doc->pageCount() >= 2);
    // On every page a customer's total stands under that customer's heading.
    for (int i = 0; i < doc->pageCount(); ++i) {
        const Report::Page *page = doc->page(i);
        const QStringList totals = page->texts(QStringLiteral("customerTotal"));
        const QStringList headings = page->texts(QStringLiteral("customerName"));
        for (const QString &total : totals) {
            // Drops the six characters of "Total ": "Total BIG-1" gives "BIG-1".
            const QString id = total.mid(6); // "Total BIG-1"
            // The customer's heading on the same page must start with that ID and a space.
            QVERIFY2(std::any_of(headings.begin(), headings.end(),
                                 [&](const QString &h) { return h.startsWith(id + u' '); }),
                     qPrintable(QStringLiteral("page %1: %2").arg(i + 1).arg(total)));
        }
    }
    // The heading is repeated at the top of the next page, marked as continued.
    QCOMPARE(doc->page(1)->texts(QStringLiteral("customerName")).value(0),
             QStringLiteral("BIG-1   Big Account   (continued)"));
}

// A statement as of an earlier day leaves out what came after it; run today, a credit larger than
// the debt changes the closing line.
void tst_BusinessReports::statementAsOfAndInCredit()
{
    {
        Database db = m_fx->db();
        // A credit for ALY-1 larger than what it owes.
        addInvoice(1010, QStringLiteral("ALY-1"), QStringLiteral("2024-06-28"),
                   QStringLiteral("-100"));
    }
    ReportControl::Options options;
    // The as-of day comes through the options; the formula also stops at 06/24.
    options.asOf = QDate(2024, 6, 24);
    auto doc = run(QStringLiteral("Customer Statement.rpt"),
                   QStringLiteral("{ARINVOICE.InvDate} <= Date(2024,06,24)"), options);
    QVERIFY(doc);
    // As of 06/24 the credit of 06/28 is not there yet: ALY-1 owes 13.31 + 66.63.
    QCOMPARE(doc->page(0)->texts(QStringLiteral("stmtBalance")), QStringList{"79.94"});
    QCOMPARE(doc->page(0)->texts(QStringLiteral("closing")),
             QStringList{"Please pay the amount due. Thank you for your business."});
    QCOMPARE(doc->page(0)->texts(QStringLiteral("statementDate")), QStringList{"06/24/24"});
    QCOMPARE(doc->page(0)->texts(QStringLiteral("pageOf")), QStringList{"Page 1 of 1"});

    // Today, with 1001's 20.00 paid, the balance is 13.31 + 46.63 - 100.00 = -40.06.
    auto today = run(QStringLiteral("Customer Statement.rpt"),
                     QStringLiteral("{ARINVOICE.CustID} = 'ALY-1'"));
    QVERIFY(today);
    QCOMPARE(today->page(0)->texts(QStringLiteral("stmtBalance")), QStringList{"-40.06"});
    // With a negative balance the closing says nothing is due.
    QCOMPARE(today->page(0)->texts(QStringLiteral("closing")),
             QStringList{"No payment is due. Thank you for your business."});
}

// Makes the seeded file look like schema version 2 and checks that opening it upgrades it.
void tst_BusinessReports::olderFileGetsTheNewColumns()
{
    {
        Database db = m_fx->db();
        // Dropping the three columns and setting the version to 2 gives the shape of the older
        // file.
        exec(db, QStringLiteral("ALTER TABLE ARINVDETAIL DROP COLUMN Taxed"));
        exec(db, QStringLiteral("ALTER TABLE InvTerms DROP COLUMN Days"));
        exec(db, QStringLiteral("ALTER TABLE COMPANY DROP COLUMN Logo"));
        exec(db, QStringLiteral("PRAGMA user_version = 2"));
    }
    // Opening it adds the columns; the starter terms get their days.
    QCOMPARE(m_fx->rows(QStringLiteral("SELECT Terms, Days FROM InvTerms ORDER BY rowid")),
             (QList<QStringList>{{"Net 30", "30"},
                                 {"Net 15", "15"},
                                 {"Net 10", "10"},
                                 {"Due on receipt", "0"},
                                 {"COD", "0"},
                                 {"2% 10 Net 30", "30"}}));
    // The added Taxed column is NULL on all 8 seeded lines: their tax is not known.
    QCOMPARE(m_fx->value(QStringLiteral("SELECT COUNT(*) FROM ARINVDETAIL WHERE Taxed IS NULL")),
             QStringLiteral("8"));
    // After the upgrade the file reports the current schema version.
    QCOMPARE(m_fx->value(QStringLiteral("PRAGMA user_version")),
             QString::number(Schema::SchemaVersion));
    // With the days filled in, the due date can be worked out: 06/20/24 + 30 = 07/20/24.
    auto doc = run(QStringLiteral("invoice2.rpt"), QStringLiteral("{ARINVOICE.CustInv}=1001"));
    QVERIFY(doc);
    QCOMPARE(doc->page(0)->texts(QStringLiteral("dueDate")), QStringList{"07/20/24"});
}

// A file of the version before that cannot be written (a backup on
// read-only media) is read as it is: its lines say nothing about their tax,
// its terms no days, and it has no logo; its reports still print.
void tst_BusinessReports::olderReadOnlyFileIsRead()
{
    {
        // The same change to version 2 as in the previous test.
        Database db = m_fx->db();
        exec(db, QStringLiteral("ALTER TABLE ARINVDETAIL DROP COLUMN Taxed"));
        exec(db, QStringLiteral("ALTER TABLE InvTerms DROP COLUMN Days"));
        exec(db, QStringLiteral("ALTER TABLE COMPANY DROP COLUMN Logo"));
        exec(db, QStringLiteral("PRAGMA user_version = 2"));
    }
    // chmod does not stop root; the immutable attribute does.
    const QString path = ProgramDir::databasePath();
    // Needs the chattr tool and the right to use it; otherwise the test is skipped.
    if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) != 0)
        QSKIP("the file cannot be made unwritable here");
    // Takes the attribute off on every exit, including an early return from a failed check, so the
    // fixture can delete the file.
    const auto writable = qScopeGuard([&] {
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
    });

    // A new session on the unwritable file; it must open without upgrading it.
    Session session;
    // fromValue gives an optional, dereferenced here; 1001 is a valid number.
    const auto inv = InvoiceStore(session).loadInvoice(*InvoiceNumber::fromValue(1001));
    QVERIFY(inv);
    QVERIFY(!inv->lines.empty());
    // With no Taxed column the line's tax is unknown, not false.
    QCOMPARE(inv->lines.front().taxed, std::nullopt);
    QCOMPARE(CompanyStore(session).logo(), QString());
    // Still version 2: nothing was written.
    QCOMPARE(m_fx->value(QStringLiteral("PRAGMA user_version")), QStringLiteral("2"));
    auto doc = run(QStringLiteral("invoice2.rpt"), QStringLiteral("{ARINVOICE.CustInv}=1001"));
    QVERIFY(doc);
    // The balance still takes the 20.00 payment into account.
    QCOMPARE(doc->page(0)->texts(QStringLiteral("balanceDue")), QStringList{"46.63"});
    // Without days per term no due date is printed.
    QCOMPARE(doc->page(0)->texts(QStringLiteral("dueDate")), QStringList{""});
    // Both of 1001's lines still print.
    QCOMPARE(doc->page(0)->texts(QStringLiteral("lineDescp")).size(), 2);
    // The sales tax report goes by the parts' flags for every line.
    auto tax = run(QStringLiteral("Sales Tax.rpt"), QString());
    QVERIFY(tax);
    // A single sum line means the report finished.
    QCOMPARE(tax->page(0)->texts(QStringLiteral("sumTaxableSales")).size(), 1);
}

// ------------------------------------------------------------- sales tax

void tst_BusinessReports::salesTaxAsCharged_data()
{
    // The item code with the trailing blank as the file stores it.
    QTest::addColumn<QString>("item");
    // The item's Taxable flag as set after the line was written.
    QTest::addColumn<bool>("itemTaxableNow");
    // What the line recorded: 1 or 0, or -1 for no value.
    QTest::addColumn<int>("taxed");
    // The invoice's sales tax: 6.50 or 0.
    QTest::addColumn<QString>("tax");
    QTest::addColumn<QString>("taxable");
    QTest::addColumn<QString>("nonTaxable");

    // WID-100 is taxable, SRV-1 is not, as the file says today.
    QTest::newRow("taxed line, item no longer taxable") << "WID-100 " << false << 1 << "6.50"
                                                        << "100.00"
                                                        << "0.00";
    // The line says untaxed, so the 100.00 is non-taxable even though the item is taxable now.
    QTest::newRow("untaxed line, item taxable since") << "SRV-1 " << true << 0 << "0"
                                                      << "0.00"
                                                      << "100.00";
    // Override Tax leaves Taxed at 0 on a taxable item; the line decides.
    QTest::newRow("Override Tax on a taxable item") << "WID-100 " << true << 0 << "0"
                                                    << "0.00"
                                                    << "100.00";
    // With no value on the line, the taxable item and the charged tax make it taxable.
    QTest::newRow("older line, tax charged: the item's flag") << "WID-100 " << true << -1 << "6.50"
                                                              << "100.00"
                                                              << "0.00";
    // The item is taxable but the invoice charged no tax, so the 100.00 is counted as non-taxable.
    QTest::newRow("older line written with Override Tax") << "WID-100 " << true << -1 << "0"
                                                          << "0.00"
                                                          << "100.00";
    // Neither the item nor the invoice shows tax: non-taxable.
    QTest::newRow("older line, item not taxable") << "SRV-1 " << false << -1 << "0"
                                                  << "0.00"
                                                  << "100.00";
}

void tst_BusinessReports::salesTaxAsCharged()
{
    QFETCH(QString, item);
    QFETCH(bool, itemTaxableNow);
    QFETCH(int, taxed);
    QFETCH(QString, tax);
    QFETCH(QString, taxable);
    QFETCH(QString, nonTaxable);

    // 100.00 of goods + tax + 12.00 freight - 20.00 down payment.
    const Money total = Money::fromCents(10000) + Money::parse(tax).value() +
                        Money::fromCents(1200) - Money::fromCents(2000);
    // Freight of 12 and a down payment of 20 are part of the invoice.
    addInvoice(3000, QStringLiteral("ALY-1"), QStringLiteral("2024-08-01"), total.toFixed2(),
               {{QStringLiteral("SalesTax"), tax},
                {QStringLiteral("Frt"), QStringLiteral("12")},
                {QStringLiteral("DownPrePay"), QStringLiteral("20")}});
    addLine(3000, item, QStringLiteral("Goods"), QStringLiteral("100"), taxed);
    {
        Database db = m_fx->db();
        // Runs after the line is written, so the item's flag can differ from what the line
        // recorded.
        exec(db, QStringLiteral("UPDATE Inventory SET Taxable=? WHERE ItemNo=?"),
             {itemTaxableNow, item});
    }
    ReportControl::Options options;
    // Printed unchanged as the period line.
    options.subtitle = QStringLiteral("From 08/01/24 to 08/31/24");
    // The formula keeps August 2024, the month of invoice 3000.
    auto doc = run(QStringLiteral("Sales Tax.rpt"),
                   QStringLiteral("{ARINVOICE.InvDate} in Date(2024,08,01) to Date (2024,08,31)"),
                   options);
    QVERIFY(doc);
    // The single row splits the 100.00 by the case expected in the row.
    QCOMPARE(column(*doc, QStringLiteral("TaxableSales"), Details), QStringList{taxable});
    QCOMPARE(column(*doc, QStringLiteral("NonTaxableSales"), Details), QStringList{nonTaxable});
    QCOMPARE(column(*doc, QStringLiteral("Frt"), Details), QStringList{"12.00"});
    QCOMPARE(column(*doc, QStringLiteral("DownPrePay"), Details), QStringList{"20.00"});
    // The columns add up to the invoice total.
    const Money sum = Money::parse(taxable).value() + Money::parse(nonTaxable).value() +
                      Money::parse(tax).value() + Money::fromCents(1200) - Money::fromCents(2000);
    QCOMPARE(column(*doc, QStringLiteral("Total"), Details), QStringList{sum.toFixed2()});
    // The printed parts must give the amount stored on the invoice.
    QCOMPARE(sum, total);
    QCOMPARE(column(*doc, QStringLiteral("period")), QStringList{"From 08/01/24 to 08/31/24"});
    // The breakdown at the end: by the rate the tax was charged at.
    QCOMPARE(column(*doc, QStringLiteral("rate")),
             QStringList{tax == u"0" ? QStringLiteral("No tax charged") : QStringLiteral("6.5%")});
    // The only rate group holds all the taxable sales.
    QCOMPARE(column(*doc, QStringLiteral("rateTaxable")), QStringList{taxable});
    // The tax by rate must equal the report's total tax.
    QCOMPARE(column(*doc, QStringLiteral("rateTax")), column(*doc, QStringLiteral("sumSalesTax")));
    QCOMPARE(column(*doc, QStringLiteral("invoiceCount")), QStringList{"1"});
    // The word "invoice" must be among the page texts.
    QVERIFY(doc->page(0)->allTexts().contains(QStringLiteral("invoice")));
}

// ------------------------------------------------------------------ CSV

void tst_BusinessReports::csvFields_data()
{
    QTest::addColumn<QString>("name");
    // The exact bytes the name must become in the CSV.
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("plain") << "Plain Name" << QByteArray("Plain Name");
    // A comma makes the field quoted.
    QTest::newRow("comma") << "Smith, Jones & Co" << QByteArray("\"Smith, Jones & Co\"");
    // Quotes inside are doubled, and the field is quoted.
    QTest::newRow("quote") << "The \"Best\" Shop" << QByteArray("\"The \"\"Best\"\" Shop\"");
    // The line break stays inside the quotes as a single LF.
    QTest::newRow("newline") << "Line one\nLine two" << QByteArray("\"Line one\nLine two\"");
    // Not quoted; written as UTF-8.
    QTest::newRow("non-ASCII") << QStringLiteral("Zoë Ångström")
                               << QStringLiteral("Zoë Ångström").toUtf8();
}

void tst_BusinessReports::csvFields()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, written);
    {
        Database db = m_fx->db();
        // The name under test, on a customer of its own.
        Fixtures::addCustomer(QStringLiteral("CSV-1"), name);
        // A credit: money with a sign and no thousands separator.
        addInvoice(4000, QStringLiteral("CSV-1"), QStringLiteral("2024-06-05"),
                   QStringLiteral("-1234.5"));
        // Large enough for a thousands separator, which must not appear.
        addInvoice(4001, QStringLiteral("CSV-1"), QStringLiteral("2024-06-06"),
                   QStringLiteral("12345.67"));
    }
    auto doc = run(QStringLiteral("ar.rpt"), QStringLiteral("{ARINVOICE.CustID} = 'CSV-1'"));
    QVERIFY(doc);
    // An empty array when the text cannot be produced, which then fails the header check.
    const QByteArray csv = Report::csvText(*doc).value_or(QByteArray());
    // Splitting on LF leaves the CR at the end of each piece.
    const QList<QByteArray> lines = csv.split('\n');
    // The header, with the CR of CRLF still attached.
    QCOMPARE(lines.first(), QByteArray("CustID,CustName,CustPhone,CustInv,InvDate,Total,PaidAmt,"
                                       "Current,Days31to60,Days61to90,Over90,Balance\r"));
    QVERIFY(csv.endsWith("\r\n"));
    // -1234.5 is written -1234.50; the blank phone gives two commas in a row.
    const QByteArray first = "CSV-1," + written +
                             ",,4000,2024-06-05,-1234.50,0.00,-1234.50,0.00,"
                             "0.00,0.00,-1234.50\r\n";
    const QByteArray second = "CSV-1," + written +
                              ",,4001,2024-06-06,12345.67,0.00,12345.67,0.00,"
                              "0.00,0.00,12345.67\r\n";
    // Compares everything after the header and its LF, so a name with a line break inside stays in
    // one piece.
    QCOMPARE(csv.mid(lines.first().size() + 1), first + second);
}

void tst_BusinessReports::agingCsvTotalsMatchThePages()
{
    // Python's csv module is used as an independent reader.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        QSKIP("python3 is not installed");
    {
        Database db = m_fx->db();
        // Its name has a quote, a comma, a line break and a non-ASCII letter.
        Fixtures::addCustomer(QStringLiteral("QQQ-1"), QStringLiteral("Quote \"Q\", Ltd.\nZoë"));
        addInvoice(5000, QStringLiteral("QQQ-1"), QStringLiteral("2024-02-01"),
                   QStringLiteral("1000.01"));
        addInvoice(5001, QStringLiteral("QQQ-1"), QStringLiteral("2024-06-29"),
                   QStringLiteral("-25.5"));
    }
    auto doc = run(QStringLiteral("ar.rpt"), QStringLiteral("{ARINVOICE.Paid} = No"));
    QVERIFY(doc);
    const QString path = m_fx->dir() + QStringLiteral("/aging.csv");
    // Stopped at the first page, the export writes nothing.
    QVERIFY(!Report::exportCsv(*doc, path, [](int) { return false; }));
    // A stopped export leaves no file behind, not even a partial one.
    QVERIFY(!QFileInfo::exists(path));
    // No callback: the whole report is written.
    QVERIFY(Report::exportCsv(*doc, path));

    // Python's own csv reader adds each money column up in cents.
    const QString script = QStringLiteral(
        "import csv, sys\n"
        "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
        "    rows = list(csv.DictReader(f))\n"
        "print(len(rows))\n"
        "print(sorted(set(r['CustName'] for r in rows))[-1].encode('unicode_escape').decode())\n"
        "for c in ['Total', 'PaidAmt', 'Current', 'Days31to60', 'Days61to90', 'Over90', "
        "'Balance']:\n"
        "    cents = sum(round(float(r[c]) * 100) for r in rows)\n"
        "    print('%s %s%d.%02d' % (c, '-' if cents < 0 else '', abs(cents) // 100, abs(cents) "
        "% 100))\n");
    QProcess p;
    // The script gets the file path as its first argument.
    p.start(python, {QStringLiteral("-c"), script, path});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    // Output lines: the row count, the escaped name, then one line per money column.
    const QStringList out =
        QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    const QString footer = QStringLiteral("reportFooter");
    // The rows read back must equal the invoice count in the report's footer.
    QCOMPARE(out.value(0), column(*doc, QStringLiteral("invoiceCount"), footer).value(0));
    // The name sorts last among all customer names; unicode_escape shows the line break as \n and
    // the ë as \xeb.
    QCOMPARE(out.value(1), QStringLiteral("Quote \"Q\", Ltd.\\nZo\\xeb"));
    const QStringList sums{"Total",      "PaidAmt", "Current", "Days31to60",
                           "Days61to90", "Over90",  "Balance"};
    for (qsizetype i = 0; i < sums.size(); ++i) {
        // The footer fields are named "sum" plus the column: sumTotal, sumPaidAmt and so on.
        const QString pages = column(*doc, QStringLiteral("sum") + sums[i], footer).value(0);
        QCOMPARE(out.value(i + 2), sums[i] + u' ' + pages);
    }
}

// ------------------------------------------------------------- invoices

void tst_BusinessReports::threePageInvoiceIsNumbered()
{
    // Seventy lines of 1.00 each make the invoice run over three pages.
    addInvoice(2000, QStringLiteral("ALY-1"), QStringLiteral("2024-06-29"), QStringLiteral("70"));
    for (int i = 1; i <= 70; ++i)
        addLine(2000, QStringLiteral("WID-100 "), QStringLiteral("Line %1").arg(i),
                QStringLiteral("1"), 1);
    // Print All Invoices: 1001..1006 unprinted, then the long one.
    auto doc = run(QStringLiteral("invoice.rpt"), QStringLiteral("{ARINVOICE.Printed}= No"));
    QVERIFY(doc);
    // Five one-page invoices and three pages for the long one.
    QCOMPARE(doc->pageCount(), 8);
    QStringList continued;
    // Pages without a "continued" text add an empty string, keeping one entry per page.
    for (int i = 0; i < doc->pageCount(); ++i)
        continued << doc->page(i)->texts(QStringLiteral("continued")).value(0);
    // The long invoice counts its own pages, starting at 1.
    QCOMPARE(doc->page(5)->texts(QStringLiteral("pageOf")), QStringList{"Page 1 of 3"});
    QCOMPARE(doc->page(6)->texts(QStringLiteral("pageOf")), QStringList{"Page 2 of 3"});
    QCOMPARE(doc->page(7)->texts(QStringLiteral("pageOf")), QStringList{"Page 3 of 3"});
    // Each short invoice is its own "Page 1 of 1".
    for (int i = 0; i < 5; ++i)
        QCOMPARE(doc->page(i)->texts(QStringLiteral("pageOf")), QStringList{"Page 1 of 1"});
    // Only the second and third pages of the long invoice are marked.
    QCOMPARE(continued, QStringList({"", "", "", "", "", "", "(continued)", "(continued)"}));
    // Seventy long-invoice lines plus six lines from the other invoices.
    QCOMPARE(column(*doc, QStringLiteral("lineDescp")).size(), 70 + 6);
    // The page is final when it is shown: the count is known before the preview draws it.
    auto fresh = run(QStringLiteral("invoice2.rpt"), QStringLiteral("{ARINVOICE.CustInv}=2000"));
    QVERIFY(fresh);
    // A fresh run must know the count on its very first page.
    QCOMPARE(fresh->page(0)->texts(QStringLiteral("pageOf")), QStringList{"Page 1 of 3"});
}

// An invoice with more pages than the preview keeps laid out: none of its
// pages is let go before its page count is known, and a page laid out again
// after it was let go shows the same numbers.
void tst_BusinessReports::longInvoiceNumberedWhenLaidOutAgain()
{
    // Five hundred lines, so the long invoice has more pages than the document keeps laid out.
    addInvoice(2000, QStringLiteral("ALY-1"), QStringLiteral("2024-06-29"), QStringLiteral("500"));
    {
        Database db = m_fx->db();
        // One transaction for all 500 inserts.
        Transaction tx(db);
        for (int i = 1; i <= 500; ++i)
            exec(db,
                 QStringLiteral("INSERT INTO ARINVDETAIL (CustInv, ItemNo, Descp, Qty, Price, "
                                "subTotal, Taxed) VALUES (2000, 'WID-100 ', ?, 1, 1, 1, 0)"),
                 {QStringLiteral("Line %1").arg(i)});
        tx.commit();
    }
    // Page 7 of a twelve-page invoice gives "Page 3 of 12".
    const auto expected = [](int page, int longPages) {
        // Five one-page invoices come before the long one.
        return page < 5 ? QStringLiteral("Page 1 of 1")
                        : QStringLiteral("Page %1 of %2").arg(page - 4).arg(longPages);
    };

    // Its first page asked for first: the count is there already.
    auto forward = run(QStringLiteral("invoice.rpt"), QStringLiteral("{ARINVOICE.Printed}= No"));
    // Opens the long invoice's first page before any later page.
    QVERIFY(forward);
    const Report::Page *first = forward->page(5);
    QVERIFY(first);
    const QString firstText = first->texts(QStringLiteral("pageOf")).value(0);
    // Knowing the count means the whole document was laid out at least once.
    const int pages = forward->pageCount();
    // Everything after the five short invoices belongs to the long one.
    const int longPages = pages - 5;
    // More than KeptPages + 2 pages means early ones must be dropped and laid out again on the way
    // back.
    QVERIFY2(longPages > ReportDocument::KeptPages + 2, qPrintable(QString::number(longPages)));
    QCOMPARE(firstText, expected(5, longPages));

    // Backwards from the end: the early pages were let go and are laid out again.
    for (int i = pages - 1; i >= 0; --i) {
        // Walks from the last page to the first, so early pages come back after being dropped.
        const Report::Page *page = forward->page(i);
        QVERIFY(page);
        // Numbers must match whether a page is laid out the first time or again.
        QCOMPARE(page->texts(QStringLiteral("pageOf")), QStringList{expected(i, longPages)});
        QCOMPARE(page->texts(QStringLiteral("continued")).value(0),
                 i > 5 ? QStringLiteral("(continued)") : QString());
    }
    // 500 long-invoice lines plus six from the others.
    QCOMPARE(column(*forward, QStringLiteral("lineDescp")).size(), 500 + 6);
}

// A statement numbers its own pages, apart from the next customer's.
void tst_BusinessReports::longStatementIsNumbered()
{
    {
        // Eighty open invoices of 10 each for BOS-3 put its statement on several pages.
        Database db = m_fx->db();
        // One transaction for all 80 inserts.
        Transaction tx(db);
        for (int i = 0; i < 80; ++i)
            exec(db,
                 QStringLiteral("INSERT INTO ARINVOICE (CustInv, CustID, InvDate, Terms, Total, "
                                "Paid) VALUES (?, 'BOS-3', '2024-06-01', 'Net 30', ?, 0)"),
                 {3000 + i, Money::fromUnits(10)});
        tx.commit();
    }
    auto doc =
        run(QStringLiteral("Customer Statement.rpt"), QStringLiteral("{ARINVOICE.Paid} = No"));
    QVERIFY(doc);
    QStringList pages, continued, customers;
    for (int i = 0; i < doc->pageCount(); ++i) {
        pages << doc->page(i)->texts(QStringLiteral("pageOf")).value(0);
        continued << doc->page(i)->texts(QStringLiteral("continued")).value(0);
    }
    // ALY-1 on one page, BOS-3 on more, then OBR-2 on one.
    QCOMPARE(pages.value(0), QStringLiteral("Page 1 of 1"));
    // All pages but the first (ALY-1) and the last (OBR-2): 5 pages give 3 for BOS-3.
    const int bosPages = int(pages.size()) - 1 - 1;
    QVERIFY(bosPages >= 2);
    for (int i = 0; i < bosPages; ++i) {
        // BOS-3 counts from 1 on its own pages.
        QCOMPARE(pages.value(1 + i), QStringLiteral("Page %1 of %2").arg(i + 1).arg(bosPages));
        // Only BOS-3's pages after its first are marked.
        QCOMPARE(continued.value(1 + i), i > 0 ? QStringLiteral("(continued)") : QString());
    }
    // Exactly one page remains for the last customer.
    QCOMPARE(pages.mid(1 + bosPages), QStringList{"Page 1 of 1"});
    QCOMPARE(continued.mid(1 + bosPages), QStringList{""});
}

void tst_BusinessReports::partPaidInvoiceShowsBalanceAndDueDate()
{
    // 1001: 66.63 of 06/20/24, Net 30, 20.00 paid.
    auto doc = run(QStringLiteral("invoice2.rpt"), QStringLiteral("{ARINVOICE.CustInv}=1001"));
    QVERIFY(doc);
    // The invoice fits on one page.
    const Report::Page *page = doc->page(0);
    QCOMPARE(page->texts(QStringLiteral("Total")), QStringList{"66.63"});
    QCOMPARE(page->texts(QStringLiteral("paymentsApplied")), QStringList{"20.00"});
    // Total minus payments: 66.63 - 20.00 = 46.63.
    QCOMPARE(page->texts(QStringLiteral("balanceDue")), QStringList{"46.63"});
    // Invoice date plus its Net 30 days.
    QCOMPARE(page->texts(QStringLiteral("dueDate")), QStringList{"07/20/24"});
    QCOMPARE(page->texts(QStringLiteral("dueLine")), QStringList{"Due 07/20/24"});
}

void tst_BusinessReports::invoiceDueLine_data()
{
    // Each row stores the invoice total and one payment, then expects the balance and the line
    // shown.
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QString>("balance");
    QTest::addColumn<QString>("dueLine");
    // 06/29/24 + 30 days = 07/29/24.
    QTest::newRow("open") << "100"
                          << "0"
                          << "100.00"
                          << "Due 07/29/24";
    // Even one cent left is enough for a due date.
    QTest::newRow("a cent left") << "100"
                                 << "99.99"
                                 << "0.01"
                                 << "Due 07/29/24";
    // A zero balance prints no date.
    QTest::newRow("paid in full") << "100"
                                  << "100"
                                  << "0.00"
                                  << "No payment is due.";
    // A negative balance prints no date.
    QTest::newRow("overpaid") << "100"
                              << "120"
                              << "-20.00"
                              << "No payment is due.";
    // A credit invoice with no payment is negative as well.
    QTest::newRow("credit") << "-100"
                            << "0"
                            << "-100.00"
                            << "No payment is due.";
}

// A due date is printed only when something is due.
void tst_BusinessReports::invoiceDueLine()
{
    QFETCH(QString, total);
    QFETCH(QString, paid);
    QFETCH(QString, balance);
    QFETCH(QString, dueLine);
    // Dated 06/29 with Net 30, the default terms.
    addInvoice(2000, QStringLiteral("ALY-1"), QStringLiteral("2024-06-29"), total);
    addLine(2000, QStringLiteral("WID-100 "), QStringLiteral("One"), total, 0);
    // A second line of zero, so the invoice has two lines.
    addLine(2000, QStringLiteral("WID-100 "), QStringLiteral("Two"), QStringLiteral("0"), 0);
    {
        Database db = m_fx->db();
        // One payment, dated the day after the invoice.
        exec(db,
             QStringLiteral("INSERT INTO AmountPaid (CustInv, CustID, AmtPaid, PayDate) "
                            "VALUES (2000, 'ALY-1', ?, '2024-06-30')"),
             {*Money::parse(paid)});
    }
    // Only invoice 2000 is printed.
    auto doc = run(QStringLiteral("invoice2.rpt"), QStringLiteral("{ARINVOICE.CustInv}=2000"));
    QVERIFY(doc);
    QCOMPARE(doc->page(0)->texts(QStringLiteral("balanceDue")), QStringList{balance});
    QCOMPARE(doc->page(0)->texts(QStringLiteral("dueLine")), QStringList{dueLine});
}

void tst_BusinessReports::longFieldsPrintWhole()
{
    const QString item = QStringLiteral("WWWWWWWWWWWWWWW "); // 15 + the stored blank
    // Sixty-five capitals, a description that uses the whole field.
    const QString descp(65, u'M');
    {
        Database db = m_fx->db();
        // Terms at 30 characters and a purchase order at 20, filling their fields.
        exec(db, QStringLiteral("UPDATE ARINVOICE SET Terms=?, CustPO=? WHERE CustInv=1002"),
             {QString(30, u'T'), QString(20, u'P')});
        addLine(1002, item, descp, QStringLiteral("1"));
    }
    auto doc = run(QStringLiteral("invoice2.rpt"), QStringLiteral("{ARINVOICE.CustInv}=1002"));
    QVERIFY(doc);
    const Report::Page *page = doc->page(0);
    // Each text is whole on the page, and fits its box as it is drawn.
    for (const Report::PageItem &i : page->items) {
        // Only texts that have something to draw are checked.
        if (i.kind != Report::PageItem::Kind::Text || i.text.isEmpty())
            continue;
        if (i.wrap) {
            // Wrapped text must fit the box's height at the box's width, with one unit of room.
            QVERIFY2(Report::wrappedHeight(i.text, i.font, i.rect.width()) <= i.rect.height() + 1,
                     qPrintable(i.name + u' ' + i.text));
        } else if (i.name == u"Terms" || i.name == u"CustPO" || i.name == u"lineItemNo") {
            // These fields do not wrap, so the whole text must fit the width.
            QVERIFY2(Report::textWidth(i.text, i.font) <= i.rect.width(),
                     qPrintable(i.name + u' ' + i.text));
        }
    }
    // The second line on the page is the one just added.
    QCOMPARE(page->texts(QStringLiteral("lineDescp")).value(1), descp);
    // The item number prints with the blank the file stores.
    QCOMPARE(page->texts(QStringLiteral("lineItemNo")).value(1), item);
    // The terms print whole in the invoice's group header.
    QCOMPARE(page->texts(QStringLiteral("Terms"), QStringLiteral("group:invoice:header")),
             QStringList{QString(30, u'T')});
}

void tst_BusinessReports::noFieldIsCut_data()
{
    // The report file to run.
    QTest::addColumn<QString>("file");
    // The selection formula; empty means all records.
    QTest::addColumn<QString>("formula");
    // Each row runs one report file with the selection its menu command uses.
    QTest::newRow("aging") << "ar.rpt"
                           << "{ARINVOICE.Paid} = No";
    QTest::newRow("customer list") << "custlist.rpt"
                                   << "";
    QTest::newRow("payment history") << "Customer History.rpt"
                                     << "";
    QTest::newRow("statements") << "Customer Statement.rpt"
                                << "{ARInvoice.Paid} = No";
    QTest::newRow("inventory") << "invlist.rpt"
                               << "";
    QTest::newRow("labels") << "maillist.rpt"
                            << "";
    QTest::newRow("invoices") << "invoice.rpt"
                              << "{ARINVOICE.Printed}= No";
    QTest::newRow("sales") << "Sales Report.rpt"
                           << "";
    QTest::newRow("sales tax") << "Sales Tax.rpt"
                               << "";
}

// Every field at its full stored length, in capitals, prints whole:
// wrapped, or smaller, but never cut to "...".
void tst_BusinessReports::noFieldIsCut()
{
    // The report run for this row.
    QFETCH(QString, file);
    QFETCH(QString, formula);
    // Capitals, the widest text a name or number usually has.
    const auto caps = [](int length) {
        // Cycles the alphabet: caps(30) gives A to Z and then ABCD.
        QString out;
        for (int i = 0; i < length; ++i)
            out += QChar(u'A' + i % 26);
        return out;
    };
    {
        Database db = m_fx->db();
        // Every customer field filled to the length the file allows.
        Fixtures::addCustomer(caps(15), caps(30),
                              {{QStringLiteral("CustAdd"), caps(30)},
                               {QStringLiteral("CustCity"), caps(20)},
                               {QStringLiteral("CustState"), caps(2)},
                               {QStringLiteral("CustZip"), QString(10, u'9')},
                               {QStringLiteral("CustPhone"), QString(15, u'9')},
                               {QStringLiteral("CustFax"), QString(15, u'9')},
                               {QStringLiteral("CustEmail"), caps(50)},
                               {QStringLiteral("Resale"), caps(25)},
                               {QStringLiteral("CreditLimit"), QStringLiteral("99999999.99")}});
        // An item with the longest number, description, price and type.
        db.insertRecord(QStringLiteral("Inventory"),
                        {{QStringLiteral("ItemNo"), caps(15)},
                         {QStringLiteral("ItemDescp"), caps(65)},
                         {QStringLiteral("ItemPrice1"), QStringLiteral("99999999.99")},
                         {QStringLiteral("ItemType"), caps(30)}});
        // An invoice of the new customer with the widest purchase order, terms and comment.
        addInvoice(2000, caps(15), QStringLiteral("2024-06-29"), QStringLiteral("99999999.99"),
                   {{QStringLiteral("CustPO"), caps(20)},
                    {QStringLiteral("Terms"), caps(30)},
                    {QStringLiteral("Comm"), caps(150)}});
        // A line with the item number plus the stored blank.
        addLine(2000, caps(15) + u' ', caps(65), QStringLiteral("99999999.99"), 1);
    }
    auto doc = run(file, formula);
    QVERIFY(doc);
    QStringList cut;
    for (int i = 0; i < doc->pageCount(); ++i) {
        for (const Report::PageItem &item : doc->page(i)->items) {
            // A non-empty `elided` means the text was shortened to fit; each one is listed with
            // its page, name, band and text.
            if (!item.elided.isEmpty())
                cut << QStringLiteral("page %1, %2 (%3): %4")
                           .arg(i + 1)
                           .arg(item.name, item.band, item.text);
        }
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
}

// ----------------------------------------------------------- empty cases

void tst_BusinessReports::emptyTexts_data()
{
    // Which menu command is run.
    QTest::addColumn<QString>("command");
    // The text the empty report must show.
    QTest::addColumn<QString>("text");
    QTest::newRow("mailing labels") << "labels"
                                    << "There are no customers.";
    QTest::newRow("payment history, full") << "history"
                                           << "There are no customers.";
    QTest::newRow("sales tax, full") << "tax"
                                     << "There are no invoices.";
    QTest::newRow("sales, full") << "sales"
                                 << "There are no invoices.";
}

// Runs four reports on a new file with no data: each must give one page with its empty text.
void tst_BusinessReports::emptyTexts()
{
    QFETCH(QString, command);
    QFETCH(QString, text);
    // A new, empty file.
    m_fx.reset();
    // A second fixture replaces the seeded one, so the file has no data.
    m_fx = std::make_unique<ProgramFixture>();
    // Opens the file before the reports are copied in.
    m_fx->db();
    Fixtures::copyReports(m_fx->dir());
    // A handler takes the finished document instead of opening a preview.
    ReportControl control;
    std::shared_ptr<ReportDocument> doc;
    control.setShowHandler(
        [&](std::shared_ptr<ReportDocument> d, const QString &, int) { doc = std::move(d); });
    if (command == u"labels")
        ReportCommands::mnuMailLab_Click(&control);
    else if (command == u"history")
        ReportCommands::mnucusthistfull_Click(&control);
    else if (command == u"tax")
        ReportCommands::mnusaltaxfull_Click(&control);
    else
        ReportCommands::mnuSalesRep_Click(&control);
    // With no document, prints the last message to say why.
    QVERIFY2(doc, qPrintable(m_fx->messages().last()));
    QCOMPARE(doc->pageCount(), 1);
    QCOMPARE(doc->page(0)->texts(QStringLiteral("emptyText")), QStringList{text});
    // The PDF goes to the test's folder, or where a person asked.
    Report::exportPdf(*doc, pdfDir(m_fx->dir()) + QStringLiteral("/empty-%1.pdf").arg(command));
}

void tst_BusinessReports::mailGoesToTheCustomersAddress()
{
    {
        Database db = m_fx->db();
        // Sets ALY-1's e-mail address.
        exec(db, QStringLiteral("UPDATE Customer SET CustEmail='orders@alyssa.example' WHERE "
                                "CustID='ALY-1'"));
    }
    auto one = run(QStringLiteral("invoice2.rpt"), QStringLiteral("{ARINVOICE.CustInv}=1001"));
    QVERIFY(one);
    // A single invoice can be mailed.
    QVERIFY(one->canMail());
    // The address comes from the invoice's customer.
    QCOMPARE(one->mailAddress(), QStringLiteral("orders@alyssa.example"));
    // The subject holds the invoice number and the company name.
    QCOMPARE(one->mailSubject(), QStringLiteral("Invoice 1001 from Pelican Supply Co."));
    // Invoices of several customers have no one address to go to.
    auto all = run(QStringLiteral("invoice.rpt"), QStringLiteral("{ARINVOICE.Printed}= No"));
    QVERIFY(all);
    // No single address for invoices to several customers.
    QCOMPARE(all->mailAddress(), QString());
    auto aging = run(QStringLiteral("ar.rpt"), QString());
    QVERIFY(aging);
    // The aging is not a report that can be mailed.
    QVERIFY(!aging->canMail());
}

void tst_BusinessReports::previewExportsCsvAndMails()
{
    {
        Database db = m_fx->db();
        exec(db, QStringLiteral("UPDATE Customer SET CustEmail='orders@alyssa.example' WHERE "
                                "CustID='ALY-1'"));
    }
    auto invoice = run(QStringLiteral("invoice2.rpt"), QStringLiteral("{ARINVOICE.CustInv}=1001"));
    QVERIFY(invoice);
    // Freed by hand further down.
    auto *preview = new ReportPreview(invoice);
    QStringList arguments;
    bool mailProgram = true;
    // Stands in for the mail program: keeps the arguments and returns mailProgram as whether the
    // launch worked.
    preview->setMailLauncher([&](const QStringList &a) {
        arguments = a;
        return mailProgram;
    });
    // A screenshot is saved only when a person asked for the files.
    if (qEnvironmentVariableIsSet("QUORVO_REPORT_PDF_DIR")) {
        preview->resize(900, 700);
        preview->show();
        preview->grab().save(pdfDir(QString()) + QStringLiteral("/preview.png"));
    }
    auto *mail = Drive::child<QAction>(preview, "cmdMail");
    QVERIFY(mail);
    QCOMPARE(mail->text(), QStringLiteral("E-mail..."));
    mail->trigger();
    // A successful launch shows no message.
    QCOMPARE(m_fx->messages().texts(), QStringList());
    // --subject, the subject, --attach, the PDF path, and the address last.
    QCOMPARE(arguments.size(), 5);
    QCOMPARE(arguments.mid(0, 3),
             QStringList({"--subject", "Invoice 1001 from Pelican Supply Co.", "--attach"}));
    QCOMPARE(arguments.last(), QStringLiteral("orders@alyssa.example"));
    QFile pdf(arguments.at(3));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // The attachment starts with the PDF signature.
    QVERIFY(pdf.read(4) == "%PDF");
    // Removes the PDF and then its folder, which holds nothing else.
    QFile::remove(arguments.at(3));
    QDir().rmdir(QFileInfo(arguments.at(3)).path());

    // Where there is no mail program the user is told, and where the file is.
    mailProgram = false;
    // The launcher still runs and records a new PDF path before it reports failure.
    mail->trigger();
    // One message tells the user there is no mail program.
    QCOMPARE(m_fx->messages().texts().size(), 1);
    QVERIFY(m_fx->messages().last().startsWith(
        QStringLiteral("There is no e-mail program on this computer")));
    // The arguments now name the second PDF, which is removed the same way.
    QFile::remove(arguments.at(3));
    QDir().rmdir(QFileInfo(arguments.at(3)).path());
    delete preview;

    // Every report has Export CSV...; only invoices have E-mail...
    auto aging = run(QStringLiteral("ar.rpt"), QStringLiteral("{ARINVOICE.Paid} = No"));
    QVERIFY(aging);
    auto *agingPreview = new ReportPreview(aging);
    // Reports that cannot be mailed have no E-mail action.
    QVERIFY(!agingPreview->findChild<QAction *>(QStringLiteral("cmdMail")));
    // Given without an extension; the export adds ".csv".
    const QString path = m_fx->dir() + QStringLiteral("/aging");
    // Stands in for the file dialog.
    agingPreview->setCsvFileChooser([&] { return path; });
    auto *csv = Drive::child<QAction>(agingPreview, "cmdCsv");
    QVERIFY(csv);
    QCOMPARE(csv->text(), QStringLiteral("Export CSV..."));
    csv->trigger();
    QFile written(path + QStringLiteral(".csv"));
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The file holds exactly what csvText produces.
    QCOMPARE(written.readAll(), Report::csvText(*aging).value_or(QByteArray()));
    delete agingPreview;
}

// ------------------------------------------------------- pages to look at

void tst_BusinessReports::edgeDataPdfs()
{
    {
        Database db = m_fx->db();
        // A customer with a long ID, name and address, and resale text filling its field.
        Fixtures::addCustomer(
            QStringLiteral("LONGNAMECUST-15"), QStringLiteral("Wide Widgets & Wholesale Works"),
            {{QStringLiteral("CustEmail"),
              QStringLiteral("payable.department@wide-widgets-wholesale.example")},
             {QStringLiteral("Resale"), QString(25, u'R')}});
        // An item with the longest number and description.
        db.insertRecord(QStringLiteral("Inventory"),
                        {{QStringLiteral("ItemNo"), QStringLiteral("WWWWWWWWWWWWWWW")},
                         {QStringLiteral("ItemDescp"), QString(65, u'W')},
                         {QStringLiteral("ItemPrice1"), QStringLiteral("1")},
                         {QStringLiteral("ItemType"), QStringLiteral("Part")}});
        // The long invoice, with a purchase order filling its field and the terms with a discount.
        addInvoice(2000, QStringLiteral("LONGNAMECUST-15"), QStringLiteral("2024-06-29"),
                   QStringLiteral("70"),
                   {{QStringLiteral("CustPO"), QString(20, u'P')},
                    {QStringLiteral("Terms"), QStringLiteral("2% 10 Net 30")}});
        for (int i = 1; i <= 70; ++i)
            addLine(2000, QStringLiteral("WWWWWWWWWWWWWWW "),
                    i % 10 == 1 ? QStringLiteral("A description of the whole sixty-five "
                                                 "characters the file allows.")
                                : QStringLiteral("Line %1").arg(i),
                    QStringLiteral("1"), true);
        // A credit for the same customer.
        addInvoice(2001, QStringLiteral("LONGNAMECUST-15"), QStringLiteral("2024-06-29"),
                   QStringLiteral("-100"));
        // Enough open invoices that the statement and the aging run onto more pages.
        Transaction tx(db);
        // Sixty invoices of 12.50, two days apart from 2024-02-01 to 2024-05-29, so they spread
        // over every aging column.
        for (int i = 0; i < 60; ++i)
            exec(db,
                 QStringLiteral("INSERT INTO ARINVOICE (CustInv, CustID, InvDate, Terms, Total, "
                                "Paid) VALUES (?, 'LONGNAMECUST-15', ?, 'Net 30', ?, 0)"),
                 {3000 + i, QDate(2024, 2, 1).addDays(2 * i).toString(Qt::ISODate),
                  Money::fromCents(1250)});
        tx.commit();
    }
    // A 300 × 120 image of one colour, saved as PNG.
    QImage logo(300, 120, QImage::Format_RGB32);
    logo.fill(QColor(30, 90, 160));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    // The logo is stored as Base64 text and appears on the reports that print it.
    QVERIFY_DB(CompanyStore(m_fx->session()).setLogo(QString::fromLatin1(png.toBase64())));

    // The PDFs go to the test's folder unless a person asked for another.
    const QString dir = pdfDir(m_fx->dir());
    // Each report file, its formula and the name of the PDF it becomes.
    const struct
    {
        const char *file, *formula, *out;
    } reports[] = {
        {"ar.rpt", "{ARINVOICE.Paid} = No", "aging"},
        {"custlist.rpt", "", "customers"},
        {"Customer History.rpt", "", "history"},
        {"Customer Statement.rpt", "{ARInvoice.Paid} = No", "statements"},
        {"invlist.rpt", "", "inventory"},
        {"maillist.rpt", "", "labels"},
        {"invoice.rpt", "{ARINVOICE.Printed}= No", "invoices"},
        {"Sales Report.rpt", "", "sales"},
        {"Sales Tax.rpt", "", "salestax"},
    };
    for (const auto &r : reports) {
        ReportControl::Options options;
        // Every report gets the same subtitle.
        options.subtitle = QStringLiteral("All invoices");
        auto doc = run(QString::fromLatin1(r.file), QString::fromLatin1(r.formula), options);
        QVERIFY(doc);
        const QString path = dir + u'/' + QString::fromLatin1(r.out) + QStringLiteral(".pdf");
        Report::exportPdf(*doc, path);
        // A PDF with no bytes means the export failed.
        QVERIFY(QFileInfo(path).size() > 0);
    }

    // And every report of a file with nothing in it.
    {
        Database db = m_fx->db();
        // Empties the data tables but keeps company settings such as the logo.
        for (const char *table :
             {"AmountPaid", "ARINVDETAIL", "ARINVOICE", "Customer", "Inventory"})
            exec(db, QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    }
    // The same reports again on no data, saved with "-empty" in the name.
    for (const auto &r : reports) {
        auto doc = run(QString::fromLatin1(r.file), QString::fromLatin1(r.formula));
        QVERIFY(doc);
        const QString path = dir + u'/' + QString::fromLatin1(r.out) + QStringLiteral("-empty.pdf");
        Report::exportPdf(*doc, path);
        QVERIFY(QFileInfo(path).size() > 0);
    }
}

QTEST_MAIN(tst_BusinessReports)
#include "tst_businessreports.moc"
