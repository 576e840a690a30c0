#include "ui/platform/QtEventLoop.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <mutex>

namespace velmo {

// What the dispatcher's notifier needs. Workers call the notifier at any time,
// even while the loop is being destroyed, so they reach the loop only through
// this block, under its mutex, and find `context` null once the loop is gone.
struct QtEventLoop::Notify {
    std::mutex mutex;
    QObject *context = nullptr;      // guarded by mutex
    QtEventLoop *loop = nullptr;     // GUI thread only
    std::atomic<bool> queued{false}; // a drain call is on its way; coalesces bursts of posts
};

namespace {

class QtTimer : public Timer {
  public:
    QtTimer(QObject *parent, int intervalMs, std::function<void()> onTick, bool enabled)
        : timer_(new QTimer(parent)),
          tick_(std::make_shared<std::function<void()>>(std::move(onTick))) {
        timer_->setTimerType(Qt::PreciseTimer);
        timer_->setInterval(std::max(1, intervalMs));
        // The tick may destroy this Timer; Qt keeps the connected functor (and
        // with it the callback) alive until the call returns.
        QObject::connect(timer_, &QTimer::timeout, timer_, [tick = tick_] {
            if (*tick)
                (*tick)();
        });
        if (enabled)
            timer_->start();
    }
    ~QtTimer() override {
        if (timer_) {
            timer_->stop();
            timer_->disconnect();
            // Possibly inside the QTimer's own timeout: delete it once that returns.
            timer_->deleteLater();
        }
    }
    void setInterval(int ms) override {
        if (timer_)
            timer_->setInterval(
                std::max(1, ms)); // restarts a running timer, as a window timer does
    }
    int interval() const override { return timer_ ? timer_->interval() : 0; }
    void setEnabled(bool enabled) override {
        if (!timer_ || enabled == timer_->isActive())
            return;
        if (enabled)
            timer_->start();
        else
            timer_->stop();
    }
    bool enabled() const override { return timer_ && timer_->isActive(); }

  private:
    QPointer<QTimer> timer_; // gone when the loop went first
    std::shared_ptr<std::function<void()>> tick_;
};

} // namespace

QtEventLoop::QtEventLoop()
    : context_(std::make_unique<QObject>()), notify_(std::make_shared<Notify>()) {
    Q_ASSERT(QCoreApplication::instance());
    clock_.start();
    notify_->context = context_.get();
    notify_->loop = this;
    dispatcher_->setNotifier([n = notify_] {
        if (n->queued.exchange(true))
            return;
        std::lock_guard lock(n->mutex);
        if (!n->context)
            return;
        QMetaObject::invokeMethod(
            n->context,
            [n] {
                n->queued = false;
                if (n->loop)
                    n->loop->runPosted();
            },
            Qt::QueuedConnection);
    });
}

QtEventLoop::~QtEventLoop() {
    dispatcher_->shutDown(); // drops pending work and the notifier
    {
        std::lock_guard lock(notify_->mutex);
        notify_->context = nullptr;
    }
    notify_->loop = nullptr;
    context_.reset(); // deletes the timers and any drain call still queued
}

bool QtEventLoop::runPosted() {
    Q_ASSERT(QThread::currentThread() == context_->thread());
    auto jobs = dispatcher_->takeAll();
    for (auto &job : jobs)
        job();
    return !jobs.empty();
}

void QtEventLoop::processPending(int maxWaitMs) {
    Q_ASSERT(QThread::currentThread() == context_->thread());
    QAbstractEventDispatcher *events = QThread::currentThread()->eventDispatcher();
    bool did = runPosted();
    if (events)
        did = events->processEvents(QEventLoop::AllEvents) || did;
    if (did || maxWaitMs <= 0 || !events)
        return;
    // Nothing to do: sleep in Qt's own wait until an event (a posted job wakes
    // it through the notifier, a timer, input) or the bound.
    QTimer bound;
    bound.setSingleShot(true);
    bound.setTimerType(Qt::PreciseTimer);
    bound.start(maxWaitMs);
    events->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    bound.stop();
    runPosted();
}

std::unique_ptr<Timer> QtEventLoop::createTimer(int intervalMs, std::function<void()> onTick,
                                                bool enabled) {
    return std::make_unique<QtTimer>(context_.get(), intervalMs, std::move(onTick), enabled);
}

int64_t QtEventLoop::nowMs() const {
    return clock_.elapsed();
}

} // namespace velmo
