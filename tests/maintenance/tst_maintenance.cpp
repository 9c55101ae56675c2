/*
 * Tests the maintenance menu actions: deleting all paid invoices, deleting one invoice, compacting
 * the database file and checking it. Each test builds a fresh ProgramFixture and an MDIIV window
 * in init(), seeds the books with addBooks(), triggers a menu action by name, and then checks the
 * dialogs the fixture recorded and the rows left behind. Failures are forced through
 * Database::setStatementHook, which throws a DbError when a matching statement runs. Progress
 * dialogs are driven through WorkProgressDialog::setObserver. Both hooks are global, so every test
 * clears them straight after the trigger, before any check can return early.
 */
#include "app/mdiiv.h"
#include "data/database.h"
#include "data/maintenancestore.h"
#include "data/programdir.h"
#include "forms_common/workprogress.h"
#include "support/damage.h"
#include "support/invoicefixture.h"
#include "support/testsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>

#include <algorithm>

namespace {

using Answer = MessageService::Answer;

// SHA-256 of the whole file, used to prove the database file is byte-for-byte unchanged. If the
// file cannot be opened it returns an empty array, so callers check that the first digest is
// non-empty; otherwise two failed reads would compare equal.
QByteArray fileDigest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// An invoice of ACM-1 dated 03/01/24 with lines of 2 × 25 and payments dated 03/15/24.
Fixtures::Invoice invoice(int number, bool paid, qint64 total)
{
    // The invoice belongs to customer ACM-1, which addBooks() inserts first in the same
    // transaction.
    Fixtures::Invoice inv(number, u"ACM-1");
    // The total is given in whole money units; the paid flag is independent of any payment rows
    // added later.
    inv.date(QDate(2024, 3, 1)).total(Money::fromUnits(total)).paid(paid);
    return inv;
}

// Returns the same invoice by reference, so calls nest: addLine(addLine(inv, p), p) gives the
// invoice two lines.
Fixtures::Invoice &addLine(Fixtures::Invoice &inv, bool paid,
                           const QString &descp = QStringLiteral("Widget"))
{
    // Part P-100, quantity 2 at 25, extension 50; the paid flag marks this line alone.
    return inv.line(u"P-100", descp, 2, Money::fromUnits(25), Money::fromUnits(50), paid);
}

// Invoice 1: paid in two parts (a partial payment, then the one that settled
// it). Invoice 2: open, with a partial payment. Invoice 3: paid at once.
void addBooks()
{
    // Everything is written in one transaction and appears only at commit(), so each test starts
    // from the same eleven rows listed in allRows.
    Database db = Database::open();
    Transaction tx(db);
    db.insertRecord(QStringLiteral("Customer"),
                    {{QStringLiteral("CustID"), QStringLiteral("ACM-1")},
                     {QStringLiteral("CustName"), QStringLiteral("Acme")}});
    const QDate paidOn(2024, 3, 15);
    // Two lines of 50 make the total of 100. The 40 payment's false flag is what lets delete-all
    // keep it while the settling 60 payment goes with the invoice.
    auto one = invoice(1, true, 100);
    addLine(addLine(one, true), true)
        .payment(Money::fromUnits(40), paidOn, false)
        .payment(Money::fromUnits(60), paidOn, true)
        .add(db);
    auto two = invoice(2, false, 50);
    addLine(two, false).payment(Money::fromUnits(10), paidOn, false).add(db);
    auto three = invoice(3, true, 50);
    addLine(three, true).payment(Money::fromUnits(50), paidOn, true).add(db);
    tx.commit();
}

// "table:CustInv/amount" for each row, to see exactly which rows are left.
QStringList invoiceRows(ProgramFixture &fx)
{
    QStringList out;
    // Each table is ordered on its own, and the three lists are joined in a fixed order. A
    // comparison with allRows therefore shows exactly which rows of which table remain.
    for (const auto &r : fx.rows(QStringLiteral("SELECT CustInv FROM ARINVOICE ORDER BY CustInv")))
        out << QStringLiteral("inv:") + r[0];
    // Ordering by rowid keeps duplicates apart, for example the two "line:1" rows of invoice 1.
    for (const auto &r : fx.rows(QStringLiteral("SELECT CustInv FROM ARINVDETAIL ORDER BY rowid")))
        out << QStringLiteral("line:") + r[0];
    for (const auto &r :
         fx.rows(QStringLiteral("SELECT CustInv, AmtPaid FROM AmountPaid ORDER BY rowid")))
        out << QStringLiteral("pay:") + r[0] + QLatin1Char('/') + r[1];
    return out;
}

// The rows addBooks() leaves: three invoices, four lines (two for invoice 1), and four payments
// written as invoice/amount.
const QStringList allRows = {"inv:1",  "inv:2",    "inv:3",    "line:1",   "line:1",  "line:2",
                             "line:3", "pay:1/40", "pay:1/60", "pay:2/10", "pay:3/50"};

// Every row of every table, to compare a file before and after compacting.
QStringList everything(ProgramFixture &fx)
{
    QStringList out;
    // Reads table names from sqlite_master, so this works only on the SQLite file backend, which
    // is where the compact tests run.
    const auto tables =
        fx.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"));
    for (const auto &t : tables) {
        // The table name is double-quoted so that names which are keywords or contain odd
        // characters still form valid SQL. Rows are joined with '|' so each row compares as a
        // single string.
        for (const auto &r :
             fx.rows(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(t[0])))
            out << t[0] + QLatin1Char(':') + r.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

class tst_Maintenance : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs every test once per backend that addBackends() registers; init() skips a backend that
    // is not available.
    void initTestCase_data() { addBackends(); }
    void init();
    void cleanup();

    void deleteAllKeepsOpenInvoicesAndPartialPayments();
    void deleteAllAnsweredNoChangesNothing();
    void deleteAllFailureChangesNothing();
    void deleteAllOfManyRowsKeepsTheIndexes_data();
    void deleteAllOfManyRowsKeepsTheIndexes();
    void deleteOne_data();
    void deleteOne();
    void deleteOneFailureChangesNothing();

    void compactKeepsEveryRowAndShrinksTheFile();
    void compactRemovesLeftoverTemporaryFileFirst();
    void compactFailureLeavesTheFileUntouched_data();
    void compactFailureLeavesTheFileUntouched();
    void compactShowsProgressAndCancelLeavesTheFile_data();
    void compactShowsProgressAndCancelLeavesTheFile();
    void compactRefusesACopyThatFailsItsCheck_data();
    void compactRefusesACopyThatFailsItsCheck();
    void writeAfterAnotherCopyCompactedIsCalledBusy();
    void leftoverCompactCopyGoesWhenNobodyWorksOnIt();

    void checkDatabaseSaysWhatItFound_data();
    void checkDatabaseSaysWhatItFound();

    void deleteAllWaitsNoLongerThanPromised();

private:
    // Fires a menu action of the window by its object name, as a user's click would.
    void trigger(const char *item);

    std::unique_ptr<ProgramFixture> m_fx;
    // A QPointer becomes null if the window is destroyed elsewhere, so cleanup() never deletes it
    // twice.
    QPointer<MDIIV> m_main;
};

void tst_Maintenance::init()
{
    // Skips before anything is built, so a missing backend leaves no fixture or window behind.
    SKIP_WITHOUT_BACKEND();
    m_fx = std::make_unique<ProgramFixture>(currentBackend());
    m_main = new MDIIV;
    // The window is shown and made active so that actions behave as they do for a user.
    Drive::showActive(m_main);
}

void tst_Maintenance::cleanup()
{
    // The window is deleted before the fixture. Deleting a null QPointer's data is a no-op.
    delete m_main.data();
    m_fx.reset();
}

void tst_Maintenance::trigger(const char *item)
{
    QAction *action = m_main->menuItem(QString::fromLatin1(item));
    QVERIFY(action);
    action->trigger();
}

void tst_Maintenance::deleteAllKeepsOpenInvoicesAndPartialPayments()
{
    addBooks();
    // With no queued answer, the fixture's default reply lets the question go ahead; the two shown
    // messages are the question and the result.
    trigger("mnuDelall");
    const auto &shown = m_fx->messages().shown();
    QCOMPARE(shown.size(), size_t(2));
    QCOMPARE(shown[0].text, QStringLiteral("Are you sure you want to delete all paid invoices?"));
    QCOMPARE(shown[0].title, QStringLiteral("Delete All Invoices"));
    // Enter on the question must not delete everything.
    QCOMPARE(shown[0].buttons, MessageService::Buttons::YesNoDefaultNo);
    QCOMPARE(shown[1].text, QStringLiteral("All paid invoices have been deleted.\n"
                                           "It is recommend that you compact the database."));
    // Invoice 2 stays whole; so does invoice 1's partial payment, which
    // was never marked paid.
    QCOMPARE(invoiceRows(*m_fx), (QStringList{"inv:2", "line:2", "pay:1/40", "pay:2/10"}));
}

void tst_Maintenance::deleteAllAnsweredNoChangesNothing()
{
    addBooks();
    // Queues one "No" for the single confirmation question.
    m_fx->messages().answer(Answer::No);
    trigger("mnuDelall");
    QCOMPARE(m_fx->messages().last(), QStringLiteral("Delete has been canceled"));
    QCOMPARE(invoiceRows(*m_fx), allRows);
}

void tst_Maintenance::deleteAllFailureChangesNothing()
{
    addBooks();
    // The hook throws on the payment delete, part-way through the work. The test then expects the
    // statements that had already run to be undone as well.
    Database::setStatementHook([](const QString &sql) {
        if (sql.startsWith(QLatin1String("DELETE FROM AmountPaid")))
            throw DbError(DbError::Kind::DiskFull, QStringLiteral("The disk is full."));
    });
    trigger("mnuDelall");
    // Cleared straight away so that invoiceRows() below runs without the hook.
    Database::setStatementHook(nullptr);
    QVERIFY2(m_fx->messages().last().startsWith(
                 QStringLiteral("The paid invoices could not be deleted; nothing was changed.")),
             qPrintable(m_fx->messages().last()));
    QCOMPARE(invoiceRows(*m_fx), allRows);
}

void tst_Maintenance::deleteAllOfManyRowsKeepsTheIndexes_data()
{
    // An empty string means no hook is installed. The other rows fail either in the delete itself
    // or later, while an index is being rebuilt.
    QTest::addColumn<QString>("failAt"); // a statement that fails, empty for none
    QTest::newRow("done") << QString();
    QTest::newRow("fails deleting") << "DELETE FROM AmountPaid";
    QTest::newRow("fails building an index again") << "CREATE UNIQUE INDEX ARINVOICE_CustInv";
}

void tst_Maintenance::deleteAllOfManyRowsKeepsTheIndexes()
{
    FILE_BACKEND_ONLY("about the database file itself");
    // Enough paid rows that the indexes are built again rather than
    // updated row by row.
    QFETCH(QString, failAt);
    addBooks();
    {
        Database db = Database::open();
        Transaction tx(db);
        // Invoices 100 to 3099 give 3000 extra invoices. Those with n % 4 == 0 (100, 104, ...,
        // 3096) are open, which is 750. Each has two lines of its own paid state and one payment.
        for (int n = 100; n < 3100; ++n) {
            const bool paid = n % 4 != 0;
            auto inv = invoice(n, paid, 10);
            addLine(addLine(inv, paid), paid)
                .payment(Money::fromUnits(10), QDate(2024, 3, 15), paid)
                .add(db);
        }
        tx.commit();
    }
    const auto indexes = [&] {
        return m_fx->rows(QStringLiteral(
            "SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'index' ORDER BY name"));
    };
    // Index names, tables and SQL are captured before the delete, so the test can prove every
    // index exists again afterwards with the same definition, whether the delete succeeded or was
    // undone.
    const auto indexesBefore = indexes();
    const QStringList rowsBefore = invoiceRows(*m_fx);
    if (!failAt.isEmpty()) {
        Database::setStatementHook([failAt](const QString &sql) {
            if (sql.startsWith(failAt))
                throw DbError(DbError::Kind::DiskFull, QStringLiteral("The disk is full."));
        });
    }
    trigger("mnuDelall");
    Database::setStatementHook(nullptr);

    // Index definitions and integrity are checked in every row, including the failing ones, before
    // the rows diverge.
    QCOMPARE(indexes(), indexesBefore);
    QCOMPARE(m_fx->value(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    if (!failAt.isEmpty()) {
        QVERIFY2(m_fx->messages().last().startsWith(QStringLiteral(
                     "The paid invoices could not be deleted; nothing was changed.")),
                 qPrintable(m_fx->messages().last()));
        QCOMPARE(invoiceRows(*m_fx), rowsBefore);
        return;
    }
    // 750 open invoices plus invoice 2 from addBooks() give 751.
    QCOMPARE(m_fx->value(QStringLiteral("SELECT COUNT(*) FROM ARINVOICE")), QStringLiteral("751"));
    QCOMPARE(m_fx->value(QStringLiteral("SELECT COUNT(*) FROM ARINVOICE WHERE Paid")),
             QStringLiteral("0"));
    // 750 open invoices with two lines each, plus line:2, give 1501.
    QCOMPARE(m_fx->value(QStringLiteral("SELECT COUNT(*) FROM ARINVDETAIL")),
             QStringLiteral("1501"));
    // The rebuilt indexes find the rows left.
    QCOMPARE(m_fx->value(QStringLiteral("SELECT COUNT(*) FROM ARINVOICE INDEXED BY "
                                        "ARINVOICE_CustInv WHERE CustInv BETWEEN 100 AND 199")),
             QStringLiteral("25"));
}

void tst_Maintenance::deleteOne_data()
{
    QTest::addColumn<QString>("typed");
    // An empty list leaves every question to the fixture's default, which the rows below expect to
    // go ahead. A 0 at a position answers that question No.
    QTest::addColumn<QList<int>>("answers"); // 1: Yes, 0: No, in the order asked
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("left");

    const QString open =
        QStringLiteral("This is invoice is still open, do you still want to delete it?");
    const QString cancelled = QStringLiteral("Delete has been cancelled");

    QTest::newRow("paid invoice: one question")
        << "1" << QList<int>{}
        << QStringList{"Are you sure you want to delete invoice # 1?",
                       "Invoice Number: 1 have been deleted"}
        << QStringList{"inv:2", "inv:3", "line:2", "line:3", "pay:2/10", "pay:3/50"};
    // Invoice 2 is open, so an extra question comes before the usual confirmation. Deleting it
    // also takes its 10 payment.
    QTest::newRow("open invoice: asked first whether to delete it at all")
        << "2" << QList<int>{}
        << QStringList{open, "Are you sure you want to delete invoice # 2?",
                       "Invoice Number: 2 have been deleted"}
        << QStringList{"inv:1",  "inv:3",    "line:1",   "line:1",
                       "line:3", "pay:1/40", "pay:1/60", "pay:3/50"};
    QTest::newRow("open invoice answered No")
        << "2" << QList<int>{0} << QStringList{open, cancelled} << allRows;
    QTest::newRow("open invoice, No at the second question")
        << "2" << QList<int>{1, 0}
        << QStringList{open, "Are you sure you want to delete invoice # 2?", cancelled} << allRows;
    QTest::newRow("paid invoice answered No")
        << "3" << QList<int>{0}
        << QStringList{"Are you sure you want to delete invoice # 3?", cancelled} << allRows;
    // Surrounding blanks are accepted, so " 3 " deletes invoice 3.
    QTest::newRow("blanks around the number")
        << " 3 " << QList<int>{}
        << QStringList{"Are you sure you want to delete invoice # 3?",
                       "Invoice Number: 3 have been deleted"}
        << QStringList{"inv:1",  "inv:2",    "line:1",   "line:1",
                       "line:2", "pay:1/40", "pay:1/60", "pay:2/10"};
    // The confirmation is still asked for a well-formed number. Only afterwards does the delete
    // find no such invoice and say so.
    QTest::newRow("no such invoice: says nothing was deleted")
        << "99" << QList<int>{}
        << QStringList{"Are you sure you want to delete invoice # 99?",
                       "There is no invoice number 99. Nothing was deleted."}
        << allRows;
    // An empty text is treated as Cancel at the prompt, so no question is asked at all.
    QTest::newRow("Cancel") << "" << QList<int>{} << QStringList{"Delete Cancelled"} << allRows;
    QTest::newRow("not a number") << "abc" << QList<int>{} << QStringList{"Delete Cancelled"}
                                  << allRows;
    // The text is refused as a number before any SQL is built from it, so the OR clause never
    // reaches the database.
    QTest::newRow("quoted SQL is not a number")
        << "1 OR 1=1" << QList<int>{} << QStringList{"Delete Cancelled"} << allRows;
    // 2^32 + 1 would be invoice 1 if cut to 32 bits.
    QTest::newRow("beyond 32 bits")
        << "4294967297" << QList<int>{} << QStringList{"Delete Cancelled"} << allRows;
    // Never rounded: 1.4 must not delete invoice 1.
    QTest::newRow("a fraction") << "1.4" << QList<int>{} << QStringList{"Delete Cancelled"}
                                << allRows;
    // Zero is refused like a non-number, with no question asked.
    QTest::newRow("zero") << "0" << QList<int>{} << QStringList{"Delete Cancelled"} << allRows;
    // A sign and leading zeros are accepted and parsed to 3.
    QTest::newRow("plus and a leading zero")
        << "+03" << QList<int>{}
        << QStringList{"Are you sure you want to delete invoice # 3?",
                       "Invoice Number: 3 have been deleted"}
        << QStringList{"inv:1",  "inv:2",    "line:1",   "line:1",
                       "line:2", "pay:1/40", "pay:1/60", "pay:2/10"};
}

void tst_Maintenance::deleteOne()
{
    QFETCH(QString, typed);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, left);
    addBooks();
    // Queues the text typed at the invoice-number prompt before the action runs, because the
    // prompt is shown inside trigger().
    m_fx->messages().type(typed);
    for (int a : answers)
        m_fx->messages().answer(a ? Answer::Yes : Answer::No);
    trigger("mnuDelOne");
    // Exactly one prompt is expected in every row, including the refused inputs.
    QCOMPARE(m_fx->messages().prompts(),
             QStringList{"Please enter the invoice number you want to delete"});
    QCOMPARE(m_fx->messages().texts(), messages);
    QCOMPARE(invoiceRows(*m_fx), left);
}

void tst_Maintenance::deleteOneFailureChangesNothing()
{
    addBooks();
    // The failure is an I/O error here rather than disk full, so the message is expected to be the
    // same whatever the error kind.
    Database::setStatementHook([](const QString &sql) {
        if (sql.startsWith(QLatin1String("DELETE FROM AmountPaid")))
            throw DbError(DbError::Kind::Io, QStringLiteral("The disk could not be written."));
    });
    m_fx->messages().type(QStringLiteral("1"));
    trigger("mnuDelOne");
    Database::setStatementHook(nullptr);
    // The check is startsWith because the message may go on with the error's own text.
    QVERIFY2(m_fx->messages().last().startsWith(
                 QStringLiteral("Invoice number 1 could not be deleted; nothing was changed.")),
             qPrintable(m_fx->messages().last()));
    QCOMPARE(invoiceRows(*m_fx), allRows);
}

void tst_Maintenance::compactKeepsEveryRowAndShrinksTheFile()
{
    FILE_BACKEND_ONLY("about the database file itself");
    addBooks();
    {
        Database db = Database::open();
        Transaction tx(db);
        const QString longText(60, QLatin1Char('x'));
        // 2000 paid invoices with five lines of 60-character descriptions each. They are deleted
        // through MaintenanceStore directly, leaving free pages that compacting must give back.
        for (int n = 100; n < 2100; ++n) {
            auto inv = invoice(n, true, 10);
            for (int i = 0; i < 5; ++i)
                addLine(inv, true, longText);
            inv.add(db);
        }
        tx.commit();
    }
    QVERIFY_DB(MaintenanceStore(m_fx->session()).deleteAllPaid());
    // Taken after the delete, so compacting is compared against the file it started from.
    const QStringList before = everything(*m_fx);
    const qint64 sizeBefore = QFileInfo(m_fx->databasePath()).size();

    trigger("mnuCompt");
    QCOMPARE(m_fx->messages().texts(), QStringList{"Database has been compacted!"});
    // The action is expected to restore the cursor it overrides while it works.
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(!QFile::exists(MaintenanceStore(m_fx->session()).compactTempPath()));
    const qint64 sizeAfter = QFileInfo(m_fx->databasePath()).size();
    // The file is expected to shrink to under a quarter of its size; the message shows both sizes
    // when it does not.
    QVERIFY2(sizeAfter < sizeBefore / 4,
             qPrintable(QStringLiteral("%1 -> %2").arg(sizeBefore).arg(sizeAfter)));
    // The same password opens it, and nothing was lost.
    QVERIFY_DB(Database::open(m_fx->databasePath(), DatabaseFile::password()));
    QCOMPARE(everything(*m_fx), before);
    QCOMPARE(m_fx->value(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
}

void tst_Maintenance::compactRemovesLeftoverTemporaryFileFirst()
{
    FILE_BACKEND_ONLY("about the database file itself");
    addBooks();
    // A partial file under the temporary name, as an interrupted compact would leave. The compact
    // is expected to remove it first instead of failing on it.
    QFile leftover(MaintenanceStore(m_fx->session()).compactTempPath());
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.write("half of an old copy");
    leftover.close();

    trigger("mnuCompt");
    QCOMPARE(m_fx->messages().texts(), QStringList{"Database has been compacted!"});
    QVERIFY(!QFile::exists(MaintenanceStore(m_fx->session()).compactTempPath()));
    QCOMPARE(invoiceRows(*m_fx), allRows);
}

void tst_Maintenance::compactFailureLeavesTheFileUntouched_data()
{
    // Three ways of failing: the copying statement fails, the check of the finished copy fails, or
    // an old temporary file cannot be removed.
    QTest::addColumn<QString>("failAt"); // a statement that fails, or "leftover" for a temp
                                         // file that cannot be removed
    QTest::newRow("disk full while copying") << "VACUUM";
    QTest::newRow("copy fails its check") << "check";
    QTest::newRow("leftover cannot be removed") << "leftover";
}

void tst_Maintenance::compactFailureLeavesTheFileUntouched()
{
    FILE_BACKEND_ONLY("about the database file itself");
    QFETCH(QString, failAt);
    addBooks();
    const QByteArray digest = fileDigest(m_fx->databasePath());
    QVERIFY(!digest.isEmpty());

    if (failAt == QLatin1String("leftover")) {
        // A folder under the temporary file's name: unlink refuses it.
        QVERIFY(QDir(m_fx->dir()).mkpath(QStringLiteral("quorvo1.mdb/inside")));
    } else {
        const QString copy = MaintenanceStore::compactTempPath();
        Database::setStatementHook([failAt, copy](const QString &sql) {
            // The check starts by counting the copy's rows, once it is made.
            const bool checking = failAt == QLatin1String("check") &&
                                  sql.startsWith(QLatin1String("SELECT COUNT(*)")) &&
                                  QFileInfo(copy).size() > 0;
            if (checking || sql.startsWith(failAt))
                throw DbError(DbError::Kind::DiskFull, QStringLiteral("The disk is full."));
        });
    }
    trigger("mnuCompt");
    Database::setStatementHook(nullptr);

    // Exactly one message, the failure; no success message may follow it.
    QCOMPARE(m_fx->messages().shown().size(), size_t(1));
    QVERIFY2(m_fx->messages().last().startsWith(QStringLiteral(
                 "The database could not be compacted; the database file has not been changed.")),
             qPrintable(m_fx->messages().last()));
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(fileDigest(m_fx->databasePath()), digest);
    // In the "leftover" row the blocking folder stays, so the temporary path still exists there.
    if (failAt != QLatin1String("leftover"))
        QVERIFY(!QFile::exists(MaintenanceStore(m_fx->session()).compactTempPath()));
    QCOMPARE(invoiceRows(*m_fx), allRows);
}

void tst_Maintenance::compactShowsProgressAndCancelLeavesTheFile_data()
{
    // Positive values count the dialog's updates from 1. A negative value cancels at the first
    // update whose value is within one of the maximum, the last chance before the copy replaces
    // the file.
    QTest::addColumn<int>("cancelAt"); // the update of the dialog to press Cancel at; 0: never
    QTest::newRow("runs to the end") << 0;
    QTest::newRow("Cancel while copying") << 1;
    QTest::newRow("Cancel at the last moment before the rename") << -1;
}

void tst_Maintenance::compactShowsProgressAndCancelLeavesTheFile()
{
    FILE_BACKEND_ONLY("about the database file itself");
    QFETCH(int, cancelAt);
    addBooks();
    {
        // Enough to copy that the copy reports its progress as it goes.
        Database db = Database::open();
        Transaction tx(db);
        const QString longText(60, QLatin1Char('x'));
        for (int n = 100; n < 2100; ++n) {
            // 2000 open invoices with four long lines each, kept rather than deleted, so there is
            // enough data for the copy to report progress part-way.
            auto inv = invoice(n, false, 10);
            for (int i = 0; i < 4; ++i)
                addLine(inv, false, longText);
            inv.add(db);
        }
        tx.commit();
    }
    const QByteArray digest = fileDigest(m_fx->databasePath());
    const QStringList before = everything(*m_fx);

    // Every update the dialog had, as the user would see it.
    QList<int> values;
    QStringList labels;
    int updates = 0;
    // Called on every dialog update; it records the value and label, and may press Cancel.
    WorkProgressDialog::setObserver([&](QProgressDialog &dialog) {
        ++updates;
        values << dialog.value();
        labels << dialog.labelText();
        // For example, with a maximum of 1000 an update showing 999 counts as the last one.
        const bool last = dialog.value() >= dialog.maximum() - 1;
        if ((cancelAt > 0 && updates == cancelAt) || (cancelAt < 0 && last))
            dialog.cancel();
    });
    trigger("mnuCompt");
    WorkProgressDialog::setObserver(nullptr);

    // Cancelled runs must have reached their cancel update. A full run must have shown at least
    // two updates.
    QVERIFY(updates >= (cancelAt > 0 ? cancelAt : 2));
    QVERIFY(values.first() < 500); // heard while the copy was being written
    QCOMPARE(labels.first(), QStringLiteral("Compacting the database..."));
    // Progress never goes backwards, across all updates, whether cancelled or not.
    QVERIFY(std::is_sorted(values.begin(), values.end()));
    QVERIFY(!QFile::exists(MaintenanceStore::compactTempPath()));
    QVERIFY(!QGuiApplication::overrideCursor());
    // No modal dialog may be left open, whether the run finished or was cancelled.
    QVERIFY(!QApplication::activeModalWidget());
    if (cancelAt == 0) {
        QCOMPARE(m_fx->messages().texts(), QStringList{"Database has been compacted!"});
        QVERIFY(values.last() > values.first());
    } else {
        QCOMPARE(m_fx->messages().texts(),
                 QStringList{"Compacting was cancelled; the database file has not been changed."});
        QCOMPARE(fileDigest(m_fx->databasePath()), digest);
    }
    // Rows are unchanged in every case: compacting keeps each row, and cancelling keeps the old
    // file.
    QCOMPARE(everything(*m_fx), before);
}

void tst_Maintenance::compactRefusesACopyThatFailsItsCheck_data()
{
    QTest::addColumn<QString>("damage");
    // The check answers with a finding, not an error: it must be read.
    QTest::newRow("the check finds a page nobody uses") << "page";
    QTest::newRow("the copy lacks a row") << "row";
    // A sound file, every table with its rows, but not what was written.
    QTest::newRow("a value differs from the one written") << "value";
    QTest::newRow("one byte of a page differs") << "byte";
}

void tst_Maintenance::compactRefusesACopyThatFailsItsCheck()
{
    FILE_BACKEND_ONLY("about the database file itself");
    QFETCH(QString, damage);
    addBooks();
    const QByteArray digest = fileDigest(m_fx->databasePath());
    const QString copy = MaintenanceStore::compactTempPath();
    bool damaged = false;
    // The copy is damaged once it is made and flushed, just before it is
    // checked (the check starts by counting its rows).
    Database::setStatementHook([&](const QString &sql) {
        if (damaged || !sql.startsWith(QLatin1String("SELECT COUNT(*)")) ||
            QFileInfo(copy).size() == 0)
            return;
        if (damage == QLatin1String("page")) {
            damaged = Damage::addUnusedPage(copy);
        } else if (damage == QLatin1String("row")) {
            damaged = Damage::exec(copy, "DELETE FROM AmountPaid WHERE rowid = 1");
        } else if (damage == QLatin1String("value")) {
            damaged =
                Damage::exec(copy, "UPDATE Customer SET CustName = 'Changed' WHERE rowid = 1");
        } else {
            // The last byte of the file: free space of some page, which no
            // check of the file's structure reads.
            QFile f(copy);
            // Seek and getChar move the position, so it seeks to the last byte again before
            // writing the changed byte back.
            damaged = f.open(QIODevice::ReadWrite) && f.seek(f.size() - 1);
            char c = 0;
            damaged = damaged && f.getChar(&c) && f.seek(f.size() - 1) && f.putChar(char(c ^ 0x5a));
        }
    });
    trigger("mnuCompt");
    Database::setStatementHook(nullptr);

    // Proves the damage was really applied; otherwise a passing refusal would prove nothing.
    QVERIFY(damaged);
    QCOMPARE(m_fx->messages().shown().size(), size_t(1));
    QVERIFY2(m_fx->messages().last().startsWith(QStringLiteral(
                 "The database could not be compacted; the database file has not been changed.")),
             qPrintable(m_fx->messages().last()));
    QCOMPARE(fileDigest(m_fx->databasePath()), digest);
    QVERIFY(!QFile::exists(copy));
    QCOMPARE(invoiceRows(*m_fx), allRows);
}

void tst_Maintenance::writeAfterAnotherCopyCompactedIsCalledBusy()
{
    FILE_BACKEND_ONLY("about the database file itself");
    // A handle opened before another copy compacted the file points at the
    // old file: its write is refused as busy (try again), not as read-only.
    addBooks();
    // Opened before compact() replaces the file, so this handle still refers to the old file.
    Database earlier = Database::open();
    QVERIFY_DB(MaintenanceStore(m_fx->session()).compact());
    try {
        earlier.execute(QStringLiteral("INSERT INTO InvTerms (Terms) VALUES ('Net 60')"));
        // QFAIL is reached only if the insert did not throw.
        QFAIL("the write went into the replaced file");
    } catch (const DbError &e) {
        QCOMPARE(e.kind(), DbError::Kind::Busy);
        QVERIFY2(e.message().contains(QStringLiteral("Try again")), qPrintable(e.message()));
    }
    // The refused write left no row behind in the compacted file.
    QCOMPARE(invoiceRows(*m_fx), allRows);
}

void tst_Maintenance::leftoverCompactCopyGoesWhenNobodyWorksOnIt()
{
    FILE_BACKEND_ONLY("about the database file itself");
    addBooks();
    const QString copy = MaintenanceStore::compactTempPath();
    // The leftover file and its journal are both created; both must go together.
    for (const QString &f : {copy, copy + QStringLiteral("-journal")}) {
        QFile leftover(f);
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.write("what a stopped compacting left");
    }
    {
        // Another copy holds the write lock, as compacting does while it
        // makes its copy: the file is its work and stays.
        Database other = Database::open();
        // While this transaction is open, another copy is taken to be working, so
        // removeLeftovers() must keep the file. The scope ends the transaction before the second
        // call.
        Transaction busy(other);
        MaintenanceStore::removeLeftovers();
        QVERIFY(QFile::exists(copy));
    }
    MaintenanceStore::removeLeftovers();
    QVERIFY(!QFile::exists(copy));
    QVERIFY(!QFile::exists(copy + QStringLiteral("-journal")));
    QCOMPARE(invoiceRows(*m_fx), allRows);
}

void tst_Maintenance::checkDatabaseSaysWhatItFound_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("told");  // the message starts so
    QTest::addColumn<QString>("found"); // and holds this

    QTest::newRow("no damage") << "ok"
                               << "The database has been checked: no damage was found."
                               << "";
    QTest::newRow("an index that misses rows") << "index"
                                               << "The database file is damaged. The check found:\n"
                                               << "ARINVOICE_InvDate";
    QTest::newRow("cancelled") << "cancel"
                               << "The check was cancelled before it was done"
                               << "";
}

void tst_Maintenance::checkDatabaseSaysWhatItFound()
{
    FILE_BACKEND_ONLY("about the database file itself");
    QFETCH(QString, state);
    QFETCH(QString, told);
    QFETCH(QString, found);
    addBooks();
    {
        // Enough rows for the check to take a while.
        Database db = Database::open();
        Transaction tx(db);
        for (int n = 100; n < 1100; ++n)
            invoice(n, false, 10).add(db);
        tx.commit();
    }
    // Breaks the named index so the check has something to report, which must appear in the
    // message.
    if (state == QLatin1String("index"))
        QVERIFY(Damage::breakIndex(m_fx->databasePath(), QStringLiteral("ARINVOICE_InvDate"),
                                   QStringLiteral("CustID")));
    const QByteArray digest = fileDigest(m_fx->databasePath());
    if (state == QLatin1String("cancel"))
        WorkProgressDialog::setObserver([](QProgressDialog &dialog) { dialog.cancel(); });
    trigger("mnuCheck");
    WorkProgressDialog::setObserver(nullptr);

    QCOMPARE(m_fx->messages().shown().size(), size_t(1));
    const QString message = m_fx->messages().last();
    QVERIFY2(message.startsWith(told) && message.contains(found), qPrintable(message));
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(fileDigest(m_fx->databasePath()), digest); // the check only reads
}

void tst_Maintenance::deleteAllWaitsNoLongerThanPromised()
{
    FILE_BACKEND_ONLY("about the database file itself");
    // Enough paid rows that deleting them overflows the engine's page
    // cache, which asks for the file's lock once per overflow.
    addBooks();
    {
        Database db = Database::open();
        Transaction tx(db);
        const QString longText(60, QLatin1Char('x'));
        // 24000 paid invoices, each with one long line, so the delete has enough work to run into
        // the reader's lock.
        for (int n = 100; n < 24100; ++n) {
            auto inv = invoice(n, true, 10);
            addLine(inv, true, longText).add(db);
        }
        tx.commit();
    }
    const int promised = Database::busyTimeout();
    // A short busy timeout of 400 ms keeps the test quick; the original value is put back after
    // the trigger.
    Database::setBusyTimeout(400);
    Database reader = Database::open();
    // An open read transaction that has read from the table keeps the delete from writing its
    // changes.
    reader.execute(QStringLiteral("BEGIN"));
    reader.scalar(QStringLiteral("SELECT COUNT(*) FROM ARINVOICE"));

    QElapsedTimer clock;
    clock.start();
    trigger("mnuDelall");
    const qint64 waited = clock.elapsed();
    // Both are restored before any check, so a failing check leaves neither the timeout nor the
    // read lock behind.
    Database::setBusyTimeout(promised);
    reader.execute(QStringLiteral("ROLLBACK"));

    // The whole action may take the 400 ms timeout plus 800 ms of slack. Waiting the timeout again
    // each time the lock is requested would go past this.
    QVERIFY2(waited < 400 + 800, qPrintable(QStringLiteral("%1 ms").arg(waited)));
    QVERIFY2(m_fx->messages().last().contains(
                 QStringLiteral("The database is in use by another copy of Quorvo")),
             qPrintable(m_fx->messages().last()));
    // The three invoices of addBooks() plus the 24000 added: the failed delete removed nothing.
    QCOMPARE(m_fx->count(QStringLiteral("ARINVOICE")), qint64(3 + 24000));
}

QTEST_MAIN(tst_Maintenance)
#include "tst_maintenance.moc"
