// Years of invoices: a file made by quorvo-demo (100,000 or 1,000,000
// invoices), named with --data=FILE. The file is copied first and never
// written. Each measurement of the program runs beside the minimal SQL that
// does the same work, in the same run:
//   first_page/REPORT       produce a report and lay out its first page
//   first_page_cold/REPORT  the same with the connection's kept statements
//                           dropped first: the report's statements are
//                           compiled, as in its first run in a session
//   first_page_sql/REPORT   the SQL that reads what that page shows, with
//                           sqlite3 alone: the SELECT of its rows; the
//                           company's row its headers show; and for a
//                           report that prints "Page 1 of N" per record
//                           and can count N (the statement), the one that
//                           reads the first record's count of rows and its
//                           texts that may not fit their line. Each row's
//                           texts are only looked at (sqlite3_column_text),
//                           not copied out: a lower bound
//   first_page_sql_kept/REPORT
//                           the same statements compiled once, before the
//                           timing, as the program keeps them for the next
//                           run: beside first_page, as first_page_sql is
//                           beside first_page_cold
//   first_page_fetch/REPORT the same statements through the program's
//                           database layer, each row fetched into the
//                           values a report holds (a text a QString), its
//                           statements kept by the connection: beside
//                           first_page
//   first_page_fetch_cold/REPORT
//                           the same with the connection's kept statements
//                           dropped first: beside first_page_cold
//   first_page_sql/REPORT_first_document
//                           for a report that prints "Page 1 of N" per
//                           record, the SELECT of the rows of that first
//                           record's whole document, which page 1 waits for
//   print_all_selection/... the rest of Print All Invoices' selection, read
//                           after its first page to mark them printed, and
//                           the SELECT of those keys
//   ar_pdf/whole            the whole aging report to PDF (peak memory growth)
//   ar_pdf/layout_only      laying out every page of it, no painting
//   compact/program         Compact (copy, check, flush, rename)
//   compact/vacuum_into     VACUUM INTO of the same file; the engine flushes
//                           the copy itself (synchronous FULL), as Compact
//                           does. Its copy is removed outside the timing,
//                           where Compact's time includes freeing the file
//                           it replaced.
//   delete_all/program      Delete All paid invoices
//   delete_all/sql          the statements it runs, in one transaction
//   delete_all/plain_delete the three DELETEs alone (row by row index updates)
//
//   bench_scale --data=/work/data/demo-1m.mdb --benchmark_filter=first_page
#include "data/database.h"
#include "data/maintenancestore.h"
#include "data/programdir.h"
#include "data/reportdata.h"
#include "data/session.h"
#include "demodata/demodata.h"
#include "reports/engine/pdfwriter.h"
#include "reports/engine/reportdefinition.h"
#include "reports/engine/reportdocument.h"
#include "reports/engine/reportrender.h"
#include "reports/engine/selectionformula.h"

#include <QApplication>
#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

QString g_source;

QTemporaryDir &workDir()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/bench-scale-XXXXXX"));
    return dir;
}

// A copy of the demo file brought up to the program's indexes once: what
// the reports read.
QString readCopy()
{
    return workDir().filePath(QStringLiteral("read.mdb"));
}

// The program directory of Compact and Delete All, refilled from readCopy.
QString programDir()
{
    return workDir().filePath(QStringLiteral("program"));
}

void copyFile(const QString &from, const QString &to)
{
    QFile::remove(to);
    if (!QFile::copy(from, to)) {
        std::fprintf(stderr, "bench_scale: cannot copy %s to %s\n", qPrintable(from),
                     qPrintable(to));
        std::exit(1);
    }
}

QString reportFile(const char *name)
{
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("../bin/Reports/") + QString::fromUtf8(name));
}

// The reports' own session on the read copy, as the program holds one for
// its file: every report reads through its one connection.
Session &readSession()
{
    static Session session(readCopy(), DatabaseFile::password());
    return session;
}

Report::Request request(const char *file, const std::string &formula)
{
    Report::Request r;
    r.session = &readSession();
    r.reportFile = reportFile(file);
    r.dataFile = readCopy();
    r.password = DatabaseFile::password();
    r.formula = QString::fromStdString(formula);
    r.title = QStringLiteral("Benchmark");
    return r;
}

qint64 memoryKb(const char *field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ':';
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0)
            return std::stoll(line.substr(key.size()));
    }
    return 0;
}

// Starts the peak (VmHWM) again from the present size.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct ReportCase
{
    const char *name;
    const char *file;
    std::string formula; // "%1": the first customer's ID
};

std::vector<ReportCase> reportCases = {
    {"ar", "ar.rpt", "{ARINVOICE.Paid} = No"},
    {"statement", "Customer Statement.rpt", "{ARInvoice.Paid} = No"},
    {"sales", "Sales Report.rpt", ""},
    {"sales_tax", "Sales Tax.rpt", ""},
    {"print_all_invoices", "invoice.rpt", "{ARINVOICE.Printed}= No"},
    {"one_invoice", "invoice2.rpt", "{ARINVOICE.CustInv}=500"},
    {"customer_list", "custlist.rpt", ""},
    {"mailing_labels", "maillist.rpt", ""},
    {"inventory_list", "invlist.rpt", ""},
    {"customer_history_one", "Customer History.rpt", "{Customer.CustID}='%1'"},
    {"customer_history_all", "Customer History.rpt", ""},
};

// The rows the first page shows: its detail bands.
int rowsOnFirstPage(const ReportCase &c)
{
    auto doc = Report::ReportDocument::produce(request(c.file, c.formula));
    const Report::Page *page = doc->page(0);
    const int perRow = std::max<int>(1, int(doc->definition().details.items.size()));
    int items = 0;
    for (const Report::PageItem &i : page->items)
        items += i.band == u"details";
    return std::max(1, items / perRow);
}

// The report's selection and the formula's, as one WHERE clause (empty
// for none); the formula's values in `params`.
QString whereOf(const Report::Definition &def, const ReportCase &c, Params &params)
{
    const SelectionFormula f = SelectionFormula::parse(QString::fromStdString(c.formula));
    params = f.params();
    QStringList where;
    if (!def.query.where.trimmed().isEmpty())
        where << u'(' + def.query.where + u')';
    if (!f.sqlWhere().trimmed().isEmpty())
        where << u'(' + f.sqlWhere() + u')';
    return where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(u" AND ");
}

// The single SELECT that reads the report's rows in report order; the
// first page's with a LIMIT.
QString reportSql(const ReportCase &c, Params &params)
{
    const Report::Definition def = Report::loadDefinition(reportFile(c.file));
    QStringList order;
    if (!def.query.orderBy.trimmed().isEmpty())
        order << def.query.orderBy;
    order << def.query.key;
    if (!def.query.detailOrder.trimmed().isEmpty())
        order << def.query.detailOrder;
    return QStringLiteral("SELECT ") + def.query.select + QStringLiteral(" FROM ") +
           def.query.from + whereOf(def, c, params) + QStringLiteral(" ORDER BY ") +
           order.join(u", ");
}

QString limited(const QString &sql, int rows)
{
    return sql + QStringLiteral(" LIMIT ") + QString::number(rows);
}

// The statement's values for its marks in their order, as Database binds
// them: the report's named values (@asOf: the day the report runs as of,
// today) where they stand, the formula's values in order for the '?' marks.
Params valuesInOrder(sqlite3_stmt *st, const Params &params)
{
    Params out;
    size_t next = 0;
    for (int slot = 1, n = sqlite3_bind_parameter_count(st); slot <= n; ++slot) {
        const char *name = sqlite3_bind_parameter_name(st, slot);
        if (name && std::strcmp(name, "@asOf") == 0) {
            out.push_back(QDate::currentDate().toString(Qt::ISODate));
            continue;
        }
        if (name || next >= params.size()) {
            std::fprintf(stderr, "bench_scale: no value for mark %d (%s)\n", slot,
                         name ? name : "?");
            std::exit(1);
        }
        out.push_back(params[next++]);
    }
    return out;
}

// Binds values given in the order of the statement's marks, as Database
// binds them.
void bindInOrder(sqlite3_stmt *st, const Params &values)
{
    for (size_t i = 0; i < values.size(); ++i) {
        const int slot = int(i) + 1;
        const auto &v = values[i].get();
        if (const auto *n = std::get_if<qint64>(&v))
            sqlite3_bind_int64(st, slot, *n);
        else if (const auto *d = std::get_if<double>(&v))
            sqlite3_bind_double(st, slot, *d);
        else if (const auto *t = std::get_if<QString>(&v))
            sqlite3_bind_text(st, slot, t->toUtf8().constData(), -1, SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(st, slot);
    }
}

void bindAll(sqlite3_stmt *st, const Params &params)
{
    bindInOrder(st, valuesInOrder(st, params));
}

// The SELECT of the first page's rows. A report of several rows per record
// (an invoice and its lines, a customer and its invoices) takes the first
// records' keys in order from an index and their rows by key, in one
// statement: sorting every joined row to keep the first few would make the
// baseline slower than it need be.
QString firstPageSql(const ReportCase &c, const QString &sql, const Params &params, int rows)
{
    const Report::Definition def = Report::loadDefinition(reportFile(c.file));
    if (def.query.masterFrom.trimmed().isEmpty())
        return limited(sql, rows);
    // How many records the page's rows belong to.
    Database db = Database::open(readCopy(), DatabaseFile::password());
    const QByteArray text = limited(sql, rows).toUtf8();
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db.handle(), text.constData(), -1, &st, nullptr);
    bindAll(st, params);
    const QString keyColumn = def.query.key.section(u'.', -1);
    int column = -1;
    for (int i = 0, n = sqlite3_column_count(st); i < n; ++i) {
        if (keyColumn.compare(QString::fromUtf8(sqlite3_column_name(st, i)), Qt::CaseInsensitive) ==
            0)
            column = i;
    }
    QStringList keys;
    while (column >= 0 && sqlite3_step(st) == SQLITE_ROW) {
        const QString key =
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, column)));
        if (!keys.contains(key))
            keys << key;
    }
    sqlite3_finalize(st);
    Params unused;
    const QString order = def.query.orderBy.trimmed().isEmpty()
                              ? def.query.key
                              : def.query.orderBy + QStringLiteral(", ") + def.query.key;
    return QStringLiteral("SELECT ") + def.query.select + QStringLiteral(" FROM ") +
           def.query.from + QStringLiteral(" WHERE ") + def.query.key +
           QStringLiteral(" IN (SELECT ") + def.query.key + QStringLiteral(" FROM ") +
           def.query.masterFrom + whereOf(def, c, unused) + QStringLiteral(" ORDER BY ") + order +
           QStringLiteral(" LIMIT ") + QString::number(keys.size()) +
           QStringLiteral(") ORDER BY ") + order +
           (def.query.detailOrder.trimmed().isEmpty()
                ? QString()
                : QStringLiteral(", ") + def.query.detailOrder) +
           QStringLiteral(" LIMIT ") + QString::number(rows);
}

// A report that prints each record as a document of its own ("Page 1 of
// 18") cannot show its first page before it knows the first document's
// pages: the rows of the whole first document, 0 for other reports.
int rowsOfFirstDocument(const ReportCase &c, const QString &sql, const Params &params)
{
    const Report::Definition def = Report::loadDefinition(reportFile(c.file));
    QString by;
    for (const Report::Group &g : def.groups) {
        if (g.newPageAfter) {
            by = g.by;
            break;
        }
    }
    if (by.isEmpty())
        return 0;
    Database db = Database::open(readCopy(), DatabaseFile::password());
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db.handle(), text.constData(), -1, &st, nullptr);
    bindAll(st, params);
    int column = -1;
    for (int i = 0, n = sqlite3_column_count(st); i < n; ++i) {
        if (by.compare(QString::fromUtf8(sqlite3_column_name(st, i)), Qt::CaseInsensitive) == 0)
            column = i;
    }
    int rows = 0;
    QByteArray first;
    while (column >= 0 && sqlite3_step(st) == SQLITE_ROW) {
        const QByteArray value(reinterpret_cast<const char *>(sqlite3_column_text(st, column)));
        if (rows > 0 && value != first)
            break;
        first = value;
        ++rows;
    }
    sqlite3_finalize(st);
    return rows;
}

// For a report that prints "Page 1 of N" per document and can tell N from
// the number of the first document's records (ReportDocument counts them
// when every band keeps its height, and the file vouches for the detail
// line's growing texts): the statement that reads that number, which page
// 1 waits for besides its own rows. Empty for other reports.
struct Statement
{
    QString sql;
    Params params;
};
std::optional<Statement> firstDocumentFacts(const ReportCase &c, const QString &sql,
                                            const Params &params)
{
    const Report::Definition def = Report::loadDefinition(reportFile(c.file));
    if (def.groups.empty() || !def.groups.front().newPageAfter)
        return std::nullopt;
    const QString by = def.groups.front().by;
    std::vector<ReportData::TextColumn> texts;
    for (const Report::Item &item : def.details.items) {
        if (item.grow)
            texts.push_back({item.field, Report::TextFitter::plainLettersThatFit(
                                             item.font, item.rect.width())});
    }
    // The first document's value of the group's column.
    Database db = Database::open(readCopy(), DatabaseFile::password());
    const QByteArray text = limited(sql, 1).toUtf8();
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db.handle(), text.constData(), -1, &st, nullptr);
    bindAll(st, params);
    ReportData::Value first;
    if (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0, n = sqlite3_column_count(st); i < n; ++i) {
            if (by.compare(QString::fromUtf8(sqlite3_column_name(st, i)), Qt::CaseInsensitive) ==
                    0 &&
                sqlite3_column_type(st, i) != SQLITE_NULL)
                first =
                    QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
        }
    }
    sqlite3_finalize(st);
    const SelectionFormula f = SelectionFormula::parse(QString::fromStdString(c.formula));
    const auto facts = ReportData::groupFactsStatement(def.query, f.sqlWhere(), f.params(), by,
                                                       first, texts, false);
    if (!facts)
        return std::nullopt;
    Statement out{facts->sql, {}};
    for (const ReportData::Value &v : facts->values) {
        if (const auto *n = std::get_if<qint64>(&v))
            out.params.push_back(*n);
        else if (const auto *s = std::get_if<QString>(&v))
            out.params.push_back(*s);
        else if (const auto *d = std::get_if<double>(&v))
            out.params.push_back(*d);
        else
            out.params.push_back(SqlValue());
    }
    return out;
}

// Runs a statement to its end, reading every column of every row; the rows.
// `values` in the order of its marks (valuesInOrder).
qint64 readRows(sqlite3_stmt *st, const Params &values)
{
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    bindInOrder(st, values);
    qint64 read = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0, n = sqlite3_column_count(st); i < n; ++i)
            benchmark::DoNotOptimize(sqlite3_column_text(st, i));
        ++read;
    }
    return read;
}

qint64 readAll(sqlite3 *db, const QByteArray &text, const Params &values)
{
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, text.constData(), -1, &st, nullptr);
    const qint64 read = readRows(st, values);
    sqlite3_finalize(st);
    return read;
}

// Fetches every row through the program's own database layer: each value
// read out of the file into the values reports hold (a text becomes a
// QString), the statement kept by the connection as it keeps every one.
qint64 fetchRows(Database &db, const QString &sql, const Params &values)
{
    Query q = db.query(sql, values);
    qint64 read = 0;
    while (q.next()) {
        std::vector<SqlValue::Variant> row;
        row.reserve(size_t(q.columnCount()));
        q.appendValues(row);
        benchmark::DoNotOptimize(row.data());
        ++read;
    }
    return read;
}

// What the page's SQL runs. `rows` is the statement of its rows; `also`
// what else it reads: the one row of the company every page header shows,
// and for a report that prints "Page 1 of N" per record the count of the
// first record's rows.
enum class Baseline {
    Compiled,        // sqlite3 alone, each statement compiled in every iteration
    Kept,            // sqlite3 alone, each statement compiled once before the timing
    Fetched,         // the program's database layer, its statements kept
    FetchedCompiled, // the same with the connection's kept statements dropped first
};

void registerFirstPageSql(const std::string &name, const Statement &rows, int rowCount,
                          const std::vector<Statement> &also, Baseline how)
{
    benchmark::RegisterBenchmark(name.c_str(), [rows, rowCount, also,
                                                how](benchmark::State &state) {
        Database db = Database::open(readCopy(), DatabaseFile::password());
        std::vector<Statement> all{rows};
        all.insert(all.end(), also.begin(), also.end());
        std::vector<QByteArray> texts;
        std::vector<sqlite3_stmt *> kept;
        std::vector<Params> ordered;
        for (const Statement &st : all) {
            texts.push_back(st.sql.toUtf8());
            sqlite3_stmt *prepared = nullptr;
            sqlite3_prepare_v2(db.handle(), texts.back().constData(), -1, &prepared, nullptr);
            ordered.push_back(valuesInOrder(prepared, st.params));
            if (how != Baseline::Kept) {
                sqlite3_finalize(prepared);
                prepared = nullptr;
            }
            kept.push_back(prepared);
        }
        std::vector<qint64> read(all.size());
        for (auto _ : state) {
            if (how == Baseline::FetchedCompiled)
                db.dropKeptStatements();
            for (size_t i = 0; i < all.size(); ++i) {
                switch (how) {
                case Baseline::Compiled:
                    read[i] = readAll(db.handle(), texts[i], ordered[i]);
                    break;
                case Baseline::Kept:
                    read[i] = readRows(kept[i], ordered[i]);
                    break;
                case Baseline::Fetched:
                case Baseline::FetchedCompiled:
                    read[i] = fetchRows(db, all[i].sql, ordered[i]);
                    break;
                }
            }
        }
        for (sqlite3_stmt *st : kept)
            sqlite3_finalize(st);
        // Rows the statements gave: a mark left unbound shows as fewer.
        if (read.front() != rowCount ||
            std::any_of(read.begin() + 1, read.end(), [](qint64 n) { return n == 0; }))
            state.SkipWithError("a statement read fewer rows than the page shows");
        state.counters["rows"] = double(read.front());
    })->Unit(benchmark::kMillisecond);
}

// The company's row the report's page headers show, if they show one.
std::optional<Statement> globalsOf(const ReportCase &c)
{
    const Report::Definition def = Report::loadDefinition(reportFile(c.file));
    if (def.globalsSelect.isEmpty())
        return std::nullopt;
    return Statement{QStringLiteral("SELECT ") + def.globalsSelect + QStringLiteral(" FROM ") +
                         def.globalsFrom,
                     {}};
}

void registerReports()
{
    {
        Database db = Database::open(readCopy(), DatabaseFile::password());
        Query q = db.query(QStringLiteral("SELECT MIN(CustID) FROM Customer"));
        const QString first = q.next() ? q.text(0) : QString();
        for (ReportCase &c : reportCases) {
            const auto at = c.formula.find("%1");
            if (at != std::string::npos)
                c.formula.replace(at, 2, first.toStdString());
        }
    }
    for (const ReportCase &c : reportCases) {
        const int rows = rowsOnFirstPage(c);
        for (const bool cold : {false, true}) {
            const std::string name =
                std::string(cold ? "first_page_cold/" : "first_page/") + c.name;
            benchmark::RegisterBenchmark(name.c_str(), [c, cold](benchmark::State &state) {
                int pages = 0;
                for (auto _ : state) {
                    if (cold)
                        readSession().db().dropKeptStatements();
                    auto doc = Report::ReportDocument::produce(request(c.file, c.formula));
                    pages = doc->page(0) ? 1 : 0;
                }
                benchmark::DoNotOptimize(pages);
            })->Unit(benchmark::kMillisecond);
        }
        Params params;
        const QString sql = reportSql(c, params);
        const Statement page{firstPageSql(c, sql, params, rows), params};
        std::vector<Statement> also;
        if (const std::optional<Statement> globals = globalsOf(c))
            also.push_back(*globals);
        if (const std::optional<Statement> facts = firstDocumentFacts(c, sql, params))
            also.push_back(*facts);
        for (const auto &[prefix, how] :
             {std::pair{"first_page_sql/", Baseline::Compiled},
              std::pair{"first_page_sql_kept/", Baseline::Kept},
              std::pair{"first_page_fetch/", Baseline::Fetched},
              std::pair{"first_page_fetch_cold/", Baseline::FetchedCompiled}})
            registerFirstPageSql(prefix + std::string(c.name), page, rows, also, how);
        const int documentRows = rowsOfFirstDocument(c, sql, params);
        if (documentRows > rows) {
            registerFirstPageSql(std::string("first_page_sql/") + c.name + "_first_document",
                                 {limited(sql, documentRows), params}, documentRows, {},
                                 Baseline::Compiled);
        }
    }
}

// Print All Invoices reads the rest of its selection once its first page is
// laid out, to mark exactly those invoices printed.
void printAllSelection(benchmark::State &state)
{
    size_t keys = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc =
            Report::ReportDocument::produce(request("invoice.rpt", "{ARINVOICE.Printed}= No"));
        doc->page(0);
        state.ResumeTiming();
        keys = doc->selectedKeys().size();
    }
    state.counters["keys"] = double(keys);
}

void printAllSelectionSql(benchmark::State &state)
{
    Database db = Database::open(readCopy(), DatabaseFile::password());
    qint64 keys = 0;
    for (auto _ : state) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db.handle(),
                           "SELECT CustInv FROM ARINVOICE WHERE Printed = 0 ORDER BY CustInv", -1,
                           &st, nullptr);
        keys = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
            ++keys;
        }
        sqlite3_finalize(st);
    }
    state.counters["keys"] = double(keys);
}

void arPdf(benchmark::State &state, bool paint)
{
    const QString out = workDir().filePath(QStringLiteral("ar.pdf"));
    int pages = 0;
    double growthMb = 0;
    for (auto _ : state) {
        const qint64 before = memoryKb("VmRSS");
        resetPeak();
        auto doc = Report::ReportDocument::produce(request("ar.rpt", "{ARINVOICE.Paid} = No"));
        if (paint)
            Report::exportPdf(*doc, out);
        pages = doc->pageCount();
        growthMb = std::max(growthMb, double(memoryKb("VmHWM") - before) / 1024.0);
    }
    if (paint)
        state.counters["file_MB"] = double(QFileInfo(out).size()) / (1024.0 * 1024.0);
    state.counters["pages"] = pages;
    state.counters["peak_growth_MB"] = growthMb;
}

// The writer alone, on pages laid out beforehand: what the export's second
// thread does per page while the layout goes on.
void arPdfWriter(benchmark::State &state)
{
    auto doc = Report::ReportDocument::produce(request("ar.rpt", "{ARINVOICE.Paid} = No"));
    std::vector<Report::Page> pages;
    for (int i = 0; i < 300; ++i) {
        const Report::Page *page = doc->page(i);
        if (!page)
            break;
        pages.push_back(*page);
    }
    qint64 bytes = 0;
    for (auto _ : state) {
        QByteArray pdf;
        QBuffer out(&pdf);
        out.open(QIODevice::WriteOnly);
        Report::PdfWriter writer(out, doc->title(), doc->pageSize());
        for (const Report::Page &page : pages)
            writer.addPage(page);
        writer.finish();
        bytes = pdf.size();
    }
    state.counters["pages"] = double(pages.size());
    state.counters["us_per_page"] = benchmark::Counter(
        double(pages.size()) * 1e-6,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["KB_per_page"] = double(bytes) / 1024.0 / double(pages.size());
}

void compactProgram(benchmark::State &state)
{
    Session session;
    for (auto _ : state)
        MaintenanceStore(session).compact();
}

void vacuumInto(benchmark::State &state)
{
    const QString target = programDir() + QStringLiteral("/vacuum.mdb");
    for (auto _ : state) {
        {
            Database db = Database::open(ProgramDir::databasePath(), DatabaseFile::password());
            db.execute(QStringLiteral("VACUUM INTO ?"), {target});
        }
        state.PauseTiming();
        QFile::remove(target);
        state.ResumeTiming();
    }
}

void refillProgramFile(benchmark::State &state)
{
    state.PauseTiming();
    copyFile(readCopy(), ProgramDir::databasePath());
    state.ResumeTiming();
}

void deleteAllProgram(benchmark::State &state)
{
    int rows = 0;
    for (auto _ : state) {
        refillProgramFile(state);
        // The refill put a new file under the name: a session of its own.
        Session session;
        rows = MaintenanceStore(session).deleteAllPaid().total();
    }
    state.counters["rows"] = rows;
}

void deleteAllSql(benchmark::State &state, bool plain)
{
    for (auto _ : state) {
        refillProgramFile(state);
        Database db = Database::open(ProgramDir::databasePath(), DatabaseFile::password());
        Transaction tx(db);
        if (plain) {
            db.execute(QStringLiteral("DELETE FROM ARINVOICE WHERE Paid=TRUE"));
            db.execute(QStringLiteral("DELETE FROM ARINVDETAIL WHERE Paid=TRUE"));
            db.execute(QStringLiteral("DELETE FROM AmountPaid WHERE Paid=TRUE"));
        } else {
            const auto plan = MaintenanceStore::deleteAllPaidStatements(db);
            for (const QStringList *part : {&plan.before, &plan.deletes, &plan.after}) {
                for (const QString &sql : *part)
                    db.execute(sql);
            }
        }
        tx.commit();
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // fonts for laying out and painting text
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--data=", 7) == 0)
            g_source = QString::fromLocal8Bit(argv[i] + 7);
    }
    if (g_source.isEmpty() || !QFile::exists(g_source)) {
        std::fprintf(stderr, "bench_scale: name a file made by quorvo-demo with --data=FILE\n");
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    copyFile(g_source, readCopy());
    {
        // Takes the report indexes once. A file made before quorvo-demo
        // gave its business a record of its own gets one: the headings of
        // every report show it.
        Database db = Database::open(readCopy(), DatabaseFile::password());
        DemoData::addCompany(db);
    }
    QDir().mkpath(programDir());
    ProgramDir::setPath(programDir());
    copyFile(readCopy(), ProgramDir::databasePath());

    registerReports();
    benchmark::RegisterBenchmark("print_all_selection/program", printAllSelection)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("print_all_selection/sql", printAllSelectionSql)
        ->Unit(benchmark::kMillisecond);
    // Wall time: the export paints on a second thread while it lays out.
    benchmark::RegisterBenchmark("ar_pdf/whole", arPdf, true)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("ar_pdf/layout_only", arPdf, false)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("ar_pdf/writer_only", arPdfWriter)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("compact/program", compactProgram)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("compact/vacuum_into", vacuumInto)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("delete_all/program", deleteAllProgram)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("delete_all/sql", deleteAllSql, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("delete_all/plain_delete", deleteAllSql, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
