// Delete One, Delete All, Compact and Backup when the books are on a
// database server.
#include "data/database.h"
#include "data/maintenancestore.h"
#include "data/pg/pgbooks.h"
#include "data/programdir.h"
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
    void init()
    {
        if (!PgTestDatabase::available())
            return;
        m_server = std::make_unique<PgTestDatabase>();
        Pg::createBooks(m_server->url());
        ProgramDir::setDatabaseFile(m_server->url());
        addCustomer(QStringLiteral("ACE-1"), QStringLiteral("Acme Supply"));
        addInvoice(1, QStringLiteral("ACE-1"), Money::fromUnits(100), true);
        addInvoice(2, QStringLiteral("ACE-1"), Money::fromUnits(200));
        addInvoice(3, QStringLiteral("ACE-1"), Money::fromUnits(300));
    }
    void cleanup()
    {
        ProgramDir::setDatabaseFile(QString());
        m_server.reset();
    }
    void deletesWorkOnTheServer();
    void compactRuns();
    void backupIsAFileTheProgramOpens();
    void backupToMissingFolderIsRefused();

private:
    std::unique_ptr<PgTestDatabase> m_server;
};

void tst_PgMaintenance::deletesWorkOnTheServer()
{
    PG_REQUIRE_SERVER();
    MaintenanceStore::Deleted d;
    QVERIFY_DB(d = MaintenanceStore::deleteAllPaid());
    QCOMPARE(d.invoices, 1);
    QCOMPARE(d.lines, 2);
    QCOMPARE(MaintenanceStore::countOpenInvoices(2), 1);
    QVERIFY_DB(d = MaintenanceStore::deleteInvoice(2));
    QCOMPARE(d.invoices, 1);
    QCOMPARE(d.lines, 2);
    Database db = Database::open();
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM ARINVOICE")), qint64(1));
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM ARINVDETAIL")), qint64(2));
}

void tst_PgMaintenance::compactRuns()
{
    PG_REQUIRE_SERVER();
    MaintenanceStore::deleteAllPaid();
    QVERIFY_DB(MaintenanceStore::compact());
    QCOMPARE(Database::open().scalar(QStringLiteral("SELECT count(*) FROM ARINVOICE")), qint64(2));
}

void tst_PgMaintenance::backupIsAFileTheProgramOpens()
{
    PG_REQUIRE_SERVER();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("books.mdb"));
    const auto result = MaintenanceStore::backupTo(path);
    QVERIFY2(result.outcome == MaintenanceStore::BackupOutcome::Done, qPrintable(result.detail));
    Database copy = Database::open(path, DatabaseFile::password());
    Database server = Database::open();
    for (const Schema::Table &t : Schema::tables()) {
        const QString sql = QStringLiteral("SELECT count(*) FROM %1").arg(t.name);
        QCOMPARE(copy.scalar(sql), server.scalar(sql));
    }
    QCOMPARE(copy.scalar(QStringLiteral("SELECT sum(Total) FROM ARINVOICE")), qint64(600 * 10000));
    // Only the finished file is left in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("books.mdb")});
}

void tst_PgMaintenance::backupToMissingFolderIsRefused()
{
    PG_REQUIRE_SERVER();
    QTemporaryDir dir;
    QCOMPARE(MaintenanceStore::backupTo(dir.filePath(QStringLiteral("no/books.mdb"))).outcome,
             MaintenanceStore::BackupOutcome::PathNotFound);
    QCOMPARE(MaintenanceStore::backupTo(dir.path() + QLatin1Char('/')).outcome,
             MaintenanceStore::BackupOutcome::BadPath);
}

QTEST_GUILESS_MAIN(tst_PgMaintenance)
#include "tst_pgmaintenance.moc"
