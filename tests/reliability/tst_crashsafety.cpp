// Kills a running writer at random moments, many times over, and checks
// after each kill that the file is whole: the engine's integrity check
// passes, every invoice agrees with its lines, payments and the counters,
// and the last action the writer reported done is in the file.
#include "crashworld.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <csignal>
#include <sys/types.h>

namespace {

QString childPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/crashchild");
}

// What the writer's last "ok" line says must be in the file. The kill may
// land after the next action committed and before it said so; a delete
// begun after it may therefore have undone it.
QString lastDoneMissing(const QStringList &said, const ProgramFixture &fx)
{
    QString last;
    for (const QString &line : said) {
        if (line.startsWith(QLatin1String("ok "))) {
            last = line;
        } else if (line.startsWith(QLatin1String("begin "))) {
            // A delete may undo what came before it; a payment in full may
            // make a paid invoice that Delete All had removed.
            const bool deleting = line.startsWith(QLatin1String("begin delete"));
            const bool paying = line == QLatin1String("begin pay");
            if ((deleting && !last.startsWith(QLatin1String("ok customer"))) ||
                (paying && last == QLatin1String("ok deleteall")))
                last.clear();
        }
    }
    const QStringList w = last.split(QLatin1Char(' '));
    if (w.size() < 2)
        return {};
    const QString number = w.value(2);
    const auto has = [&](const QString &sql) { return fx.value(sql, {number}).toInt() > 0; };
    if (w[1] == QLatin1String("customer") && number != QLatin1String("0") &&
        !has(QStringLiteral("SELECT COUNT(*) FROM Customer WHERE CustID='CRA-'||?")))
        return last;
    if ((w[1] == QLatin1String("create") || w[1] == QLatin1String("edit")) &&
        !has(QStringLiteral("SELECT COUNT(*) FROM ARINVOICE WHERE CustInv=?")))
        return last;
    if (w[1] == QLatin1String("pay") && w.value(3) != QLatin1String("0") &&
        !has(QStringLiteral("SELECT COUNT(*) FROM AmountPaid WHERE CustInv=?")))
        return last;
    if (w[1] == QLatin1String("deleteone") &&
        has(QStringLiteral("SELECT COUNT(*) FROM ARINVOICE WHERE CustInv=?")))
        return last;
    if (w[1] == QLatin1String("deleteall") &&
        fx.value(QStringLiteral("SELECT COUNT(*) FROM ARINVOICE WHERE Paid<>0")).toInt() > 0)
        return last;
    return {};
}

} // namespace

class tst_CrashSafety : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void killedWriterLeavesWholeFile();
};

void tst_CrashSafety::killedWriterLeavesWholeFile()
{
    QVERIFY2(QFileInfo::exists(childPath()), qPrintable(childPath()));
    ProgramFixture fx;
    constexpr int Kills = 240;
    constexpr qint64 Budget = 50000; // ms; the whole run stays well inside a minute
    QRandomGenerator rng(20260115);
    QMap<QString, int> cut; // the action each kill interrupted
    QElapsedTimer clock;
    clock.start();
    int kills = 0;
    int done = 0; // actions the writers finished
    for (; kills < Kills && clock.elapsed() < Budget; ++kills) {
        QProcess child;
        child.setProgram(childPath());
        child.setArguments({fx.dir(), QString::number(rng.generate()), QStringLiteral("chaos")});
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start();
        QVERIFY2(child.waitForStarted(5000), "the writer did not start");
        while (!child.canReadLine() && child.state() == QProcess::Running)
            child.waitForReadyRead(5000);
        QCOMPARE(child.readLine().trimmed(), QByteArray("ready"));
        QThread::usleep(rng.bounded(60000));
        QCOMPARE(child.state(), QProcess::Running); // it writes until killed
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(5000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        const QStringList said =
            QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'));
        QString running = QStringLiteral("between actions");
        for (const QString &line : said) {
            if (line.startsWith(QLatin1String("begin "))) {
                running = line.mid(6);
            } else if (line.startsWith(QLatin1String("ok "))) {
                running = QStringLiteral("between actions");
                ++done;
            }
        }
        ++cut[running];

        const QStringList problems = CrashWorld::problems();
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("after kill %1 during %2:\n%3")
                                                    .arg(kills + 1)
                                                    .arg(running, problems.join(u'\n'))));
        const QString lost = lastDoneMissing(said, fx);
        QVERIFY2(lost.isEmpty(), qPrintable(QStringLiteral("after kill %1 the file lacks \"%2\"; "
                                                           "the writer said:\n%3")
                                                .arg(kills + 1)
                                                .arg(lost, said.join(u'\n'))));
    }
    QString tally;
    for (auto it = cut.cbegin(); it != cut.cend(); ++it)
        tally += QStringLiteral(" %1=%2").arg(it.key()).arg(it.value());
    qInfo("%d kills in %lld ms, %d actions done; interrupted:%s; invoices %s, payments %s, "
          "customers %s",
          kills, clock.elapsed(), done, qPrintable(tally),
          qPrintable(fx.value(QStringLiteral("SELECT COUNT(*) FROM ARINVOICE"))),
          qPrintable(fx.value(QStringLiteral("SELECT COUNT(*) FROM AmountPaid"))),
          qPrintable(fx.value(QStringLiteral("SELECT COUNT(*) FROM Customer"))));
    QVERIFY2(kills >= 200, "fewer than 200 kills fitted in the time allowed");
    // Every kind of write was cut in the middle at least once.
    for (const char *kind :
         {"create", "pay", "customer", "edit", "deleteone", "deleteall", "compact"})
        QVERIFY2(cut.value(QString::fromLatin1(kind)) > 0, kind);
}

QTEST_GUILESS_MAIN(tst_CrashSafety)
#include "tst_crashsafety.moc"
