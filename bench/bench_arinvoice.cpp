// The invoice window on a well-filled file: 10,000 customers, 5,000 parts.
// What a user waits for: opening the window, one type-ahead keystroke in
// the customer list, adding one line, and Create with 50 lines. The
// keystroke and the line are each timed beside the SQL they run, alone on
// an open connection to the same file.
//
// QUORVO_BENCH_FILE names a demo file made by quorvo-demo (for example
// 100,000 invoices); it is copied, never written. Without it a file of
// 5,000 invoices is made.
#include "data/database.h"
#include "data/programdir.h"
#include "data/session.h"
#include "demodata/demodata.h"
#include "forms_common/keyedlistmodel.h"
#include "forms_common/linetable.h"
#include "forms_common/messageservice.h"
#include "invoicing/arinvoice.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QToolBar>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <memory>

namespace {

// No dialog may open during a measurement; remember what would have shown.
class QuietMessages : public MessageService
{
public:
    Answer message(const QString &text, Buttons, Icon) override
    {
        last = text;
        ++count;
        return Answer::Yes;
    }
    QString input(const QString &) override { return QString(); }
    QString last;
    int count = 0;
};

struct File
{
    QTemporaryDir dir;
    QuietMessages messages;
    QString customerKey; // one with no credit limit and no hold
    std::unique_ptr<Session> session;

    File()
    {
        ProgramDir::setPath(dir.path());
        MessageService::install(&messages);
        const QString given = qEnvironmentVariable("QUORVO_BENCH_FILE");
        if (!given.isEmpty()) {
            if (!QFile::copy(given, ProgramDir::databasePath()))
                qFatal("cannot copy the benchmark file");
        } else {
            DemoData::Options o;
            o.customers = 10000;
            o.parts = 5000;
            o.invoices = 5000;
            DemoData::createFile(ProgramDir::databasePath(), o);
        }
        Database db = Database::open();
        Query q = db.query(QStringLiteral("SELECT CustID FROM Customer WHERE CreditLimit=0 AND "
                                          "CreditHold=0 AND Inactive=0 LIMIT 1"));
        q.next();
        customerKey = q.text(0);
        session = std::make_unique<Session>();
    }
};

File &file()
{
    static File f;
    return f;
}

int rowOfKey(QComboBox *combo, const QString &key)
{
    auto *model = qobject_cast<KeyedListModel *>(combo->model());
    const auto &lines = model->lines();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].key == key)
            return int(i);
    }
    return -1;
}

template <class T> T *control(const QWidget &window, const char *name)
{
    T *c = window.findChild<T *>(QString::fromLatin1(name));
    if (!c)
        qFatal("the invoice window has no control %s", name);
    return c;
}

// The open window and the controls the benchmarks drive, found by their
// names once, outside the timed loops.
struct Window
{
    std::unique_ptr<ARInvoice> w;
    QComboBox *customers = nullptr;
    QListWidget *customerLines = nullptr;
    QComboBox *parts = nullptr;
    QLineEdit *qty = nullptr;
    QLineEdit *price = nullptr;
    LineTable *lines = nullptr;
    QToolBar *toolbar = nullptr;
};

std::unique_ptr<ARInvoice> showWindow()
{
    auto w = std::make_unique<ARInvoice>(*file().session);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    QApplication::setActiveWindow(w.get());
    QApplication::processEvents();
    return w;
}

Window openWindow()
{
    Window win;
    win.w = showWindow();
    const ARInvoice &w = *win.w;
    win.customers = control<QComboBox>(w, "combCustID");
    win.customerLines = control<QListWidget>(w, "lstCust");
    win.parts = control<QComboBox>(w, "combInvPartNo");
    win.qty = control<QLineEdit>(w, "txtInvQty");
    win.price = control<QLineEdit>(w, "txtInvPrice");
    win.lines = control<LineTable>(w, "lstInvItems");
    win.toolbar = control<QToolBar>(w, "Toolbar1");
    return win;
}

// The window with the focus in the customer box.
Window openForTyping()
{
    Window w = openWindow();
    w.customers->lineEdit()->setFocus();
    return w;
}

// Picks a part, types a quantity and leaves the price box, as a user does.
void addLine(Window &w, int partRow)
{
    w.parts->setCurrentIndex(partRow);
    w.qty->setText(QStringLiteral("3"));
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w.price, &out);
    QApplication::processEvents();
}

// Types the n-th of a few first letters into the customer box, whose text
// is selected (the key begins a new prefix); the window is to choose a
// customer and show its address.
void typeLetter(benchmark::State &state, Window &w, int n)
{
    static const char letters[] = "mjsbwrh";
    const QChar ch = QLatin1Char(letters[n % 7]);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (ch.unicode() - 'a'), Qt::NoModifier,
                    QString(ch));
    QApplication::sendEvent(w.customers->lineEdit(), &press);
    if (w.w->currentCustID().isEmpty() || w.customerLines->count() != 3)
        state.SkipWithError("the keystroke chose no customer");
}

void BM_OpenWindow(benchmark::State &state)
{
    file();
    for (auto _ : state) {
        auto w = showWindow();
        benchmark::DoNotOptimize(w.get());
        state.PauseTiming();
        w.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenWindow)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_TypeAheadKeystroke(benchmark::State &state)
{
    Window w = openForTyping();
    QLineEdit *edit = w.customers->lineEdit();
    int i = 0;
    for (auto _ : state) {
        // The box as the user finds it: its text selected, so the key
        // begins a new prefix. Selecting lays the text out again; that is
        // not part of the keystroke.
        state.PauseTiming();
        edit->selectAll();
        state.ResumeTiming();
        typeLetter(state, w, i++);
    }
}
BENCHMARK(BM_TypeAheadKeystroke)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The same keystroke right after another window wrote to the file: the
// customer list is read afresh.
void BM_TypeAheadKeystrokeAfterWrite(benchmark::State &state)
{
    Window w = openForTyping();
    QLineEdit *edit = w.customers->lineEdit();
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            Database db = Database::open();
            db.execute(QStringLiteral("UPDATE CUSTCOUNT SET LastCustNum=LastCustNum+1"));
        }
        edit->selectAll();
        state.ResumeTiming();
        typeLetter(state, w, i++);
    }
}
BENCHMARK(BM_TypeAheadKeystrokeAfterWrite)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A statement run alone as the engine runs it: compiled, bound, stepped
// through its rows and finalized; with `kept`, compiled once and reused.
class SqlAlone
{
public:
    SqlAlone(const char *sql, bool kept) : m_db(Database::open()), m_sql(sql), m_kept(kept) {}
    ~SqlAlone() { sqlite3_finalize(m_stmt); }

    // False when the statement gives no row. A null param binds nothing.
    bool run(const QString &param = QString())
    {
        if (!m_stmt)
            sqlite3_prepare_v2(m_db.handle(), m_sql, -1, &m_stmt, nullptr);
        if (!param.isNull()) {
            const QByteArray bytes = param.toUtf8();
            sqlite3_bind_text(m_stmt, 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        }
        bool any = false;
        while (sqlite3_step(m_stmt) == SQLITE_ROW) {
            for (int i = 0, n = sqlite3_column_count(m_stmt); i < n; ++i)
                benchmark::DoNotOptimize(sqlite3_column_text(m_stmt, i));
            any = true;
        }
        if (m_kept) {
            sqlite3_reset(m_stmt);
        } else {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
        }
        return any;
    }

private:
    Database m_db;
    const char *m_sql;
    bool m_kept;
    sqlite3_stmt *m_stmt = nullptr;
};

// The SQL of one keystroke alone: the chosen customer's address, then the
// question whether another copy wrote to the file since the list was read.
void BM_TypeAheadKeystroke_SQL(benchmark::State &state, bool kept)
{
    File &f = file();
    SqlAlone address("Select CustName, CustAdd, CustCity, CustState, CustZip From Customer "
                     "Where CustID=?",
                     kept);
    SqlAlone changed("PRAGMA data_version", kept);
    for (auto _ : state) {
        if (!address.run(f.customerKey) || !changed.run())
            state.SkipWithError("no such customer");
    }
}
BENCHMARK_CAPTURE(BM_TypeAheadKeystroke_SQL, compiled_each_time, false)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0);
// The same with the statements compiled once, as the program keeps them.
BENCHMARK_CAPTURE(BM_TypeAheadKeystroke_SQL, compiled_once, true)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0);

// Adds lines, 50 to an invoice, then clears it. painted: the window is on
// screen and repaints after each line, as for a user.
void addLines(benchmark::State &state, bool painted)
{
    file();
    Window w = openWindow();
    if (!painted) {
        w.w->hide();
        QApplication::processEvents();
    }
    int n = 0;
    for (auto _ : state) {
        addLine(w, (n * 37) % w.parts->count());
        if (++n % 50 == 0) {
            state.PauseTiming();
            if (w.lines->count() != 50)
                state.SkipWithError("a line was not added");
            w.toolbar->actions().at(2)->trigger(); // Clear
            state.ResumeTiming();
        }
    }
}

void BM_AddLine(benchmark::State &state)
{
    addLines(state, true);
}
BENCHMARK(BM_AddLine)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The same without the repaint: what adding a line costs beside its SQL.
void BM_AddLineUnpainted(benchmark::State &state)
{
    addLines(state, false);
}
BENCHMARK(BM_AddLineUnpainted)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The SQL of adding one line alone: the part read when it is chosen and
// again for its tax when the line goes in.
void BM_AddLine_SQL(benchmark::State &state, bool kept)
{
    file();
    QStringList parts;
    {
        Database db = Database::open();
        parts = db.texts(QStringLiteral("SELECT ItemNo FROM Inventory WHERE Inactive=0"));
    }
    SqlAlone part("SELECT ItemDescp, ItemPrice1, Taxable, TaxRate FROM Inventory WHERE ItemNo=?",
                  kept);
    int n = 0;
    for (auto _ : state) {
        const QString &key = parts.at((n++ * 37) % parts.size());
        for (int i = 0; i < 2; ++i) {
            if (!part.run(key))
                state.SkipWithError("no such part");
        }
    }
}
BENCHMARK_CAPTURE(BM_AddLine_SQL, compiled_each_time, false)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0);
BENCHMARK_CAPTURE(BM_AddLine_SQL, compiled_once, true)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_Create50Lines(benchmark::State &state)
{
    File &f = file();
    Window w = openWindow();
    QAction *create = w.toolbar->findChild<QAction *>(QStringLiteral("Create"));
    for (auto _ : state) {
        state.PauseTiming();
        w.customers->setCurrentIndex(rowOfKey(w.customers, f.customerKey));
        for (int l = 0; l < 50; ++l)
            addLine(w, (l * 53) % w.parts->count());
        const int before = f.messages.count;
        state.ResumeTiming();
        create->trigger();
        state.PauseTiming();
        if (f.messages.count != before || w.lines->count() != 0)
            state.SkipWithError(
                qPrintable(QStringLiteral("Create did not store the invoice: ") + f.messages.last));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Create50Lines)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    MessageService::install(nullptr);
    return 0;
}
