// Reports over a large file: time to the first page laid out (what the user
// waits for before the preview shows) and to a whole PDF.
#include "data/database.h"
#include "reports/engine/reportdocument.h"
#include "reports/engine/reportrender.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Fills a fresh file in a temporary directory with 100,000 invoices over 1,000 customers, then
// times two reports read from definitions beside the program. One measurement produces a document
// and lays out its first page; the other produces it and exports every page to PDF. Each benchmark
// runs one iteration per repetition, so every figure is a single whole run. The first-page runs
// report the record count of their last run and the PDF runs its page count.
constexpr int Invoices = 100000;
constexpr int Customers = 1000;

// Made on first use and kept for the whole run; the data file and the PDF both live in it.
QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

QString dataFile()
{
    return workDir().filePath(QStringLiteral("quorvo-e.mdb"));
}

QString reportFile(const char *name)
{
    // The build copies the definitions beside the program.
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("../bin/Reports/") + QString::fromLatin1(name));
}

// 100,000 invoices of 1 to 3 lines over 1,000 customers, dated over the last
// two years; about a third unpaid, some of those paid in part; none printed.
void buildFile()
{
    Database db = Database::open(dataFile(), DatabaseFile::password());
    Transaction tx(db);
    // Customer c gets the ID C(c % 26)-c, for example C1-27 for c = 27; the invoices below build
    // the same form.
    for (int c = 0; c < Customers; ++c) {
        db.insertRecord(QStringLiteral("Customer"),
                        {{QStringLiteral("CustID"), QStringLiteral("C%1-%2").arg(c % 26).arg(c)},
                         {QStringLiteral("CustName"), QStringLiteral("Customer %1").arg(c)},
                         {QStringLiteral("CustAdd"), QStringLiteral("%1 Main St").arg(c)},
                         {QStringLiteral("CustCity"), QStringLiteral("Tampa")},
                         {QStringLiteral("CustState"), QStringLiteral("FL")},
                         {QStringLiteral("CustZip"), QStringLiteral("33601")}});
    }
    // The recursive CTE counts i from 1 to Invoices; invoice i goes to customer i % 1000 (C1-27
    // for i = 1027), is dated i % 730 days back, and is unpaid when i % 3 = 0. Total starts at 0
    // and is set below.
    db.execute(QStringLiteral(
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                   "INSERT INTO ARINVOICE (CustInv, CustID, InvDate, CustPO, Terms, SalesTax, Frt, "
                   "DownPrePay, Total, Comm, Paid, Printed) "
                   "SELECT i, 'C' || ((i % ?) % 26) || '-' || (i % ?), "
                   "date('now', '-' || (i % 730) || ' days'), 'PO' || i, 'Net 30', 8125, 50000, 0, "
                   "0, 'Thank you', CASE WHEN i % 3 = 0 THEN 0 ELSE 1 END, 0 FROM n"),
               {Invoices, Customers, Customers});
    // Each invoice gets 1 + CustInv % 3 lines, line k with quantity k: invoice 5 gets three lines,
    // invoice 6 one. Lines copy their invoice's Paid.
    db.execute(QStringLiteral(
        "INSERT INTO ARINVDETAIL (CustInv, ItemNo, Descp, Qty, Price, subTotal, Paid) "
        "SELECT a.CustInv, 'PART-' || k.k || ' ', 'Part number ' || k.k, k.k, 125000, "
        "k.k * 125000, a.Paid FROM ARINVOICE a JOIN (SELECT 1 AS k UNION ALL SELECT 2 UNION "
        "ALL SELECT 3) k ON k.k <= 1 + a.CustInv % 3"));
    // With one line this gives 8125 + 50000 + 125000 = 183125.
    db.execute(QStringLiteral(
        "UPDATE ARINVOICE SET Total = SalesTax + Frt + (SELECT SUM(subTotal) FROM ARINVDETAIL d "
        "WHERE d.CustInv = ARINVOICE.CustInv)"));
    // Paid invoices get one payment of their whole total; unpaid ones whose number is a multiple
    // of 5, which means multiples of 15, get a part payment of 100000, below any total, so they
    // stay open.
    db.execute(QStringLiteral(
        "INSERT INTO AmountPaid (CustInv, CustID, AmtPaid, PayDate, Paid) "
        "SELECT CustInv, CustID, CASE WHEN Paid THEN Total ELSE 100000 END, InvDate, Paid "
        "FROM ARINVOICE WHERE Paid = 1 OR CustInv % 5 = 0"));
    tx.commit();
}

Report::Request request(const char *file, const char *formula)
{
    Report::Request r;
    r.reportFile = reportFile(file);
    r.dataFile = dataFile();
    r.password = DatabaseFile::password();
    r.formula = QString::fromLatin1(formula);
    r.title = QStringLiteral("Benchmark");
    return r;
}

void firstPage(benchmark::State &state, const char *file, const char *formula)
{
    qint64 records = 0;
    // Every iteration reads the file again and lays out only page 0.
    for (auto _ : state) {
        auto doc = Report::ReportDocument::produce(request(file, formula));
        benchmark::DoNotOptimize(doc->page(0));
        records = doc->recordCount();
    }
    state.counters["records"] = double(records);
}

void wholePdf(benchmark::State &state, const char *file, const char *formula)
{
    const QString out = workDir().filePath(QStringLiteral("out.pdf"));
    int pages = 0;
    // Each run overwrites the same out.pdf.
    for (auto _ : state) {
        auto doc = Report::ReportDocument::produce(request(file, formula));
        Report::exportPdf(*doc, out);
        pages = doc->pageCount();
    }
    state.counters["pages"] = pages;
}

} // namespace

BENCHMARK_CAPTURE(firstPage, ar, "ar.rpt", "{ARINVOICE.Paid} = No")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7);
BENCHMARK_CAPTURE(firstPage, invoice_all, "invoice.rpt", "{ARINVOICE.Printed}= No")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7);
// CustInv above 99000 selects the last 1,000 invoices.
BENCHMARK_CAPTURE(wholePdf, invoice_1000, "invoice.rpt",
                  "{ARINVOICE.CustInv} > 99000 and {ARINVOICE.Printed} = No")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK_CAPTURE(wholePdf, ar_all, "ar.rpt", "{ARINVOICE.Paid} = No")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

int main(int argc, char **argv)
{
    // An offscreen platform only when none is set, so the environment may choose another.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // fonts for laying out and painting text
    benchmark::Initialize(&argc, argv);
    // Built after the benchmark flags are read and before any timing.
    buildFile();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
