/*
 * Drives the Backup window the way a clerk would. The main window's backup menu item opens it, the
 * path box and buttons are filled and clicked, and the tests then check the messages shown, the
 * window's flags and lifetime, and the files left in a temporary target folder. Messages go
 * through MessageService, which the fixture answers by script; TopmostProbe takes its place where
 * a test must also know whether the window was still on top. Backup's static file-dialog and
 * copy-writer hooks let a test supply the browse answer and the write for each block, and cleanup
 * clears them because they outlive a test.
 */
#include "app/mdiiv.h"
#include "data/database.h"
#include "maintenance/backup.h"
#include "support/damage.h"
#include "support/testsupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>

#include <cerrno>
#include <sys/file.h>
#include <unistd.h>

namespace {

// A missing or unreadable file yields an empty array.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Inserts 200 customers in one committed transaction, so the database file grows past the 4096
// bytes that backupIsTheDatabaseByteForByte checks for.
void addRows()
{
    Database db = Database::open();
    Transaction tx(db);
    for (int i = 1; i <= 200; ++i) {
        db.insertRecord(
            QStringLiteral("Customer"),
            {{QStringLiteral("CustID"), QStringLiteral("CUS-%1").arg(i)},
             {QStringLiteral("CustName"), QStringLiteral("Customer number %1").arg(i)}});
    }
    tx.commit();
}

// Backup windows are top-level widgets, not MDI children, so they are looked for among the
// application's top-level widgets.
QList<Backup *> backupWindows()
{
    QList<Backup *> out;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *b = qobject_cast<Backup *>(w))
            out << b;
    }
    return out;
}

// Records, with each message, whether a Backup window was still on top.
class TopmostProbe : public ScriptedMessages
{
public:
    QList<bool> onTop;
    // Before answering, notes whether any open Backup window still has the stays-on-top flag, then
    // lets the scripted base class record the text and give its answer.
    Answer message(const QString &text, Buttons buttons, Icon icon) override
    {
        bool top = false;
        for (Backup *b : backupWindows())
            top = top || (b->windowFlags() & Qt::WindowStaysOnTopHint);
        onTop << top;
        return ScriptedMessages::message(text, buttons, icon);
    }
};

} // namespace

class tst_Backup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void windowLooksAsItShould();
    void emptyPathKeepsWindowOpen();
    void backupIsTheDatabaseByteForByte();
    void enterInPathBoxStartsBackup();
    void failures_data();
    void failures();
    void fullDiskLeavesNoFileUnderTheName();
    void damagedDatabaseIsNotCalledBackedUp();
    void leftoverPartsGoWhenNobodyWritesThem();
    void browseFillsPathAndCancelKeepsIt();
    void menuOpensOneWindowThatOutlivesExit();

private:
    // Triggers the backup menu item and returns the Backup window only when exactly one exists, so
    // a second window from the menu makes it null.
    Backup *open();
    QLineEdit *path(Backup *b) { return Drive::child<QLineEdit>(b, "txtDrivePath"); }
    QPushButton *button(Backup *b, const char *name) { return Drive::child<QPushButton>(b, name); }
    // Files in the target folder other than the database.
    QStringList targetFiles() const
    {
        return QDir(m_target.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Built anew in init and reset in cleanup, so each test gets its own program fixture and
    // database.
    std::unique_ptr<ProgramFixture> m_fx;
    // One folder serves every test of the class; cleanup deletes its files, hidden ones included,
    // so each test starts with it empty.
    QTemporaryDir m_target;
    // Guarded, so cleanup's delete does nothing if the main window is already gone.
    QPointer<MDIIV> m_main;
};

void tst_Backup::init()
{
    m_fx = std::make_unique<ProgramFixture>();
    m_main = new MDIIV;
    Drive::showActive(m_main);
    addRows();
}

void tst_Backup::cleanup()
{
    // These hooks are static on Backup, so leaving them set would change later tests.
    Backup::setFileDialog(nullptr);
    Backup::setCopyWriter(nullptr);
    // Backup windows have no parent, so deleting the main window would not remove them.
    for (Backup *b : backupWindows())
        delete b;
    delete m_main.data();
    m_fx.reset();
    for (const QString &f : targetFiles())
        QFile::remove(m_target.filePath(f));
}

Backup *tst_Backup::open()
{
    m_main->menuItem(QStringLiteral("munBack"))->trigger();
    const auto windows = backupWindows();
    return windows.size() == 1 ? windows.first() : nullptr;
}

void tst_Backup::windowLooksAsItShould()
{
    Backup *b = open();
    QVERIFY(b);
    QVERIFY(b->isVisible());
    QCOMPARE(b->windowTitle(), QStringLiteral("Backup Database"));
    QVERIFY(b->parent() == nullptr); // top-level, not inside the main window
    QVERIFY(b->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!(b->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(b->windowFlags() & Qt::WindowMaximizeButtonHint));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(b->minimumSize(), b->maximumSize());
    QVERIFY(!b->windowIcon().isNull());
    QCOMPARE(Drive::child<QLabel>(b, "Label1")->text(),
             QStringLiteral("Please select a directory and drive to back up the database or type "
                            "in the drive and path."));
    QCOMPARE(Drive::child<QLabel>(b, "Label2")->text(), QStringLiteral("Exapmle: C:\\quorvo.mdb"));
    QCOMPARE(button(b, "cmdBrowes")->text(), QStringLiteral("Browes"));
    QCOMPARE(button(b, "cmdBackup")->text(), QStringLiteral("Backup"));
    QVERIFY(path(b)->text().isEmpty());
    // Centred over the main window.
    QVERIFY((b->frameGeometry().center() - m_main->frameGeometry().center()).manhattanLength() <=
            2);
}

void tst_Backup::emptyPathKeepsWindowOpen()
{
    // The probe is installed before the window opens, and the fixture's own service is put back
    // right after the click, so only this click's message is recorded.
    TopmostProbe probe;
    MessageService::install(&probe);
    Backup *b = open();
    Drive::showActive(b);
    QTest::mouseClick(button(b, "cmdBackup"), Qt::LeftButton);
    MessageService::install(&m_fx->messages());
    QCOMPARE(probe.texts(), QStringList{"Please enter a directory path to save the database to!"});
    QCOMPARE(probe.onTop, QList<bool>{true}); // still on top while it says so
    QVERIFY(b->isVisible());
    // Focus is expected back in the path box after the message.
    QCOMPARE(QApplication::focusWidget(), path(b));
}

void tst_Backup::backupIsTheDatabaseByteForByte()
{
    TopmostProbe probe;
    MessageService::install(&probe);
    QPointer<Backup> b = open();
    const QString target = m_target.filePath(QStringLiteral("quorvo.mdb"));
    // An older backup under the name is replaced.
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("last week's backup");
    old.close();

    Drive::showActive(b);
    Drive::type(path(b), target);
    QTest::mouseClick(button(b, "cmdBackup"), Qt::LeftButton);
    MessageService::install(&m_fx->messages());
    QCOMPARE(probe.texts(), QStringList{"Database has been backedup to: " + target});
    QCOMPARE(probe.onTop, QList<bool>{false}); // the message comes after on-top ended
    // No override cursor may remain once the backup has finished.
    QVERIFY(!QGuiApplication::overrideCursor());
    // The window goes away through a deferred delete, so pending deletes are run before the
    // QPointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(b.isNull()); // the window closed
    const QByteArray database = contents(m_fx->databasePath());
    QVERIFY(database.size() > 4096);
    QCOMPARE(contents(target), database);
    QCOMPARE(targetFiles(), QStringList{"quorvo.mdb"}); // no temporary file left
    // Besides matching byte for byte, the backup must open as a database with the program's
    // password.
    QVERIFY_DB(Database::open(target, DatabaseFile::password()));
}

void tst_Backup::enterInPathBoxStartsBackup()
{
    QPointer<Backup> b = open();
    Drive::showActive(b);
    const QString target = m_target.filePath(QStringLiteral("by-enter.mdb"));
    Drive::type(path(b), target);
    // Return in the path box starts the same backup as the button.
    QTest::keyClick(path(b), Qt::Key_Return);
    QCOMPARE(m_fx->messages().texts(), QStringList{"Database has been backedup to: " + target});
    QCOMPARE(contents(target), contents(m_fx->databasePath()));
}

void tst_Backup::failures_data()
{
    QTest::addColumn<QString>("destination"); // {target} and {db} are replaced
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("linkTo"); // {target}/link.mdb is made a link to this first

    const QString validPath = QStringLiteral("Please enter a valid path!");
    // Both a missing folder and a plain file used as a folder report Path not found; failures()
    // creates file.txt for the second row.
    QTest::newRow("folder that does not exist") << "{target}/missing/quorvo.mdb"
                                                << "Path not found"
                                                << "";
    QTest::newRow("a file where a folder should be") << "{target}/file.txt/quorvo.mdb"
                                                     << "Path not found"
                                                     << "";
    // An existing folder, or a path that ends in a slash, has no file name to write to.
    QTest::newRow("an existing folder") << "{target}" << validPath << "";
    QTest::newRow("no file name") << "{target}/" << validPath << "";
    const QString sameFolder =
        QStringLiteral("You can not save the database in the same directory as this program,\n"
                       "please select a different directory to backup the database!");
    // The engine would take a copy beside the database under these names
    // for its own and delete it.
    QTest::newRow("the database itself") << "{db}" << sameFolder << "";
    QTest::newRow("its journal") << "{db}-journal" << sameFolder << "";
    QTest::newRow("its write-ahead log") << "{db}-wal" << sameFolder << "";
    QTest::newRow("its shared-memory file") << "{db}-shm" << sameFolder << "";
    // {dir} is the database's folder, so this row names quorvo1.mdb beside the database.
    QTest::newRow("the compacting copy") << "{dir}/quorvo1.mdb" << sameFolder << "";
    // A link in the target folder that points to the journal or to the database gets the same
    // message, and the test then checks that the link is left as it was.
    QTest::newRow("a link to its journal") << "{target}/link.mdb" << sameFolder << "{db}-journal";
    QTest::newRow("a link to the database") << "{target}/link.mdb" << sameFolder << "{db}";
}

void tst_Backup::failures()
{
    QFETCH(QString, destination);
    QFETCH(QString, message);
    QFETCH(QString, linkTo);
    QFile file(m_target.filePath(QStringLiteral("file.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QByteArray database = contents(m_fx->databasePath());
    // Placeholders are filled in both the destination and the link target; {dir} becomes the
    // fixture's database folder.
    for (QString *text : {&destination, &linkTo}) {
        text->replace(QStringLiteral("{target}"), m_target.path());
        text->replace(QStringLiteral("{db}"), m_fx->databasePath());
        text->replace(QStringLiteral("{dir}"), m_fx->dir());
    }
    const QString link = m_target.filePath(QStringLiteral("link.mdb"));
    // Makes link.mdb a symbolic link to linkTo before the backup is tried.
    if (!linkTo.isEmpty())
        QVERIFY(QFile::link(linkTo, link));

    QPointer<Backup> b = open();
    Drive::showActive(b);
    Drive::type(path(b), destination);
    QTest::mouseClick(button(b, "cmdBackup"), Qt::LeftButton);
    QCOMPARE(m_fx->messages().texts(), QStringList{message});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The window closes after each of these messages.
    QVERIFY(b.isNull());
    if (!linkTo.isEmpty()) {
        QCOMPARE(QFileInfo(link).symLinkTarget(), linkTo); // still the link it was
        QFile::remove(link);
    }
    // The target folder keeps only the file.txt made above, with no backup and no part file.
    QCOMPARE(targetFiles(), QStringList{"file.txt"});
    QCOMPARE(contents(m_fx->databasePath()), database);
    // The database folder must still list only quorvo-e.mdb, so no journal, log or copy is left
    // beside it.
    QCOMPARE(QDir(m_fx->dir()).entryList(QDir::Files | QDir::Hidden), QStringList{"quorvo-e.mdb"});
}

void tst_Backup::fullDiskLeavesNoFileUnderTheName()
{
    // The disk fills up after the first block.
    int calls = 0;
    // The writer returns 0 on success and an errno value on failure. The first call writes for
    // real, and every later call reports ENOSPC.
    Backup::setCopyWriter([&calls](int fd, const char *data, std::size_t size) {
        if (calls++ > 0)
            return ENOSPC;
        return ::write(fd, data, size) == ssize_t(size) ? 0 : errno;
    });
    QPointer<Backup> b = open();
    Drive::showActive(b);
    const QString target = m_target.filePath(QStringLiteral("quorvo.mdb"));
    Drive::type(path(b), target);
    QTest::mouseClick(button(b, "cmdBackup"), Qt::LeftButton);
    // More than one call shows that the copy went on to a second block, where the disk filled.
    QVERIFY(calls > 1);
    QCOMPARE(m_fx->messages().texts(), QStringList{"Disk is full!"});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(b.isNull());
    QVERIFY(targetFiles().isEmpty()); // neither the name nor a temporary file
}

void tst_Backup::damagedDatabaseIsNotCalledBackedUp()
{
    // The copy is checked before the backup counts as made.
    QVERIFY(Damage::addUnusedPage(m_fx->databasePath()));
    QPointer<Backup> b = open();
    Drive::showActive(b);
    const QString target = m_target.filePath(QStringLiteral("quorvo.mdb"));
    Drive::type(path(b), target);
    QTest::mouseClick(button(b, "cmdBackup"), Qt::LeftButton);
    // Only the last message is read; it must name the target, say the copy failed its check and
    // point to Check Database.
    const QString message = m_fx->messages().last();
    QVERIFY2(
        message.startsWith(QStringLiteral("The database could not be backed up to ") + target) &&
            message.contains(QStringLiteral("the copy failed its check")) &&
            message.contains(QStringLiteral("Check Database")),
        qPrintable(message));
    // A copy that fails its check is left neither under the name nor as a part file.
    QVERIFY(targetFiles().isEmpty());
}

void tst_Backup::leftoverPartsGoWhenNobodyWritesThem()
{
    // What a backup stopped by force left, and one another copy is still writing.
    const QString stale = m_target.filePath(QStringLiteral(".quorvo.mdb.part-0badc0de"));
    const QString live = m_target.filePath(QStringLiteral(".other.mdb.part-1234abcd"));
    const QString foreign = m_target.filePath(QStringLiteral("notes.part-0badc0de"));
    // Each file gets content, then a modification time an hour back so that none looks freshly
    // written; the file is reopened because setFileTime needs an open file.
    for (const QString &f : {stale, live, foreign}) {
        QFile file(f);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("half a copy");
        file.close();
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                 QFileDevice::FileModificationTime));
    }
    QFile writing(live);
    QVERIFY(writing.open(QIODevice::ReadWrite));
    // The exclusive flock held on the live part is what marks it as still being written.
    QCOMPARE(::flock(writing.handle(), LOCK_EX), 0);

    QPointer<Backup> b = open();
    Drive::showActive(b);
    const QString target = m_target.filePath(QStringLiteral("quorvo.mdb"));
    Drive::type(path(b), target);
    QTest::mouseClick(button(b, "cmdBackup"), Qt::LeftButton);
    QCOMPARE(m_fx->messages().texts(), QStringList{"Database has been backedup to: " + target});
    // The stale part is removed, while the locked part and notes.part-0badc0de stay beside the new
    // backup.
    QCOMPARE(targetFiles(),
             (QStringList{".other.mdb.part-1234abcd", "notes.part-0badc0de", "quorvo.mdb"}));
}

void tst_Backup::browseFillsPathAndCancelKeepsIt()
{
    QString answer = QStringLiteral("/media/usb/quorvo.mdb");
    int asked = 0;
    // The hook answers in place of the browse dialog; an empty answer is how Cancel is given here,
    // and the path box must then keep its text.
    Backup::setFileDialog([&](QWidget *parent) {
        ++asked;
        Q_UNUSED(parent);
        return answer;
    });
    Backup *b = open();
    QTest::mouseClick(button(b, "cmdBrowes"), Qt::LeftButton);
    QCOMPARE(path(b)->text(), QStringLiteral("/media/usb/quorvo.mdb"));
    answer.clear(); // Cancel
    QTest::mouseClick(button(b, "cmdBrowes"), Qt::LeftButton);
    // The hook was asked on both clicks, and no message was shown for either.
    QCOMPARE(asked, 2);
    QCOMPARE(path(b)->text(), QStringLiteral("/media/usb/quorvo.mdb"));
    QVERIFY(m_fx->messages().shown().empty());
    QVERIFY(b->isVisible());
}

void tst_Backup::menuOpensOneWindowThatOutlivesExit()
{
    Backup *first = open();
    QVERIFY(first);
    QCOMPARE(open(), first);                               // shown again, still one
    QVERIFY(m_main->mdiArea()->subWindowList().isEmpty()); // not a child window

    QPointer<Backup> guard(first);
    // Exiting from the main menu, even after pending deletes run, must leave the Backup window
    // open and visible.
    m_main->menuItem(QStringLiteral("mnuExit"))->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard && guard->isVisible());
    // Closing the Backup window itself deletes it once deferred deletes run.
    guard->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard.isNull());
}

// Creates a QApplication, which the widget tests need.
QTEST_MAIN(tst_Backup)
#include "tst_backup.moc"
