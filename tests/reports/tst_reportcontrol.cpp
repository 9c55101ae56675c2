// The report control's contract (properties kept between reports, Action
// producing the report, failures told in messages) and the preview window.
#include "app/mdiiv.h"
#include "data/programdir.h"
#include "data/reportdata.h"
#include "data/session.h"
#include "forms_common/workprogress.h"
#include "reports/engine/reportdocument.h"
#include "reports/reportcontrol.h"
#include "reports/reportpreview.h"
#include "support/reportfixture.h"
#include "support/testsupport.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProgressDialog>
#include <QSpinBox>
#include <QToolBar>

using Report::ReportDocument;

namespace {

using ReportFixture::reportsDir;

// custlist.rpt with one piece of its query changed, written beside the
// other files of the test; returns its path.
QString editedCustomerList(const QString &dir, const QString &piece, const QString &text)
{
    // Reads the custlist.rpt found in reportsDir as JSON and replaces one key of its "query"
    // object with text. It writes the result to dir under the same file name. Either failed open
    // returns an empty string, which the callers check with isEmpty.
    QFile in(reportsDir() + QStringLiteral("custlist.rpt"));
    if (!in.open(QIODevice::ReadOnly))
        return QString();
    QJsonObject root = QJsonDocument::fromJson(in.readAll()).object();
    QJsonObject query = root.value(QStringLiteral("query")).toObject();
    query.insert(piece, text);
    root.insert(QStringLiteral("query"), query);
    const QString path = dir + QStringLiteral("/custlist.rpt");
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return QString();
    out.write(QJsonDocument(root).toJson());
    return path;
}

// A select piece that never ends on its own.
const char *const endless = "Customer.CustID, (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
                            "SELECT x + 1 FROM c) SELECT max(x) FROM c) AS Forever";

// Finds the toolbar named Toolbar1 among the preview's children, then the action with the given
// object name on it. findChild gives nullptr when no such action exists.
QAction *previewAction(ReportPreview &preview, const char *name)
{
    return Drive::child<QToolBar>(&preview, "Toolbar1")
        ->findChild<QAction *>(QString::fromLatin1(name));
}

} // namespace

class tst_ReportControl : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void mainWindowOwnsReport1();
    void propertiesAreKeptBetweenReports();
    void failuresAreToldInAMessage_data();
    void failuresAreToldInAMessage();
    void missingDatabaseIsNotCreated();
    void passwordComesFromConnect_data();
    void passwordComesFromConnect();
    void reportReadsThroughTheProgramSession();
    void previewOpensTitledAndMaximized();
    void previewPagesAndZoom();
    void previewExportsPdf();
    void editedDefinitionRunsReadOnlyAndBounded_data();
    void editedDefinitionRunsReadOnlyAndBounded();
    void longReportCanBeCancelled();

private:
    // Sets every property as the printing commands do.
    void setUp(ReportControl &control, const QString &file, const QString &formula);

    // The documents delivered to the show handler that setUp installs, in the order the runs
    // produced them.
    std::unique_ptr<ProgramFixture> m_fx;
    std::vector<std::shared_ptr<ReportDocument>> m_shown;
};

// The rows inserted by ReportFixture::insert are the source of every record and page count
// asserted below.
void tst_ReportControl::init()
{
    m_fx = std::make_unique<ProgramFixture>();
    Database db = m_fx->db();
    QVERIFY_DB(ReportFixture::insert(db));
    m_shown.clear();
}

// Documents are released before the fixture that owns the database is torn down.
void tst_ReportControl::cleanup()
{
    m_shown.clear();
    m_fx.reset();
}

// The show handler keeps each document instead of opening a preview. Today is pinned to the
// fixture's day, so output that depends on dates does not change from run to run.
void tst_ReportControl::setUp(ReportControl &control, const QString &file, const QString &formula)
{
    control.setShowHandler([this](std::shared_ptr<ReportDocument> doc, const QString &, int) {
        m_shown.push_back(std::move(doc));
    });
    control.setToday(ReportFixture::today());
    control.setReportFileName(reportsDir() + file);
    control.setConnect(QStringLiteral(";PWD=pelkar2957;"));
    control.setDataFiles(0, ProgramDir::databasePath());
    control.setWindowTitle(QStringLiteral("Report"));
    control.setSelectionFormula(formula);
    control.setWindowState(2);
}

// The main window creates one ReportControl child named Report1, and report1() returns that same
// object.
void tst_ReportControl::mainWindowOwnsReport1()
{
    MDIIV window;
    QVERIFY(window.report1());
    QCOMPARE(window.report1()->objectName(), QStringLiteral("Report1"));
    QCOMPARE(window.findChild<ReportControl *>(QStringLiteral("Report1")), window.report1());
}

void tst_ReportControl::propertiesAreKeptBetweenReports()
{
    ReportControl control;
    setUp(control, QStringLiteral("ar.rpt"), QStringLiteral("{ARINVOICE.Paid} = No"));
    control.setWindowTitle(QStringLiteral("Accounts Receivable Aging Report"));
    // setAction(1) runs the report and calls the show handler before returning, so m_shown has
    // already grown on the next line.
    control.setAction(1);
    QCOMPARE(m_shown.size(), size_t(1));
    QCOMPARE(control.Action(), 1);

    // The next caller sets only the file: everything else is the previous report's.
    control.setReportFileName(reportsDir() + QStringLiteral("Customer Statement.rpt"));
    QCOMPARE(control.property("SelectionFormula").toString(),
             QStringLiteral("{ARINVOICE.Paid} = No"));
    QCOMPARE(control.property("WindowTitle").toString(),
             QStringLiteral("Accounts Receivable Aging Report"));
    QCOMPARE(control.property("WindowState").toInt(), 2);
    QCOMPARE(control.Connect(), QStringLiteral(";PWD=pelkar2957;"));
    QCOMPARE(control.DataFiles(0), ProgramDir::databasePath());
    // This run combines the customer statement file with the aging report's formula and title: 6
    // unpaid invoices.
    control.setAction(1);
    QCOMPARE(m_shown.size(), size_t(2));
    QCOMPARE(m_shown.back()->recordCount(), 6);
    QCOMPARE(m_shown.back()->title(), QStringLiteral("Accounts Receivable Aging Report"));

    // Setting the formula to the empty text selects everything again.
    control.setReportFileName(reportsDir() + QStringLiteral("custlist.rpt"));
    control.setSelectionFormula(QString());
    control.setAction(1);
    QCOMPARE(m_shown.size(), size_t(3));
    QCOMPARE(m_shown.back()->recordCount(), 4);
    // Properties set through the property system work the same.
    control.setProperty("ReportFileName", reportsDir() + QStringLiteral("invlist.rpt"));
    control.setProperty("Action", 1);
    QCOMPARE(m_shown.size(), size_t(4));
    QCOMPARE(m_shown.back()->recordCount(), 3);
    QVERIFY(m_fx->messages().texts().isEmpty());
}

// Each expected piece must appear somewhere in the single message; the rows do not check the exact
// wording.
void tst_ReportControl::failuresAreToldInAMessage_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("contents"); // written to the file when not empty
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QStringList>("expected"); // pieces of the message

    QTest::newRow("missing file") << "Missing.rpt"
                                  << ""
                                  << ""
                                  << QStringList({"The report file ", "Missing.rpt",
                                                  " could not be found."});
    // The file stays ar.rpt from setUp. Position 12 counts from 1 to the P of Payd: the brace is
    // 1, ARINVOICE takes 2 to 10 and the dot is 11.
    QTest::newRow("bad formula") << ""
                                 << ""
                                 << "{ARINVOICE.Payd} = No"
                                 << QStringList({"The selection formula {ARINVOICE.Payd} = No",
                                                 "position 12",
                                                 "the table ARINVOICE has no field named Payd"});
    QTest::newRow("formula on a table the report does not read")
        << ""
        << ""
        << "{Inventory.ItemNo}='WID-100'"
        << QStringList({"{Inventory.ItemNo}='WID-100'", "ar.rpt",
                        "the report does not read the table Inventory"});
    QTest::newRow("not JSON") << "Broken.rpt"
                              << "{\n  \"query\": {\n    \"select\": oops\n}"
                              << ""
                              << QStringList({"The report file ", "Broken.rpt",
                                              "is not a valid report definition", "line 3"});
    // The JSON is valid, but the detail field names a column the query does not select.
    QTest::newRow("unknown column")
        << "Column.rpt"
        << "{\"query\": {\"select\": \"CustID\", \"from\": \"Customer\", \"key\": \"CustID\"},"
           " \"details\": {\"items\": [{\"type\": \"field\", \"field\": \"CustNmae\"}]}}"
        << "" << QStringList({"Column.rpt", "uses the column CustNmae"});
    // The file passes its own checks, and SQLite then rejects the column; its error text is passed
    // on in the message.
    QTest::newRow("SQL the file does not know")
        << "Sql.rpt"
        << "{\"query\": {\"select\": \"Nope\", \"from\": \"Customer\", \"key\": \"CustID\"},"
           " \"details\": {\"items\": []}}"
        << "" << QStringList({"The report could not be produced.", "no such column: Nope"});
}

void tst_ReportControl::failuresAreToldInAMessage()
{
    QFETCH(QString, file);
    QFETCH(QString, contents);
    QFETCH(QString, formula);
    QFETCH(QStringList, expected);

    ReportControl control;
    setUp(control, QStringLiteral("ar.rpt"), formula);
    // Rows with an empty file keep ar.rpt from setUp. Empty contents leave the path unwritten, so
    // the missing-file row points at a file that does not exist.
    if (!file.isEmpty()) {
        const QString path = m_fx->dir() + u'/' + file;
        if (!contents.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(contents.toUtf8());
        }
        control.setReportFileName(path);
    }
    // run() returns false on failure, shows nothing, and tells the failure in exactly one message.
    QVERIFY(!control.run());
    QVERIFY(m_shown.empty());
    QCOMPARE(m_fx->messages().texts().size(), 1);
    const QString message = m_fx->messages().last();
    for (const QString &piece : expected)
        QVERIFY2(message.contains(piece), qPrintable(message));
}

// Pointing DataFiles at an absent database must fail with a message, and opening must not create
// the file as a side effect.
void tst_ReportControl::missingDatabaseIsNotCreated()
{
    ReportControl control;
    setUp(control, QStringLiteral("custlist.rpt"), QString());
    const QString path = m_fx->dir() + QStringLiteral("/elsewhere.mdb");
    control.setDataFiles(0, path);
    control.setAction(1);
    QVERIFY(m_shown.empty());
    QVERIFY2(m_fx->messages().last().contains(QStringLiteral("does not exist")),
             qPrintable(m_fx->messages().last()));
    QVERIFY(!QFile::exists(path));
}

// passwordOf takes the value after the PWD key whatever its case, with or without the surrounding
// semicolons; an empty connect string gives an empty password.
void tst_ReportControl::passwordComesFromConnect_data()
{
    QTest::addColumn<QString>("connect");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("opens");
    QTest::newRow("as the program writes it") << ";PWD=pelkar2957;"
                                              << "pelkar2957" << true;
    QTest::newRow("lower case key") << "pwd=pelkar2957"
                                    << "pelkar2957" << true;
    QTest::newRow("wrong") << ";PWD=guess;"
                           << "guess" << false;
    QTest::newRow("none") << ""
                          << "" << false;
}

void tst_ReportControl::passwordComesFromConnect()
{
    QFETCH(QString, connect);
    QFETCH(QString, password);
    QFETCH(bool, opens);
    QCOMPARE(ReportControl::passwordOf(connect), password);
    ReportControl control;
    setUp(control, QStringLiteral("custlist.rpt"), QString());
    control.setConnect(connect);
    // Only the right password lets the report run. A wrong or empty one fails with a message that
    // mentions the password.
    QCOMPARE(control.run(), opens);
    if (!opens)
        QVERIFY2(m_fx->messages().last().contains(QStringLiteral("password")),
                 qPrintable(m_fx->messages().last()));
}

void tst_ReportControl::reportReadsThroughTheProgramSession()
{
    Session &session = m_fx->session();
    // Opens the session's connection before the hook is installed, so that open is not counted.
    session.db();
    int opens = 0;
    // Counts statements that mention application_id, which this test treats as a connection being
    // opened.
    Database::setStatementHook([&](const QString &sql) {
        if (sql.contains(QLatin1String("application_id")))
            ++opens;
    });
    // Built on the session, the control must read through the connection the session already has
    // open, so sessionOpens must stay 0.
    ReportControl control(&session);
    setUp(control, QStringLiteral("ar.rpt"), QStringLiteral("{ARINVOICE.Paid} = No"));
    const bool shown = control.run();
    // The count is taken before the wrong-password run, which opens a connection of its own.
    const int sessionOpens = opens;
    // A report given another password still has it checked by a connection of its own.
    control.setConnect(QStringLiteral(";PWD=wrong;"));
    const bool wrongShown = control.run();
    Database::setStatementHook(nullptr);
    QVERIFY(shown);
    QCOMPARE(sessionOpens, 0);
    QVERIFY(m_shown.front()->pageCount() > 0);
    QVERIFY(!wrongShown);
    QVERIFY2(m_fx->messages().last().contains(QStringLiteral("password")),
             qPrintable(m_fx->messages().last()));
}

void tst_ReportControl::previewOpensTitledAndMaximized()
{
    MDIIV window;
    ReportControl *control = window.report1();
    setUp(*control, QStringLiteral("ar.rpt"), QStringLiteral("{ARINVOICE.Paid} = No"));
    // Without a show handler, setAction opens a real preview window, tracked in previews().
    // Closing it schedules its deletion, and once sendPostedEvents handles that, the list is empty
    // again.
    control->setShowHandler(nullptr); // the real preview
    control->setWindowTitle(QStringLiteral("Accounts Receivable Aging Report"));
    control->setAction(1);
    QCOMPARE(control->previews().size(), 1);
    QWidget *preview = control->previews().first();
    QCOMPARE(preview->windowTitle(), QStringLiteral("Accounts Receivable Aging Report"));
    QVERIFY(preview->windowState() & Qt::WindowMaximized);
    QVERIFY(preview->isVisible());
    preview->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(control->previews().isEmpty());
}

void tst_ReportControl::previewPagesAndZoom()
{
    ReportControl control;
    setUp(control, QStringLiteral("invoice.rpt"), QStringLiteral("{ARINVOICE.Printed}= No"));
    control.setAction(1);
    QCOMPARE(m_shown.size(), size_t(1));
    ReportPreview preview(m_shown.front());
    auto *count = Drive::child<QLabel>(&preview, "labPageCount");
    auto *box = Drive::child<QSpinBox>(&preview, "txtPage");
    // Pages are counted from 0 while the spin box counts from 1. Next gives page 1 and box value
    // 2; setting the box to 3 gives page 2. Last reaches page 4 of 5, and Next is disabled there
    // as Previous is on page 0.
    QCOMPARE(preview.currentPage(), 0);
    QVERIFY(!previewAction(preview, "cmdPrev")->isEnabled());
    QVERIFY(previewAction(preview, "cmdNext")->isEnabled());

    previewAction(preview, "cmdNext")->trigger();
    QCOMPARE(preview.currentPage(), 1);
    QCOMPARE(box->value(), 2);
    previewAction(preview, "cmdLast")->trigger();
    QCOMPARE(preview.currentPage(), 4);
    QCOMPARE(count->text().trimmed(), QStringLiteral("of 5"));
    QVERIFY(!previewAction(preview, "cmdNext")->isEnabled());
    box->setValue(3);
    QCOMPARE(preview.currentPage(), 2);
    previewAction(preview, "cmdFirst")->trigger();
    QCOMPARE(preview.currentPage(), 0);

    auto *view = Drive::child<QLabel>(&preview, "pageView");
    preview.setZoom(1.0);
    const int full = view->pixmap().width();
    preview.setZoom(0.5);
    // Half zoom should halve the page image's width, within 2 pixels of rounding.
    QVERIFY(qAbs(view->pixmap().width() * 2 - full) <= 2);
    QVERIFY(full > 0);
}

void tst_ReportControl::previewExportsPdf()
{
    ReportControl control;
    setUp(control, QStringLiteral("ar.rpt"), QStringLiteral("{ARINVOICE.Paid} = No"));
    control.setAction(1);
    QCOMPARE(m_shown.size(), size_t(1));
    ReportPreview preview(m_shown.front());

    // Cancelled: nothing written, nothing said.
    preview.setSaveFileChooser([] { return QString(); });
    previewAction(preview, "cmdExport")->trigger();
    QVERIFY(m_fx->messages().texts().isEmpty());

    const QString path = m_fx->dir() + QStringLiteral("/aging");
    preview.setSaveFileChooser([&] { return path; });
    // A path without an extension gets .pdf added, and the written file starts with the PDF
    // signature.
    previewAction(preview, "cmdExport")->trigger();
    QVERIFY(m_fx->messages().texts().isEmpty());
    QFile pdf(path + QStringLiteral(".pdf"));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY(pdf.read(4) == "%PDF");

    // A folder that does not exist makes the write fail, and a message starting with "The PDF file
    // " reports it.
    preview.setSaveFileChooser([&] { return m_fx->dir() + QStringLiteral("/missing/aging.pdf"); });
    previewAction(preview, "cmdExport")->trigger();
    QVERIFY2(m_fx->messages().last().startsWith(QStringLiteral("The PDF file ")),
             qPrintable(m_fx->messages().last()));

    // Printing asks the print dialog first; refused, nothing is printed.
    bool asked = false;
    // The dialog is stubbed to refuse. The test only checks that Print asked it.
    preview.setPrintDialog([&](QPrinter &, int &, int &) {
        asked = true;
        return false;
    });
    previewAction(preview, "cmdPrint")->trigger();
    QVERIFY(asked);
}

void tst_ReportControl::editedDefinitionRunsReadOnlyAndBounded_data()
{
    QTest::addColumn<QString>("piece");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("told"); // part of the message

    // Each row replaces one piece of custlist.rpt's query. The message must name the file and say
    // why the query was refused or stopped.
    QTest::newRow("a second statement after ';'")
        << "orderBy"
        << "Customer.CustID; DELETE FROM Customer"
        << "was refused: its query has more text after a ';'";
    QTest::newRow("the password table") << "select"
                                        << "Customer.CustID, (SELECT Hash FROM QuorvoAccess) AS h"
                                        << "was refused: its query reads QuorvoAccess";
    QTest::newRow("the engine's own tables") << "where"
                                             << "(SELECT count(*) FROM sqlite_master) > 0"
                                             << "was refused: its query reads sqlite_master";
    // The 0.3 seconds in the message matches the 300 ms limit that the test sets before running.
    QTest::newRow("a query that never ends")
        << "select" << endless << "was stopped: its query ran longer than 0.3 seconds";
}

void tst_ReportControl::editedDefinitionRunsReadOnlyAndBounded()
{
    QFETCH(QString, piece);
    QFETCH(QString, text);
    QFETCH(QString, told);
    const QString file = editedCustomerList(m_fx->dir(), piece, text);
    QVERIFY(!file.isEmpty());
    // The previous limit is saved. The file check above runs before the limit is lowered, and the
    // limit is restored before any check below, so a failing check leaves no short limit behind
    // for later tests.
    const qint64 limit = ReportData::timeLimit();
    ReportData::setTimeLimit(300);
    const qint64 customers = m_fx->count(QStringLiteral("Customer"));

    ReportControl control;
    setUp(control, QString(), QString());
    control.setReportFileName(file);
    QElapsedTimer clock;
    clock.start();
    control.setAction(1);
    ReportData::setTimeLimit(limit);

    QVERIFY(m_shown.empty());
    // Finishing well under 5 seconds shows the endless query was stopped by the limit and did not
    // run on.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(m_fx->messages().shown().size(), size_t(1));
    const QString message = m_fx->messages().last();
    QVERIFY2(message.contains(QDir::toNativeSeparators(file)) && message.contains(told),
             qPrintable(message));
    // An unchanged customer count shows the DELETE after the ';' never ran.
    QCOMPARE(m_fx->count(QStringLiteral("Customer")), customers);
    // The connection's rules end with the report: the same file reads and
    // writes as before.
    QVERIFY_DB(m_fx->db().execute(QStringLiteral("UPDATE COMPANY SET CompFax = CompFax")));
}

void tst_ReportControl::longReportCanBeCancelled()
{
    const QString file = editedCustomerList(m_fx->dir(), QStringLiteral("select"), endless);
    int asked = 0;
    // The observer receives the progress dialog on each call and cancels it on the third. Since
    // asked ends at exactly 3, the work stopped without asking again.
    WorkProgressDialog::setObserver([&asked](QProgressDialog &dialog) {
        if (++asked >= 3)
            dialog.cancel();
    });
    ReportControl control;
    setUp(control, QString(), QString());
    control.setReportFileName(file);
    control.setAction(1);
    WorkProgressDialog::setObserver(nullptr);

    QCOMPARE(asked, 3);
    QVERIFY(m_shown.empty());
    // The user pressed Cancel: nothing more to say.
    QCOMPARE(m_fx->messages().texts(), QStringList());
}

QTEST_MAIN(tst_ReportControl)
#include "tst_reportcontrol.moc"
