#include "app/mdiiv.h"
#include "data/database.h"
#include "data/programdir.h"
#include "data/safetycopy.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <unistd.h>

namespace {

const QDateTime kStart(QDate(2026, 12, 12), QTime(17, 45, 0));

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void addCustomer(int n)
{
    Database db = Database::open();
    db.insertRecord(QStringLiteral("Customer"),
                    {{QStringLiteral("CustID"), QStringLiteral("CUS-%1").arg(n)},
                     {QStringLiteral("CustName"), QStringLiteral("Customer %1").arg(n)}});
}

QStringList backupFolderNames()
{
    return QDir(ProgramDir::backupsPath())
        .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

// Copies of the books made without asking when the program ends.
class tst_SafetyCopy : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void madeWhenChangedNotWhenUnchanged();
    void noFileNoCopy();
    void newestTenKept();
    void fullDiskLeavesNoHalfMadeCopy();
    void quittingMakesOneAndShowsAFailure();

private:
    std::unique_ptr<ProgramFixture> m_fx;
};

void tst_SafetyCopy::init()
{
    m_fx = std::make_unique<ProgramFixture>();
}

void tst_SafetyCopy::cleanup()
{
    m_fx.reset();
}

void tst_SafetyCopy::madeWhenChangedNotWhenUnchanged()
{
    addCustomer(1);
    const auto first = SafetyCopy::makeIfChanged(m_fx->session(), kStart);
    QCOMPARE(int(first.status), int(SafetyCopy::Result::Status::Made));
    QCOMPARE(QFileInfo(first.file).fileName(), QStringLiteral("quorvo-e-2026-12-12-174500.mdb"));
    QCOMPARE(QFileInfo(first.file).absolutePath(),
             m_fx->dir() + QStringLiteral("/userdata/backups"));
    QCOMPARE(contents(first.file), contents(m_fx->databasePath()));
    // The user's alone.
    QVERIFY(!(QFileInfo(ProgramDir::backupsPath()).permissions() &
              (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
               QFile::WriteOther | QFile::ExeOther)));

    // Nothing written since: no second copy.
    const auto again = SafetyCopy::makeIfChanged(m_fx->session(), kStart.addSecs(60));
    QCOMPARE(int(again.status), int(SafetyCopy::Result::Status::Unchanged));
    QCOMPARE(again.file, first.file);
    QCOMPARE(SafetyCopy::copies().size(), 1);

    // A change, however small, makes a new one; the old one stays as it was.
    const QByteArray before = contents(first.file);
    addCustomer(2);
    const auto changed = SafetyCopy::makeIfChanged(m_fx->session(), kStart.addSecs(120));
    QCOMPARE(int(changed.status), int(SafetyCopy::Result::Status::Made));
    QCOMPARE(QFileInfo(changed.file).fileName(), QStringLiteral("quorvo-e-2026-12-12-174700.mdb"));
    QCOMPARE(SafetyCopy::copies(), QStringList({changed.file, first.file}));
    QCOMPARE(contents(first.file), before);

    // The copy is a working database with the books in it.
    Database copy = Database::open(changed.file, DatabaseFile::password());
    QCOMPARE(copy.scalar(QStringLiteral("SELECT COUNT(*) FROM Customer")).value_or(0), 2);
}

void tst_SafetyCopy::noFileNoCopy()
{
    QCOMPARE(int(SafetyCopy::makeIfChanged(m_fx->session(), kStart).status),
             int(SafetyCopy::Result::Status::NoFile));
    QVERIFY(!QFile::exists(m_fx->databasePath())); // not made just to be copied
    QVERIFY(SafetyCopy::copies().isEmpty());
}

void tst_SafetyCopy::newestTenKept()
{
    // Another file's copies and the user's own files in the folder are not ours to remove.
    QDir().mkpath(ProgramDir::backupsPath());
    const QString foreign =
        ProgramDir::backupsPath() + QStringLiteral("/books-2020-01-01-000000.mdb");
    const QString own = ProgramDir::backupsPath() + QStringLiteral("/keep me.mdb");
    QFile(foreign).open(QIODevice::WriteOnly);
    QFile(own).open(QIODevice::WriteOnly);

    QStringList made;
    for (int i = 0; i < SafetyCopy::kKept + 3; ++i) {
        addCustomer(i);
        const auto r = SafetyCopy::makeIfChanged(m_fx->session(), kStart.addDays(i));
        QCOMPARE(int(r.status), int(SafetyCopy::Result::Status::Made));
        made.prepend(r.file);
    }
    QCOMPARE(SafetyCopy::copies(), made.mid(0, SafetyCopy::kKept));
    QVERIFY(QFile::exists(foreign));
    QVERIFY(QFile::exists(own));
    QCOMPARE(backupFolderNames().size(), SafetyCopy::kKept + 2);
}

void tst_SafetyCopy::fullDiskLeavesNoHalfMadeCopy()
{
    addCustomer(1);
    const auto first = SafetyCopy::makeIfChanged(m_fx->session(), kStart);
    QCOMPARE(int(first.status), int(SafetyCopy::Result::Status::Made));
    addCustomer(2);

    // The disk fills after the first kilobyte.
    qint64 written = 0;
    const auto fillsUp = [&written](int fd, const char *data, std::size_t size) -> int {
        written += ::write(fd, data, std::min<std::size_t>(size, 1024));
        return ENOSPC;
    };
    const auto full = SafetyCopy::makeIfChanged(m_fx->session(), kStart.addSecs(60), fillsUp);
    QCOMPARE(int(full.status), int(SafetyCopy::Result::Status::Failed));
    QVERIFY2(full.message.contains(QStringLiteral("disk is full")), qPrintable(full.message));
    QVERIFY(full.message.contains(QDir::toNativeSeparators(ProgramDir::backupsPath())));
    QVERIFY(written > 0);
    // Only the earlier, whole copy: no half-made file under any name.
    QCOMPARE(backupFolderNames(), QStringList({QFileInfo(first.file).fileName()}));

    // Room again: the next end of the program makes the copy.
    const auto later = SafetyCopy::makeIfChanged(m_fx->session(), kStart.addSecs(120));
    QCOMPARE(int(later.status), int(SafetyCopy::Result::Status::Made));
}

void tst_SafetyCopy::quittingMakesOneAndShowsAFailure()
{
    auto *main = new MDIIV;
    main->setAttribute(Qt::WA_DeleteOnClose);
    addCustomer(1);
    QPointer<MDIIV> guard(main);
    main->menuItem(QStringLiteral("mnuExit"))->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard.isNull());
    QCOMPARE(SafetyCopy::copies().size(), 1);
    QVERIFY(m_fx->messages().shown().empty()); // a copy made asks and says nothing

    // A backups folder that cannot be made: said, and the program still ends.
    addCustomer(2);
    QDir(ProgramDir::backupsPath()).removeRecursively();
    QFile blocker(ProgramDir::backupsPath());
    QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    main = new MDIIV;
    main->setAttribute(Qt::WA_DeleteOnClose);
    guard = main;
    main->menuItem(QStringLiteral("mnuExit"))->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard.isNull());
    QCOMPARE(m_fx->messages().shown().size(), std::size_t(1));
    QVERIFY2(m_fx->messages().last().startsWith(QStringLiteral("No safety copy of the database")),
             qPrintable(m_fx->messages().last()));
}

QTEST_MAIN(tst_SafetyCopy)
#include "tst_safetycopy.moc"
