// The window thread's event loop over Qt's: posted work from worker threads
// is drained by a queued call on the GUI thread, timers are QTimers and a
// blocking wait (the connect attempt) runs Qt's own event processing so the
// windows stay responsive without spinning a core.
#pragma once

#include "platform/EventLoop.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <memory>

class QTimer;

namespace velmo {

class QtEventLoop : public EventLoop {
  public:
    // Create on the GUI thread, after the QCoreApplication.
    QtEventLoop();
    ~QtEventLoop() override;

    void processPending(int maxWaitMs) override;
    std::unique_ptr<Timer> createTimer(int intervalMs, std::function<void()> onTick,
                                       bool enabled = true) override;
    int64_t nowMs() const override;

    // Runs the work queued so far (what the queued call does). Returns whether
    // there was any.
    bool runPosted();

    struct Notify; // shared with the dispatcher's notifier, which any thread calls

  private:
    std::unique_ptr<QObject> context_; // lives on the GUI thread; parent of the timers
    std::shared_ptr<Notify> notify_;
    QElapsedTimer clock_;
    QTimer *waitBound_ = nullptr; // single-shot bound of a blocking processPending
};

} // namespace velmo
