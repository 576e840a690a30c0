// The window thread's event loop, as the core sees it.
//
// Everything that owns program state runs on one thread (the "window thread").
// Worker threads (connect, reader) never touch that state: they hand work over
// through a Dispatcher, which they hold by shared_ptr so that a worker that
// outlives the loop (or the component that started it) never touches freed
// memory: once the loop is gone, post() drops the work and invokeAndWait()
// returns false.
//
// Two implementations: StandaloneLoop (headless runs and tests, with an
// injectable clock) and, in the Qt front-end, one over Qt's event loop.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace velmo {

// A repeating timer that ticks on the loop thread. Created by EventLoop::createTimer;
// destroying it stops it. All methods are called on the loop thread.
class Timer {
  public:
    virtual ~Timer() = default;
    virtual void setInterval(int ms) = 0;
    virtual int interval() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool enabled() const = 0;
};

// Thread-safe mailbox from worker threads to the loop thread.
class Dispatcher {
  public:
    // Any thread. Queues fn for the loop thread; dropped if the loop has shut down.
    void post(std::function<void()> fn);

    // Worker threads only (never the loop thread). Runs fn on the loop thread and
    // waits until it has run. Returns false, without running fn, when the loop has
    // shut down (or shuts down while waiting).
    bool invokeAndWait(std::function<void()> fn);

    // Any thread. Wakes a loop that is waiting in processPending().
    void wake();

    // --- used by the loop implementations ---

    // Loop thread: takes every queued job (in order). Returns whether there were any.
    std::deque<std::function<void()>> takeAll();
    // Loop thread: waits until work is queued, wake() is called or the deadline passes.
    void waitUntil(std::chrono::steady_clock::time_point deadline);
    // Called once when the loop goes away: pending and future work is dropped,
    // and waiting invokeAndWait() callers return false.
    void shutDown();
    bool isShutDown() const;

    // A loop implementation that is not woken by waitUntil (the Qt one) sets this;
    // it is called (from any thread) whenever work is posted or wake() is called.
    void setNotifier(std::function<void()> notify);

  private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> jobs_;
    std::function<void()> notifier_;
    bool woken_ = false;
    bool shutDown_ = false;
};

class EventLoop {
  public:
    EventLoop() : dispatcher_(std::make_shared<Dispatcher>()) {}
    virtual ~EventLoop() { dispatcher_->shutDown(); }
    EventLoop(const EventLoop &) = delete;
    EventLoop &operator=(const EventLoop &) = delete;

    // The mailbox workers keep; it stays valid after the loop is gone.
    std::shared_ptr<Dispatcher> dispatcher() const { return dispatcher_; }

    // Convenience for the loop thread and workers alike.
    void post(std::function<void()> fn) { dispatcher_->post(std::move(fn)); }

    // Loop thread: runs posted work and due timers; when there was nothing to do,
    // waits for work or the next timer, at most maxWaitMs, then runs what came.
    // This is what a blocking call (the connect wait) runs so that the program
    // stays responsive without spinning a core.
    virtual void processPending(int maxWaitMs) = 0;

    // Creates a repeating timer on the loop thread's clock.
    virtual std::unique_ptr<Timer> createTimer(int intervalMs, std::function<void()> onTick,
                                               bool enabled = true) = 0;

    // Milliseconds on the loop's clock (monotonic; manual in tests).
    virtual int64_t nowMs() const = 0;

    // Loop thread: a blocking call that must not run other work meanwhile (a
    // send waiting for room in the socket's buffer) calls this after each short
    // wait of its own, before it reads nowMs() again. A real clock has moved on
    // by itself, so by default nothing happens; StandaloneLoop runs its idle
    // hook, with which a test moves a manual clock.
    virtual void blockedWaitStep() {}

  protected:
    std::shared_ptr<Dispatcher> dispatcher_;
};

} // namespace velmo
