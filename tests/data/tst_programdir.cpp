/*
 * Tests how ProgramDir chooses the database file, the reports folder and the help file, using a
 * program folder and a user data folder that both sit inside a new temporary root for each test.
 * init points ProgramDir at a writable "portable" folder and a user data folder, and clears any
 * named file. cleanup makes the program folder writable again and resets every ProgramDir setting,
 * so no test inherits another's state. Each test changes the layout, the permissions or the named
 * file, then checks the paths ProgramDir reports, the file Database::open creates, and where
 * MaintenanceStore compacts.
 */
#include "data/database.h"
#include "data/maintenancestore.h"
#include "data/programdir.h"
#include "data/session.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

// Creates an empty file at path, first making any missing parent folders. If the open fails,
// QVERIFY marks the test failed and returns only from this helper, so the caller keeps running.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

} // namespace

// Which database file the program works on, and where it finds its
// report definitions and help.
class tst_ProgramDir : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void choiceOfFile_data();
    void choiceOfFile();
    void firstOpenCreatesTheFileWhereChosen();
    void programFilesBesideOrInstalled();
    void compactingWorksBesideTheFileInUse();

private:
    // Held by pointer so cleanup can delete the whole tree only after write permission is
    // restored.
    std::unique_ptr<QTemporaryDir> m_root;
    // choiceOfFile reassigns this to the folder it may make read-only, so cleanup restores
    // permissions on the right folder.
    QString m_program;
    QString m_userData;
};

void tst_ProgramDir::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_program = m_root->filePath(QStringLiteral("portable"));
    m_userData = m_root->filePath(QStringLiteral("home/.local/share/Quorvo"));
    QDir().mkpath(m_program);
    ProgramDir::setPath(m_program);
    ProgramDir::setUserDataPath(m_userData);
    // An empty name clears any named file, so each test starts with the file chosen from the
    // folders.
    ProgramDir::setDatabaseFile(QString());
}

void tst_ProgramDir::cleanup()
{
    // Read-only folders must be writable again for the temporary dir to go.
    QFile::setPermissions(m_program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ProgramDir::setPath(QString());
    ProgramDir::setUserDataPath(QString());
    ProgramDir::setDatabaseFile(QString());
    // Drops any fake writability check a test installed for a root user.
    ProgramDir::setWritableCheck(nullptr);
    m_root.reset();
}

void tst_ProgramDir::choiceOfFile_data()
{
    QTest::addColumn<QString>("layout");
    // True puts an empty quorvo-e.mdb beside the program before the choice is made.
    QTest::addColumn<bool>("fileBeside");
    // True leaves the program folder readable and searchable but not writable.
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("expected"); // relative to the temporary root
    QTest::addColumn<int>("place");

    using P = ProgramDir::DatabasePlace;
    // A file already beside a portable program is used even though the folder is read-only.
    QTest::newRow("portable folder with the file")
        << "portable" << true << true << QString() << "portable/quorvo-e.mdb"
        << int(P::ProgramFolder);
    QTest::newRow("writable portable folder") << "portable" << false << false << QString()
                                              << "portable/quorvo-e.mdb" << int(P::ProgramFolder);
    QTest::newRow("read-only program folder")
        << "portable" << false << true << QString() << "home/.local/share/Quorvo/quorvo-e.mdb"
        << int(P::UserData);
    QTest::newRow("installed under a prefix")
        << "prefix/bin" << false << false << QString() << "home/.local/share/Quorvo/quorvo-e.mdb"
        << int(P::UserData);
    // In the installed layout, a file lying beside bin is ignored and the user data folder is
    // used.
    QTest::newRow("installed, a stray file beside it is not used")
        << "prefix/bin" << true << false << QString() << "home/.local/share/Quorvo/quorvo-e.mdb"
        << int(P::UserData);
    // A named file takes the Named place and overrides both folders.
    QTest::newRow("--database wins over a file beside the program")
        << "portable" << true << false << "elsewhere/books.mdb"
        << "elsewhere/books.mdb" << int(P::Named);
    QTest::newRow("--database for an installed program")
        << "prefix/bin" << false << true << "elsewhere/books.mdb"
        << "elsewhere/books.mdb" << int(P::Named);
}

void tst_ProgramDir::choiceOfFile()
{
    QFETCH(QString, layout);
    QFETCH(bool, fileBeside);
    QFETCH(bool, readOnly);
    QFETCH(QString, named);
    QFETCH(QString, expected);
    QFETCH(int, place);

    const QString program = m_root->filePath(layout);
    QDir().mkpath(program);
    // Adding share/quorvo/Reports next to prefix/bin gives the installed layout; the portable rows
    // have no such folder.
    if (layout.startsWith(QLatin1String("prefix")))
        QDir().mkpath(m_root->filePath(QStringLiteral("prefix/share/quorvo/Reports")));
    if (fileBeside)
        touch(program + QStringLiteral("/quorvo-e.mdb"));
    if (readOnly) {
        QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);
        // root may write anywhere, so the folder's mode alone says nothing.
        if (::geteuid() == 0)
            ProgramDir::setWritableCheck([](const QString &) { return false; });
    }
    m_program = program;
    ProgramDir::setPath(program);
    if (!named.isEmpty())
        ProgramDir::setDatabaseFile(m_root->filePath(named));

    // For "read-only program folder" this expects the path home/.local/share/Quorvo/quorvo-e.mdb
    // under the root.
    QCOMPARE(ProgramDir::databasePath(), m_root->filePath(expected));
    QCOMPARE(int(ProgramDir::databasePlace()), place);
    QCOMPARE(ProgramDir::databaseFolder(), QFileInfo(m_root->filePath(expected)).absolutePath());
    // Choosing the user data place must also create that folder, so opening the file does not fail
    // for a missing parent.
    if (place == int(ProgramDir::DatabasePlace::UserData))
        QVERIFY(QFileInfo(m_userData).isDir()); // ready for the first open
}

void tst_ProgramDir::firstOpenCreatesTheFileWhereChosen()
{
    // The failure a new user met: a program folder that cannot be written
    // left the program without a file. Now the books go to the data folder.
    QFile::setPermissions(m_program, QFile::ReadOwner | QFile::ExeOwner);
    if (::geteuid() == 0)
        ProgramDir::setWritableCheck([](const QString &) { return false; });
    ProgramDir::setPath(m_program);
    {
        // The inner scope closes the database before the file checks below. The new file must
        // already hold its starting InvTerms rows.
        Database db = Database::open();
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM InvTerms")).value_or(0), 6);
    }
    QVERIFY(QFile::exists(m_userData + QStringLiteral("/quorvo-e.mdb")));
    QVERIFY(!QFile::exists(m_program + QStringLiteral("/quorvo-e.mdb")));

    // The choice holds for the whole run: every part works on one file.
    QFile::setPermissions(m_program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // After the folder is writable again and a file exists beside the program, the path still
    // points to the user data file. The choice is not redone.
    touch(m_program + QStringLiteral("/quorvo-e.mdb"));
    QCOMPARE(ProgramDir::databasePath(), m_userData + QStringLiteral("/quorvo-e.mdb"));
}

void tst_ProgramDir::programFilesBesideOrInstalled()
{
    // Installed: bin/quorvo with share/quorvo/Reports and the help there.
    const QString bin = m_root->filePath(QStringLiteral("usr/bin"));
    const QString share = m_root->filePath(QStringLiteral("usr/share/quorvo"));
    QDir().mkpath(bin);
    QDir().mkpath(share + QStringLiteral("/Reports"));
    touch(share + QStringLiteral("/quorvohelp.chm"));
    ProgramDir::setPath(bin);
    // A share/quorvo/Reports folder and help file beside bin make the program count as installed.
    QVERIFY(ProgramDir::isInstalled());
    QCOMPARE(ProgramDir::reportsPath(), share + QStringLiteral("/Reports"));
    QCOMPARE(ProgramDir::helpFilePath(), share + QStringLiteral("/quorvohelp.chm"));

    // Beside the program wins: a portable copy carries its own.
    QDir().mkpath(bin + QStringLiteral("/Reports"));
    touch(bin + QStringLiteral("/quorvohelp.chm"));
    QCOMPARE(ProgramDir::reportsPath(), bin + QStringLiteral("/Reports"));
    QCOMPARE(ProgramDir::helpFilePath(), bin + QStringLiteral("/quorvohelp.chm"));

    // Missing everywhere: the place beside the program, so a message names it.
    ProgramDir::setPath(m_program);
    QVERIFY(!ProgramDir::isInstalled());
    QCOMPARE(ProgramDir::reportsPath(), m_program + QStringLiteral("/Reports"));
    QCOMPARE(ProgramDir::helpFilePath(), m_program + QStringLiteral("/quorvohelp.chm"));
}

void tst_ProgramDir::compactingWorksBesideTheFileInUse()
{
    const QString elsewhere = m_root->filePath(QStringLiteral("elsewhere"));
    QDir().mkpath(elsewhere);
    ProgramDir::setDatabaseFile(elsewhere + QStringLiteral("/books.mdb"));
    Session session;
    session.db(); // creates it
    // The compaction scratch file goes next to the named file, not into the program folder.
    QCOMPARE(MaintenanceStore::compactTempPath(), elsewhere + QStringLiteral("/quorvo1.mdb"));
    MaintenanceStore(session).compact();
    QVERIFY(QFile::exists(elsewhere + QStringLiteral("/books.mdb")));
    QVERIFY(!QFile::exists(elsewhere + QStringLiteral("/quorvo1.mdb")));
    // Neither compacting nor opening wrote anything into the program folder.
    QVERIFY(QDir(m_program).isEmpty());

    // A backup onto the file in use is refused, wherever that file is.
    const auto r = MaintenanceStore(session).backupTo(elsewhere + QStringLiteral("/books.mdb"));
    QCOMPARE(int(r.outcome), int(MaintenanceStore::BackupOutcome::PermissionDenied));
}

QTEST_MAIN(tst_ProgramDir)
#include "tst_programdir.moc"
