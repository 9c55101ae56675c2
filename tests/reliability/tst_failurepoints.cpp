// Makes each write action fail at every statement it runs, one after the
// other, and once more at its COMMIT because another copy of the program is
// reading the file. Every time the file must hold what it held before (or,
// when only a read after the write failed, what a clean run leaves), the
// user must be told, and the window must keep what was typed.
#include "customers/customer.h"
#include "data/database.h"
#include "data/maintenancestore.h"
#include "forms_common/keyedlistmodel.h"
#include "invoicing/arinvoice.h"
#include "maintenance/maintenancecommands.h"
#include "payments/payment.h"
#include "reliability.h"
#include "support/testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>

#include <functional>
#include <memory>

using namespace Reliability;

namespace {

// Text of every injected failure; the checks later search the messages shown to the user for it,
// to prove that the error reached the user and was not swallowed.
const QString Injected = QStringLiteral("Injected failure.");

// One user action: prepare puts the window in the state just before the
// click (typing included), act clicks, kept lists what the user typed.
struct Action
{
    // Runs before the hook is set, so whatever it writes to the file (a Tab that saves a number,
    // for example) is part of the baseline that `before` records.
    std::function<void()> prepare;
    // The one step whose statements are traced and then failed, one at a time.
    std::function<void()> act;
    // Defaults to an empty list, so actions that take nothing typed compare equal before and after
    // without extra code.
    std::function<QStringList()> kept = [] { return QStringList(); };
    // Before the same click is made again: what a user gives again (input boxes).
    std::function<void()> again = [] {};
};

// Tells a write from a read by its first word, ignoring case: "commit" and "Update ..." count as
// writes, while "SELECT", "BEGIN" or "SAVEPOINT" do not, and neither does any text with leading
// blanks or an empty string.
bool isWrite(const QString &sql)
{
    // Matched as a prefix, so any statement whose first word merely starts with one of these verbs
    // also counts as a write.
    for (const char *verb : {"INSERT", "UPDATE", "DELETE", "COMMIT", "VACUUM"}) {
        if (sql.startsWith(QLatin1String(verb), Qt::CaseInsensitive))
            return true;
    }
    // Reached for an empty `failed`, which is what a round leaves when the hook never fired.
    return false;
}

// Reads the shown text of each widget in argument order; a line edit gives its text, a label its
// text, and a combo box its current text, so a before/after comparison covers every box at once.
QStringList texts(std::initializer_list<const QWidget *> widgets)
{
    QStringList out;
    // A null pointer or a widget of any other kind adds "?" (qobject_cast yields null for both),
    // so the list keeps one entry per argument and positions stay aligned.
    for (const QWidget *w : widgets) {
        if (const auto *e = qobject_cast<const QLineEdit *>(w))
            out << e->text();
        else if (const auto *l = qobject_cast<const QLabel *>(w))
            out << l->text();
        else if (const auto *c = qobject_cast<const QComboBox *>(w))
            out << c->currentText();
        else
            out << QStringLiteral("?");
    }
    // The result is compared with == against a list taken earlier, so order and length matter as
    // much as the texts do.
    return out;
}

} // namespace

// One instance runs every row of both data-driven tests, so the counters below add up across the
// whole run.
class tst_FailurePoints : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Builds a fresh fixture with two customers, two invoices and one inventory item, then saves
    // the file's bytes for restore().
    void init();
    // Undoes global settings a failed check could leave behind: the statement hook and a shortened
    // busy timeout.
    void cleanup();
    // Prints the totals gathered over all rows.
    void cleanupTestCase();
    // One row per user action; the row name is also the key that action() dispatches on.
    void failAtEveryStatement_data();
    void failAtEveryStatement();
    // Reuses the same rows, so every action is also tried while a second connection holds a read
    // open.
    void commitRefusedWhileAnotherCopyReads_data() { failAtEveryStatement_data(); }
    void commitRefusedWhileAnotherCopyReads();

private:
    // Turns a row name into the steps that drive the window or command for that action.
    Action action(const QString &name);
    // Copies the database file's bytes into m_snapshot.
    void snapshot();
    // Puts the file back to the snapshot bytes and reopens the session, so each round starts from
    // the same data.
    void restore();

    // Declared before m_win, so on destruction the window goes first and the fixture it was built
    // on after it.
    std::unique_ptr<ProgramFixture> m_fx;
    // The window the current action drives; replaced by each prepare and dropped by restore().
    std::unique_ptr<QWidget> m_win;
    // Raw bytes of the database file as init() left it.
    QByteArray m_snapshot;
    // Counts rounds across every row of both tests, including rounds where the failure changed
    // nothing.
    int m_failurePoints = 0;
    int m_refused = 0; // of those, the ones that rolled the action back
};

// The data is set up only through the fixture and a plain handle; no window is open yet.
void tst_FailurePoints::init()
{
    m_fx = std::make_unique<ProgramFixture>();
    addCustomer(QStringLiteral("ACE-1"), QStringLiteral("Acme Supply"));
    addCustomer(QStringLiteral("BAR-2"), QStringLiteral("Barker Co"));
    addInvoice(1001, QStringLiteral("ACE-1"), Money::fromUnits(100));
    // Invoice 1002 gets the extra `true` argument that 1001 does not; the two delete rows type one
    // number each.
    addInvoice(1002, QStringLiteral("BAR-2"), Money::fromUnits(50), true);
    {
        // The handle lives only in this block, so it is closed before snapshot() copies the file's
        // bytes.
        Database db = Database::open();
        db.insertRecord(QStringLiteral("Inventory"),
                        {{QStringLiteral("ItemNo"), QStringLiteral("A100")},
                         {QStringLiteral("ItemDescp"), QStringLiteral("Widget")},
                         {QStringLiteral("ItemPrice1"), QStringLiteral("12.5")},
                         {QStringLiteral("Taxable"), true},
                         {QStringLiteral("TaxRate"), QStringLiteral("6.5")}});
    }
    // Taken last, so the snapshot includes both customers, both invoices and the inventory row.
    snapshot();
}

// Runs after every row, even one whose check returned early, so a throwing hook or the 150 ms
// timeout cannot leak into the next row.
void tst_FailurePoints::cleanup()
{
    Database::setStatementHook(nullptr);
    Database::setBusyTimeout(5000);
    // The window goes before the fixture, whose session it was built on.
    m_win.reset();
    m_fx.reset();
}

void tst_FailurePoints::cleanupTestCase()
{
    // Gives an idea of how many failure points ended with the action refused and the file as it
    // was, rather than with the clean-run result.
    qInfo("%d failure points tried, %d of them refused the action and rolled it back",
          m_failurePoints, m_refused);
}

void tst_FailurePoints::snapshot()
{
    // Reads the whole file in one piece; the path comes from the fixture.
    QFile f(m_fx->databasePath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    m_snapshot = f.readAll();
}

// Also called at the start of each round, so every failure point sees the same starting file.
void tst_FailurePoints::restore()
{
    // Closes the window first, before the file under its session is overwritten.
    m_win.reset();
    // A compact that failed midway could leave its temporary file; removing it here keeps the
    // later existence check about the current round only.
    QFile::remove(MaintenanceStore(m_fx->session()).compactTempPath());
    QFile f(m_fx->databasePath());
    // Truncate, then write the saved bytes, so the file is byte for byte what init() left.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(m_snapshot);
    f.close();
    // The session opens the file again so that it reads the restored bytes.
    m_fx->session().reopen();
    // Clears old messages, so the message checks that follow look only at what the next act shows.
    m_fx->messages().clear();
}

// Dispatch goes by substring and prefix, so the order of these tests matters: every name
// containing "customer" is handled first.
Action tst_FailurePoints::action(const QString &name)
{
    Action a;
    // Covers "new customer number", "create customer", "edit customer" and "remove customer".
    if (name.contains(QLatin1String("customer"))) {
        // Every customer action starts from a fresh Customer window on the fixture's session,
        // shown as the active window.
        const auto open = [this] {
            m_win = std::make_unique<Customer>(m_fx->session());
            Drive::showActive(m_win.get());
        };
        // The eight line edits of the Customer window, in a fixed order, used as what the user
        // typed.
        const auto boxes = [this] {
            QWidget *w = m_win.get();
            return texts({Drive::child<QLineEdit>(w, "txtID"), Drive::child<QLineEdit>(w, "Text1"),
                          Drive::child<QLineEdit>(w, "Text2"), Drive::child<QLineEdit>(w, "Text3"),
                          Drive::child<QLineEdit>(w, "Text4"), Drive::child<QLineEdit>(w, "Text5"),
                          Drive::child<QLineEdit>(w, "Text6"),
                          Drive::child<QLineEdit>(w, "Text12")});
        };
        // Looked up each time it is called, since each prepare builds a new window.
        const auto bar = [this] { return Drive::child<QToolBar>(m_win.get(), "Toolbar1"); };
        // The default for the customer actions; "new customer number" narrows it to the name box.
        a.kept = boxes;
        // Here leaving the name box is the action itself: act only tabs out of it, and the clean
        // run must still change the file.
        if (name == QLatin1String("new customer number")) {
            a.prepare = [=, this] {
                open();
                typeText(Drive::child<QLineEdit>(m_win.get(), "Text1"),
                         QStringLiteral("Müller & Søn"));
            };
            // The Tab is the click under test; the name was typed in prepare.
            a.act = [this] { Drive::tab(Drive::child<QLineEdit>(m_win.get(), "Text1")); };
            // Only the name box matters here, as nothing else was filled in.
            a.kept = [this] { return texts({Drive::child<QLineEdit>(m_win.get(), "Text1")}); };
        } else if (name == QLatin1String("create customer")) {
            // The Tab after the name runs in prepare, before the hook is set, so whatever it
            // writes is part of the baseline and not a failure point.
            a.prepare = [=, this] {
                open();
                QWidget *w = m_win.get();
                Drive::type(Drive::child<QLineEdit>(w, "Text1"), QStringLiteral("O'Brien & Sons"));
                Drive::tab(Drive::child<QLineEdit>(w, "Text1"));
                // The two arrays pair up by index: Text2 gets the street, ..., Text12 gets the
                // amount; both hold six entries to match the loop.
                const char *rest[] = {"Text2", "Text3", "Text4", "Text5", "Text6", "Text12"};
                const char *values[] = {"2 Elm St", "Dover", "DE", "19901", "555-0199", "1500"};
                for (int i = 0; i < 6; ++i)
                    Drive::type(Drive::child<QLineEdit>(w, rest[i]),
                                QString::fromLatin1(values[i]));
            };
            // QVERIFY inside a lambda returns only from the lambda, but the failure is still
            // recorded.
            a.act = [=] { QVERIFY(Drive::pressToolbarKey(bar(), QStringLiteral("Create"))); };
        } else if (name == QLatin1String("edit customer")) {
            // Edits an existing customer, chosen by its key, not by its shown text.
            a.prepare = [=, this] {
                open();
                auto *comb = Drive::child<QComboBox>(m_win.get(), "combCustID");
                // findData searches the key role; if the key were absent it would return -1 and
                // the combo box would show no customer.
                comb->setCurrentIndex(
                    comb->findData(QStringLiteral("ACE-1"), KeyedListModel::KeyRole));
                Drive::type(Drive::child<QLineEdit>(m_win.get(), "Text1"),
                            QStringLiteral("Acme % Supply_"));
                Drive::type(Drive::child<QLineEdit>(m_win.get(), "Text12"),
                            QStringLiteral("2500.50"));
            };
            a.act = [=] { QVERIFY(Drive::pressToolbarKey(bar(), QStringLiteral("Edit"))); };
        } else if (name == QLatin1String("remove customer")) {
            // Selects BAR-2, the customer whose invoice 1002 was added with the extra `true`.
            a.prepare = [=, this] {
                open();
                auto *comb = Drive::child<QComboBox>(m_win.get(), "combCustID");
                comb->setCurrentIndex(
                    comb->findData(QStringLiteral("BAR-2"), KeyedListModel::KeyRole));
            };
            // Unchecks first so the final setChecked(true) is a real change; Qt emits toggled only
            // when the state changes.
            a.act = [this] {
                auto *remove = Drive::child<QCheckBox>(m_win.get(), "chkRemove");
                remove->setChecked(false);
                remove->setChecked(true);
            };
        }
    } else if (name.startsWith(QLatin1String("pay"))) {
        // "pay in full" pays 100.00, the amount invoice 1001 was given in init(); any other
        // "pay..." row pays 40.00.
        const QString amount = name == QLatin1String("pay in full") ? QStringLiteral("100.00")
                                                                    : QStringLiteral("40.00");
        a.prepare = [=, this] {
            // Each payment round builds a new Payment window on the session.
            m_win = std::make_unique<Payment>(m_fx->session());
            Drive::showActive(m_win.get());
            QWidget *w = m_win.get();
            auto *comb = Drive::child<QComboBox>(w, "combCustID");
            comb->setCurrentIndex(comb->findData(QStringLiteral("ACE-1"), KeyedListModel::KeyRole));
            // Picks the first row of the open-invoice list for ACE-1.
            doubleClick(Drive::child<LineTable>(w, "List2"), 0);
            Drive::type(Drive::child<QLineEdit>(w, "Text1"), amount);
            Drive::type(Drive::child<QLineEdit>(w, "txtCheckNo"), QStringLiteral("501"));
        };
        a.act = [this] {
            QVERIFY(Drive::pressToolbarKey(Drive::child<QToolBar>(m_win.get(), "Toolbar1"),
                                           QStringLiteral("Pay")));
        };
        // Records the invoice label, the amount, the check number and the customer, which are what
        // the user chose or typed.
        a.kept = [this] {
            QWidget *w = m_win.get();
            return texts({Drive::child<QLabel>(w, "labInvNum"), Drive::child<QLineEdit>(w, "Text1"),
                          Drive::child<QLineEdit>(w, "txtCheckNo"),
                          Drive::child<QComboBox>(w, "combCustID")});
        };
    } else if (name.endsWith(QLatin1String("invoice"))) {
        // Decides whether the edit box is checked and which toolbar key is pressed.
        const bool edit = name.startsWith(QLatin1String("edit"));
        a.prepare = [=, this] {
            m_win = std::make_unique<ARInvoice>(m_fx->session());
            // The window may close itself after saving; without this Qt would delete it on close
            // while m_win still owns it, and it would be deleted twice.
            m_win->setAttribute(Qt::WA_DeleteOnClose, false);
            Drive::showActive(m_win.get());
            QWidget *w = m_win.get();
            // In edit mode the customer box takes an invoice number, hence "1" below instead of a
            // customer's first letter.
            if (edit)
                Drive::child<QCheckBox>(w, "chkEdit")->click();
            Drive::focus(Drive::child<QComboBox>(w, "combCustID"));
            // Selecting all first makes the typed key replace the box's text rather than add to
            // it.
            Drive::child<QComboBox>(w, "combCustID")->lineEdit()->selectAll();
            QTest::keyClicks(Drive::child<QComboBox>(w, "combCustID"),
                             edit ? QStringLiteral("1") : QStringLiteral("a"));
            Drive::type(Drive::child<QComboBox>(w, "combInvPartNo"), QStringLiteral("A1"));
            Drive::tab(Drive::child<QComboBox>(w, "combInvPartNo"));
            Drive::type(Drive::child<QLineEdit>(w, "txtInvQty"), QStringLiteral("2"));
            Drive::tab(Drive::child<QLineEdit>(w, "txtInvQty"));
            // Tabs out of the price box without typing a price.
            Drive::tab(Drive::child<QLineEdit>(w, "txtInvPrice"));
            Drive::type(Drive::child<QLineEdit>(w, "txtFrt"), QStringLiteral("5"));
            // A purchase order with single quotes, so the saved text must survive quoting in the
            // statement.
            Drive::type(Drive::child<QLineEdit>(w, "txtCustPO"), QStringLiteral("PO-'9'"));
        };
        a.act = [=, this] {
            QVERIFY(
                Drive::pressToolbarKey(Drive::child<QToolBar>(m_win.get(), "Toolbar1"),
                                       edit ? QStringLiteral("Edit") : QStringLiteral("Create")));
        };
        // The last entry is the number of item lines, turned into text so it fits the same list as
        // the boxes.
        a.kept = [this] {
            QWidget *w = m_win.get();
            return texts({Drive::child<QLineEdit>(w, "txtInvoice"),
                          Drive::child<QLineEdit>(w, "txtCustPO"),
                          Drive::child<QLineEdit>(w, "txtFrt"),
                          Drive::child<QLineEdit>(w, "txtTax"),
                          Drive::child<QLineEdit>(w, "txtTotal"),
                          Drive::child<QComboBox>(w, "combCustID")}) +
                   QStringList{QString::number(Drive::child<LineTable>(w, "lstInvItems")->count())};
        };
    } else if (name == QLatin1String("delete one")) {
        // Queues the answer the command's input box will read, instead of showing a dialog.
        a.prepare = [this] { m_fx->messages().type(QStringLiteral("1002")); };
        a.act = [this] { MaintenanceCommands::mnuDelOne_Click(m_fx->session()); };
        // The answer is used up by the first try, so the retry after a refused commit needs it
        // queued again.
        a.again = a.prepare;
    } else if (name == QLatin1String("delete open one")) {
        // Same command as "delete one", given 1001, the invoice added without the extra `true`.
        a.prepare = [this] { m_fx->messages().type(QStringLiteral("1001")); };
        a.act = [this] { MaintenanceCommands::mnuDelOne_Click(m_fx->session()); };
        a.again = a.prepare;
    } else if (name == QLatin1String("delete all")) {
        // Nothing to type: the command takes no input.
        a.prepare = [] {};
        a.act = [this] { MaintenanceCommands::mnuDelall_Click(m_fx->session()); };
    } else if (name == QLatin1String("compact")) {
        a.prepare = [] {};
        // Compacting runs against the session's file; its temporary file is checked after each
        // round.
        a.act = [this] { MaintenanceCommands::mnuCompt_Click(m_fx->session()); };
    }
    // Members that no branch set keep their defaults: `kept` returns an empty list and `again`
    // does nothing.
    return a;
}

void tst_FailurePoints::failAtEveryStatement_data()
{
    // The only column is the name that action() dispatches on.
    QTest::addColumn<QString>("name");
    for (const char *name :
         {"create invoice", "edit invoice", "new customer number", "create customer",
          "edit customer", "remove customer", "pay", "pay in full", "delete one", "delete open one",
          "delete all", "compact"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void tst_FailurePoints::failAtEveryStatement()
{
    QFETCH(QString, name);
    // Built once per row; its lambdas capture `this`, so each round sees the window the latest
    // prepare made.
    const Action a = action(name);

    // A clean run: the statements the action runs and what it leaves.
    restore();
    // The clean run starts from the restored file, like every failure round does.
    a.prepare();
    // Taken after prepare, so any writes that typing causes are baseline rather than changes made
    // by the action.
    const QStringList before = dumpAll(*m_fx);
    QStringList trace;
    // Records the text of each statement, in order, during one clean act; its length is the number
    // of failure points.
    Database::setStatementHook([&trace](const QString &sql) { trace << sql; });
    a.act();
    Database::setStatementHook(nullptr);
    // What a clean run leaves; a round that ends here only passed its failure by.
    const QStringList after = dumpAll(*m_fx);
    // Compacting keeps every row; the others each change some.
    const bool keepsRows = name == QLatin1String("compact");
    // Guards against a clean run that does nothing, which would make every failure round pass
    // without testing anything.
    QVERIFY2(keepsRows || before != after, "the clean run changed nothing");
    // The clean run must not show an error, or the failure rounds could mistake it for the
    // injected one.
    for (const auto &shown : m_fx->messages().shown())
        QVERIFY2(shown.icon != MessageService::Icon::Critical, qPrintable(shown.text));
    // The session opened the file before: an action may be a single statement.
    QVERIFY(!trace.isEmpty());

    // One round per traced statement: with a trace of 5, round 3 lets statements 1 and 2 run and
    // throws at the third; if a round runs fewer than n statements, nothing is thrown and `failed`
    // stays empty.
    for (int n = 1; n <= trace.size(); ++n) {
        // Every round starts from the same snapshot and the same prepared window.
        restore();
        a.prepare();
        // Proves prepare leads to the same file as in the clean run, so the comparisons below are
        // fair.
        QCOMPARE(dumpAll(*m_fx), before);
        // Taken before act, so a lost input shows as a difference afterwards.
        const QStringList typed = a.kept();
        int count = 0;
        QString failed;
        // Counts statements as they come and throws an input/output DbError with the Injected text
        // at the n-th, remembering that statement's text for the report.
        Database::setStatementHook([&](const QString &sql) {
            if (++count == n) {
                failed = sql;
                throw DbError(DbError::Kind::Io, Injected);
            }
        });
        // The program code is expected to catch the error, report it and roll back.
        a.act();
        // Cleared at once, so the dumps and checks below run without the hook.
        Database::setStatementHook(nullptr);
        ++m_failurePoints;
        // Names the action, the failure point and the failed statement, so a failure message shows
        // which statement was failed.
        const QString where =
            QStringLiteral("%1: failing statement %2 (%3)").arg(name).arg(n).arg(failed);
        // Read through the fixture, after the hook is gone.
        const QStringList now = dumpAll(*m_fx);
        // After any failure no compact temporary file may be left beside the database.
        QVERIFY2(!QFileInfo::exists(MaintenanceStore(m_fx->session()).compactTempPath()),
                 qPrintable(where));
        // For compacting the rows must be unchanged, and the user must see either the success text
        // or the injected error.
        if (keepsRows) {
            QCOMPARE(now, before);
            const QString said = m_fx->messages().texts().join(u'|');
            QVERIFY2(said == QLatin1String("Database has been compacted!") ||
                         said.contains(Injected),
                     qPrintable(where + QStringLiteral(": ") + said));
            continue;
        }
        // The failure did not stop the change, which is allowed only when the failed statement was
        // a read.
        if (now == after) {
            // Only a read after the write failed, or a read whose failure
            // the window goes past (it reads again before writing).
            QVERIFY2(!isWrite(failed),
                     qPrintable(where + QStringLiteral(": write failure ignored")));
            continue;
        }
        // Any other outcome must be the file as it was before: a file with some of the changes is
        // rejected.
        QVERIFY2(now == before, qPrintable(where + QStringLiteral(": the file is half written")));
        // The injected text must be among the messages, so the user was told.
        QVERIFY2(m_fx->messages().texts().join(u'\n').contains(Injected),
                 qPrintable(where + QStringLiteral(": no message; shown: ") +
                            m_fx->messages().texts().join(u'|')));
        // What the window showed before the click must still be shown, so nothing typed was lost.
        QVERIFY2(a.kept() == typed, qPrintable(where + QStringLiteral(": input lost")));
        // Counted only when the round rolled back, told the user and kept the input.
        ++m_refused;
    }
}

// A second connection keeps a read open while the action commits; the action must give up cleanly
// and, after the read ends, succeed with the same input.
void tst_FailurePoints::commitRefusedWhileAnotherCopyReads()
{
    QFETCH(QString, name);
    const Action a = action(name);
    // Shortens the wait for the busy file so the blocked commit fails quickly; cleanup() sets it
    // back to 5000.
    Database::setBusyTimeout(150);
    restore();
    a.prepare();
    const QStringList before = dumpAll(*m_fx);
    const QStringList typed = a.kept();
    {
        // Another copy of the program in the middle of reading a list.
        Database other = Database::open();
        // Stepping to the first row leaves the read open, and it stays open until this block ends.
        Query reading = other.query(QStringLiteral("SELECT name FROM sqlite_master"));
        // The schema table of a prepared file has rows, so the read is really in progress.
        QVERIFY(reading.next());
        // Runs inside the block, while the other connection is still reading.
        a.act();
    }
    // Counted like a failure point in the other test.
    ++m_failurePoints;
    const QStringList now = dumpAll(*m_fx);
    if (name == QLatin1String("compact")) {
        // Compacting commits nothing: the reader keeps the old file open
        // while the checked copy takes its name.
        QCOMPARE(now, before);
        // The success message must be the last one shown, even while the reader holds the file.
        QCOMPARE(m_fx->messages().last(), QStringLiteral("Database has been compacted!"));
        return;
    }
    // The refused action must leave the file exactly as it was.
    QCOMPARE(now, before);
    // The user must be told that another copy is using the file; the check looks for that fixed
    // phrase among the messages.
    QVERIFY2(m_fx->messages().texts().join(u'\n').contains(
                 QLatin1String("in use by another copy of Quorvo")),
             qPrintable(m_fx->messages().texts().join(u'|')));
    // The window keeps every value the user typed.
    QCOMPARE(a.kept(), typed);
    ++m_refused;

    // Once the other copy is done, the same input goes through.
    if (name == QLatin1String("new customer number"))
        return; // the focus has left the Name box
    // Cleared so that any message from the retry is not mixed with the refusal.
    m_fx->messages().clear();
    // Gives again what the input boxes consumed on the first try; a no-op for window actions.
    a.again();
    a.act();
    // The reader is gone now, so the same click must change the file this time.
    QVERIFY(dumpAll(*m_fx) != before);
}

QTEST_MAIN(tst_FailurePoints)
#include "tst_failurepoints.moc"
