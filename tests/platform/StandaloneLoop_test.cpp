#include "platform/StandaloneLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace velmo;

TEST(StandaloneLoop, TimersFireInTimeOrderOnTheManualClock) {
    StandaloneLoop loop(StandaloneLoop::ClockKind::Manual);
    std::vector<std::pair<int64_t, char>> fired;
    auto a = loop.createTimer(500, [&] { fired.emplace_back(loop.nowMs(), 'a'); });
    auto b = loop.createTimer(1500, [&] { fired.emplace_back(loop.nowMs(), 'b'); });
    loop.advance(1499);
    EXPECT_EQ(fired.size(), 2u);
    loop.advance(1);
    const std::vector<std::pair<int64_t, char>> want{
        {500, 'a'}, {1000, 'a'}, {1500, 'a'}, {1500, 'b'}};
    EXPECT_EQ(fired, want);
}

TEST(StandaloneLoop, DisablingRestartsAndIntervalChangeTakesEffect) {
    StandaloneLoop loop(StandaloneLoop::ClockKind::Manual);
    int ticks = 0;
    auto t = loop.createTimer(
        1000, [&] { ++ticks; }, false);
    loop.advance(5000);
    EXPECT_EQ(ticks, 0);
    t->setEnabled(true); // counts from now
    loop.advance(999);
    EXPECT_EQ(ticks, 0);
    loop.advance(1);
    EXPECT_EQ(ticks, 1);
    t->setInterval(100);
    loop.advance(300);
    EXPECT_EQ(ticks, 4);
}

TEST(StandaloneLoop, ATimerMayDestroyItselfOrAnotherInItsTick) {
    StandaloneLoop loop(StandaloneLoop::ClockKind::Manual);
    std::unique_ptr<Timer> self, other;
    int otherTicks = 0;
    self = loop.createTimer(100, [&] {
        self.reset();
        other.reset();
    });
    other = loop.createTimer(100, [&] { ++otherTicks; });
    loop.advance(1000);
    EXPECT_EQ(otherTicks, 0);
}

TEST(StandaloneLoop, InvokeAndWaitRunsOnTheLoopThreadInOrder) {
    StandaloneLoop loop;
    const auto loopThread = std::this_thread::get_id();
    std::vector<int> seen;
    bool wrongThread = false;
    std::thread worker([&, d = loop.dispatcher()] {
        for (int i = 0; i < 5; ++i)
            d->invokeAndWait([&, i] {
                wrongThread |= std::this_thread::get_id() != loopThread;
                seen.push_back(i);
            });
        d->post([&] { loop.quit(); });
    });
    loop.run();
    worker.join();
    EXPECT_FALSE(wrongThread);
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(StandaloneLoop, AWorkerOutlivingTheLoopIsToldAndRunsNothing) {
    auto loop = std::make_unique<StandaloneLoop>();
    auto d = loop->dispatcher();
    bool ran = false;
    std::atomic<bool> result{true};
    // Told when the worker's job is queued: from then on the worker waits for
    // the loop, which goes away without running the job.
    std::atomic<bool> queued{false};
    d->setNotifier([&queued] { queued = true; });
    std::thread worker([&] { result = d->invokeAndWait([&] { ran = true; }); });
    while (!queued)
        std::this_thread::yield();
    loop.reset();
    worker.join();
    EXPECT_FALSE(result);
    EXPECT_FALSE(ran);
    d->post([&] { ran = true; }); // dropped, not crashed
    EXPECT_FALSE(ran);
}

TEST(StandaloneLoop, ProcessPendingWaitsForPostedWorkNotTheFullBound) {
    StandaloneLoop loop;
    bool ran = false;
    std::thread worker([d = loop.dispatcher(), &ran] { d->post([&ran] { ran = true; }); });
    for (int i = 0; i < 100 && !ran; ++i)
        loop.processPending(100);
    worker.join();
    EXPECT_TRUE(ran);
}

TEST(StandaloneLoop, ANestedAdvanceNeverMovesTheClockBackwards) {
    StandaloneLoop loop(StandaloneLoop::ClockKind::Manual);
    // A tick that runs a blocking wait which itself advances time, as a
    // test's onIdle hook does while Connect waits.
    auto t = loop.createTimer(100, [&] {
        if (loop.nowMs() == 100)
            loop.advance(5000);
    });
    loop.advance(200);
    EXPECT_GE(loop.nowMs(), 5100);
}
