// Every report definition run headless against a small file: the rows,
// groups, sums and aging buckets it lays out, and its PDF.
#include "data/programdir.h"
#include "reports/engine/reportdocument.h"
#include "reports/engine/reportrender.h"
#include "reports/reportcontrol.h"
#include "support/reportfixture.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

using Report::ReportDocument;

namespace {

using ReportFixture::reportsDir;

using ReportFixture::column;

// Returns the number of page objects in a written PDF, found by scanning its raw bytes. It returns
// -1 when the file can't be opened or lacks the PDF header, and -1 never equals a document's page
// count, so a failed or foreign file fails the comparison.
int pdfPageCount(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = f.readAll();
    if (!bytes.startsWith("%PDF"))
        return -1;
    // The lookahead keeps "/Type /Pages", the page-tree node, out of the count, so a two-page file
    // with one tree node gives 2 and not 3. The expression is static, so it is compiled once for
    // all data rows.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![a-z])"));
    int pages = 0;
    // Latin-1 turns each byte into exactly one character, so binary stream data between the
    // objects can't fail the conversion or shift a match.
    for (auto it = page.globalMatch(QString::fromLatin1(bytes)); it.hasNext(); it.next())
        ++pages;
    return pages;
}

} // namespace

// Runs each report definition through the fixture's data and checks the laid-out texts by band and
// page. It also covers PDF export, reading a long selection page by page, and cancelling an
// export.
class tst_ReportEngine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The global rows from addBackends make QtTest run every test function once for each backend
    // row.
    void initTestCase_data() { addBackends(); }
    void init();
    void cleanup();

    void agingReport();
    void agingBuckets_data();
    void agingBuckets();
    void invoicesOnePerPage();
    void longInvoiceRunsOntoASecondPage();
    void singleInvoice();
    void customerList();
    void inventoryList();
    void mailingLabels();
    void editedDefinitionIsReadAgain_data();
    void editedDefinitionIsReadAgain();
    void salesReport();
    void salesTaxOverADateRange();
    void customerHistory_data();
    void customerHistory();
    void customerStatement();
    void emptySelectionSaysSo();
    void everyReportMakesAPdf_data();
    void everyReportMakesAPdf();
    void selectionIsTakenWhenTheReportRuns();
    void pdfIsNotLeftHalfWritten();
    void longReportStreamsInOrder_data();
    void longReportStreamsInOrder();
    void stoppedPdfLeavesTheTarget_data();
    void stoppedPdfLeavesTheTarget();

private:
    // Lets a test give only the definition file and the selection formula. The fixture's message
    // sink goes along, so emptySelectionSaysSo can check that nothing was reported.
    std::shared_ptr<ReportDocument> run(const QString &file, const QString &formula)
    {
        return ReportFixture::run(m_fx->messages(), file, formula);
    }

    // Built in init and reset in cleanup, so each test function and data row starts on a new
    // database that holds only the shared fixture rows.
    std::unique_ptr<ProgramFixture> m_fx;
};

void tst_ReportEngine::init()
{
    // When the current backend can't be used, this skips before any fixture is built and leaves
    // m_fx null, which cleanup's reset accepts.
    SKIP_WITHOUT_BACKEND();
    m_fx = std::make_unique<ProgramFixture>(currentBackend());
    Database db = m_fx->db();
    // Loads the shared rows every test reads; several tests add their own rows on top of them.
    QVERIFY_DB(ReportFixture::insert(db));
}

void tst_ReportEngine::cleanup()
{
    // Drops the database and directory of this run before the next init builds new ones.
    m_fx.reset();
}

void tst_ReportEngine::agingReport()
{
    // The unpaid-only selection leaves out invoice 1005, which customerHistory shows as fully
    // paid.
    auto doc = run(QStringLiteral("ar.rpt"), QStringLiteral("{ARINVOICE.Paid} = No"));
    QVERIFY(doc);
    QCOMPARE(doc->pageCount(), 1);
    // Unpaid invoices only, by customer and date.
    QCOMPARE(column(*doc, QStringLiteral("CustInv")),
             QStringList({"1002", "1001", "1007", "1006", "1003", "1004"}));
    QCOMPARE(column(*doc, QStringLiteral("Balance"), QStringLiteral("details")),
             QStringList({"13.31", "46.63", "45.00", "133.13", "150.00", "13.31"}));
    // Ages 60, 10, 31, 30, 91 and 90 days: the boundaries fall on the right side.
    QCOMPARE(column(*doc, QStringLiteral("Current"), QStringLiteral("details")),
             QStringList({"", "46.63", "", "133.13", "", ""}));
    // With the ages listed above, 30 days (1006) stays Current while 31 (1007) and 60 (1002) both
    // land here, so this band runs from 31 through 60 days inclusive.
    QCOMPARE(column(*doc, QStringLiteral("Days31to60"), QStringLiteral("details")),
             QStringList({"13.31", "", "45.00", "", "", ""}));
    // At 90 days, 1004 still counts here; 1003 at 91 days moves to Over90 below.
    QCOMPARE(column(*doc, QStringLiteral("Days61to90"), QStringLiteral("details")),
             QStringList({"", "", "", "", "", "13.31"}));
    QCOMPARE(column(*doc, QStringLiteral("Over90"), QStringLiteral("details")),
             QStringList({"", "", "", "", "150.00", ""}));
    // Payments show beside the remaining balance: 20.00 on 1001 and 30.00 on 1003.
    QCOMPARE(column(*doc, QStringLiteral("PaidAmt"), QStringLiteral("details")),
             QStringList({"", "20.00", "", "", "30.00", ""}));

    // Group bands are named "group:<name>:footer"; each customer's sums are read from its footer.
    const QString customers = QStringLiteral("group:customer:footer");
    // One customer heading per group, with the ID padded before the name; only three appear
    // because the fourth customer has no unpaid invoice.
    QCOMPARE(column(*doc, QStringLiteral("customerName")),
             QStringList(
                 {"ALY-1   Alyssa's Bakery", "BOS-3   Bob's Marine", "OBR-2   O'Brien Hardware"}));
    // Each group's balance is the sum of its rows: 13.31 + 46.63 = 59.94, 45.00 + 133.13 = 178.13
    // and 150.00 + 13.31 = 163.31.
    QCOMPARE(column(*doc, QStringLiteral("sumBalance"), customers),
             QStringList({"59.94", "178.13", "163.31"}));
    // A group with nothing in a bucket shows 0.00 in its footer, while the detail cells for that
    // bucket stay blank.
    QCOMPARE(column(*doc, QStringLiteral("sumCurrent"), customers),
             QStringList({"46.63", "133.13", "0.00"}));
    // sumTotal is the balance plus what was paid: 59.94 + 20.00 = 79.94 and 163.31 + 30.00 =
    // 193.31.
    QCOMPARE(column(*doc, QStringLiteral("sumTotal"), customers),
             QStringList({"79.94", "178.13", "193.31"}));

    const QString grand = QStringLiteral("reportFooter");
    // Grand sums add the groups: 46.63 + 133.13 = 179.76.
    QCOMPARE(column(*doc, QStringLiteral("sumCurrent"), grand), QStringList{"179.76"});
    QCOMPARE(column(*doc, QStringLiteral("sumDays31to60"), grand), QStringList{"58.31"});
    QCOMPARE(column(*doc, QStringLiteral("sumDays61to90"), grand), QStringList{"13.31"});
    QCOMPARE(column(*doc, QStringLiteral("sumOver90"), grand), QStringList{"150.00"});
    QCOMPARE(column(*doc, QStringLiteral("sumPaidAmt"), grand), QStringList{"50.00"});
    // 59.94 + 178.13 + 163.31 = 401.38, which equals the four bucket sums 179.76 + 58.31 + 13.31 +
    // 150.00.
    QCOMPARE(column(*doc, QStringLiteral("sumBalance"), grand), QStringList{"401.38"});
    QCOMPARE(column(*doc, QStringLiteral("invoiceCount"), grand), QStringList{"6"});
    QCOMPARE(column(*doc, QStringLiteral("company")), QStringList{"Pelican Supply Co."});
    // The expected date is fixed, so the run must take its day from the fixture and not from the
    // system clock.
    QCOMPARE(column(*doc, QStringLiteral("printed")), QStringList{"Printed 06/30/24"});
    QCOMPARE(column(*doc, QStringLiteral("pageNumber")), QStringList{"Page 1"});
}

void tst_ReportEngine::agingBuckets_data()
{
    // Ages the shared fixture does not hold; each amount lands in exactly one column.
    QTest::addColumn<int>("age");
    QTest::addColumn<QStringList>("columns"); // Current, 31-60, 61-90, over 90

    // Day 61 is the first day of the 61-90 band, one past the 60 checked in agingReport. A date
    // five days ahead lands in Current and is neither dropped nor bucketed as overdue.
    QTest::newRow("61 days") << 61 << QStringList{"", "", "25.00", ""};
    QTest::newRow("dated in the future") << -5 << QStringList{"25.00", "", "", ""};
}

void tst_ReportEngine::agingBuckets()
{
    QFETCH(int, age);
    QFETCH(QStringList, columns);
    {
        // This scope ends the handle before the report opens the data file.
        Database db = m_fx->db();
        QVERIFY_DB(
            db.insertRecord(QStringLiteral("ARINVOICE"),
                            {{QStringLiteral("CustInv"), 2001},
                             {QStringLiteral("CustID"), QStringLiteral("ALY-1")},
                             {QStringLiteral("InvDate"), ReportFixture::today().addDays(-age)},
                             {QStringLiteral("Total"), QStringLiteral("25")}}));
    }
    // Selecting only 2001 keeps the shared invoices out of both the detail rows and the footer
    // sums.
    auto doc = run(QStringLiteral("ar.rpt"), QStringLiteral("{ARINVOICE.CustInv}=2001"));
    QVERIFY(doc);
    QStringList shown;
    // Joins the four bucket columns in order, one text each for the single detail row, so shown
    // lines up element by element with the expected columns.
    for (const char *name : {"Current", "Days31to60", "Days61to90", "Over90"})
        shown += column(*doc, QString::fromLatin1(name), QStringLiteral("details"));
    QCOMPARE(shown, columns);
    // The balance equals the Total of 25 because the new invoice has no payment against it.
    QCOMPARE(column(*doc, QStringLiteral("sumBalance"), QStringLiteral("reportFooter")),
             QStringList{"25.00"});
}

void tst_ReportEngine::invoicesOnePerPage()
{
    // The Printed = No selection picks five fixture invoices, and the definition puts each on its
    // own page.
    auto doc = run(QStringLiteral("invoice.rpt"), QStringLiteral("{ARINVOICE.Printed}= No"));
    QVERIFY(doc);
    QCOMPARE(doc->pageCount(), 5);
    const QStringList numbers{"1001", "1002", "1003", "1004", "1006"};
    // Page i must carry invoice numbers[i] in its group header and the company line.
    for (int i = 0; i < 5; ++i) {
        const Report::Page *page = doc->page(i);
        QCOMPARE(page->texts(QStringLiteral("CustInv"), QStringLiteral("group:invoice:header")),
                 QStringList{numbers[i]});
        QCOMPARE(page->texts(QStringLiteral("company")), QStringList{"Pelican Supply Co."});
    }
    const Report::Page *first = doc->page(0);
    QCOMPARE(first->texts(QStringLiteral("billName")), QStringList{"Alyssa's Bakery"});
    QCOMPARE(first->texts(QStringLiteral("lineDescp")),
             QStringList({"Widget, large", "Installation labor"}));
    QCOMPARE(first->texts(QStringLiteral("Qty")), QStringList({"2", "1"}));
    QCOMPARE(first->texts(QStringLiteral("Price")), QStringList({"12.50", "45.00"}));
    // lineAmount is Qty times Price: 2 × 12.50 = 25.00, and 1 × 45.00 = 45.00.
    QCOMPARE(first->texts(QStringLiteral("lineAmount")), QStringList({"25.00", "45.00"}));
    // 25.00 + 45.00 = 70.00.
    QCOMPARE(first->texts(QStringLiteral("invoiceSubtotal")), QStringList{"70.00"});
    // The tax agrees with 6.50% of the 25.00 widget line, 1.625 rounded to 1.63.
    QCOMPARE(first->texts(QStringLiteral("SalesTax")), QStringList{"1.63"});
    QCOMPARE(first->texts(QStringLiteral("Frt")), QStringList{"5.00"});
    QCOMPARE(first->texts(QStringLiteral("DownPrePay")), QStringList{"10.00"});
    // 70.00 + 1.63 tax + 5.00 freight − 10.00 prepaid = 66.63.
    QCOMPARE(first->texts(QStringLiteral("Total")), QStringList{"66.63"});
    QCOMPARE(first->texts(QStringLiteral("Comm")), QStringList{"Deliver to the back door."});
    QCOMPARE(first->texts(QStringLiteral("CustPO")), QStringList{"PO-77"});
    QCOMPARE(first->texts(QStringLiteral("InvDate")), QStringList{"06/20/24"});
    // The subtotal starts again for each invoice.
    QCOMPARE(doc->page(4)->texts(QStringLiteral("invoiceSubtotal")), QStringList{"125.00"});
}

void tst_ReportEngine::longInvoiceRunsOntoASecondPage()
{
    {
        Database db = m_fx->db();
        // The 46 inserts run in one transaction and are committed before the report reads the
        // file.
        Transaction tx(db);
        db.insertRecord(QStringLiteral("ARINVOICE"), {{QStringLiteral("CustInv"), 2000},
                                                      {QStringLiteral("CustID"), "ALY-1"},
                                                      {QStringLiteral("InvDate"), "2024-06-29"},
                                                      {QStringLiteral("Total"), "45"}});
        // Adds 45 lines of one unit each, more than one page holds, so the detail band has to
        // break.
        for (int i = 1; i <= 45; ++i) {
            db.insertRecord(QStringLiteral("ARINVDETAIL"),
                            {{QStringLiteral("CustInv"), 2000},
                             {QStringLiteral("ItemNo"), "WID-100 "},
                             {QStringLiteral("Descp"), QStringLiteral("Line %1").arg(i)},
                             {QStringLiteral("Qty"), "1"},
                             {QStringLiteral("Price"), "1"},
                             {QStringLiteral("subTotal"), "1"}});
        }
        tx.commit();
    }
    // Selecting by invoice number ignores the Printed flag.
    auto doc = run(QStringLiteral("invoice2.rpt"), QStringLiteral("{ARINVOICE.CustInv}=2000"));
    QVERIFY(doc);
    QCOMPARE(doc->pageCount(), 2);
    // The heading comes again on the second page; the totals close the invoice there.
    for (int i = 0; i < 2; ++i)
        QCOMPARE(
            doc->page(i)->texts(QStringLiteral("CustInv"), QStringLiteral("group:invoice:header")),
            QStringList{"2000"});
    // column gathers texts across both pages in order, so 45 texts with the right first and last
    // mean no line was lost at the break.
    const QStringList lines = column(*doc, QStringLiteral("lineDescp"));
    QCOMPARE(lines.size(), 45);
    QCOMPARE(lines.first(), QStringLiteral("Line 1"));
    QCOMPARE(lines.last(), QStringLiteral("Line 45"));
    // The subtotal prints only after the last line, on page two: 45 × 1.00 = 45.00.
    QVERIFY(doc->page(0)->texts(QStringLiteral("invoiceSubtotal")).isEmpty());
    QCOMPARE(doc->page(1)->texts(QStringLiteral("invoiceSubtotal")), QStringList{"45.00"});
    // Nothing runs into the page footer.
    for (int i = 0; i < 2; ++i) {
        const Report::Page *page = doc->page(i);
        // footerTop starts at the page height, so a page without a footer band passes as long as
        // its items stay on the page.
        qreal footerTop = page->size.height();
        qreal lowest = 0;
        for (const Report::PageItem &item : page->items) {
            // Footer items set the limit; every other band's items must end at or above it.
            if (item.band == u"pageFooter")
                footerTop = std::min(footerTop, item.rect.top());
            else
                lowest = std::max(lowest, item.rect.bottom());
        }
        // The failure message names the page that overlaps.
        QVERIFY2(lowest <= footerTop, qPrintable(QStringLiteral("page %1").arg(i + 1)));
    }
}

void tst_ReportEngine::singleInvoice()
{
    // The invoice window's print: one invoice, whatever its flags.
    auto doc = run(QStringLiteral("invoice2.rpt"), QStringLiteral("{ARINVOICE.CustInv}=1005"));
    QVERIFY(doc);
    QCOMPARE(doc->pageCount(), 1);
    QCOMPARE(doc->page(0)->texts(QStringLiteral("billName")), QStringList{"Bob's Marine"});
    // 1005 is one of the invoices the Printed = No runs leave out, yet it prints here when
    // selected by number.
    QCOMPARE(doc->page(0)->texts(QStringLiteral("Total")), QStringList{"45.00"});
}

void tst_ReportEngine::customerList()
{
    // An empty formula selects every customer.
    auto doc = run(QStringLiteral("custlist.rpt"), QString());
    QVERIFY(doc);
    QCOMPARE(column(*doc, QStringLiteral("CustID")),
             QStringList({"ALY-1", "BOS-3", "OBR-2", "ZEA-4"}));
    QCOMPARE(column(*doc, QStringLiteral("CustName")),
             QStringList({"Alyssa's Bakery", "Bob's Marine", "O'Brien Hardware", "Zeta Labs"}));
    // An address with nothing filled in shows nothing, not a lone comma.
    QCOMPARE(column(*doc, QStringLiteral("cityLine")),
             QStringList({"Tampa, FL 33601", "Clearwater, FL 33755", "Sarasota, FL 34236", ""}));
    // Credit limits print with two decimals; the two customers without one show a blank.
    QCOMPARE(column(*doc, QStringLiteral("CreditLimit")),
             QStringList({"500.00", "", "1000.00", ""}));
    // Only the fourth customer shows a status; the others leave it blank.
    QCOMPARE(column(*doc, QStringLiteral("Status")), QStringList({"", "", "", "Inactive"}));
    QCOMPARE(column(*doc, QStringLiteral("customerCount")), QStringList{"4"});
}

void tst_ReportEngine::inventoryList()
{
    // Items are grouped by type, with Labor printing before Part.
    auto doc = run(QStringLiteral("invlist.rpt"), QString());
    QVERIFY(doc);
    QCOMPARE(column(*doc, QStringLiteral("typeName")), QStringList({"Labor", "Part"}));
    // The single Labor item comes first, then GAS-7 before WID-100 inside the Part group.
    QCOMPARE(column(*doc, QStringLiteral("ItemNo")), QStringList({"SRV-1", "GAS-7", "WID-100"}));
    QCOMPARE(column(*doc, QStringLiteral("ItemPrice1")), QStringList({"45.00", "3.25", "12.50"}));
    QCOMPARE(column(*doc, QStringLiteral("Taxable")), QStringList({"No", "Yes", "Yes"}));
    // taxRate is blank for the non-taxable item and a percent with two decimals for the others.
    QCOMPARE(column(*doc, QStringLiteral("taxRate")), QStringList({"", "7.00%", "6.50%"}));
    QCOMPARE(column(*doc, QStringLiteral("Status")), QStringList({"", "Inactive", ""}));
    // Each group footer counts its own items, Labor 1 and Part 2, and the report footer counts all
    // 3.
    QCOMPARE(column(*doc, QStringLiteral("typeCount")), QStringList({"1", "2"}));
    QCOMPARE(column(*doc, QStringLiteral("itemCount")), QStringList{"3"});
}

void tst_ReportEngine::mailingLabels()
{
    {
        Database db = m_fx->db();
        Transaction tx(db);
        // Adds 27 customers, MMM-10 through MMM-36, for 31 in all with the four fixture ones.
        for (int i = 0; i < 27; ++i) {
            db.insertRecord(QStringLiteral("Customer"),
                            {{QStringLiteral("CustID"), QStringLiteral("MMM-%1").arg(i + 10)},
                             {QStringLiteral("CustName"), QStringLiteral("Mm %1").arg(i + 10)}});
        }
        tx.commit();
    }
    auto doc = run(QStringLiteral("maillist.rpt"), QString());
    QVERIFY(doc);
    // 31 customers: 30 labels on the first sheet, one on the second.
    QCOMPARE(doc->pageCount(), 2);
    // A sheet holds 30 labels: 3 across and 10 down.
    QCOMPARE(doc->page(0)->texts(QStringLiteral("labelName")).size(), 30);
    // The added names fall between the fixture ones in the report's order, which leaves the fourth
    // fixture customer alone on sheet two.
    QCOMPARE(doc->page(1)->texts(QStringLiteral("labelName")), QStringList{"Zeta Labs"});
    QCOMPARE(doc->page(0)->texts(QStringLiteral("labelName")).first(),
             QStringLiteral("Alyssa's Bakery"));
    // Three across on 2.625 x 1 inch labels: 2.75 inches apart, 1 inch down.
    QList<QPointF> corners;
    // Collects the top-left corner of each name item in layout order: row by row, left to right.
    for (const Report::PageItem &item : doc->page(0)->items) {
        if (item.name == u"labelName")
            corners << item.rect.topLeft();
    }
    QCOMPARE(corners.size(), 30);
    // One label pitch across is 2.75 in × 72 pt = 198 pt, and two pitches are 396 pt.
    QCOMPARE(corners[1].x() - corners[0].x(), 198.0);
    QCOMPARE(corners[2].x() - corners[0].x(), 396.0);
    // Index 3 starts the second row, 1 in = 72 pt lower.
    QCOMPARE(corners[3].y() - corners[0].y(), 72.0);
    // Index 29 is the last label of the tenth row, 29 / 3 = 9 rows down, which is 648 pt.
    QCOMPARE(corners[29].y() - corners[0].y(), 9 * 72.0);
    // Ends on the page's last item, whatever band it belongs to.
    const Report::PageItem *last = nullptr;
    for (const Report::PageItem &item : doc->page(0)->items)
        last = &item;
    // 792 pt is an 11-inch sheet; no item may reach into the bottom 36 pt, the last half inch.
    QVERIFY(last->rect.bottom() <= 792 - 36);
    // The city line joins city, state and ZIP from the template that editedDefinitionIsReadAgain
    // swaps.
    QCOMPARE(column(*doc, QStringLiteral("labelCity")).first(), QStringLiteral("Tampa, FL 33601"));
}

void tst_ReportEngine::editedDefinitionIsReadAgain_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    // The fields change places without changing the file's length, so its size alone can't show
    // that it was edited.
    QTest::newRow("a template of the same size") << "{CustCity}, {CustState} {CustZip}"
                                                 << "{CustZip}, {CustState} {CustCity}"
                                                 << "labelCity"
                                                 << "Tampa, FL 33601"
                                                 << "33601, FL Tampa";
    // Points the address item at a different field, so the label shows the customer ID instead of
    // the street.
    QTest::newRow("another column") << "\"field\": \"CustAdd\""
                                    << "\"field\": \"CustID\""
                                    << "labelAddress"
                                    << "14 Main St"
                                    << "ALY-1";
}

// A definition changed while the program runs (someone adjusting the
// labels to their sheets) is laid out as it now reads on the next run,
// however little the file changed.
void tst_ReportEngine::editedDefinitionIsReadAgain()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, item);
    QFETCH(QString, before);
    QFETCH(QString, after);

    // The edited copy lives in the fixture directory, apart from reportsDir, so the definition
    // under reportsDir is never rewritten.
    QVERIFY(QDir(m_fx->dir()).mkpath(QStringLiteral("edited")));
    const QString path = m_fx->dir() + QStringLiteral("/edited/maillist.rpt");
    QFile original(reportsDir() + QStringLiteral("maillist.rpt"));
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(original.readAll());
    // Without this check, replace could change nothing, and the test would pass with after equal
    // to before.
    QVERIFY(text.contains(from));
    // Truncates the file first and returns true only when every byte was written.
    const auto write = [&](const QString &content) {
        QFile out(path);
        return out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               out.write(content.toUtf8()) == content.toUtf8().size();
    };
    // Built by hand so the request names the edited copy's path.
    Report::Request request;
    request.reportFile = path;
    request.dataFile = ProgramDir::databasePath();
    request.password = QStringLiteral("pelkar2957");
    // The fixed day keeps the layout the same from run to run.
    request.today = ReportFixture::today();

    // Three runs: original, edited, then original again. The third run shows that a change back is
    // picked up as well, not only the first edit.
    QVERIFY(write(text));
    // value(0) gives an empty string when the item is missing, so a missing item fails the
    // comparison instead of reading out of range.
    QCOMPARE(ReportDocument::produce(request)->page(0)->texts(item).value(0), before);
    QVERIFY(write(QString(text).replace(from, to)));
    QCOMPARE(ReportDocument::produce(request)->page(0)->texts(item).value(0), after);
    QVERIFY(write(text));
    QCOMPARE(ReportDocument::produce(request)->page(0)->texts(item).value(0), before);
}

void tst_ReportEngine::salesReport()
{
    // An empty formula takes every invoice, the paid one included.
    auto doc = run(QStringLiteral("Sales Report.rpt"), QString());
    QVERIFY(doc);
    QCOMPARE(column(*doc, QStringLiteral("CustInv")),
             QStringList({"1003", "1004", "1002", "1007", "1006", "1005", "1001"}));
    QCOMPARE(column(*doc, QStringLiteral("SubTotal"), QStringLiteral("details")),
             QStringList({"180.00", "12.50", "12.50", "45.00", "125.00", "45.00", "70.00"}));
    // 180.00 + 12.50 + 12.50 + 45.00 + 125.00 + 45.00 + 70.00 = 490.00.
    QCOMPARE(column(*doc, QStringLiteral("sumSubTotal")), QStringList{"490.00"});
    QCOMPARE(column(*doc, QStringLiteral("sumSalesTax")), QStringList{"11.38"});
    QCOMPARE(column(*doc, QStringLiteral("sumFrt")), QStringList{"5.00"});
    QCOMPARE(column(*doc, QStringLiteral("sumDownPrePay")), QStringList{"10.00"});
    // 490.00 + 11.38 + 5.00 − 10.00 = 496.38, the same amount customerHistory reports as invoiced.
    QCOMPARE(column(*doc, QStringLiteral("sumTotal")), QStringList{"496.38"});
    QCOMPARE(column(*doc, QStringLiteral("invoiceCount")), QStringList{"7"});
}

void tst_ReportEngine::salesTaxOverADateRange()
{
    // The space in "Date (" is part of the formula as given and has to be accepted.
    auto doc = run(QStringLiteral("Sales Tax.rpt"),
                   QStringLiteral("{ARINVOICE.InvDate} in Date(2024,05,01) to Date (2024,06,01)"));
    QVERIFY(doc);
    // Both end days are in the range.
    QCOMPARE(column(*doc, QStringLiteral("CustInv")),
             QStringList({"1002", "1007", "1006", "1005"}));
    // Taxable by the part's flag; the lines keep the part number with a trailing blank.
    QCOMPARE(column(*doc, QStringLiteral("TaxableSales"), QStringLiteral("details")),
             QStringList({"12.50", "0.00", "125.00", "0.00"}));
    // Each invoice here falls wholly in one column: 12.50 + 125.00 = 137.50 taxable and 45.00 +
    // 45.00 = 90.00 non-taxable.
    QCOMPARE(column(*doc, QStringLiteral("NonTaxableSales"), QStringLiteral("details")),
             QStringList({"0.00", "45.00", "0.00", "45.00"}));
    QCOMPARE(column(*doc, QStringLiteral("sumTaxableSales")), QStringList{"137.50"});
    QCOMPARE(column(*doc, QStringLiteral("sumNonTaxableSales")), QStringList{"90.00"});
    QCOMPARE(column(*doc, QStringLiteral("sumSalesTax")), QStringList{"8.94"});
    // 137.50 + 90.00 + 8.94 tax = 236.44.
    QCOMPARE(column(*doc, QStringLiteral("sumTotal")), QStringList{"236.44"});
}

void tst_ReportEngine::customerHistory_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QStringList>("invoices");
    QTest::addColumn<QStringList>("payments");
    QTest::addColumn<QStringList>("balances");
    QTest::addColumn<QStringList>("customerTotals");

    // One customer's two invoices, with its single 30.00 payment against 1003.
    QTest::newRow("one customer") << "{Customer.CustID}='OBR-2'" << QStringList({"1003", "1004"})
                                  << QStringList{"30.00"} << QStringList({"150.00", "13.31"})
                                  << QStringList{"163.31"};
    // The padded ID must select the same rows as the plain one.
    QTest::newRow("ID typed with a trailing blank")
        << "{Customer.CustID}='OBR-2 '" << QStringList({"1003", "1004"}) << QStringList{"30.00"}
        << QStringList({"150.00", "13.31"}) << QStringList{"163.31"};
    // With no formula, all four customers appear. The one without invoices totals 0.00, and 1005
    // shows a 0.00 balance after its 45.00 payment.
    QTest::newRow("full") << ""
                          << QStringList({"1002", "1001", "1007", "1006", "1005", "1003", "1004"})
                          << QStringList({"20.00", "45.00", "30.00"})
                          << QStringList(
                                 {"13.31", "46.63", "45.00", "133.13", "0.00", "150.00", "13.31"})
                          << QStringList({"59.94", "178.13", "163.31", "0.00"});
}

void tst_ReportEngine::customerHistory()
{
    QFETCH(QString, formula);
    QFETCH(QStringList, invoices);
    QFETCH(QStringList, payments);
    QFETCH(QStringList, balances);
    QFETCH(QStringList, customerTotals);

    auto doc = run(QStringLiteral("Customer History.rpt"), formula);
    QVERIFY(doc);
    QCOMPARE(column(*doc, QStringLiteral("CustInv")), invoices);
    // The payment column holds one text per payment, not one per invoice.
    QCOMPARE(column(*doc, QStringLiteral("payment")), payments);
    QCOMPARE(column(*doc, QStringLiteral("invoiceBalance")), balances);
    // An invoice paid in parts counts once in the totals, however many payments it has.
    QCOMPARE(column(*doc, QStringLiteral("sumBalance")), customerTotals);
    if (formula.isEmpty()) {
        // Invoiced sums include paid invoices: 178.13 + 45.00 = 223.13, and 59.94 + 20.00 = 79.94.
        QCOMPARE(column(*doc, QStringLiteral("sumInvoiced")),
                 QStringList({"79.94", "223.13", "193.31", "0.00"}));
        QCOMPARE(column(*doc, QStringLiteral("grandInvoiced")), QStringList{"496.38"});
        // 20.00 + 45.00 + 30.00 = 95.00, and 496.38 − 95.00 = 401.38, the same grand balance as
        // the aging report.
        QCOMPARE(column(*doc, QStringLiteral("grandPaid")), QStringList{"95.00"});
        QCOMPARE(column(*doc, QStringLiteral("grandBalance")), QStringList{"401.38"});
        QCOMPARE(column(*doc, QStringLiteral("customerCount")), QStringList{"4"});
        // Only 1005, paid in full, is marked Paid.
        QCOMPARE(column(*doc, QStringLiteral("invoiceStatus")).count(QStringLiteral("Paid")), 1);
    }
}

void tst_ReportEngine::customerStatement()
{
    auto doc =
        run(QStringLiteral("Customer Statement.rpt"), QStringLiteral("{ARInvoice.Paid} = No"));
    QVERIFY(doc);
    // One page per customer with unpaid invoices, which is three pages; the fourth customer has
    // none.
    QCOMPARE(doc->pageCount(), 3);
    // Each page's buckets match its customer's aging group, and the amount due adds them up, for
    // example 46.63 + 13.31 = 59.94.
    const struct
    {
        const char *name;
        QStringList invoices;
        const char *current, *d31, *d61, *over, *due;
    } expected[] = {
        {"Alyssa's Bakery", {"1002", "1001"}, "46.63", "13.31", "0.00", "0.00", "59.94"},
        {"Bob's Marine", {"1007", "1006"}, "133.13", "45.00", "0.00", "0.00", "178.13"},
        {"O'Brien Hardware", {"1003", "1004"}, "0.00", "0.00", "13.31", "150.00", "163.31"},
    };
    for (int i = 0; i < 3; ++i) {
        const Report::Page *page = doc->page(i);
        const auto &e = expected[i];
        QCOMPARE(page->texts(QStringLiteral("statementName")), QStringList{e.name});
        QCOMPARE(page->texts(QStringLiteral("CustInv")), e.invoices);
        QCOMPARE(page->texts(QStringLiteral("stmtCurrent")), QStringList{e.current});
        QCOMPARE(page->texts(QStringLiteral("stmtDays31to60")), QStringList{e.d31});
        QCOMPARE(page->texts(QStringLiteral("stmtDays61to90")), QStringList{e.d61});
        QCOMPARE(page->texts(QStringLiteral("stmtOver90")), QStringList{e.over});
        QCOMPARE(page->texts(QStringLiteral("stmtBalance")), QStringList{e.due});
        // The statement date is the fixture's today on every page.
        QCOMPARE(page->texts(QStringLiteral("statementDate")), QStringList{"06/30/24"});
    }
}

void tst_ReportEngine::emptySelectionSaysSo()
{
    // No invoice has number 9999, so the selection is empty.
    auto doc = run(QStringLiteral("invoice2.rpt"), QStringLiteral("{ARINVOICE.CustInv}=9999"));
    QVERIFY(doc);
    // An empty selection still lays out one page, carrying the empty-text item.
    QCOMPARE(doc->pageCount(), 1);
    QCOMPARE(doc->page(0)->texts(QStringLiteral("emptyText")),
             QStringList{"There are no invoices to print."});
    // An empty result counts as no error: nothing goes to the message sink.
    QVERIFY(m_fx->messages().texts().isEmpty());
}

void tst_ReportEngine::everyReportMakesAPdf_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("formula");
    QTest::newRow("ar") << "ar.rpt"
                        << "{ARINVOICE.Paid} = No";
    QTest::newRow("custlist") << "custlist.rpt"
                              << "";
    QTest::newRow("history") << "Customer History.rpt"
                             << "{Customer.CustID}='ALY-1'";
    QTest::newRow("statement") << "Customer Statement.rpt"
                               << "{ARInvoice.Paid} = No";
    QTest::newRow("invlist") << "invlist.rpt"
                             << "";
    QTest::newRow("maillist") << "maillist.rpt"
                              << "";
    QTest::newRow("invoice") << "invoice.rpt"
                             << "{ARINVOICE.Printed}= No";
    QTest::newRow("invoice2") << "invoice2.rpt"
                              << "{ARINVOICE.CustInv}=1001";
    QTest::newRow("sales") << "Sales Report.rpt"
                           << "";
    // A range covering the whole year.
    QTest::newRow("sales tax") << "Sales Tax.rpt"
                               << "{ARINVOICE.InvDate} in Date(2024,01,01) to Date (2024,12,31)";
}

void tst_ReportEngine::everyReportMakesAPdf()
{
    QFETCH(QString, file);
    QFETCH(QString, formula);
    auto doc = run(file, formula);
    QVERIFY(doc);
    const QString path = m_fx->dir() + QStringLiteral("/out.pdf");
    // Exports without a progress callback.
    Report::exportPdf(*doc, path);
    // The page objects in the file must match the document's pages one for one.
    QCOMPARE(pdfPageCount(path), doc->pageCount());
    // No page is blank.
    for (int i = 0; i < doc->pageCount(); ++i)
        QVERIFY(!doc->page(i)->allTexts().isEmpty());
}

void tst_ReportEngine::selectionIsTakenWhenTheReportRuns()
{
    // Enough invoices that their rows are read page by page, after the run.
    {
        Database db = m_fx->db();
        Transaction tx(db);
        // 2600 invoices, 3000 through 5599, each with one 1.00 line and no Printed value. With the
        // five unprinted fixture invoices that makes 2605.
        for (int n = 3000; n < 5600; ++n) {
            db.insertRecord(QStringLiteral("ARINVOICE"), {{QStringLiteral("CustInv"), n},
                                                          {QStringLiteral("CustID"), "BOS-3"},
                                                          {QStringLiteral("InvDate"), "2024-06-01"},
                                                          {QStringLiteral("Total"), "1"}});
            db.insertRecord(QStringLiteral("ARINVDETAIL"), {{QStringLiteral("CustInv"), n},
                                                            {QStringLiteral("Descp"), "Part"},
                                                            {QStringLiteral("Qty"), "1"},
                                                            {QStringLiteral("Price"), "1"},
                                                            {QStringLiteral("subTotal"), "1"}});
        }
        tx.commit();
    }
    auto doc = run(QStringLiteral("invoice.rpt"), QStringLiteral("{ARINVOICE.Printed}= No"));
    QVERIFY(doc);
    // The record count is known right after the run, while only the first page has been asked for.
    QCOMPARE(doc->recordCount(), 2605);
    QVERIFY(doc->page(0));
    // After page 0 the document is not complete; the remaining pages are laid out later.
    QVERIFY(!doc->isComplete());
    // "Print All Invoices" marks them printed right after the run; the
    // report still shows every invoice it selected.
    QVERIFY_DB(m_fx->db().execute(QStringLiteral("UPDATE ARINVOICE SET Printed = 1")));
    // The update already marked every invoice printed, yet the count stays 2605 and the last page
    // shows 5599, so rows read later follow the selection made at run time.
    QCOMPARE(doc->pageCount(), 2605);
    QCOMPARE(
        doc->page(2604)->texts(QStringLiteral("CustInv"), QStringLiteral("group:invoice:header")),
        QStringList{"5599"});
    // A generated invoice with a single 1.00 line.
    QCOMPARE(doc->page(2000)->texts(QStringLiteral("invoiceSubtotal")), QStringList{"1.00"});
}

void tst_ReportEngine::pdfIsNotLeftHalfWritten()
{
    auto doc = run(QStringLiteral("ar.rpt"), QStringLiteral("{ARINVOICE.Paid} = No"));
    QVERIFY(doc);
    // The folder doesn't exist, so the file can't be created.
    const QString path = m_fx->dir() + QStringLiteral("/no such folder/ar.pdf");
    // The export must throw ReportError; a normal return reaches QFAIL.
    try {
        Report::exportPdf(*doc, path);
        QFAIL("the export should fail");
    } catch (const Report::ReportError &e) {
        // The message starts with "The PDF file " and names the file.
        QVERIFY2(e.message().startsWith(QStringLiteral("The PDF file ")), qPrintable(e.message()));
        QVERIFY(e.message().contains(QStringLiteral("ar.pdf")));
    }
    // Nothing may be left at the target path after the failure.
    QVERIFY(!QFile::exists(path));
}

void tst_ReportEngine::longReportStreamsInOrder_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("column"); // one text per record, in report order
    // Counting the records after page 1 reads the rest of the keys ahead of
    // the layout, which then reads those records' rows by key.
    QTest::addColumn<bool>("countAfterFirstPage");
    QTest::addColumn<int>("lines"); // each invoice has up to this many lines
    // The aging report with no count taken after page 1.
    QTest::newRow("aging: by customer and date") << "ar.rpt"
                                                 << "{ARINVOICE.Paid} = No"
                                                 << "CustInv" << false << 0;
    QTest::newRow("aging: counted after page 1") << "ar.rpt"
                                                 << "{ARINVOICE.Paid} = No"
                                                 << "CustInv" << true << 0;
    // The sales report with no formula.
    QTest::newRow("sales: by date, some without one")
        << "Sales Report.rpt" << QString() << "CustInv" << false << 0;
    // The group's name is the first term of the order, and no column reads
    // it as it is spelled there: each read continues from it read apart.
    QTest::newRow("inventory: by type, some without one")
        << "invlist.rpt" << QString() << "ItemNo" << false << 0;
    // Over 6500 keeps the 500 generated invoices numbered 6501 through 7000 (n from 3000 to 3499);
    // every fixture number is below this.
    QTest::newRow("invoices: one per page")
        << "invoice.rpt"
        << "{ARINVOICE.Printed}= No and {ARINVOICE.CustInv} > 6500"
        << "CustInv" << false << 0;
    // Page 1 reads the second invoice's first line alone; its other lines
    // come with the page that shows them.
    QTest::newRow("invoices of several lines: one per page")
        << "invoice.rpt"
        << "{ARINVOICE.Printed}= No and {ARINVOICE.CustInv} > 6500"
        << "CustInv" << false << 4;
}

void tst_ReportEngine::longReportStreamsInOrder()
{
    // Far more records than one read takes, many with the same customer and
    // date, some without a date (which sorts first), so each read has to
    // continue exactly after the last record of the one before.
    QFETCH(QString, file);
    QFETCH(QString, formula);
    QFETCH(QString, column);
    QFETCH(bool, countAfterFirstPage);
    QFETCH(int, lines);
    {
        Database db = m_fx->db();
        Transaction tx(db);
        const char *const types[] = {"Part", "", "Labor", "Tools"};
        // The file is part of both loop conditions, so only one loop runs: 3000 items ITM-6000
        // down to ITM-3001, with types cycling by n % 4 and a quarter of them empty.
        for (int n = 3000; n < 6000 && file == u"invlist.rpt"; ++n) {
            db.insertRecord(QStringLiteral("Inventory"),
                            {{QStringLiteral("ItemNo"), QStringLiteral("ITM-%1").arg(9000 - n)},
                             {QStringLiteral("ItemDescp"), QStringLiteral("Item %1").arg(n)},
                             {QStringLiteral("ItemType"), types[n % 4]},
                             {QStringLiteral("ItemPrice1"), "1"}});
        }
        for (int n = 3000; n < 6000 && file != u"invlist.rpt"; ++n) {
            // Every 97th n gets no date. The others get one of six dates, month 1 + n % 3 and day
            // 10 or 11 by n % 2; for example n = 3001 gives "2024-02-11".
            const QString date =
                n % 97 == 0 ? QString() : QStringLiteral("2024-0%1-1%2").arg(1 + n % 3).arg(n % 2);
            // Numbers run 10000 − n, counting down as n rises, so insert order is the reverse of
            // number order. Every fifth n goes to ACM-1, the rest to BOS-3.
            db.insertRecord(QStringLiteral("ARINVOICE"),
                            {{QStringLiteral("CustInv"), 10000 - n},
                             {QStringLiteral("CustID"), n % 5 ? "BOS-3" : "ACM-1"},
                             {QStringLiteral("InvDate"), date.isEmpty() ? SqlValue() : date},
                             {QStringLiteral("Total"), "1"}});
            // Each invoice gets n % (lines + 1) lines: none when lines is 0, and 0 to 4 when it is
            // 4, for example 3 lines for n = 3003.
            for (int line = 0; line < n % (lines + 1); ++line) {
                db.insertRecord(QStringLiteral("ARINVDETAIL"),
                                {{QStringLiteral("CustInv"), 10000 - n},
                                 {QStringLiteral("Descp"), QStringLiteral("Line %1").arg(line)},
                                 {QStringLiteral("Qty"), "1"},
                                 {QStringLiteral("Price"), "1"},
                                 {QStringLiteral("subTotal"), "1"}});
            }
        }
        tx.commit();
    }
    // This run is read page by page as the pages are asked for.
    auto streamed = run(file, formula);
    QVERIFY(streamed);
    const Report::Page *first = streamed->page(0);
    QVERIFY(first);
    const QStringList firstTexts = first->allTexts();
    // Having page 0 must not finish the document.
    QVERIFY(!streamed->isComplete());

    // The same report with its selection read whole at once, as before.
    Report::Request whole;
    whole.reportFile = reportsDir() + file;
    whole.dataFile = ProgramDir::databasePath();
    whole.password = QStringLiteral("pelkar2957");
    whole.formula = formula;
    whole.title = file;
    whole.today = ReportFixture::today();
    // The reference reads its whole selection up front and serves as the expected layout.
    whole.wholeSelection = true;
    auto reference = ReportDocument::produce(whole);
    // Compared only in rows that count after page 1.
    if (countAfterFirstPage)
        QCOMPARE(streamed->recordCount(), reference->recordCount());
    QCOMPARE(streamed->pageCount(), reference->pageCount());
    // More than three times KeptPages, so page 0 has long left the kept pages by the time the walk
    // ends.
    QVERIFY(streamed->pageCount() > 3 * ReportDocument::KeptPages);
    QStringList got, expected;
    // Walks every page forward, comparing the one-per-record column page by page.
    for (int i = 0; i < reference->pageCount(); ++i) {
        got += streamed->page(i)->texts(column);
        expected += reference->page(i)->texts(column);
        // The first pages whole, as the reads that start the report give them.
        if (i < 3)
            QCOMPARE(streamed->page(i)->allTexts(), reference->page(i)->allTexts());
    }
    QCOMPARE(got, expected);
    // A set as large as the list means no record appeared on two pages.
    QCOMPARE(QSet<QString>(got.begin(), got.end()).size(), got.size()); // no record twice

    // Long gone from the pages kept, the first page is laid out again alike,
    // and so is one in the middle, going backwards.
    QCOMPARE(streamed->page(0)->allTexts(), firstTexts);
    // Asks for middle and then middle − 1, so a page is laid out again while going backwards.
    const int middle = streamed->pageCount() / 2;
    QCOMPARE(streamed->page(middle)->allTexts(), reference->page(middle)->allTexts());
    QCOMPARE(streamed->page(middle - 1)->allTexts(), reference->page(middle - 1)->allTexts());
}

void tst_ReportEngine::stoppedPdfLeavesTheTarget_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("a file of that name stays as it was") << true;
    QTest::newRow("no file is made") << false;
}

void tst_ReportEngine::stoppedPdfLeavesTheTarget()
{
    QFETCH(bool, existing);
    auto doc = run(QStringLiteral("invoice.rpt"), QStringLiteral("{ARINVOICE.Printed}= No"));
    QVERIFY(doc);
    const QString path = m_fx->dir() + QStringLiteral("/invoices.pdf");
    // Plants a file with known contents at the target path.
    if (existing) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("an earlier export");
    }
    QList<int> told;
    // The callback gets the number of pages done so far; returning false at 2 stops the export
    // after the second page.
    const bool written = Report::exportPdf(*doc, path, [&](int done) {
        told << done;
        return done < 2; // Cancel after the second page
    });
    // A stopped export returns false.
    QVERIFY(!written);
    // One call per page up to the stop, and none after it.
    QCOMPARE(told, (QList<int>{1, 2}));
    if (existing) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("an earlier export"));
    } else {
        QVERIFY(!QFile::exists(path));
    }
    // The "*.pdf*" pattern with Hidden also lists hidden or suffixed files beside the target, so
    // only the planted file, or nothing, may remain.
    QCOMPARE(QDir(m_fx->dir()).entryList({QStringLiteral("*.pdf*")}, QDir::Files | QDir::Hidden),
             existing ? QStringList{"invoices.pdf"} : QStringList());
}

// QTEST_MAIN builds the application and runs every slot once for each backend row.
QTEST_MAIN(tst_ReportEngine)
#include "tst_reportengine.moc"
