// The event loop for headless runs and tests: no toolkit, one thread.
//
// With ClockKind::Manual time stands still until a test calls advance(); the
// timers then fire in time order exactly as they would have in real time, so
// the flood queue, the connect time-out and the player tick are tested without
// sleeping.
#pragma once

#include "platform/EventLoop.h"

#include <atomic>
#include <vector>

namespace velmo {

class StandaloneLoop : public EventLoop {
  public:
    enum class ClockKind { Real, Manual };

    explicit StandaloneLoop(ClockKind kind = ClockKind::Real);
    ~StandaloneLoop() override;

    void processPending(int maxWaitMs) override;
    std::unique_ptr<Timer> createTimer(int intervalMs, std::function<void()> onTick,
                                       bool enabled = true) override;
    int64_t nowMs() const override;

    // Runs until quit() is called (from any thread, or from inside a job).
    void run();
    void quit();
    bool quitRequested() const { return quit_.load(); }

    // Manual clock only: moves time forward by ms, firing every timer that falls
    // due in time order and running posted work after each tick.
    void advance(int64_t ms);

    // Runs posted work and due timers without waiting.
    void drain() { processPending(0); }

    // Runs onIdle; time itself only moves as the clock kind says.
    void blockedWaitStep() override;

    // Called at the start of each processPending() and at each step of a
    // blocking wait that runs no other work (Send waiting for room); a test
    // uses it to advance the manual clock or press a button while a blocking
    // call (Connect, Send) waits.
    std::function<void()> onIdle;

    struct TimerState;

  private:
    bool runPosted();
    bool runDueTimers();
    int64_t nextDue() const; // -1 when no timer is enabled

    ClockKind kind_;
    int64_t manualNow_ = 0;
    std::chrono::steady_clock::time_point origin_;
    std::vector<std::shared_ptr<TimerState>> timers_;
    uint64_t nextSerial_ = 0;
    std::atomic<bool> quit_{false};
};

} // namespace velmo
