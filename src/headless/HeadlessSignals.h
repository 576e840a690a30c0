// Stop signals for the headless bot, handed to the window thread.
//
// A signal handler may do almost nothing safely, so it only writes the
// signal's number into a pipe (the self-pipe trick). A small thread waits on
// the pipe and posts each number to the event loop, where the bot stops in
// order: disconnect, save, exit. One watcher at a time per process.
#pragma once

#include "platform/EventLoop.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <signal.h>
#include <string>
#include <thread>
#include <vector>

namespace velmo {

class SignalWatcher {
  public:
    // Installs handlers for signals; onSignal(number) runs on the loop's
    // thread for every one received while the watcher lives.
    SignalWatcher(EventLoop &loop, std::function<void(int)> onSignal,
                  std::initializer_list<int> signals = {SIGINT, SIGTERM, SIGHUP});
    // Puts the previous handlers back; a signal already received but not yet
    // handled is dropped. Loop thread.
    ~SignalWatcher();
    SignalWatcher(const SignalWatcher &) = delete;
    SignalWatcher &operator=(const SignalWatcher &) = delete;

    // False when the handlers could not be installed (a second watcher, no pipe).
    bool Active() const { return active_; }
    const std::string &Error() const { return error_; }

    // "SIGTERM", "SIGINT", ... ("signal N" for others).
    static std::string Name(int signal);

  private:
    struct State {
        std::function<void(int)> handler;
    };
    void Watch();

    std::shared_ptr<State> state_;
    std::shared_ptr<Dispatcher> dispatcher_; // for the watching thread
    int pipe_[2] = {-1, -1};
    int stop_[2] = {-1, -1};
    std::vector<std::pair<int, struct sigaction>> previous_;
    std::thread thread_;
    bool active_ = false;
    std::string error_;
};

} // namespace velmo
