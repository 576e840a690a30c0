#include "headless/HeadlessSignals.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace velmo {

namespace {

// The write end of the watcher's pipe, for the handler; -1 while none watches.
std::atomic<int> gSignalPipe{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free int");

extern "C" void OnStopSignal(int signal) {
    const int saved = errno;
    const int fd = gSignalPipe.load();
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signal);
        // A full pipe already holds enough stop requests.
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = saved;
}

void CloseBoth(int (&fds)[2]) {
    for (int &fd : fds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

} // namespace

SignalWatcher::SignalWatcher(EventLoop &loop, std::function<void(int)> onSignal,
                             std::initializer_list<int> signals)
    : state_(std::make_shared<State>()), dispatcher_(loop.dispatcher()) {
    state_->handler = std::move(onSignal);
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0 || ::pipe2(stop_, O_CLOEXEC) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        CloseBoth(pipe_);
        CloseBoth(stop_);
        return;
    }
    int expected = -1;
    if (!gSignalPipe.compare_exchange_strong(expected, pipe_[1])) {
        error_ = "another signal watcher is active";
        CloseBoth(pipe_);
        CloseBoth(stop_);
        return;
    }
    thread_ = std::thread([this] { Watch(); });
    for (const int number : signals) {
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        struct sigaction old {};
        if (::sigaction(number, &action, &old) == 0)
            previous_.emplace_back(number, old);
    }
    active_ = true;
}

SignalWatcher::~SignalWatcher() {
    for (auto it = previous_.rbegin(); it != previous_.rend(); ++it)
        ::sigaction(it->first, &it->second, nullptr);
    state_->handler = nullptr; // jobs already posted find nothing to call
    if (active_) {
        gSignalPipe.store(-1);
        const char byte = 0;
        [[maybe_unused]] const ssize_t n = ::write(stop_[1], &byte, 1);
        if (thread_.joinable())
            thread_.join();
    }
    CloseBoth(pipe_);
    CloseBoth(stop_);
}

void SignalWatcher::Watch() {
    pollfd fds[2] = {{pipe_[0], POLLIN, 0}, {stop_[0], POLLIN, 0}};
    for (;;) {
        fds[0].revents = fds[1].revents = 0;
        const int r = ::poll(fds, 2, -1);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents != 0)
            return;
        if (fds[0].revents == 0)
            continue;
        unsigned char bytes[64];
        const ssize_t n = ::read(pipe_[0], bytes, sizeof bytes);
        for (ssize_t i = 0; i < n; ++i) {
            const int number = bytes[i];
            // The state block, not the watcher: the job may run after the watcher is gone.
            dispatcher_->post([state = state_, number] {
                if (state->handler)
                    state->handler(number);
            });
        }
    }
}

std::string SignalWatcher::Name(int signal) {
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "signal " + std::to_string(signal);
    }
}

} // namespace velmo
