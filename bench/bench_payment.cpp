// The payment window must stay quick on a file that has grown for years:
// 100,000 invoices, and one customer with 500 open invoices and 2,000
// payments recorded against them.
#include "data/database.h"
#include "data/paymentstore.h"
#include "data/programdir.h"
#include "data/session.h"
#include "forms_common/keyedlistmodel.h"
#include "forms_common/messageservice.h"
#include "payments/payment.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QToolBar>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Builds a file of 100,000 invoices in which one customer, BIG-1, holds 500 open invoices with
// four part payments each, then times the payment window on that customer. Three things are
// measured: choosing the customer, paying one invoice through the window, and posting a payment
// through PaymentStore alone. main builds the file once, before any timing, in a temporary program
// directory. The window is made on first use and shared by every benchmark. Any message the code
// would show is counted by g_messages, so a benchmark that sees the count move reports the last
// text as its error.
constexpr int InvoiceCount = 100000;
constexpr int CustomerCount = 1000;
constexpr int BigOpenInvoices = 500;
constexpr int BigPayments = 2000;
const QString BigCustomer = QStringLiteral("BIG-1");

// Message boxes would wait for a person; count them instead.
class CountingMessages : public MessageService
{
public:
    // Answers Ok to every message without waiting, keeping its text and a running count that the
    // benchmarks compare before and after.
    Answer message(const QString &text, Buttons, Icon) override
    {
        last = text;
        ++count;
        return Answer::Ok;
    }
    QString input(const QString &) override { return QString(); }
    int count = 0;
    QString last;
};

// Installed in main for the whole run, so a message shown from any window lands here.
CountingMessages g_messages;

// One session for the window and for PaymentStore, made on first use, which comes after main has
// set the program directory.
Session &session()
{
    static Session s;
    return s;
}

void buildFile()
{
    Database db = Database::open();
    // Every insert below runs inside this one transaction, committed at the end.
    Transaction tx(db);
    const auto customer = [&](const QString &id, const QString &name) {
        db.insertRecord(QStringLiteral("Customer"),
                        {{QStringLiteral("CustID"), id},
                         {QStringLiteral("CustName"), name},
                         {QStringLiteral("CustAdd"), QStringLiteral("1 Main St")},
                         {QStringLiteral("CustCity"), QStringLiteral("Springfield")},
                         {QStringLiteral("CustState"), QStringLiteral("IL")},
                         {QStringLiteral("CustZip"), QStringLiteral("62701")}});
    };
    customer(BigCustomer, QStringLiteral("Big Customer"));
    // IDs for customers 2 to 1000: the letter is c % 26 + 10 written in base 36, a lowercase a to
    // z, so c = 27 gives 11, 'b', and the ID Cb-27.
    for (int c = 2; c <= CustomerCount; ++c)
        customer(QStringLiteral("C%1-%2").arg(c % 26 + 10, 0, 36).arg(c),
                 QStringLiteral("Customer %1").arg(c));

    const Money total = Money::fromUnits(1000);
    const Money part = Money::fromUnits(10);
    const QDate date(2024, 1, 1);
    for (int n = 1; n <= InvoiceCount; ++n) {
        // Every 200th invoice (100,000 / 500) is the big customer's: 200, 400, up to 100,000,
        // which makes exactly 500.
        const bool big = n % (InvoiceCount / BigOpenInvoices) == 0;
        // Other invoices spread over customers 2 to 1000 with the same formula as their IDs: n %
        // 999 + 2, so n = 1 gives customer 3, Cd-3.
        const QString custId = big ? BigCustomer
                                   : QStringLiteral("C%1-%2")
                                         .arg((n % (CustomerCount - 1) + 2) % 26 + 10, 0, 36)
                                         .arg(n % (CustomerCount - 1) + 2);
        // Most old invoices of other customers are paid in full.
        const bool paid = !big && n % 5 != 0;
        db.insertRecord(QStringLiteral("ARINVOICE"),
                        {{QStringLiteral("CustInv"), qint64(n)},
                         {QStringLiteral("CustID"), custId},
                         {QStringLiteral("InvDate"), date.addDays(n % 700)},
                         {QStringLiteral("CustPO"), QStringLiteral("PO-%1").arg(n)},
                         {QStringLiteral("Total"), total},
                         {QStringLiteral("Paid"), paid}});
        db.insertRecord(QStringLiteral("ARINVDETAIL"),
                        {{QStringLiteral("CustInv"), qint64(n)},
                         {QStringLiteral("ItemNo"), QStringLiteral("P-100 ")},
                         {QStringLiteral("Descp"), QStringLiteral("Widget")},
                         {QStringLiteral("Qty"), 1.0},
                         {QStringLiteral("Price"), total},
                         {QStringLiteral("subTotal"), total},
                         {QStringLiteral("Paid"), paid}});
        // A big customer's invoice gets 2,000 / 500 = 4 payments of the smaller amount and stays
        // unpaid; a paid invoice gets one payment of its whole total; an unpaid one of another
        // customer gets none.
        const int payments = big ? BigPayments / BigOpenInvoices : (paid ? 1 : 0);
        for (int p = 0; p < payments; ++p) {
            db.insertRecord(QStringLiteral("AmountPaid"),
                            {{QStringLiteral("CustInv"), qint64(n)},
                             {QStringLiteral("CustID"), custId},
                             {QStringLiteral("AmtPaid"), big ? part : total},
                             {QStringLiteral("PayDate"), date},
                             {QStringLiteral("Paid"), paid}});
        }
    }
    tx.commit();
}

// The payment window, shown once, with the controls the benchmarks drive found by their object
// names; bigRow is the big customer's row in the customer box, found by its key.
struct Window
{
    std::unique_ptr<Payment> payment;
    QComboBox *combo = nullptr;
    QListWidget *invoices = nullptr;
    QLineEdit *amount = nullptr;
    QLineEdit *checkNo = nullptr;
    QAction *pay = nullptr;
    int bigRow = -1;

    Window()
    {
        payment = std::make_unique<Payment>(session());
        payment->show();
        combo = payment->findChild<QComboBox *>(QStringLiteral("combCustID"));
        invoices = payment->findChild<QListWidget *>(QStringLiteral("List2"));
        amount = payment->findChild<QLineEdit *>(QStringLiteral("Text1"));
        checkNo = payment->findChild<QLineEdit *>(QStringLiteral("txtCheckNo"));
        for (QAction *a : payment->findChild<QToolBar *>(QStringLiteral("Toolbar1"))->actions()) {
            if (a->objectName() == QLatin1String("Pay"))
                pay = a;
        }
        bigRow = combo->findData(BigCustomer, KeyedListModel::KeyRole);
    }

    // Clearing the box with its signals blocked makes the second call a real change, so the window
    // reacts and reloads the customer's lists on every call; setting the row the box already shows
    // would emit no signal.
    void chooseBigCustomer()
    {
        {
            const QSignalBlocker blocker(combo);
            combo->setCurrentIndex(-1);
        }
        combo->setCurrentIndex(bigRow);
        QApplication::processEvents(); // the lists lay out and paint
    }
};

// Reset at the end of main while the QApplication still exists, so the window is destroyed before
// it.
std::unique_ptr<Window> g_window;

Window &window()
{
    if (!g_window)
        g_window = std::make_unique<Window>();
    return *g_window;
}

} // namespace

static void BM_ChooseCustomer(benchmark::State &state)
{
    Window &w = window();
    for (auto _ : state)
        w.chooseBigCustomer();
    // Checked once after the loop: all 500 open invoices of the big customer must be in the list.
    if (w.invoices->count() != BigOpenInvoices)
        state.SkipWithError("the open invoices are not all listed");
}
BENCHMARK(BM_ChooseCustomer)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

static void BM_Pay(benchmark::State &state)
{
    Window &w = window();
    const int before = g_messages.count;
    int row = 0;
    for (auto _ : state) {
        // Choosing the customer, picking an invoice by activating its row and filling the amount
        // and check number stay outside the timing; only the Pay action is measured.
        state.PauseTiming();
        w.chooseBigCustomer();
        // Rows cycle through the 500 listed invoices, one per iteration.
        Q_EMIT w.invoices->itemActivated(w.invoices->item(row++ % BigOpenInvoices));
        w.amount->setText(QStringLiteral("0.01"));
        w.checkNo->setText(QStringLiteral("12345"));
        state.ResumeTiming();
        w.pay->trigger();
    }
    // A message during the run, such as a refused payment, turns the result into an error carrying
    // its text.
    if (g_messages.count != before)
        state.SkipWithError(qPrintable(g_messages.last));
}
BENCHMARK(BM_Pay)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

// The write alone, without the window: what the transaction and its
// commit cost on this disk.
static void BM_PostPaymentOnly(benchmark::State &state)
{
    PaymentStore::PaymentPost post;
    post.custId = BigCustomer;
    post.amount = Money::fromCents(1);
    post.payDate = QDate(2024, 6, 1);
    post.checkNo = 777;
    int n = 0;
    for (auto _ : state) {
        // Walks the big customer's invoices: n = 1 gives (1 + 1) × 200 = 400, n = 499 gives
        // 100,000, n = 500 wraps to 200.
        const auto number = InvoiceNumber::fromValue(qint64(++n % BigOpenInvoices + 1) *
                                                     (InvoiceCount / BigOpenInvoices));
        // A store is made per iteration on the shared session; any outcome but Posted marks the
        // run as an error.
        if (PaymentStore(session()).postPayment(*number, post).outcome !=
            PaymentStore::PostResult::Outcome::Posted)
            state.SkipWithError("the payment was refused");
    }
}
BENCHMARK(BM_PostPaymentOnly)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

int main(int argc, char **argv)
{
    // Set before QApplication is made, so windows show without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MessageService::install(&g_messages);
    QTemporaryDir dir;
    ProgramDir::setPath(dir.path());
    // Built before the benchmark flags are read and outside any measurement.
    buildFile();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_window.reset();
    MessageService::install(nullptr);
    return 0;
}
