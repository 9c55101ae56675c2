// The program's file in a bad state: missing, another password, not a
// database, cut short, read-only, in a read-only folder. Touching data must
// give a clear message, change nothing, and never crash.
#include "customers/customer.h"
#include "data/database.h"
#include "data/programdir.h"
#include "reliability.h"
#include "support/damage.h"
#include "support/testsupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QToolBar>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

using namespace Reliability;

namespace {

// Makes a file or folder unwritable, also for root (which chmod does not
// stop): the immutable attribute where the file system has it.
bool setWritable(const QString &path, bool writable)
{
    // Any other user is stopped by a plain mode change, and 0755 gives the owner write access
    // back. For root, chattr's exit code decides success, and refusedFile skips when it fails.
    if (::geteuid() != 0)
        return ::chmod(QFile::encodeName(path).constData(), writable ? 0755 : 0555) == 0;
    return QProcess::execute(QStringLiteral("chattr"),
                             {writable ? QStringLiteral("-i") : QStringLiteral("+i"), path}) == 0;
}

// A missing or unreadable file gives empty bytes, so the before and after comparison still works
// when the file is absent.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole file with the given bytes. This makes the text, empty and cut files, and
// writes back the edited header.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

// init gives each test a fresh ProgramFixture. cleanup first gives every locked path its write
// access back, then drops the fixture.
class tst_BadFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { m_fx = std::make_unique<ProgramFixture>(); }
    void cleanup();
    void missingFileIsMade();
    void refusedFile_data();
    void refusedFile();
    void hotJournalIsFollowedByACheck_data();
    void hotJournalIsFollowedByACheck();

private:
    std::unique_ptr<ProgramFixture> m_fx;
    // Paths made unwritable during the current test. cleanup unlocks them even when a check failed
    // midway.
    QStringList m_locked;
};

void tst_BadFiles::cleanup()
{
    for (const QString &path : std::as_const(m_locked))
        setWritable(path, true);
    m_locked.clear();
    m_fx.reset();
}

// Starts with no file. Just showing the customer window must make one without any message, with
// its single counter row and nothing else in the folder.
void tst_BadFiles::missingFileIsMade()
{
    QVERIFY(!QFileInfo::exists(m_fx->databasePath()));
    auto w = std::make_unique<Customer>(m_fx->session());
    Drive::showActive(w.get());
    QCOMPARE(m_fx->messages().texts(), QStringList());
    QVERIFY(QFileInfo::exists(m_fx->databasePath()));
    QCOMPARE(m_fx->value(QStringLiteral("SELECT COUNT(*) FROM CREATEINVNUM")), QStringLiteral("1"));
    // Nothing but the file itself is left beside it.
    QCOMPARE(QDir(m_fx->dir()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("quorvo-e.mdb")});
}

// said must appear in every message shown. readable says whether the customer list still fills,
// which is true only where reading works but writing is refused.
void tst_BadFiles::refusedFile_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("said");  // what every message must say
    QTest::addColumn<bool>("readable"); // the customer list still shows
    QTest::newRow("wrong password") << "password"
                                    << "the password is not valid for it" << false;
    QTest::newRow("text file") << "text"
                               << "is not a Quorvo database" << false;
    QTest::newRow("empty file") << "empty"
                                << "is not a Quorvo database" << false;
    QTest::newRow("another program's database") << "foreign"
                                                << "is not a Quorvo database" << false;
    QTest::newRow("cut to its header") << "header"
                                       << "damaged" << false;
    QTest::newRow("cut in half") << "half"
                                 << "damaged" << false;
    QTest::newRow("page size bytes of the header damaged") << "pagesize"
                                                           << "is damaged" << false;
    QTest::newRow("a table missing") << "notable"
                                     << "is damaged (the table InvTerms is missing)" << false;
    QTest::newRow("a table of another shape")
        << "shape"
        << "is damaged (the table Customer does not have its fields)" << false;
    QTest::newRow("read-only file") << "rofile"
                                    << "cannot be written" << true;
    QTest::newRow("read-only folder") << "rodir"
                                      << "cannot be written" << true;
    QTest::newRow("missing file, read-only folder") << "rodirmissing"
                                                    << "could not be created" << false;
}

void tst_BadFiles::refusedFile()
{
    QFETCH(QString, state);
    QFETCH(QString, said);
    QFETCH(bool, readable);
    const QString path = m_fx->databasePath();
    // Every state except the missing file starts from a working file holding one customer and
    // forty invoices, which the damage then acts on.
    if (state != QLatin1String("rodirmissing")) {
        addCustomer(QStringLiteral("ACE-1"), QStringLiteral("Acme Supply"));
        for (int i = 0; i < 40; ++i)
            addInvoice(1001 + i, QStringLiteral("ACE-1"), Money::fromUnits(100 + i));
    }
    if (state == QLatin1String("password")) {
        QFile::remove(path);
        // A whole, valid database that only another password opens.
        Database::createFile(path, QStringLiteral("not the password"));
    } else if (state == QLatin1String("text")) {
        writeBytes(path, "Quorvo invoices, 2026\nACE-1,Acme Supply\n");
    } else if (state == QLatin1String("empty")) {
        writeBytes(path, QByteArray());
    } else if (state == QLatin1String("foreign")) {
        QFile::remove(path);
        sqlite3 *raw = nullptr;
        // A valid SQLite file with its own Customer table but none of the program's other tables.
        sqlite3_open(QFile::encodeName(path).constData(), &raw);
        sqlite3_exec(raw, "CREATE TABLE Customer (CustID TEXT); INSERT INTO Customer VALUES ('X')",
                     nullptr, nullptr, nullptr);
        sqlite3_close(raw);
    } else if (state == QLatin1String("pagesize")) {
        QByteArray all = bytesOf(path);
        // Bytes 16 and 17 of the SQLite header hold the page size, big-endian.
        all[16] = 0x00;
        all[17] = 0x07; // no power of two
        writeBytes(path, all);
    } else if (state == QLatin1String("notable")) {
        // The rest of the file stays valid, so the message must name the one table that is
        // missing.
        QVERIFY(Damage::exec(path, "DROP TABLE InvTerms"));
    } else if (state == QLatin1String("shape")) {
        // Renaming one column keeps the table but breaks the field list the program expects.
        QVERIFY(Damage::exec(path, "ALTER TABLE Customer RENAME COLUMN CustFax TO Fax"));
    } else if (state == QLatin1String("header")) {
        // Keeps only the 100-byte SQLite header, with no pages after it.
        writeBytes(path, bytesOf(path).left(100));
    } else if (state == QLatin1String("half")) {
        const QByteArray all = bytesOf(path);
        writeBytes(path, all.left(all.size() / 2));
    } else if (state == QLatin1String("rofile") || state.startsWith(QLatin1String("rodir"))) {
        if (state == QLatin1String("rodirmissing"))
            QFile::remove(path);
        // rofile locks the file itself; both folder states lock the directory, where no journal or
        // new file can then be made.
        const QString target = state == QLatin1String("rofile") ? path : m_fx->dir();
        if (!setWritable(target, false))
            QSKIP("this file system cannot make a file read-only for this user");
        m_locked << target;
    }
    // Taken after the damage is done, so any later change comes from the window.
    const QByteArray bytes = bytesOf(path);
    const bool existed = QFileInfo::exists(path);

    // Open the window (it reads the list), have a number made (a write),
    // then press Create with everything filled in (another write).
    auto w = std::make_unique<Customer>(m_fx->session());
    Drive::showActive(w.get());
    auto *combo = Drive::child<QComboBox>(w.get(), "combCustID");
    // Showing the window reads the customer list, and the combo's count shows whether that read
    // worked.
    QCOMPARE(combo->count() > 0, readable);
    auto *name = Drive::child<QLineEdit>(w.get(), "Text1");
    Drive::type(name, QStringLiteral("Zeta Works"));
    Drive::tab(name);
    Drive::child<QLineEdit>(w.get(), "txtID")->setText(QStringLiteral("ZKS-9"));
    const char *boxes[] = {"Text2", "Text3", "Text4", "Text5", "Text6"};
    for (const char *box : boxes)
        Drive::child<QLineEdit>(w.get(), box)->setText(QStringLiteral("x"));
    QVERIFY(Drive::pressToolbarKey(Drive::child<QToolBar>(w.get(), "Toolbar1"),
                                   QStringLiteral("Create")));

    const QStringList texts = m_fx->messages().texts();
    // At least two messages are expected, one for the number made on tab and one for Create, and
    // each must carry the expected text.
    QVERIFY2(texts.size() >= 2, qPrintable(texts.join(u'|'))); // the number and the record
    for (const QString &text : texts)
        QVERIFY2(text.contains(said), qPrintable(text));
    // The typed name survives the refusal, so the user loses no input.
    QCOMPARE(name->text(), QStringLiteral("Zeta Works"));
    // The file is neither made nor removed, stays byte for byte the same, and has no rollback
    // journal left beside it.
    QCOMPARE(QFileInfo::exists(path), existed);
    QVERIFY2(bytesOf(path) == bytes, "the refused file was changed");
    QCOMPARE(QFileInfo::exists(path + QStringLiteral("-journal")), false);
}

void tst_BadFiles::hotJournalIsFollowedByACheck_data()
{
    QTest::addColumn<bool>("journal"); // a copy stopped in the middle of a write left one
    QTest::addColumn<bool>("damaged"); // the file holds damage besides
    QTest::addColumn<bool>("opens");
    QTest::newRow("journal, no damage") << true << false << true;
    QTest::newRow("journal and damage") << true << true << false;
    // Without a journal the check is not run on opening (Check Database finds it).
    QTest::newRow("damage, no journal") << false << true << true;
}

// With a hot journal, opening must roll it back and then run the integrity check. Damage found by
// that check makes open throw Corrupt, while a clean file opens with the stopped update undone.
void tst_BadFiles::hotJournalIsFollowedByACheck()
{
    QFETCH(bool, journal);
    QFETCH(bool, damaged);
    QFETCH(bool, opens);
    const QString path = m_fx->databasePath();
    addCustomer(QStringLiteral("ACE-1"), QStringLiteral("Acme Supply"));
    for (int i = 0; i < 300; ++i)
        addInvoice(1001 + i, QStringLiteral("ACE-1"), Money::fromUnits(100 + i));
    if (damaged)
        QVERIFY(Damage::addUnusedPage(path));
    if (journal) {
        QVERIFY(Damage::leaveHotJournal(
            path, "UPDATE ARINVOICE SET Comm = printf('%.140c', 'x'), Total = 0"));
    }
    try {
        Database db = Database::open();
        // Reaching this line when opens is false means a damaged file was accepted after the
        // rollback.
        QVERIFY2(opens, "a damaged file opened after a journal was rolled back");
        // What the stopped write had begun is undone.
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM ARINVOICE WHERE Total = 0")),
                 std::optional<qint64>(0));
    } catch (const DbError &e) {
        QVERIFY2(!opens, qPrintable(e.message()));
        // The refusal must be classed as corruption, with a message the user can read.
        QCOMPARE(e.kind(), DbError::Kind::Corrupt);
        QVERIFY2(e.message().contains(QStringLiteral("is damaged")), qPrintable(e.message()));
    }
    // Whether it opened or was refused, no journal remains afterwards.
    QVERIFY(!QFileInfo::exists(path + QStringLiteral("-journal")));
}

QTEST_MAIN(tst_BadFiles)
#include "tst_badfiles.moc"
