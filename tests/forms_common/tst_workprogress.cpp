/*
 * Drives WorkProgressDialog through a static observer that is handed the QProgressDialog on each
 * update or keepGoing call. Through it, tests read the bar or press Cancel without showing a
 * window. Because the observer is static, cleanup clears it after every test, so a lambda holding
 * a finished test's locals is never called again. The last test waits on the real dialog instead,
 * checking its delayed appearance and that it is gone together with the progress object.
 */
#include "forms_common/workprogress.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QTimer>

// The progress dialog of long work: its bar, Cancel where the work offers
// it, and when it appears while the window goes on painting.
class tst_WorkProgress : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void barFollowsTheWork_data();
    void barFollowsTheWork();
    void cancelStopsOnlyWorkThatOffersIt_data();
    void cancelStopsOnlyWorkThatOffersIt();
    void appearsAfterAMomentWhileTheWindowGoesOn();
};

void tst_WorkProgress::cleanup()
{
    WorkProgressDialog::setObserver(nullptr);
}

void tst_WorkProgress::barFollowsTheWork_data()
{
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("maximum"); // 0: a busy bar
    QTest::addColumn<int>("value");

    // The bar runs to 1000 steps, so the value is done * 1000 / total: 5 of 10 gives 500.
    QTest::newRow("nothing done") << qint64(0) << qint64(10) << 1000 << 0;
    QTest::newRow("half") << qint64(5) << qint64(10) << 1000 << 500;
    // Even with every item counted, the bar stops at 999, so it never looks full while the work
    // still runs.
    QTest::newRow("all counted: not full while the work runs")
        << qint64(10) << qint64(10) << 1000 << 999;
    // Counts past 2^31 must scale without overflowing: 6e9 of 12e9 still gives 500.
    QTest::newRow("counts past an int") << qint64(6000000000) << qint64(12000000000) << 1000 << 500;
    // A total of 0 turns the bar into a busy bar with maximum 0 rather than dividing by it.
    QTest::newRow("total not known") << qint64(7) << qint64(0) << 0 << 0;
}

void tst_WorkProgress::barFollowsTheWork()
{
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(int, maximum);
    QFETCH(int, value);
    QWidget window;
    // -1 shows that the observer was never called.
    int seenMaximum = -1, seenValue = -1;
    WorkProgressDialog::setObserver([&](QProgressDialog &dialog) {
        seenMaximum = dialog.maximum();
        seenValue = dialog.value();
    });
    WorkProgressDialog progress(QStringLiteral("Working..."), true, &window);
    QVERIFY(progress.update(done, total));
    QCOMPARE(seenMaximum, maximum);
    QCOMPARE(seenValue, value);
}

void tst_WorkProgress::cancelStopsOnlyWorkThatOffersIt_data()
{
    QTest::addColumn<bool>("cancellable");
    QTest::newRow("Cancel offered") << true;
    QTest::newRow("no Cancel (stopping half way would change the file)") << false;
}

void tst_WorkProgress::cancelStopsOnlyWorkThatOffersIt()
{
    QFETCH(bool, cancellable);
    QWidget window;
    int looks = 0;
    // The user presses Cancel (or Escape) at the second look.
    WorkProgressDialog::setObserver([&looks](QProgressDialog &dialog) {
        if (++looks == 2)
            dialog.cancel();
    });
    WorkProgressDialog progress(QStringLiteral("Working..."), cancellable, &window);
    QList<bool> answers;
    // update and keepGoing both answer whether to go on; the cancel made during the second call
    // already makes that call answer false.
    for (int i = 0; i < 3; ++i)
        answers << progress.update(i, 10);
    for (int i = 0; i < 2; ++i)
        answers << progress.keepGoing();
    if (cancellable) {
        QCOMPARE(answers, (QList<bool>{true, false, false, false, false}));
        QCOMPARE(looks, 2); // stopped work is not asked again
    } else {
        // Without Cancel the press has no effect: every call answers true and the observer sees
        // all five.
        QCOMPARE(answers, (QList<bool>{true, true, true, true, true}));
        QCOMPARE(looks, 5);
    }
    // wasCancelled reports the press only when it took effect.
    QCOMPARE(progress.wasCancelled(), cancellable);
}

void tst_WorkProgress::appearsAfterAMomentWhileTheWindowGoesOn()
{
    QWidget window;
    Drive::showActive(&window);
    bool timerRan = false;
    // A zero-delay timer runs only when the event loop turns, so it shows that the waiting below
    // lets the window's events through.
    QTimer::singleShot(0, &window, [&timerRan] { timerRan = true; });
    QElapsedTimer clock;
    clock.start();
    {
        WorkProgressDialog progress(QStringLiteral("Working..."), true, &window);
        std::function<bool()> keepGoing = progress.keepGoingCallback();
        // The dialog already exists as a hidden child of the window, named WorkProgress.
        auto *dialog = Drive::child<QProgressDialog>(&window, "WorkProgress");
        QVERIFY(keepGoing());
        QVERIFY(!dialog->isVisible()); // short work shows nothing
        qint64 shownAfter = -1;
        // Polls for up to three seconds; keepGoing must keep answering true the whole time the
        // dialog is pending.
        while (clock.elapsed() < 3000) {
            QTest::qSleep(5);
            QVERIFY(keepGoing());
            if (dialog->isVisible()) {
                shownAfter = clock.elapsed();
                break;
            }
        }
        QVERIFY(timerRan); // the window's events went on before the dialog showed
        // The dialog's own timer is a coarse one, which may fire up to 5 %
        // early.
        QVERIFY2(shownAfter >= 380, qPrintable(QString::number(shownAfter)));
        // Application modal, so the user cannot act on other windows while the work runs.
        QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
        QCOMPARE(dialog->labelText(), QStringLiteral("Working..."));
    }
    // Gone with the work.
    QVERIFY(!window.findChild<QProgressDialog *>());
    QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(tst_WorkProgress)
#include "tst_workprogress.moc"
