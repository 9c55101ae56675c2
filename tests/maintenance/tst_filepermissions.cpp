// A compacted file and a backup keep the database file's mode, owner and
// group, and their temporary copies are private until renamed. Run as root
// the program also runs itself as an unprivileged user, where the file
// system's permissions apply as they do to a clerk.
#include "app/mdiiv.h"
#include "data/database.h"
#include "data/maintenancestore.h"
#include "maintenance/backup.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

#include <cerrno>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Set in the child's environment by asAnUnprivilegedUser, so the child skips that test instead of
// starting another child.
const char *const childMark = "QUORVO_UNPRIVILEGED_RUN";

// Permission bits and the owning user and group of a file; the defaulted == compares all three.
struct Owner
{
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    bool operator==(const Owner &) const = default;
};

Owner ownerOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // Masking with 07777 keeps the set-id and sticky bits along with rwx but drops the file-type
    // bits; a failed stat gives an all-zero Owner.
    return {mode_t(st.st_mode & 07777), st.st_uid, st.st_gid};
}

QString describe(const Owner &o)
{
    // Prints the mode as four octal digits, so 0640 shows as "0640", followed by uid:gid;
    // comparing these strings makes a mismatch readable in the log.
    return QStringLiteral("%1 %2:%3").arg(o.mode, 4, 8, QLatin1Char('0')).arg(o.uid).arg(o.gid);
}

// A group other than the user's own where the user may give files to one.
gid_t otherGroup()
{
    // Root may give a file to any group, so the users group is used when it exists. A non-root
    // owner may only choose a group it belongs to, so the effective group is used then.
    if (::geteuid() == 0) {
        if (const group *g = ::getgrnam("users"))
            return g->gr_gid;
    }
    return ::getegid();
}

QList<Backup *> backupWindows()
{
    QList<Backup *> out;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *b = qobject_cast<Backup *>(w))
            out << b;
    }
    return out;
}

} // namespace

class tst_FilePermissions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void keepModeOwnerAndGroup_data();
    void keepModeOwnerAndGroup();
    void temporaryCopiesArePrivate();
    void unwritableFolderIsToldSo();
    void asAnUnprivilegedUser();

private:
    void backUp(const QString &target);

    std::unique_ptr<ProgramFixture> m_fx;
    // Recreated for each test, because unwritableFolderIsToldSo changes the folder's mode.
    std::unique_ptr<QTemporaryDir> m_target;
    QPointer<MDIIV> m_main;
};

void tst_FilePermissions::init()
{
    m_fx = std::make_unique<ProgramFixture>();
    m_target = std::make_unique<QTemporaryDir>();
    m_main = new MDIIV;
    Fixtures::addCustomer(QStringLiteral("ACE-1"), QStringLiteral("Acme Supply"));
}

void tst_FilePermissions::cleanup()
{
    Database::setStatementHook(nullptr);
    Backup::setCopyWriter(nullptr);
    for (Backup *b : backupWindows())
        delete b;
    delete m_main.data();
    ::chmod(QFile::encodeName(m_target->path()).constData(), 0700);
    // The chmod just above gives back the write permission that unwritableFolderIsToldSo removed,
    // so the temporary folder can delete its files here.
    m_target.reset();
    m_fx.reset();
}

void tst_FilePermissions::backUp(const QString &target)
{
    m_main->menuItem(QStringLiteral("munBack"))->trigger();
    const auto windows = backupWindows();
    QCOMPARE(windows.size(), 1);
    // Sets the path and clicks the button directly, without typing into the box or showing the
    // window.
    Drive::child<QLineEdit>(windows.first(), "txtDrivePath")->setText(target);
    Drive::child<QPushButton>(windows.first(), "cmdBackup")->click();
}

void tst_FilePermissions::keepModeOwnerAndGroup_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("shareWithGroup"); // the file is given to another group
    // Three modes for each of compact and backup, six rows in all.
    for (const char *command : {"compact", "backup"}) {
        QTest::addRow("%s, private", command) << command << 0600 << false;
        QTest::addRow("%s, the clerks' group may write", command) << command << 0660 << true;
        QTest::addRow("%s, everyone may read", command) << command << 0644 << false;
    }
}

void tst_FilePermissions::keepModeOwnerAndGroup()
{
    QFETCH(QString, command);
    QFETCH(int, mode);
    QFETCH(bool, shareWithGroup);
    const QString db = m_fx->databasePath();
    const QByteArray native = QFile::encodeName(db);
    // As root the file belongs to someone else, as it does on a shared machine.
    if (::geteuid() == 0)
        QCOMPARE(::chown(native.constData(), 65534, uid_t(-1)), 0);
    // Passing -1 as an id to chown leaves that id unchanged, so here only the group changes, just
    // as only the owner changed above.
    if (shareWithGroup)
        QCOMPARE(::chown(native.constData(), uid_t(-1), otherGroup()), 0);
    QCOMPARE(::chmod(native.constData(), mode_t(mode)), 0);
    const Owner before = ownerOf(db);

    QString result = db;
    if (command == QLatin1String("compact")) {
        m_main->menuItem(QStringLiteral("mnuCompt"))->trigger();
        QCOMPARE(m_fx->messages().texts(), QStringList{"Database has been compacted!"});
    } else {
        result = m_target->filePath(QStringLiteral("quorvo.mdb"));
        backUp(result);
        QCOMPARE(m_fx->messages().texts(), QStringList{"Database has been backedup to: " + result});
    }
    // For compact the result is read at the database's own path.
    QCOMPARE(describe(ownerOf(result)), describe(before));
}

void tst_FilePermissions::temporaryCopiesArePrivate()
{
    // The database is readable by everyone; its copies in the making are not.
    QCOMPARE(::chmod(QFile::encodeName(m_fx->databasePath()).constData(), 0644), 0);
    QList<int> seen;
    const QString compacting = MaintenanceStore::compactTempPath();
    // At the VACUUM statement the compacting copy is being written, so its mode is recorded then;
    // a missing file would read as mode 0.
    Database::setStatementHook([&](const QString &sql) {
        if (sql.startsWith(QLatin1String("VACUUM")))
            seen << int(ownerOf(compacting).mode);
    });
    m_main->menuItem(QStringLiteral("mnuCompt"))->trigger();
    Database::setStatementHook(nullptr);
    // Each block write records the mode of the file descriptor that the backup writes to.
    Backup::setCopyWriter([&](int fd, const char *data, std::size_t size) {
        struct stat st;
        seen << (::fstat(fd, &st) == 0 ? int(st.st_mode & 07777) : -1);
        return ::write(fd, data, size) == ssize_t(size) ? 0 : errno;
    });
    backUp(m_target->filePath(QStringLiteral("quorvo.mdb")));

    // Two messages are expected, one for the compaction and one for the backup.
    QCOMPARE(m_fx->messages().shown().size(), size_t(2));
    QVERIFY(seen.size() >= 2);
    // Every recorded mode must be 600, even though the database itself is 0644.
    for (int mode : std::as_const(seen))
        QCOMPARE(QString::number(mode, 8), QStringLiteral("600"));
    // The finished backup carries the database's 0644 again.
    QCOMPARE(ownerOf(m_target->filePath(QStringLiteral("quorvo.mdb"))).mode, mode_t(0644));
}

void tst_FilePermissions::unwritableFolderIsToldSo()
{
    if (::geteuid() == 0)
        QSKIP("root may write into any folder; the unprivileged run below covers this");
    // 0500 leaves the folder readable and searchable but not writable.
    QCOMPARE(::chmod(QFile::encodeName(m_target->path()).constData(), 0500), 0);
    const QString target = m_target->filePath(QStringLiteral("quorvo.mdb"));
    backUp(target);
    const QString message = m_fx->messages().last();
    QVERIFY2(message.startsWith(QStringLiteral("The folder %1 cannot be written")
                                    .arg(QDir::toNativeSeparators(m_target->path()))),
             qPrintable(message));
    // The folder problem must not be reported with the same-directory message.
    QVERIFY(!message.contains(QStringLiteral("same directory")));
    QVERIFY(!QFile::exists(target));
}

void tst_FilePermissions::asAnUnprivilegedUser()
{
    if (qEnvironmentVariableIsSet(childMark))
        QSKIP("this is the unprivileged run");
    if (::geteuid() != 0)
        QSKIP("already running as an unprivileged user: the tests above ran as it");
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("setpriv is not installed");
    // The same tests again as nobody, in folders nobody may use.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(childMark), QStringLiteral("1"));
    // The child's temporary folder and home point to /tmp, which any user may write, and the
    // parent's runtime folder is not passed on.
    env.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
    env.insert(QStringLiteral("HOME"), QStringLiteral("/tmp"));
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // setpriv runs this same test program with real and effective user and group 65534 and no
    // supplementary groups.
    child.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                 QStringLiteral("--clear-groups"), QStringLiteral("--"),
                 QCoreApplication::applicationFilePath()});
    // Waits up to 120000 ms, that is two minutes.
    QVERIFY(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    // Success needs a normal exit with code 0 and the test log's Totals: line. The child must also
    // have run unwritableFolderIsToldSo instead of skipping it, because it is not root there.
    if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
        output.contains(QStringLiteral("Totals:"))) {
        QVERIFY2(!output.contains(QStringLiteral("SKIP   : tst_FilePermissions::unwritable")),
                 qPrintable(output));
        return;
    }
    // Permission denied with no Totals: line means the program could not start as that user, and
    // the test is skipped, not failed.
    if (output.contains(QStringLiteral("Permission denied")) &&
        !output.contains(QStringLiteral("Totals:")))
        QSKIP(qPrintable(QStringLiteral("nobody cannot run the test program here: ") + output));
    // Any other outcome fails with the child's merged output.
    QFAIL(qPrintable(output));
}

QTEST_MAIN(tst_FilePermissions)
#include "tst_filepermissions.moc"
