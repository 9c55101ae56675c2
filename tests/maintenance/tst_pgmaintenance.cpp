// What only a server does in maintenance: Compact lets the server reclaim
// space, and Backup writes a one-file copy of the books that the program
// opens on its own, without a server.
#include "data/database.h"
#include "data/maintenancestore.h"
#include "data/schema.h"
#include "reliability/reliability.h"
#include "support/pgtest.h"
#include "support/testsupport.h"

#include <QTemporaryDir>

#include <memory>

using namespace Reliability;

class tst_PgMaintenance : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each test starts from a new server-backed fixture with one customer and three invoices of
    // 100, 200 and 300. Only the first invoice is passed true, and compactKeepsTheBooks relies on
    // that when two invoices are left after deleteAllPaid.
    void init()
    {
        PG_REQUIRE_SERVER();
        m_fx = std::make_unique<ProgramFixture>(Backend::Server);
        addCustomer(QStringLiteral("ACE-1"), QStringLiteral("Acme Supply"));
        addInvoice(1, QStringLiteral("ACE-1"), Money::fromUnits(100), true);
        addInvoice(2, QStringLiteral("ACE-1"), Money::fromUnits(200));
        addInvoice(3, QStringLiteral("ACE-1"), Money::fromUnits(300));
    }
    void cleanup() { m_fx.reset(); }
    void compactKeepsTheBooks();
    void backupIsAFileTheProgramOpens();
    void backupToMissingFolderIsRefused();

private:
    // A new MaintenanceStore is built on each call over the fixture's one session, so every call
    // in a test works on the same connection.
    MaintenanceStore store() { return MaintenanceStore(m_fx->session()); }
    std::unique_ptr<ProgramFixture> m_fx;
};

void tst_PgMaintenance::compactKeepsTheBooks()
{
    QVERIFY_DB(store().deleteAllPaid());
    QList<qint64> progress;
    // The callback records each done value and returns true each time, letting the compaction run
    // to its end.
    QVERIFY_DB(store().compact([&](qint64 done, qint64) {
        progress << done;
        return true;
    }));
    // The last progress report must be 1.
    QCOMPARE(progress.last(), qint64(1));
    // Only the invoice passed true in init is removed, so two of the three remain.
    QCOMPARE(m_fx->count(QStringLiteral("ARINVOICE")), qint64(2));
    // The session goes on working on the same connection.
    QCOMPARE(m_fx->session().db().scalar(QStringLiteral("SELECT count(*) FROM ARINVDETAIL")),
             qint64(4));
}

void tst_PgMaintenance::backupIsAFileTheProgramOpens()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("books.mdb"));
    const auto result = store().backupTo(path);
    QVERIFY2(result.outcome == MaintenanceStore::BackupOutcome::Done, qPrintable(result.detail));
    // The copy is opened by its file path with the file password, beside a plain Database::open()
    // on the server.
    Database copy = Database::open(path, DatabaseFile::password());
    Database server = Database::open();
    // Row counts must match for every table the schema lists, not only the invoice tables.
    for (const Schema::Table &t : Schema::tables()) {
        const QString sql = QStringLiteral("SELECT count(*) FROM %1").arg(t.name);
        QCOMPARE(copy.scalar(sql), server.scalar(sql));
    }
    // Totals are stored in ten-thousandths, so the three invoices of 100, 200 and 300 sum to 600 *
    // 10000 in the copy.
    QCOMPARE(copy.scalar(QStringLiteral("SELECT sum(Total) FROM ARINVOICE")), qint64(600 * 10000));
    // Only the finished file is left in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("books.mdb")});
}

void tst_PgMaintenance::backupToMissingFolderIsRefused()
{
    QTemporaryDir dir;
    // A path whose parent folder does not exist is reported as PathNotFound.
    QCOMPARE(store().backupTo(dir.filePath(QStringLiteral("no/books.mdb"))).outcome,
             MaintenanceStore::BackupOutcome::PathNotFound);
    // A path ending in a slash names a folder, not a file, and is reported as BadPath.
    QCOMPARE(store().backupTo(dir.path() + QLatin1Char('/')).outcome,
             MaintenanceStore::BackupOutcome::BadPath);
}

QTEST_GUILESS_MAIN(tst_PgMaintenance)
#include "tst_pgmaintenance.moc"
