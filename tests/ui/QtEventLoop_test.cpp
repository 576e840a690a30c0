// The event loop over Qt's: hand-over from worker threads, the bounded wait
// that a blocking connect runs, and timers.
#include "ui/platform/QtEventLoop.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <thread>
#include <vector>

using namespace velmo;

class QtEventLoopTest : public QObject {
    Q_OBJECT

  private slots:
    void postedWorkRunsOnTheGuiThreadInOrder() {
        QtEventLoop loop;
        std::vector<int> seen;
        std::atomic<bool> wrongThread{false};
        QThread *gui = QThread::currentThread();
        std::thread worker([&, d = loop.dispatcher()] {
            for (int i = 0; i < 1000; ++i)
                d->post([&, i] {
                    if (QThread::currentThread() != gui)
                        wrongThread = true;
                    seen.push_back(i);
                });
        });
        QDeadlineTimer limit(10000);
        while (seen.size() < 1000 && !limit.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50); // Qt's own loop drains too
        worker.join();
        QCOMPARE(seen.size(), size_t(1000));
        QVERIFY(!wrongThread);
        for (int i = 0; i < 1000; ++i)
            QCOMPARE(seen[size_t(i)], i);
    }

    void invokeAndWaitCompletesWhileTheGuiThreadWaitsInProcessPending() {
        QtEventLoop loop;
        int value = 0;
        std::atomic<bool> returned{false}, result{false};
        std::thread worker([&, d = loop.dispatcher()] {
            result = d->invokeAndWait([&] { value = 42; });
            returned = true;
        });
        QDeadlineTimer limit(10000);
        while (!returned && !limit.hasExpired())
            loop.processPending(1000); // woken by the posted job, not by the bound
        worker.join();
        QVERIFY(result);
        QCOMPARE(value, 42);
    }

    void processPendingReturnsAfterItsBoundWhenNothingHappens() {
        QtEventLoop loop;
        loop.processPending(30); // must return at all (no event will come)
        loop.processPending(0);
        QVERIFY(true);
    }

    void aWaitSleepsUntilSomethingHappens() {
        // With nothing to do, processPending waits in Qt's wait instead of
        // returning at once: a caller looping on it does not spin.
        QtEventLoop loop;
        for (int i = 0; i < 5; ++i)
            loop.processPending(0);
        bool fired = false;
        QTimer::singleShot(30, [&] { fired = true; });
        int calls = 0;
        while (!fired && calls < 1000) {
            loop.processPending(10000);
            ++calls;
        }
        QVERIFY(fired);
        QVERIFY2(calls <= 3, qPrintable(QStringLiteral("%1 calls").arg(calls)));
    }

    void aBlockingWaitKeepsWidgetsResponsive() {
        // What the connect wait does: loop on processPending until cancelled,
        // while the user clicks Cancel in a window.
        QtEventLoop loop;
        QPushButton cancel(QStringLiteral("&Cancel"));
        cancel.show();
        bool cancelled = false;
        QObject::connect(&cancel, &QPushButton::clicked, [&] { cancelled = true; });
        QTimer::singleShot(20, &cancel, [&] { QTest::mouseClick(&cancel, Qt::LeftButton); });
        int ticks = 0;
        auto tick = loop.createTimer(10, [&] { ++ticks; });
        QDeadlineTimer limit(10000);
        while (!cancelled && !limit.hasExpired())
            loop.processPending(100);
        QVERIFY(cancelled);
        QVERIFY(ticks > 0);
    }

    void timersTickStopAndChangeInterval() {
        QtEventLoop loop;
        int ticks = 0;
        auto t = loop.createTimer(
            5, [&] { ++ticks; }, false);
        QVERIFY(!t->enabled());
        QCOMPARE(t->interval(), 5);
        t->setEnabled(true);
        QVERIFY(t->enabled());
        QDeadlineTimer limit(10000);
        while (ticks < 3 && !limit.hasExpired())
            loop.processPending(50);
        QVERIFY(ticks >= 3);
        t->setEnabled(false);
        const int stoppedAt = ticks;
        for (int i = 0; i < 5; ++i)
            loop.processPending(10);
        QCOMPARE(ticks, stoppedAt);
        t->setInterval(0); // clamped, as the standalone loop does
        QCOMPARE(t->interval(), 1);
    }

    void aTimerMayDestroyItselfAndAnotherInItsTick() {
        QtEventLoop loop;
        std::unique_ptr<Timer> self, other;
        int selfTicks = 0, otherTicks = 0;
        self = loop.createTimer(5, [&] {
            ++selfTicks;
            self.reset();
            other.reset();
        });
        other = loop.createTimer(5, [&] { ++otherTicks; });
        QDeadlineTimer limit(10000);
        while (self && !limit.hasExpired())
            loop.processPending(50);
        for (int i = 0; i < 5; ++i)
            loop.processPending(10);
        QCOMPARE(selfTicks, 1);
        QVERIFY(otherTicks <= 1); // both were due together; the other never ticks after it is gone
    }

    void aTimerMayOutliveItsLoop() {
        std::unique_ptr<Timer> t;
        {
            QtEventLoop loop;
            t = loop.createTimer(5, [] {});
        }
        QVERIFY(!t->enabled());
        t->setEnabled(true); // harmless
        t->setInterval(10);
        t.reset();
    }

    void workersThatOutliveTheLoopAreRefused() {
        std::shared_ptr<Dispatcher> d;
        std::atomic<bool> stop{false};
        std::atomic<int> refused{0};
        std::thread hammer;
        {
            QtEventLoop loop;
            d = loop.dispatcher();
            hammer = std::thread([&, d] {
                // Posts race the loop's destruction: each must be dropped or
                // run, never touch a freed loop.
                while (!stop)
                    d->post([] {});
                if (!d->invokeAndWait([] {}))
                    ++refused;
            });
            for (int i = 0; i < 20; ++i)
                loop.processPending(1);
        }
        stop = true;
        hammer.join();
        QCOMPARE(refused.load(), 1);
        bool ran = false;
        d->post([&] { ran = true; });
        QCoreApplication::processEvents();
        QVERIFY(!ran);
    }

    // The clock the timers run on: a 50 ms timer of the loop cannot tick before
    // the loop's clock has moved on by those 50 ms (a frozen clock, or one in
    // other units, fails here; a slow machine only makes the gap larger).
    void theClockMovesWithTheTimers() {
        QtEventLoop loop;
        const int64_t a = loop.nowMs();
        QVERIFY(a >= 0);
        int64_t b = -1;
        auto timer = loop.createTimer(
            50, [&] { b = loop.nowMs(); }, true);
        QTRY_VERIFY_WITH_TIMEOUT(b >= 0, 10000);
        timer->setEnabled(false);
        QVERIFY2(b - a >= 50, qPrintable(QStringLiteral("%1 ms").arg(b - a)));
    }
};

QTEST_MAIN(QtEventLoopTest)
#include "QtEventLoop_test.moc"
