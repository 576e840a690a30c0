// Blocking helpers for tests that talk to the local chat server over loopback.
//
//   ChatServerProcess server({"--channel", "Lobby"});   // starts VELMO_CHAT_SERVER --port 0
//   ASSERT_TRUE(server.started()) << server.error();
//   LineClient ann(server.port());
//   ASSERT_TRUE(ann.login("Ann"));                       // 03 04 Ann CR CR CR
//   ASSERT_TRUE(ann.waitFor("1007 CHANNEL")) << ann.transcriptText();
//   ann.sendLine("hello");                               // "hello" CR
//
// Every wait is bounded (a timeout in milliseconds, 5 s unless given), and a
// failed wait returns nullopt/false instead of hanging. Lines are returned
// without their line end; every line read is kept in transcript() so that a
// failing test can print what did arrive. The server process is stopped with
// SIGTERM (then SIGKILL) and reaped when its ChatServerProcess goes away, and
// it also exits on its own when the test process dies (its standard input
// is a pipe from us).
#pragma once

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <concepts>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char **environ;

namespace velmo::test {

inline constexpr int DefaultTimeoutMs = 5000;

namespace detail {
using Clock = std::chrono::steady_clock;

inline Clock::time_point deadlineAfter(int timeoutMs) {
    return Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
}

// Milliseconds left until `deadline`, for poll(); 0 once it has passed.
inline int msLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
        return 0;
    return static_cast<int>(std::min<long long>(left, 60 * 60 * 1000));
}

// poll() one descriptor, retrying on EINTR; true when `events` (or an error) is reported.
inline bool pollFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, msLeft(deadline));
        if (r > 0)
            return true;
        if (r == 0)
            return false;
        if (errno != EINTR)
            return false;
    }
}
} // namespace detail

// A blocking line-oriented TCP client on 127.0.0.1.
class LineClient {
  public:
    LineClient() = default;
    explicit LineClient(std::uint16_t port, int timeoutMs = DefaultTimeoutMs) {
        connect(port, timeoutMs);
    }
    ~LineClient() { close(); }
    LineClient(const LineClient &) = delete;
    LineClient &operator=(const LineClient &) = delete;
    LineClient(LineClient &&other) noexcept { *this = std::move(other); }
    LineClient &operator=(LineClient &&other) noexcept {
        if (this != &other) {
            close();
            fd_ = std::exchange(other.fd_, -1);
            buffer_ = std::move(other.buffer_);
            skipLf_ = other.skipLf_;
            eof_ = other.eof_;
            transcript_ = std::move(other.transcript_);
            error_ = std::move(other.error_);
        }
        return *this;
    }

    // Connects to 127.0.0.1:port, waiting at most timeoutMs. Closes any earlier connection.
    bool connect(std::uint16_t port, int timeoutMs = DefaultTimeoutMs) {
        close();
        buffer_.clear();
        skipLf_ = false;
        eof_ = false;
        error_.clear();
        const auto deadline = detail::deadlineAfter(timeoutMs);
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return fail("socket");
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) {
            if (errno != EINPROGRESS) {
                const int saved = errno;
                ::close(fd);
                errno = saved;
                return fail("connect");
            }
            if (!detail::pollFor(fd, POLLOUT, deadline)) {
                ::close(fd);
                error_ = "connect: timed out";
                return false;
            }
            int soError = 0;
            socklen_t len = sizeof soError;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
            if (soError != 0) {
                ::close(fd);
                errno = soError;
                return fail("connect");
            }
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        fd_ = fd;
        return true;
    }

    bool connected() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Why the last connect or send failed.
    const std::string &error() const { return error_; }

    // Sends the bytes exactly as given, all of them (or false).
    bool sendRaw(std::string_view bytes, int timeoutMs = DefaultTimeoutMs) {
        if (fd_ < 0) {
            error_ = "send: not connected";
            return false;
        }
        const auto deadline = detail::deadlineAfter(timeoutMs);
        while (!bytes.empty()) {
            const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!detail::pollFor(fd_, POLLOUT, deadline)) {
                    error_ = "send: timed out";
                    return false;
                }
                continue;
            }
            return fail("send");
        }
        return true;
    }

    // One line as the chat client sends it: the text and one CR.
    bool sendLine(std::string_view text, int timeoutMs = DefaultTimeoutMs) {
        std::string line(text);
        line += '\r';
        return sendRaw(line, timeoutMs);
    }

    // The chat client's log-on bytes: 0x03 0x04, name, CR, password, CR, CR.
    bool login(std::string_view name, std::string_view password = {},
               int timeoutMs = DefaultTimeoutMs) {
        std::string bytes("\x03\x04");
        bytes += name;
        bytes += '\r';
        bytes += password;
        bytes += "\r\r";
        return sendRaw(bytes, timeoutMs);
    }

    // Logs on and waits for the server's unique name (the 2010 line); returns
    // it, or nullopt when something else ended the wait.
    std::optional<std::string> logOn(std::string_view name, std::string_view password = {},
                                     int timeoutMs = DefaultTimeoutMs) {
        if (!login(name, password, timeoutMs))
            return std::nullopt;
        const auto line = waitFor("2010 NAME ", timeoutMs);
        if (!line)
            return std::nullopt;
        return line->substr(std::string_view("2010 NAME ").size());
    }

    // The next line, without its line end (CR, LF or CR LF), or nullopt when
    // none arrives in time or the server closed the connection. At the end of
    // the stream an unterminated tail is returned as a last line.
    std::optional<std::string> readLine(int timeoutMs = DefaultTimeoutMs) {
        const auto deadline = detail::deadlineAfter(timeoutMs);
        for (;;) {
            if (auto line = takeLine())
                return keep(std::move(*line));
            if (eof_ || fd_ < 0) {
                if (buffer_.empty())
                    return std::nullopt;
                std::string tail;
                tail.swap(buffer_);
                return keep(std::move(tail));
            }
            if (!fill(deadline))
                return std::nullopt;
        }
    }

    // Reads lines until one contains `needle`; returns that line. The lines
    // before it are consumed (they stay in transcript()).
    std::optional<std::string> waitFor(std::string_view needle, int timeoutMs = DefaultTimeoutMs) {
        return waitFor([needle](const std::string &l) { return l.find(needle) != l.npos; },
                       timeoutMs);
    }

    template <class Pred>
    requires std::predicate<Pred &, const std::string &> std::optional<std::string>
    waitFor(Pred pred, int timeoutMs = DefaultTimeoutMs) {
        const auto deadline = detail::deadlineAfter(timeoutMs);
        for (;;) {
            auto line = readLine(detail::msLeft(deadline));
            if (!line)
                return std::nullopt;
            if (pred(*line))
                return line;
        }
    }

    // Every line up to and including the first that contains `needle`;
    // nullopt when it does not come in time.
    std::optional<std::vector<std::string>> readUntil(std::string_view needle,
                                                      int timeoutMs = DefaultTimeoutMs) {
        return readUntil([needle](const std::string &l) { return l.find(needle) != l.npos; },
                         timeoutMs);
    }

    template <class Pred>
    requires std::predicate<Pred &, const std::string &> std::optional<std::vector<std::string>>
    readUntil(Pred pred, int timeoutMs = DefaultTimeoutMs) {
        const auto deadline = detail::deadlineAfter(timeoutMs);
        std::vector<std::string> lines;
        for (;;) {
            auto line = readLine(detail::msLeft(deadline));
            if (!line)
                return std::nullopt;
            lines.push_back(std::move(*line));
            if (pred(lines.back()))
                return lines;
        }
    }

    // A barrier: asks the server for its time ("/time") and returns every line
    // that arrived before the answer. The server answers in order, so anything
    // it sent this client in reply to earlier lines is in the result; nullopt
    // when the answer does not come in time.
    std::optional<std::vector<std::string>> sync(int timeoutMs = DefaultTimeoutMs) {
        if (!sendLine("/time", timeoutMs))
            return std::nullopt;
        auto lines = readUntil("Server time: ", timeoutMs);
        if (lines)
            lines->pop_back();
        return lines;
    }

    // Lines that arrive until none has come for quietMs (at most maxMs in all).
    std::vector<std::string> readQuiet(int quietMs, int maxMs = DefaultTimeoutMs) {
        const auto deadline = detail::deadlineAfter(maxMs);
        std::vector<std::string> lines;
        for (;;) {
            const int wait = std::min(quietMs, detail::msLeft(deadline));
            auto line = readLine(wait);
            if (!line)
                return lines;
            lines.push_back(std::move(*line));
        }
    }

    // Waits until the server closes the connection, reading (and keeping in the
    // transcript) whatever arrives first. True when it closed in time.
    bool waitClosed(int timeoutMs = DefaultTimeoutMs) {
        const auto deadline = detail::deadlineAfter(timeoutMs);
        while (!eof_ && fd_ >= 0) {
            while (auto line = takeLine())
                keep(std::move(*line));
            if (!fill(deadline))
                return eof_;
        }
        return true;
    }

    // True once a read has seen the end of the stream (or a reset).
    bool peerClosed() const { return eof_; }

    // Half-close: no more bytes from us, but we can still read.
    void shutdownWrite() {
        if (fd_ >= 0)
            ::shutdown(fd_, SHUT_WR);
    }

    // Closes at once. With abort, the peer gets a reset instead of an orderly end.
    void close(bool abort = false) {
        if (fd_ < 0)
            return;
        if (abort) {
            linger l{1, 0};
            ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        }
        ::close(fd_);
        fd_ = -1;
    }

    // Every line read so far, in order.
    const std::vector<std::string> &transcript() const { return transcript_; }
    // The transcript as text, one line a row, for failure messages.
    std::string transcriptText() const {
        std::string text = "--- lines received:\n";
        for (const std::string &l : transcript_)
            text += "  " + l + "\n";
        return text + "---";
    }

  private:
    bool fail(const char *what) {
        error_ = std::string(what) + ": " + std::strerror(errno);
        return false;
    }

    std::string keep(std::string line) {
        transcript_.push_back(line);
        return line;
    }

    // One complete line from the buffer, if there is one.
    std::optional<std::string> takeLine() {
        if (skipLf_ && !buffer_.empty()) {
            if (buffer_.front() == '\n')
                buffer_.erase(0, 1);
            skipLf_ = false;
        }
        const std::size_t end = buffer_.find_first_of("\r\n");
        if (end == std::string::npos)
            return std::nullopt;
        std::string line = buffer_.substr(0, end);
        std::size_t used = end + 1;
        if (buffer_[end] == '\r') {
            if (end + 1 < buffer_.size()) {
                if (buffer_[end + 1] == '\n')
                    ++used;
            } else {
                skipLf_ = true; // the LF of this CR LF may come with the next read
            }
        }
        buffer_.erase(0, used);
        return line;
    }

    // Reads once (waiting until the deadline). False on time-out or end of stream.
    bool fill(detail::Clock::time_point deadline) {
        if (fd_ < 0 || eof_)
            return false;
        for (;;) {
            if (!detail::pollFor(fd_, POLLIN, deadline))
                return false;
            char buf[65536];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n > 0) {
                buffer_.append(buf, static_cast<std::size_t>(n));
                return true;
            }
            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
                continue;
            eof_ = true; // orderly end, or a reset
            return false;
        }
    }

    int fd_ = -1;
    std::string buffer_;
    bool skipLf_ = false;
    bool eof_ = false;
    std::vector<std::string> transcript_;
    std::string error_;
};

// The local chat server as a child process on a loopback port it picked
// itself (--port 0) and reported as the first line of its standard output.
class ChatServerProcess {
  public:
#ifdef VELMO_CHAT_SERVER
    // VELMO_CHAT_SERVER --port 0 --exit-on-stdin-eof <extraArgs>.
    explicit ChatServerProcess(std::vector<std::string> extraArgs = {}, int startTimeoutMs = 10000)
        : ChatServerProcess(VELMO_CHAT_SERVER, std::move(extraArgs), startTimeoutMs) {}
#endif

    ChatServerProcess(std::string path, std::vector<std::string> extraArgs,
                      int startTimeoutMs = 10000) {
        start(path, extraArgs, startTimeoutMs);
    }

    ~ChatServerProcess() {
        stop();
    }
    ChatServerProcess(const ChatServerProcess &) = delete;
    ChatServerProcess &operator=(const ChatServerProcess &) = delete;

    // True when the server runs and told us its port.
    bool started() const {
        return port_ != 0;
    }
    std::uint16_t port() const {
        return port_;
    }
    pid_t pid() const {
        return pid_;
    }
    // Why start() failed.
    const std::string &error() const {
        return error_;
    }

    // A client connected to the server (check connected()).
    LineClient connect(int timeoutMs = DefaultTimeoutMs) const {
        return LineClient(port_, timeoutMs);
    }

    // True while the process has not exited.
    bool running() {
        if (pid_ <= 0 || status_)
            return false;
        reap(false);
        return !status_;
    }

    // Ends the server's standard input, which makes it stop by itself (as it
    // does when the test process dies).
    void closeInput() {
        closeFd(stdin_);
    }

    // Sends a signal to the running server.
    bool kill(int sig) {
        return running() && ::kill(pid_, sig) == 0;
    }

    // Waits for the server to exit by itself; its exit code (128 + signal when
    // a signal ended it), or nullopt when it is still running after timeoutMs.
    std::optional<int> wait(int timeoutMs = DefaultTimeoutMs) {
        if (pid_ <= 0)
            return std::nullopt;
        const auto deadline = detail::deadlineAfter(timeoutMs);
        while (!status_) {
            reap(false);
            if (status_ || detail::Clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return status_;
    }

    // Stops the server with SIGTERM (SIGKILL if it has not exited within
    // timeoutMs) and reaps it. Returns its exit code as wait() does; -1 when it
    // never ran. Safe to call more than once.
    int stop(int timeoutMs = DefaultTimeoutMs) {
        if (pid_ <= 0)
            return -1;
        if (!status_) {
            ::kill(pid_, SIGTERM);
            if (!wait(timeoutMs)) {
                ::kill(pid_, SIGKILL);
                reap(true);
            }
        }
        closeFd(stdin_);
        return status_.value_or(-1);
    }

  private:
    void start(const std::string &path, const std::vector<std::string> &extraArgs,
               int startTimeoutMs) {
        int in[2] = {-1, -1};
        int out[2] = {-1, -1};
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
            error_ = std::string("pipe: ") + std::strerror(errno);
            closeFd(in[0]);
            closeFd(in[1]);
            return;
        }
        std::vector<std::string> args{path, "--port", "0", "--exit-on-stdin-eof"};
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        // The child's standard input is a pipe only we write to: when this
        // process ends, however it ends, the server sees end of input and exits.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        const int rc = ::posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        stdin_ = in[1];
        if (rc != 0) {
            pid_ = -1;
            error_ = "cannot start " + path + ": " + std::strerror(rc);
            ::close(out[0]);
            closeFd(stdin_);
            return;
        }

        // The first line on its standard output is the port.
        const auto deadline = detail::deadlineAfter(startTimeoutMs);
        std::string line;
        bool complete = false;
        while (!complete && detail::pollFor(out[0], POLLIN, deadline)) {
            char c = 0;
            const ssize_t n = ::read(out[0], &c, 1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            if (c == '\n')
                complete = true;
            else if (line.size() < 16)
                line += c;
        }
        ::close(out[0]);
        unsigned long port = 0;
        bool digits = complete && !line.empty();
        for (const char c : line) {
            if (c < '0' || c > '9') {
                digits = false;
                break;
            }
            port = port * 10 + static_cast<unsigned long>(c - '0');
        }
        if (!digits || port == 0 || port > 65535) {
            error_ = "chat server did not report its port (first line: '" + line + "')";
            stop();
            if (status_)
                error_ += "; exit code " + std::to_string(*status_);
            return;
        }
        port_ = static_cast<std::uint16_t>(port);
    }

    void reap(bool block) {
        int status = 0;
        for (;;) {
            const pid_t r = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
            if (r < 0 && errno == EINTR)
                continue;
            if (r == pid_) {
                status_ = WIFEXITED(status)     ? WEXITSTATUS(status)
                          : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                                : -1;
            } else if (r < 0) {
                status_ = -1; // not our child any more (reaped elsewhere)
            }
            return;
        }
    }

    static void closeFd(int &fd) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    pid_t pid_ = -1;
    int stdin_ = -1;
    std::uint16_t port_ = 0;
    std::optional<int> status_;
    std::string error_;
};

} // namespace velmo::test
