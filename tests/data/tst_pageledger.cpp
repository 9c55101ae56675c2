#include "data/pageledger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <unistd.h>

namespace {

using Verdict = PageLedger::Verdict;

constexpr qint64 MiB = qint64(1) << 20;

bool flushed(QFile &f)
{
    return f.flush() && ::fsync(f.handle()) == 0;
}

// A file of `pages` pages of `pageSize` bytes of noise, written and flushed,
// with every page noted in the ledger as the file layer notes SQLite's
// writes.
struct WrittenFile
{
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<PageLedger> ledger;

    WrittenFile(const QString &folder, int pageSize, int pages)
        : dir(folder + QStringLiteral("/tst_pageledger-XXXXXX"))
    {
        QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
        path = dir.filePath(QStringLiteral("copy.mdb"));
        QByteArray data(qsizetype(pageSize) * pages, Qt::Uninitialized);
        QRandomGenerator noise(pages);
        noise.fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(data), data.size());
        QVERIFY(flushed(f));
        ledger = std::make_unique<PageLedger>(path);
        for (int i = 0; i < pages; ++i)
            ledger->noteWrite(qint64(i) * pageSize, data.constData() + qint64(i) * pageSize,
                              pageSize);
    }

    // Turns the byte at `offset` (from the end when negative) into another.
    void changeByte(qint64 offset)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const qint64 at = offset < 0 ? f.size() + offset : offset;
        char c = 0;
        QVERIFY(f.seek(at) && f.getChar(&c));
        QVERIFY(f.seek(at) && f.putChar(char(c ^ 0x5a)));
        QVERIFY(flushed(f));
    }

    void resize(qint64 by)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.resize(f.size() + by));
        QVERIFY(flushed(f));
    }
};

} // namespace

// The page ledger reads a file back from the disk in large reads and
// compares every page with what was written.
class tst_PageLedger : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data();
    void init();

    void comparesEveryPage_data();
    void comparesEveryPage();
    void tellsHowFarAndStops_data();
    void tellsHowFarAndStops();
};

void tst_PageLedger::initTestCase_data()
{
    // A file on the disk is read past the system's cache where its file
    // system can; one in memory (tmpfs) is dropped from the cache and read
    // through it.
    QTest::addColumn<QString>("folder");
    QTest::newRow("on the disk") << QDir::tempPath();
    QTest::newRow("in memory") << QStringLiteral("/dev/shm");
}

void tst_PageLedger::init()
{
    QFETCH_GLOBAL(QString, folder);
    if (!QFileInfo(folder).isDir() || !QFileInfo(folder).isWritable())
        QSKIP("no such folder here");
}

void tst_PageLedger::comparesEveryPage_data()
{
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("change"); // "byte AT" (from the end when negative), "size BY"
    QTest::addColumn<Verdict>("verdict");

    const auto row = [](const char *name, int pageSize, int pages, const char *change,
                        Verdict verdict) {
        QTest::newRow(name) << pageSize << pages << QString::fromLatin1(change) << verdict;
    };
    // 9 MiB: the file takes three reads.
    row("as written", 4096, 2304, "", Verdict::Same);
    row("a byte of the first page", 4096, 2304, "byte 10", Verdict::Different);
    row("a byte past the first read", 4096, 2304, "byte 6000000", Verdict::Different);
    row("the last byte", 4096, 2304, "byte -1", Verdict::Different);
    row("a byte more", 4096, 2304, "size 1", Verdict::Different);
    row("a page less", 4096, 2304, "size -4096", Verdict::Different);
    // Exactly two reads: nothing past them to read.
    row("as written, ending where a read ends", 4096, 2048, "", Verdict::Same);
    row("a byte more past a read's end", 4096, 2048, "size 1", Verdict::Different);
    // Pages that do not fit a read evenly: one lies across two reads.
    row("odd pages as written", 3000, 3000, "", Verdict::Same);
    row("a byte of the page across two reads", 3000, 3000, "byte 4194304", Verdict::Different);
}

void tst_PageLedger::comparesEveryPage()
{
    QFETCH_GLOBAL(QString, folder);
    QFETCH(int, pageSize);
    QFETCH(int, pages);
    QFETCH(QString, change);
    QFETCH(Verdict, verdict);

    WrittenFile file(folder, pageSize, pages);
    if (QTest::currentTestFailed())
        return;
    const QStringList parts = change.split(QLatin1Char(' '));
    if (parts.first() == QLatin1String("byte"))
        file.changeByte(parts.at(1).toLongLong());
    else if (parts.first() == QLatin1String("size"))
        file.resize(parts.at(1).toLongLong());
    QCOMPARE(file.ledger->verify(), verdict);
}

void tst_PageLedger::tellsHowFarAndStops_data()
{
    QTest::addColumn<int>("stopAt"); // the tick to answer false at; 0: never
    QTest::newRow("to the end") << 0;
    QTest::newRow("stopped on the way") << 2;
}

void tst_PageLedger::tellsHowFarAndStops()
{
    QFETCH_GLOBAL(QString, folder);
    QFETCH(int, stopAt);

    WrittenFile file(folder, 4096, 4096); // 16 MiB
    if (QTest::currentTestFailed())
        return;
    QList<qint64> done;
    QList<qint64> totals;
    const Verdict verdict = file.ledger->verify([&](qint64 d, qint64 total) {
        done << d;
        totals << total;
        return done.size() != stopAt;
    });
    QVERIFY(std::is_sorted(done.begin(), done.end()));
    QVERIFY(std::all_of(totals.begin(), totals.end(), [](qint64 t) { return t == 16 * MiB; }));
    if (stopAt == 0) {
        QCOMPARE(verdict, Verdict::Same);
        QVERIFY2(done.size() >= 4, "told every few megabytes");
        QCOMPARE(done.last(), 16 * MiB);
    } else {
        QCOMPARE(verdict, Verdict::Unknown);
        QCOMPARE(done.size(), stopAt);
    }
}

QTEST_GUILESS_MAIN(tst_PageLedger)
#include "tst_pageledger.moc"
