#include "platform/StandaloneLoop.h"

#include <algorithm>

namespace velmo {

struct StandaloneLoop::TimerState {
    StandaloneLoop *loop = nullptr; // cleared when the loop goes first
    std::function<void()> onTick;
    int interval = 1000;
    bool enabled = false;
    int64_t due = 0;
    uint64_t serial = 0; // creation order breaks ties between timers due together
};

namespace {

class StandaloneTimer : public Timer {
  public:
    explicit StandaloneTimer(std::shared_ptr<StandaloneLoop::TimerState> s) : s_(std::move(s)) {}
    ~StandaloneTimer() override {
        s_->enabled = false;
        s_->onTick = nullptr;
        s_->loop = nullptr;
    }
    void setInterval(int ms) override {
        s_->interval = std::max(1, ms);
        restart();
    }
    int interval() const override { return s_->interval; }
    void setEnabled(bool enabled) override {
        if (enabled == s_->enabled)
            return;
        s_->enabled = enabled;
        restart();
    }
    bool enabled() const override { return s_->enabled; }

  private:
    void restart() {
        if (s_->loop)
            s_->due = s_->loop->nowMs() + s_->interval;
    }
    std::shared_ptr<StandaloneLoop::TimerState> s_;
};

} // namespace

StandaloneLoop::StandaloneLoop(ClockKind kind)
    : kind_(kind), origin_(std::chrono::steady_clock::now()) {}

StandaloneLoop::~StandaloneLoop() {
    dispatcher_->shutDown();
    for (auto &t : timers_)
        t->loop = nullptr;
}

int64_t StandaloneLoop::nowMs() const {
    if (kind_ == ClockKind::Manual)
        return manualNow_;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 origin_)
        .count();
}

std::unique_ptr<Timer> StandaloneLoop::createTimer(int intervalMs, std::function<void()> onTick,
                                                   bool enabled) {
    auto s = std::make_shared<TimerState>();
    s->loop = this;
    s->onTick = std::move(onTick);
    s->interval = std::max(1, intervalMs);
    s->enabled = enabled;
    s->due = nowMs() + s->interval;
    s->serial = nextSerial_++;
    timers_.push_back(s);
    return std::make_unique<StandaloneTimer>(s);
}

bool StandaloneLoop::runPosted() {
    auto jobs = dispatcher_->takeAll();
    for (auto &job : jobs)
        job();
    return !jobs.empty();
}

int64_t StandaloneLoop::nextDue() const {
    int64_t best = -1;
    for (const auto &t : timers_)
        if (t->enabled && t->loop && (best < 0 || t->due < best))
            best = t->due;
    return best;
}

bool StandaloneLoop::runDueTimers() {
    // Drop timers whose owner has gone.
    std::erase_if(timers_, [](const auto &t) { return t->loop == nullptr; });
    const int64_t now = nowMs();
    // Snapshot: a tick may create or destroy timers.
    std::vector<std::shared_ptr<TimerState>> due;
    for (const auto &t : timers_)
        if (t->enabled && t->due <= now)
            due.push_back(t);
    std::sort(due.begin(), due.end(), [](const auto &a, const auto &b) {
        return a->due != b->due ? a->due < b->due : a->serial < b->serial;
    });
    for (auto &t : due) {
        if (!t->enabled || !t->loop || t->due > now)
            continue;
        // A timer that fell far behind (a long blocking call) ticks once, then
        // keeps its rhythm, as window timers do.
        t->due += t->interval;
        if (t->due <= now)
            t->due = now + t->interval;
        auto tick = t->onTick; // the callback may destroy the timer
        if (tick)
            tick();
    }
    return !due.empty();
}

void StandaloneLoop::processPending(int maxWaitMs) {
    if (onIdle)
        onIdle();
    bool did = runPosted();
    did = runDueTimers() || did;
    if (did || maxWaitMs <= 0)
        return;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxWaitMs);
    if (kind_ == ClockKind::Real) {
        const int64_t due = nextDue();
        if (due >= 0) {
            const auto timerDeadline = origin_ + std::chrono::milliseconds(due);
            deadline = std::min(deadline, timerDeadline);
        }
    }
    dispatcher_->waitUntil(deadline);
    runPosted();
    runDueTimers();
}

void StandaloneLoop::blockedWaitStep() {
    if (onIdle)
        onIdle();
}

void StandaloneLoop::run() {
    quit_ = false;
    while (!quit_)
        processPending(1000);
}

void StandaloneLoop::quit() {
    quit_ = true;
    dispatcher_->wake();
}

void StandaloneLoop::advance(int64_t ms) {
    const int64_t target = manualNow_ + std::max<int64_t>(0, ms);
    runPosted();
    for (;;) {
        std::erase_if(timers_, [](const auto &t) { return t->loop == nullptr; });
        const int64_t due = nextDue();
        if (due < 0 || due > target)
            break;
        manualNow_ = std::max(manualNow_, due);
        runDueTimers();
        runPosted();
    }
    // A blocking call inside a tick (Connect's wait) may have advanced the
    // clock further already; time never runs backwards.
    manualNow_ = std::max(manualNow_, target);
    runPosted();
}

} // namespace velmo
