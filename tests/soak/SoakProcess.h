// The soak run's child processes: the local chat server (killed and started
// again on its port) and the headless bot, whose standard output is read line
// by line as it comes, each line stamped with the time it arrived.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace soak {

using Clock = std::chrono::steady_clock;

inline int msBetween(Clock::time_point from, Clock::time_point to) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
}

// A child process with its standard output on a pipe and its standard error
// in a file. It dies with us (PR_SET_PDEATHSIG), so no child outlives the run.
class Child {
  public:
    Child() = default;
    ~Child() { killNow(); }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    bool start(const std::vector<std::string> &args, const std::string &errFile,
               const std::string &cwd = {}) {
        std::vector<std::string> argStrings = args;
        std::vector<char *> argv;
        for (std::string &a : argStrings)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> envStrings;
        for (char **e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0)
                continue;
            envStrings.push_back(entry);
        }
        std::vector<char *> envp;
        for (std::string &e : envStrings)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        int out[2], in[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return false;
        if (::pipe2(in, O_CLOEXEC) != 0) {
            ::close(out[0]);
            ::close(out[1]);
            return false;
        }
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only async-signal-safe calls between fork and exec.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent || (!cwd.empty() && ::chdir(cwd.c_str()) != 0))
                ::_exit(127);
            const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (err < 0 || ::dup2(out[1], 1) < 0 || ::dup2(err, 2) < 0 || ::dup2(in[0], 0) < 0)
                ::_exit(127);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(in[0]);
        if (pid_ < 0) {
            ::close(out[0]);
            ::close(in[1]);
            return false;
        }
        outFd_ = out[0];
        inFd_ = in[1]; // kept open: a server run with --exit-on-stdin-eof stops when we go
        ::fcntl(outFd_, F_SETFL, ::fcntl(outFd_, F_GETFL) | O_NONBLOCK);
        status_.reset();
        partial_.clear();
        return true;
    }

    pid_t pid() const { return pid_; }
    int outFd() const { return outFd_; }

    // Reads what standard output has; every complete line goes to onLine.
    // False once the pipe has ended.
    template <class OnLine> bool readSome(OnLine &&onLine) {
        if (outFd_ < 0)
            return false;
        char buf[8192];
        for (;;) {
            const ssize_t n = ::read(outFd_, buf, sizeof buf);
            if (n > 0) {
                partial_.append(buf, static_cast<std::size_t>(n));
                std::size_t start = 0;
                for (std::size_t nl; (nl = partial_.find('\n', start)) != std::string::npos;) {
                    std::string line = partial_.substr(start, nl - start);
                    if (!line.empty() && line.back() == '\r')
                        line.pop_back();
                    onLine(line);
                    start = nl + 1;
                }
                partial_.erase(0, start);
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                return true;
            if (!partial_.empty())
                onLine(partial_);
            partial_.clear();
            ::close(outFd_);
            outFd_ = -1;
            return false;
        }
    }

    // The first line of standard output (the server's port), waiting at most timeoutMs.
    std::optional<std::string> firstLine(int timeoutMs) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        std::optional<std::string> line;
        while (!line && outFd_ >= 0) {
            const int left = msBetween(Clock::now(), deadline);
            if (left <= 0)
                break;
            pollfd p{outFd_, POLLIN, 0};
            if (::poll(&p, 1, left) < 0 && errno != EINTR)
                break;
            readSome([&](const std::string &l) {
                if (!line)
                    line = l;
            });
        }
        return line;
    }

    bool signal(int sig) { return pid_ > 0 && !status_ && ::kill(pid_, sig) == 0; }

    // The exit status once it has exited (128 + signal for a signal); waits at
    // most timeoutMs.
    std::optional<int> wait(int timeoutMs) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (pid_ > 0 && !status_) {
            int st = 0;
            const pid_t r = ::waitpid(pid_, &st, WNOHANG);
            if (r == pid_) {
                status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
                break;
            }
            if (r < 0 && errno != EINTR) {
                status_ = -1;
                break;
            }
            if (Clock::now() >= deadline)
                break;
            ::usleep(10 * 1000); // a child's exit is not an event we can poll for here
        }
        return status_;
    }

    void killNow() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            wait(10000);
        }
        if (outFd_ >= 0)
            ::close(outFd_);
        if (inFd_ >= 0)
            ::close(inFd_);
        outFd_ = inFd_ = -1;
    }

    // Resident memory from /proc/PID/status, in KiB (0 when unreadable).
    long rssKiB() const {
        if (pid_ <= 0)
            return 0;
        const std::string path = "/proc/" + std::to_string(pid_) + "/status";
        std::FILE *f = std::fopen(path.c_str(), "r");
        if (!f)
            return 0;
        char line[256];
        long kib = 0;
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, "VmRSS:", 6) == 0) {
                kib = std::strtol(line + 6, nullptr, 10);
                break;
            }
        std::fclose(f);
        return kib;
    }

  private:
    pid_t pid_ = -1;
    int outFd_ = -1;
    int inFd_ = -1;
    std::optional<int> status_;
    std::string partial_;
};

} // namespace soak
