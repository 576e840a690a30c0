#include "platform/EventLoop.h"

namespace velmo {

void Dispatcher::post(std::function<void()> fn) {
    std::function<void()> notify;
    {
        std::lock_guard lock(mutex_);
        if (shutDown_)
            return;
        jobs_.push_back(std::move(fn));
        notify = notifier_;
    }
    cv_.notify_all();
    if (notify)
        notify();
}

bool Dispatcher::invokeAndWait(std::function<void()> fn) {
    // The job and the waiter share this block, so a job that runs after the
    // waiter gave up (loop shutting down) still finds valid memory.
    struct Done {
        std::mutex m;
        std::condition_variable cv;
        bool ran = false;
        bool finished = false;
    };
    auto done = std::make_shared<Done>();
    post([fn = std::move(fn), done] {
        fn();
        std::lock_guard lock(done->m);
        done->ran = true;
        done->finished = true;
        done->cv.notify_all();
    });
    std::unique_lock lock(done->m);
    while (!done->finished) {
        // Poll the shut-down state now and then: shutDown() cannot reach every
        // waiter's private condition variable.
        done->cv.wait_for(lock, std::chrono::milliseconds(50));
        if (!done->finished && isShutDown()) {
            // shutDown() runs on the loop thread and drops the queue, so a job
            // that has not finished by now never will.
            return false;
        }
    }
    return done->ran;
}

void Dispatcher::wake() {
    std::function<void()> notify;
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
        notify = notifier_;
    }
    cv_.notify_all();
    if (notify)
        notify();
}

std::deque<std::function<void()>> Dispatcher::takeAll() {
    std::lock_guard lock(mutex_);
    std::deque<std::function<void()>> out;
    out.swap(jobs_);
    // woken_ stays set: a wake() that lands just before this must still end
    // the next waitUntil() at once (the caller re-checks its condition then).
    return out;
}

void Dispatcher::waitUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    cv_.wait_until(lock, deadline, [this] { return woken_ || shutDown_ || !jobs_.empty(); });
    woken_ = false;
}

void Dispatcher::shutDown() {
    {
        std::lock_guard lock(mutex_);
        shutDown_ = true;
        jobs_.clear();
        notifier_ = nullptr;
    }
    cv_.notify_all();
}

bool Dispatcher::isShutDown() const {
    std::lock_guard lock(mutex_);
    return shutDown_;
}

void Dispatcher::setNotifier(std::function<void()> notify) {
    std::lock_guard lock(mutex_);
    notifier_ = std::move(notify);
}

} // namespace velmo
