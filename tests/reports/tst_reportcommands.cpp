// The Reports menu: each command's report file, title and selection on
// Report1, nothing carried over from the report before, the customer ID
// asked for by "By Customer", and "Print All Invoices" marking what it listed.
#include "app/mdiiv.h"
#include "data/programdir.h"
#include "reports/engine/reportdocument.h"
#include "reports/reportcommands.h"
#include "reports/reportcontrol.h"
#include "support/invoicefixture.h"
#include "support/reportfixture.h"
#include "support/testsupport.h"

#include <QAction>
#include <QDir>
#include <QFile>

using Report::ReportDocument;

namespace {

// One call of the window's show handler as recorded by this test: the document the report
// produced, with the title and window state passed alongside it; tests read record counts from
// doc.
struct Shown
{
    std::shared_ptr<ReportDocument> doc;
    QString title;
    int windowState = 0;
};

} // namespace

class tst_ReportCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each test gets a new program fixture and a main window whose show handler appends to m_shown
    // instead of opening a preview, so a test can count the reports a command produced and inspect
    // each one.
    void init();
    void cleanup();

    void commandSetsItsReport_data();
    void commandSetsItsReport();
    void customerListAfterArReportSelectsEveryone();
    void byCustomerId_data();
    void byCustomerId();
    void printAllInvoicesMarksWhatItListed();
    void printAllInvoicesMarksNothingWhenTheReportFails();
    void printAllInvoicesToldWhenMarkingFails();
    void printAllInvoicesLeavesOneWrittenMeanwhile();
    void printOneInvoiceMarksIt();

private:
    void trigger(const char *item);
    QList<QStringList> printedFlags() const
    {
        return m_fx->rows(
            QStringLiteral("SELECT CustInv, Printed FROM ARINVOICE ORDER BY CustInv"));
    }

    // Declared before the window: its show handler captures them.
    std::unique_ptr<ProgramFixture> m_fx;
    std::vector<Shown> m_shown;
    std::unique_ptr<MDIIV> m_window;
};

void tst_ReportCommands::init()
{
    m_fx = std::make_unique<ProgramFixture>();
    m_shown.clear();
    m_window = ReportFixture::mainWindow(
        *m_fx, [this](std::shared_ptr<ReportDocument> doc, const QString &title, int state) {
            m_shown.push_back({std::move(doc), title, state});
        });
}

// The statement hook is static, so it is cleared first; a hook left by a failing test could
// otherwise fire while the window and database close. The window goes before the fixture it was
// built on.
void tst_ReportCommands::cleanup()
{
    Database::setStatementHook(nullptr);
    m_window.reset();
    m_shown.clear();
    m_fx.reset();
}

// Looks the menu action up by object name. A failing QVERIFY2 here records the failure and returns
// from this helper only, so the calling test goes on and its own checks fail after it.
void tst_ReportCommands::trigger(const char *item)
{
    QAction *action = m_window->menuItem(QString::fromLatin1(item));
    QVERIFY2(action, item);
    action->trigger();
}

// Each row names a menu action, an answer queued for an input box, the file expected under
// Reports, the window title, the selection formula and the number of records the fixture data
// should give.
void tst_ReportCommands::commandSetsItsReport_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("typed"); // the answer to an input box
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("formula");
    QTest::addColumn<int>("records");

    // The aging report selects unpaid invoices; the fixture has 6 of them.
    QTest::newRow("AR Report") << "mnuAR"
                               << ""
                               << "ar.rpt"
                               << "Accounts Receivable Aging Report"
                               << "{ARINVOICE.Paid} = No" << 6;
    QTest::newRow("Customer List") << "mnucustlist"
                                   << ""
                                   << "custlist.rpt"
                                   << "Customer List"
                                   << "" << 4;
    // This is the only row that types an answer: ALY-1 becomes a quoted literal in the formula and
    // matches 1 customer.
    QTest::newRow("Customer Payment History, By Customer") << "mnucusthistcust"
                                                           << "ALY-1"
                                                           << "Customer History.rpt"
                                                           << "Customer Payment History"
                                                           << "{Customer.CustID}='ALY-1'" << 1;
    QTest::newRow("Customer Payment History, Full Report") << "mnucusthistfull"
                                                           << ""
                                                           << "Customer History.rpt"
                                                           << "Customer Payment History"
                                                           << "" << 4;
    QTest::newRow("Customer Statement") << "mnuCuststmt"
                                        << ""
                                        << "Customer Statement.rpt"
                                        << "Customer Statement"
                                        << "{ARInvoice.Paid} = No" << 6;
    QTest::newRow("Inventory List") << "mnuinvlist"
                                    << ""
                                    << "invlist.rpt"
                                    << "Inventory List"
                                    << "" << 3;
    QTest::newRow("Mailing Labels") << "mnuMailLab"
                                    << ""
                                    << "maillist.rpt"
                                    << "Mailing Labels"
                                    << "" << 4;
    // Lists the 5 unprinted invoices, the same count printAllInvoicesMarksWhatItListed starts
    // from.
    QTest::newRow("Print All Invoices") << "mnuprtinv"
                                        << ""
                                        << "invoice.rpt"
                                        << "Print Invoice"
                                        << "{ARINVOICE.Printed}= No" << 5;
    QTest::newRow("Sales Report, Full") << "mnuSalesRep"
                                        << ""
                                        << "Sales Report.rpt"
                                        << "Sales Report"
                                        << "" << 7;
    QTest::newRow("Sales Tax, Full") << "mnusaltaxfull"
                                     << ""
                                     << "Sales Tax.rpt"
                                     << "Sales Tax Report"
                                     << "" << 7;
}

void tst_ReportCommands::commandSetsItsReport()
{
    QFETCH(QString, item);
    QFETCH(QString, typed);
    QFETCH(QString, file);
    QFETCH(QString, title);
    QFETCH(QString, formula);
    QFETCH(int, records);

    // Whatever an earlier report left behind must not show through.
    ReportControl *report1 = m_window->report1();
    // Every property starts with a stale value, so each command must overwrite all of them. Rows
    // with an empty formula prove that the command clears the old selection rather than keeping
    // it.
    report1->setReportFileName(QStringLiteral("/nowhere/old.rpt"));
    report1->setConnect(QStringLiteral(";PWD=old;"));
    report1->setDataFiles(0, QStringLiteral("/nowhere/old.mdb"));
    report1->setWindowTitle(QStringLiteral("Old title"));
    report1->setSelectionFormula(QStringLiteral("{ARINVOICE.CustInv}=1005"));
    report1->setWindowState(0);

    // An empty answer queues nothing, because those commands never ask.
    if (!typed.isEmpty())
        m_fx->messages().type(typed);
    trigger(item.toLatin1().constData());

    QCOMPARE(report1->ReportFileName(), ProgramDir::path() + QStringLiteral("/Reports/") + file);
    QCOMPARE(report1->Connect(), QStringLiteral(";PWD=pelkar2957;"));
    QCOMPARE(report1->DataFiles(0), ProgramDir::databasePath());
    QCOMPARE(report1->WindowTitle(), title);
    QCOMPARE(report1->SelectionFormula(), formula);
    // Each command writes window state 2 and Action 1, and the same state 2 must reach the show
    // handler.
    QCOMPARE(report1->WindowState(), 2);
    QCOMPARE(report1->Action(), 1);

    // No message text means the report ran without a failure, and exactly one report reached the
    // handler.
    QCOMPARE(m_fx->messages().texts(), QStringList());
    QCOMPARE(m_shown.size(), size_t(1));
    QCOMPARE(m_shown[0].title, title);
    QCOMPARE(m_shown[0].windowState, 2);
    QCOMPARE(m_shown[0].doc->recordCount(), records);
}

// The aging report leaves a formula on the unpaid invoices behind; the customer list must clear it
// and list all 4 customers.
void tst_ReportCommands::customerListAfterArReportSelectsEveryone()
{
    trigger("mnuAR");
    trigger("mnucustlist");
    QCOMPARE(m_window->report1()->SelectionFormula(), QString());
    QCOMPARE(m_shown.size(), size_t(2));
    QCOMPARE(m_shown[1].doc->recordCount(), 4);
    QCOMPARE(m_shown[1].title, QStringLiteral("Customer List"));
}

// Every row here sets runs to true, so the early return in byCustomerId is never taken with this
// data.
void tst_ReportCommands::byCustomerId_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("runs");
    QTest::addColumn<QString>("formula");
    QTest::addColumn<int>("records");

    // Cancelling and typing nothing both give an empty ID. The formula compares against '' and
    // matches no customer, yet the report is still shown with 0 records.
    QTest::newRow("Cancel or nothing typed selects nobody")
        << "" << true << "{Customer.CustID}=''" << 0;
    // The quote is doubled, so O'B-9 becomes 'O''B-9' and matches the customer the test inserts: 1
    // record.
    QTest::newRow("a quote in the ID") << "O'B-9" << true << "{Customer.CustID}='O''B-9'" << 1;
    // Each of the four quotes is doubled, so the whole text stays one literal. No customer has
    // that ID, so 0 records.
    QTest::newRow("text trying to end the quote")
        << "X' or 'a'='a" << true << "{Customer.CustID}='X'' or ''a''=''a'" << 0;
    QTest::newRow("an ID nobody has") << "NOPE-1" << true << "{Customer.CustID}='NOPE-1'" << 0;
}

void tst_ReportCommands::byCustomerId()
{
    QFETCH(QString, typed);
    QFETCH(bool, runs);
    QFETCH(QString, formula);
    QFETCH(int, records);

    Database db = m_fx->db();
    // A customer whose ID contains a quote, so the quote row has one record to match.
    QVERIFY_DB(db.insertRecord(QStringLiteral("Customer"),
                               {{QStringLiteral("CustID"), QStringLiteral("O'B-9")},
                                {QStringLiteral("CustName"), QStringLiteral("O'Brien Boats")}}));
    m_fx->messages().type(typed);
    trigger("mnucusthistcust");

    // The command asks exactly once, with this prompt, and shows no message text.
    QCOMPARE(m_fx->messages().prompts(),
             QStringList{QStringLiteral("Please enter the customer's ID for this report")});
    QCOMPARE(m_fx->messages().texts(), QStringList());
    QCOMPARE(m_shown.size(), size_t(runs ? 1 : 0));
    if (!runs)
        return;
    QCOMPARE(m_window->report1()->SelectionFormula(), formula);
    QCOMPARE(m_shown[0].doc->recordCount(), records);
}

void tst_ReportCommands::printAllInvoicesMarksWhatItListed()
{
    const auto unprinted = [this] {
        return m_fx->value(QStringLiteral("SELECT COUNT(*) FROM ARINVOICE WHERE Printed=0"));
    };
    // The fixture starts with 5 unprinted invoices.
    QCOMPARE(unprinted(), QStringLiteral("5"));

    trigger("mnuprtinv");
    QCOMPARE(m_shown.size(), size_t(1));
    // The report lists them as they were when it ran, then they are marked.
    QCOMPARE(m_shown[0].doc->recordCount(), 5);
    // After the run every invoice it listed is marked, which leaves none unprinted.
    QCOMPARE(unprinted(), QStringLiteral("0"));

    // Run again at once: an empty report, nothing changes.
    const auto before = printedFlags();
    trigger("mnuprtinv");
    QCOMPARE(m_shown.size(), size_t(2));
    QCOMPARE(m_shown[1].doc->recordCount(), 0);
    QCOMPARE(printedFlags(), before);

    // An invoice made in between is the only one the next run lists.
    Database db = m_fx->db();
    // Invoice 1008 is the only unprinted one now. The next run lists it alone (1 record) and marks
    // it, which leaves 0 unprinted.
    QVERIFY_DB(Fixtures::Invoice(1008, u"ALY-1")
                   .date(QDate(2024, 6, 29))
                   .total(Money::fromUnits(10))
                   .add(db));
    trigger("mnuprtinv");
    QCOMPARE(m_shown.size(), size_t(3));
    QCOMPARE(m_shown[2].doc->recordCount(), 1);
    QCOMPARE(unprinted(), QStringLiteral("0"));
    QCOMPARE(m_fx->messages().texts(), QStringList());
}

// Without invoice.rpt the run fails before any report is shown. One message names the missing
// file, and no flag changes, because marking follows only a report that was produced.
void tst_ReportCommands::printAllInvoicesMarksNothingWhenTheReportFails()
{
    QVERIFY(QFile::remove(m_fx->dir() + QStringLiteral("/Reports/invoice.rpt")));
    const auto before = printedFlags();
    trigger("mnuprtinv");
    QVERIFY(m_shown.empty());
    QCOMPARE(m_fx->messages().texts().size(), 1);
    QVERIFY2(m_fx->messages().last().contains(QStringLiteral("could not be found")),
             qPrintable(m_fx->messages().last()));
    // Nothing was printed, so every invoice is still waiting to be.
    QCOMPARE(printedFlags(), before);
}

void tst_ReportCommands::printAllInvoicesToldWhenMarkingFails()
{
    // The hook throws a disk-full DbError on the statement that marks invoices. The report has
    // already been shown, so m_shown holds 1. The message joins a fixed explanation with the
    // error's own text, and every flag stays as it was.
    Database::setStatementHook([](const QString &sql) {
        if (sql.startsWith(QLatin1String("UPDATE ARINVOICE")))
            throw DbError(DbError::Kind::DiskFull,
                          QStringLiteral("The disk is full. Free some space and try again."));
    });
    const auto before = printedFlags();
    trigger("mnuprtinv");
    // Cleared right after the run, so the statements that read the flags below go through
    // unhooked.
    Database::setStatementHook(nullptr);
    QCOMPARE(m_shown.size(), size_t(1));
    QCOMPARE(m_fx->messages().texts(),
             QStringList{QStringLiteral("The invoices could not be marked as printed; they will "
                                        "be listed again next time. The disk is full. Free some "
                                        "space and try again.")});
    QCOMPARE(printedFlags(), before);
}

// 1200 invoices numbered 2000 to 3199 go in under one transaction. With the 5 unprinted invoices
// already in the fixture, the report should list 1205.
void tst_ReportCommands::printAllInvoicesLeavesOneWrittenMeanwhile()
{
    // More invoices than one statement marks, and more than the first
    // pages read.
    {
        Database db = m_fx->db();
        Transaction tx(db);
        for (int n = 2000; n < 3200; ++n) {
            QVERIFY_DB(Fixtures::Invoice(n, u"ALY-1")
                           .date(QDate(2024, 6, 30))
                           .total(Money::fromUnits(1))
                           .add(db));
        }
        tx.commit();
    }
    // Another clerk saves an invoice after the report took its selection,
    // just before the marking starts.
    bool written = false;
    // Fires on the first BEGIN IMMEDIATE, which this test takes as the start of marking, and saves
    // invoice 5000 through a second connection. written is set before that insert, and the insert
    // passes through this same static hook, so the nested calls return at once and the hook acts
    // only once.
    Database::setStatementHook([this, &written](const QString &sql) {
        if (written || !sql.startsWith(QLatin1String("BEGIN IMMEDIATE")))
            return;
        written = true;
        Database other = m_fx->db();
        Fixtures::Invoice(5000, u"ALY-1")
            .date(QDate(2024, 7, 1))
            .total(Money::fromUnits(3))
            .add(other);
    });
    trigger("mnuprtinv");
    Database::setStatementHook(nullptr);
    QVERIFY(written);
    QCOMPARE(m_shown.size(), size_t(1));
    // 1205 = 1200 added + 5 from the fixture. Invoice 5000 is missing from the count because it
    // was saved after the report took its selection.
    QCOMPARE(m_shown[0].doc->recordCount(), 1205);
    QCOMPARE(m_fx->messages().texts(), QStringList());
    // Every invoice listed is marked; the new one waits for the next run.
    QCOMPARE(m_fx->rows(QStringLiteral("SELECT CustInv FROM ARINVOICE WHERE Printed=0")),
             QList<QStringList>{{QStringLiteral("5000")}});
}

void tst_ReportCommands::printOneInvoiceMarksIt()
{
    ReportControl *report1 = m_window->report1();
    const auto printed = [this](int number) {
        return m_fx->value(QStringLiteral("SELECT Printed FROM ARINVOICE WHERE CustInv=?"),
                           {number});
    };
    const auto others = [this] {
        return m_fx->rows(QStringLiteral(
            "SELECT CustInv, Printed FROM ARINVOICE WHERE CustInv<>1001 ORDER BY CustInv"));
    };
    const auto before = others();
    // The all-invoices formula is preset, so printInvoice must replace it with one invoice number.
    report1->setSelectionFormula(QStringLiteral("{ARINVOICE.Printed}= No"));

    // Turns a plain number into an InvoiceNumber and dereferences the result of fromValue.
    const auto number = [](qint64 n) { return *InvoiceNumber::fromValue(n); };
    // Printing one invoice uses invoice2.rpt and selects by CustInv. It shows 1 record and marks
    // that invoice True.
    QVERIFY(ReportCommands::printInvoice(report1, number(1001)));
    QCOMPARE(report1->ReportFileName(),
             ProgramDir::path() + QStringLiteral("/Reports/invoice2.rpt"));
    QCOMPARE(report1->SelectionFormula(), QStringLiteral("{ARINVOICE.CustInv}=1001"));
    QCOMPARE(report1->WindowTitle(), QStringLiteral("Print Invoice"));
    QCOMPARE(report1->WindowState(), 2);
    QCOMPARE(m_shown.size(), size_t(1));
    QCOMPARE(m_shown[0].doc->recordCount(), 1);
    QCOMPARE(printed(1001), QStringLiteral("True"));

    // Printed again: still printed, no other invoice touched.
    QVERIFY(ReportCommands::printInvoice(report1, number(1001)));
    QCOMPARE(printed(1001), QStringLiteral("True"));
    QCOMPARE(others(), before);

    // A number without an invoice: an empty report, nothing marked.
    QVERIFY(ReportCommands::printInvoice(report1, number(4242)));
    QCOMPARE(m_shown.back().doc->recordCount(), 0);
    QCOMPARE(others(), before);
    QCOMPARE(m_fx->messages().texts(), QStringList());

    // No report, no mark.
    QVERIFY(QFile::remove(m_fx->dir() + QStringLiteral("/Reports/invoice2.rpt")));
    // With invoice2.rpt removed, the call returns false and invoice 1002 stays unmarked.
    QVERIFY(!ReportCommands::printInvoice(report1, number(1002)));
    QCOMPARE(printed(1002), QStringLiteral("False"));
}

QTEST_MAIN(tst_ReportCommands)
#include "tst_reportcommands.moc"
