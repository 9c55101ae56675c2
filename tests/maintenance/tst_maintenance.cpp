#include "app/mdiiv.h"
#include "data/database.h"
#include "data/maintenancestore.h"
#include "data/programdir.h"
#include "support/testsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace {

using Answer = MessageService::Answer;

QByteArray fileDigest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

void addInvoice(Database &db, int number, bool paid, const char *total)
{
    db.insertRecord(QStringLiteral("ARINVOICE"),
                    {{QStringLiteral("CustInv"), number},
                     {QStringLiteral("CustID"), QStringLiteral("ACM-1")},
                     {QStringLiteral("InvDate"), QStringLiteral("03/01/24")},
                     {QStringLiteral("Total"), QString::fromLatin1(total)},
                     {QStringLiteral("Paid"), paid}});
}

void addLine(Database &db, int number, bool paid, const QString &descp = QStringLiteral("Widget"))
{
    db.insertRecord(QStringLiteral("ARINVDETAIL"),
                    {{QStringLiteral("CustInv"), number},
                     {QStringLiteral("ItemNo"), QStringLiteral("P-100 ")},
                     {QStringLiteral("Descp"), descp},
                     {QStringLiteral("Qty"), QStringLiteral("2")},
                     {QStringLiteral("Price"), QStringLiteral("25")},
                     {QStringLiteral("subTotal"), QStringLiteral("50")},
                     {QStringLiteral("Paid"), paid}});
}

void addPayment(Database &db, int number, const char *amount, bool settles)
{
    db.insertRecord(QStringLiteral("AmountPaid"),
                    {{QStringLiteral("CustInv"), number},
                     {QStringLiteral("CustID"), QStringLiteral("ACM-1")},
                     {QStringLiteral("AmtPaid"), QString::fromLatin1(amount)},
                     {QStringLiteral("PayDate"), QStringLiteral("03/15/24")},
                     {QStringLiteral("Paid"), settles}});
}

// Invoice 1: paid in two parts (a partial payment, then the one that settled
// it). Invoice 2: open, with a partial payment. Invoice 3: paid at once.
void addBooks()
{
    Database db = Database::open();
    Transaction tx(db);
    db.insertRecord(QStringLiteral("Customer"),
                    {{QStringLiteral("CustID"), QStringLiteral("ACM-1")},
                     {QStringLiteral("CustName"), QStringLiteral("Acme")}});
    addInvoice(db, 1, true, "100");
    addLine(db, 1, true);
    addLine(db, 1, true);
    addPayment(db, 1, "40", false);
    addPayment(db, 1, "60", true);
    addInvoice(db, 2, false, "50");
    addLine(db, 2, false);
    addPayment(db, 2, "10", false);
    addInvoice(db, 3, true, "50");
    addLine(db, 3, true);
    addPayment(db, 3, "50", true);
    tx.commit();
}

// "table:CustInv/amount" for each row, to see exactly which rows are left.
QStringList invoiceRows(ProgramFixture &fx)
{
    QStringList out;
    for (const auto &r : fx.rows(QStringLiteral("SELECT CustInv FROM ARINVOICE ORDER BY CustInv")))
        out << QStringLiteral("inv:") + r[0];
    for (const auto &r : fx.rows(QStringLiteral("SELECT CustInv FROM ARINVDETAIL ORDER BY rowid")))
        out << QStringLiteral("line:") + r[0];
    for (const auto &r :
         fx.rows(QStringLiteral("SELECT CustInv, AmtPaid FROM AmountPaid ORDER BY rowid")))
        out << QStringLiteral("pay:") + r[0] + QLatin1Char('/') + r[1];
    return out;
}

const QStringList allRows = {"inv:1",  "inv:2",    "inv:3",    "line:1",   "line:1",  "line:2",
                             "line:3", "pay:1/40", "pay:1/60", "pay:2/10", "pay:3/50"};

// Every row of every table, to compare a file before and after compacting.
QStringList everything(ProgramFixture &fx)
{
    QStringList out;
    const auto tables =
        fx.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"));
    for (const auto &t : tables) {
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
    void init();
    void cleanup();

    void deleteAllKeepsOpenInvoicesAndPartialPayments();
    void deleteAllAnsweredNoChangesNothing();
    void deleteAllFailureChangesNothing();
    void deleteOne_data();
    void deleteOne();
    void deleteOneFailureChangesNothing();

    void compactKeepsEveryRowAndShrinksTheFile();
    void compactRemovesLeftoverTemporaryFileFirst();
    void compactFailureLeavesTheFileUntouched_data();
    void compactFailureLeavesTheFileUntouched();

private:
    void trigger(const char *item);

    std::unique_ptr<ProgramFixture> m_fx;
    QPointer<MDIIV> m_main;
};

void tst_Maintenance::init()
{
    m_fx = std::make_unique<ProgramFixture>();
    m_main = new MDIIV;
    Drive::showActive(m_main);
}

void tst_Maintenance::cleanup()
{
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
    trigger("mnuDelall");
    const auto &shown = m_fx->messages().shown();
    QCOMPARE(shown.size(), size_t(2));
    QCOMPARE(shown[0].text, QStringLiteral("Are you sure you want to delete all paid invoices?"));
    QCOMPARE(shown[0].title, QStringLiteral("Delete All Invoices"));
    QCOMPARE(shown[0].buttons, MessageService::Buttons::YesNo);
    QCOMPARE(shown[1].text, QStringLiteral("All paid invoices have been deleted.\n"
                                           "It is recommend that you compact the database."));
    // Invoice 2 stays whole; so does invoice 1's partial payment, which
    // was never marked paid.
    QCOMPARE(invoiceRows(*m_fx), (QStringList{"inv:2", "line:2", "pay:1/40", "pay:2/10"}));
}

void tst_Maintenance::deleteAllAnsweredNoChangesNothing()
{
    addBooks();
    m_fx->messages().answer(Answer::No);
    trigger("mnuDelall");
    QCOMPARE(m_fx->messages().last(), QStringLiteral("Delete has been canceled"));
    QCOMPARE(invoiceRows(*m_fx), allRows);
}

void tst_Maintenance::deleteAllFailureChangesNothing()
{
    addBooks();
    Database::setStatementHook([](const QString &sql) {
        if (sql.startsWith(QLatin1String("DELETE FROM AmountPaid")))
            throw DbError(DbError::Kind::DiskFull, QStringLiteral("The disk is full."));
    });
    trigger("mnuDelall");
    Database::setStatementHook(nullptr);
    QVERIFY2(m_fx->messages().last().startsWith(
                 QStringLiteral("The paid invoices could not be deleted; nothing was changed.")),
             qPrintable(m_fx->messages().last()));
    QCOMPARE(invoiceRows(*m_fx), allRows);
}

void tst_Maintenance::deleteOne_data()
{
    QTest::addColumn<QString>("typed");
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
    QTest::newRow("blanks around the number")
        << " 3 " << QList<int>{}
        << QStringList{"Are you sure you want to delete invoice # 3?",
                       "Invoice Number: 3 have been deleted"}
        << QStringList{"inv:1",  "inv:2",    "line:1",   "line:1",
                       "line:2", "pay:1/40", "pay:1/60", "pay:2/10"};
    QTest::newRow("no such invoice: says nothing was deleted")
        << "99" << QList<int>{}
        << QStringList{"Are you sure you want to delete invoice # 99?",
                       "There is no invoice number 99. Nothing was deleted."}
        << allRows;
    QTest::newRow("Cancel") << "" << QList<int>{} << QStringList{"Delete Cancelled"} << allRows;
    QTest::newRow("not a number") << "abc" << QList<int>{} << QStringList{"Delete Cancelled"}
                                  << allRows;
    QTest::newRow("quoted SQL is not a number")
        << "1 OR 1=1" << QList<int>{} << QStringList{"Delete Cancelled"} << allRows;
    // 2^32 + 1 would be invoice 1 if cut to 32 bits.
    QTest::newRow("beyond 32 bits")
        << "4294967297" << QList<int>{} << QStringList{"Delete Cancelled"} << allRows;
}

void tst_Maintenance::deleteOne()
{
    QFETCH(QString, typed);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, left);
    addBooks();
    m_fx->messages().type(typed);
    for (int a : answers)
        m_fx->messages().answer(a ? Answer::Yes : Answer::No);
    trigger("mnuDelOne");
    QCOMPARE(m_fx->messages().prompts(),
             QStringList{"Please enter the invoice number you want to delete"});
    QCOMPARE(m_fx->messages().texts(), messages);
    QCOMPARE(invoiceRows(*m_fx), left);
}

void tst_Maintenance::deleteOneFailureChangesNothing()
{
    addBooks();
    Database::setStatementHook([](const QString &sql) {
        if (sql.startsWith(QLatin1String("DELETE FROM AmountPaid")))
            throw DbError(DbError::Kind::Io, QStringLiteral("The disk could not be written."));
    });
    m_fx->messages().type(QStringLiteral("1"));
    trigger("mnuDelOne");
    Database::setStatementHook(nullptr);
    QVERIFY2(m_fx->messages().last().startsWith(
                 QStringLiteral("Invoice number 1 could not be deleted; nothing was changed.")),
             qPrintable(m_fx->messages().last()));
    QCOMPARE(invoiceRows(*m_fx), allRows);
}

void tst_Maintenance::compactKeepsEveryRowAndShrinksTheFile()
{
    addBooks();
    {
        Database db = Database::open();
        Transaction tx(db);
        const QString longText(60, QLatin1Char('x'));
        for (int n = 100; n < 2100; ++n) {
            addInvoice(db, n, true, "10");
            for (int i = 0; i < 5; ++i)
                addLine(db, n, true, longText);
        }
        tx.commit();
    }
    QVERIFY_DB(MaintenanceStore(m_fx->session()).deleteAllPaid());
    const QStringList before = everything(*m_fx);
    const qint64 sizeBefore = QFileInfo(m_fx->databasePath()).size();

    trigger("mnuCompt");
    QCOMPARE(m_fx->messages().texts(), QStringList{"Database has been compacted!"});
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(!QFile::exists(MaintenanceStore(m_fx->session()).compactTempPath()));
    const qint64 sizeAfter = QFileInfo(m_fx->databasePath()).size();
    QVERIFY2(sizeAfter < sizeBefore / 4,
             qPrintable(QStringLiteral("%1 -> %2").arg(sizeBefore).arg(sizeAfter)));
    // The same password opens it, and nothing was lost.
    QVERIFY_DB(Database::open(m_fx->databasePath(), DatabaseFile::password()));
    QCOMPARE(everything(*m_fx), before);
    QCOMPARE(m_fx->value(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
}

void tst_Maintenance::compactRemovesLeftoverTemporaryFileFirst()
{
    addBooks();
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
    QTest::addColumn<QString>("failAt"); // a statement that fails, or "leftover" for a temp
                                         // file that cannot be removed
    QTest::newRow("disk full while copying") << "VACUUM";
    QTest::newRow("copy fails its check") << "PRAGMA integrity_check";
    QTest::newRow("leftover cannot be removed") << "leftover";
}

void tst_Maintenance::compactFailureLeavesTheFileUntouched()
{
    QFETCH(QString, failAt);
    addBooks();
    const QByteArray digest = fileDigest(m_fx->databasePath());
    QVERIFY(!digest.isEmpty());

    if (failAt == QLatin1String("leftover")) {
        // A folder under the temporary file's name: unlink refuses it.
        QVERIFY(QDir(m_fx->dir()).mkpath(QStringLiteral("quorvo1.mdb/inside")));
    } else {
        Database::setStatementHook([failAt](const QString &sql) {
            if (sql.startsWith(failAt))
                throw DbError(DbError::Kind::DiskFull, QStringLiteral("The disk is full."));
        });
    }
    trigger("mnuCompt");
    Database::setStatementHook(nullptr);

    QCOMPARE(m_fx->messages().shown().size(), size_t(1));
    QVERIFY2(m_fx->messages().last().startsWith(QStringLiteral(
                 "The database could not be compacted; the database file has not been changed.")),
             qPrintable(m_fx->messages().last()));
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(fileDigest(m_fx->databasePath()), digest);
    if (failAt != QLatin1String("leftover"))
        QVERIFY(!QFile::exists(MaintenanceStore(m_fx->session()).compactTempPath()));
    QCOMPARE(invoiceRows(*m_fx), allRows);
}

QTEST_MAIN(tst_Maintenance)
#include "tst_maintenance.moc"
