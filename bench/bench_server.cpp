// The same books on the one-file database and on a PostgreSQL server over
// its local socket, 100,000 invoices each, measured in the same run. Each
// interactive step runs through the program's stores on a session, as the
// windows run it, once per back end (/file, /server):
//   type_ahead        one type-ahead keystroke: the active customers read
//                     afresh and the chosen customer's address
//   add_line          adding a line: the part found by its number
//   create_50_lines   Create with 50 lines (one transaction)
//   payment_customer  choosing a customer in Pay Invoice: the open invoices
//   pay               posting one payment
//   ar_first_page     the AR report produced and its first page laid out
// and the writers: invoices of 5 lines created per second by 1, 2 and 4
// writer processes on the server, and by one on the file
// (writers/server/N, writers/file/1; the figure is the counter
// invoices_per_second).
//
// QUORVO_BENCH_PG names an empty database on a server (for example
// postgresql:///bench?host=/tmp/pg&user=me); the books are copied into it
// from the file the first time, and a database holding books from an
// earlier run is used as it is. Without it, or when the server cannot be
// reached, the server measurements are skipped. QUORVO_BENCH_FILE names a
// demo file to copy instead of making one (quorvo-demo --invoices 100000).
#include "data/activelists.h"
#include "data/customerstore.h"
#include "data/database.h"
#include "data/invoicestore.h"
#include "data/paymentstore.h"
#include "data/pg/pgbooks.h"
#include "data/pg/pgconnection.h"
#include "data/programdir.h"
#include "data/session.h"
#include "demodata/demodata.h"
#include "forms_common/messageservice.h"
#include "reports/engine/reportdocument.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr int Invoices = 100000;

class QuietMessages : public MessageService
{
public:
    Answer message(const QString &, Buttons, Icon) override { return Answer::Yes; }
    QString input(const QString &) override { return QString(); }
};

struct Books
{
    QString where; // a file path or a server URL
    std::unique_ptr<Session> session;
    QString customer; // one with open invoices, no credit limit and no hold
    QStringList parts;
};

struct World
{
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/bench-server-XXXXXX")};
    QuietMessages messages;
    Books file;
    Books server;
    QString serverSkip; // why the server rows are skipped, empty when they run
};

QString makeFile(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("quorvo-e.mdb"));
    const QString given = qEnvironmentVariable("QUORVO_BENCH_FILE");
    if (!given.isEmpty()) {
        if (!QFile::copy(given, path))
            qFatal("cannot copy the benchmark file");
        return path;
    }
    std::fprintf(stderr, "bench_server: making a file of %d invoices...\n", Invoices);
    DemoData::Options o;
    o.customers = 10000;
    o.parts = 5000;
    o.invoices = Invoices;
    o.seed = 18;
    DemoData::createFile(path, o);
    return path;
}

// The server's books: copied from the file once, then reused.
QString prepareServer(const QString &file)
{
    const QString url = qEnvironmentVariable("QUORVO_BENCH_PG");
    if (url.isEmpty())
        return QStringLiteral("QUORVO_BENCH_PG is not set");
    try {
        auto raw = Pg::Connection::openRaw(url);
        const bool hasBooks =
            raw->scalar(QStringLiteral("SELECT count(*) FROM pg_catalog.pg_tables WHERE "
                                       "schemaname = current_schema() AND tablename = "
                                       "'quorvobooks'"))
                .value_or(0) > 0;
        if (!hasBooks) {
            std::fprintf(stderr, "bench_server: copying the books to the server...\n");
            Pg::copyBooks(file, DatabaseFile::password(), url);
            raw->execute(QStringLiteral("VACUUM (ANALYZE)"));
        }
    } catch (const DbError &e) {
        return QStringLiteral("no server: ") + e.message();
    }
    return QString();
}

void fill(Books &b)
{
    b.session = std::make_unique<Session>(b.where, DatabaseFile::password());
    Database &db = b.session->db();
    {
        Query q = db.query(QStringLiteral(
            "SELECT Customer.CustID FROM Customer JOIN ARINVOICE ON ARINVOICE.CustID = "
            "Customer.CustID WHERE ARINVOICE.Paid=0 AND Customer.CreditLimit=0 AND "
            "Customer.CreditHold=0 AND Customer.Inactive=0 ORDER BY Customer.CustID LIMIT 1"));
        if (q.next())
            b.customer = q.text(0);
    }
    Query q = db.query(QStringLiteral("SELECT ItemNo FROM Inventory WHERE Inactive=0 ORDER BY "
                                      "ItemNo"));
    while (q.next())
        b.parts << q.text(0);
}

World &world()
{
    static World *w = [] {
        auto *w = new World;
        MessageService::install(&w->messages);
        w->file.where = makeFile(w->dir);
        w->serverSkip = prepareServer(w->file.where);
        fill(w->file);
        if (w->serverSkip.isEmpty()) {
            w->server.where = qEnvironmentVariable("QUORVO_BENCH_PG");
            fill(w->server);
        }
        return w;
    }();
    return *w;
}

// The books of the row (0 the file, 1 the server), or nullptr after
// skipping it.
Books *books(benchmark::State &state)
{
    World &w = world();
    if (state.range(0) == 0)
        return &w.file;
    if (!w.serverSkip.isEmpty()) {
        state.SkipWithError(qPrintable(w.serverSkip));
        return nullptr;
    }
    return &w.server;
}

InvoiceStore::Draft draft(const Books &b, int lines, int seed)
{
    InvoiceStore::Draft d;
    d.custId = b.customer;
    d.invDate = QDate(2026, 12, 1);
    d.terms = QStringLiteral("Net 30");
    d.postDate = d.invDate;
    Money total;
    for (int l = 0; l < lines; ++l) {
        InvoiceStore::Line line;
        line.itemNo = ItemNo::parse(b.parts.at((seed * 53 + l * 37) % b.parts.size()));
        line.descp = QStringLiteral("Widget");
        line.qty = Quantity::fromStored(3.0);
        line.price = Money::fromUnits(2);
        line.subTotal = Money::fromUnits(6);
        total = total + line.subTotal;
        d.lines.push_back(line);
    }
    d.total = total;
    return d;
}

// Times step(store, books, n) for n = 0, 1, ... on the row's books, with a
// Store of the row's session made before the timing starts.
template <class Store, class Step> void timeOnStore(benchmark::State &state, Step step)
{
    Books *b = books(state);
    if (!b)
        return;
    Store store(*b->session);
    int n = 0;
    for (auto _ : state)
        step(store, *b, n++);
}

void BM_TypeAhead(benchmark::State &state)
{
    timeOnStore<CustomerStore>(state, [](CustomerStore &customers, const Books &b, int) {
        // The list as the window asks for it at every keystroke: read again
        // only after a change of the books.
        const auto &list = b.session->lists().customers();
        benchmark::DoNotOptimize(customers.address(list.at(list.size() / 2).key));
    });
}

void BM_AddLine(benchmark::State &state)
{
    timeOnStore<InvoiceStore>(state, [&](InvoiceStore &store, const Books &b, int n) {
        if (!store.findPart(b.parts.at((n * 37) % b.parts.size())))
            state.SkipWithError("no such part");
    });
}

void BM_Create50Lines(benchmark::State &state)
{
    timeOnStore<InvoiceStore>(state, [&](InvoiceStore &store, const Books &b, int n) {
        state.PauseTiming();
        const InvoiceStore::Draft d = draft(b, 50, n);
        state.ResumeTiming();
        if (store.createInvoice(d).status != InvoiceStore::CreateStatus::Created)
            state.SkipWithError("the invoice was not created");
    });
}

void BM_PaymentCustomer(benchmark::State &state)
{
    timeOnStore<PaymentStore>(state, [&](PaymentStore &store, const Books &b, int) {
        if (store.openInvoices(b.customer).empty())
            state.SkipWithError("no open invoices");
    });
}

void BM_Pay(benchmark::State &state)
{
    Books *b = books(state);
    if (!b)
        return;
    PaymentStore store(*b->session);
    InvoiceStore invoices(*b->session);
    // An invoice of its own that many small payments leave open.
    const auto made = invoices.createInvoice(draft(*b, 1, 7));
    if (!made.number) {
        state.SkipWithError("no invoice to pay");
        return;
    }
    PaymentStore::PaymentPost p;
    p.custId = b->customer;
    p.amount = Money::fromRaw(1); // 0.0001
    p.payDate = QDate(2026, 12, 2);
    p.checkNo = 1001;
    for (auto _ : state) {
        if (store.postPayment(*made.number, p).outcome != PaymentStore::PostResult::Outcome::Posted)
            state.SkipWithError("the payment was not posted");
    }
}

void BM_ArFirstPage(benchmark::State &state)
{
    Books *b = books(state);
    if (!b)
        return;
    Report::Request r;
    r.reportFile = QDir(QCoreApplication::applicationDirPath())
                       .filePath(QStringLiteral("../bin/Reports/ar.rpt"));
    r.dataFile = b->where;
    r.password = DatabaseFile::password();
    r.formula = QStringLiteral("{ARINVOICE.Paid} = No");
    r.title = QStringLiteral("AR");
    for (auto _ : state) {
        auto doc = Report::ReportDocument::produce(r);
        if (!doc || !doc->page(0))
            state.SkipWithError("no first page");
    }
}

// ------------------------------------------------------------- writers

// In a writer process: creates invoices of 5 lines for `seconds`, then
// prints how many.
int runWriter(const QString &where, int seed, double seconds)
{
    QuietMessages quiet;
    MessageService::install(&quiet);
    Books b;
    b.where = where;
    fill(b);
    InvoiceStore store(*b.session);
    QElapsedTimer clock;
    clock.start();
    qint64 made = 0, refused = 0;
    int n = seed * 100000;
    while (clock.elapsed() < qint64(seconds * 1000)) {
        try {
            if (store.createInvoice(draft(b, 5, n++)).status == InvoiceStore::CreateStatus::Created)
                ++made;
        } catch (const DbError &) {
            ++refused; // in use: the clerk would try again
        }
    }
    std::printf("%lld %lld %lld\n", static_cast<long long>(made), static_cast<long long>(refused),
                static_cast<long long>(clock.elapsed()));
    return 0;
}

void BM_Writers(benchmark::State &state)
{
    Books *b = books(state);
    if (!b)
        return;
    const int writers = int(state.range(1));
    constexpr double seconds = 5.0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<QProcess>> procs;
        for (int i = 0; i < writers; ++i) {
            auto p = std::make_unique<QProcess>();
            p->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--writer"), b->where, QString::number(i + 1),
                      QString::number(seconds)});
            procs.push_back(std::move(p));
        }
        qint64 made = 0, refused = 0;
        for (auto &p : procs) {
            p->waitForFinished(120000);
            const QList<QByteArray> parts = p->readAllStandardOutput().trimmed().split(' ');
            if (parts.size() != 3) {
                state.SkipWithError("a writer failed");
                return;
            }
            made += parts[0].toLongLong();
            refused += parts[1].toLongLong();
        }
        state.counters["invoices_per_second"] = double(made) / seconds;
        state.counters["refused_in_use"] = double(refused);
    }
}

} // namespace

BENCHMARK(BM_TypeAhead)->ArgName("server")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddLine)->ArgName("server")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Create50Lines)
    ->ArgName("server")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);
BENCHMARK(BM_PaymentCustomer)->ArgName("server")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pay)->ArgName("server")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArFirstPage)->ArgName("server")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Writers)
    ->ArgNames({"server", "writers"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Args({1, 4})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char **argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--writer") == 0) {
        QCoreApplication app(argc, argv);
        return runWriter(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), std::atof(argv[4]));
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
