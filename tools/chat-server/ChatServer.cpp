#include "ChatServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace chatserver {

ChatServer::ChatServer(ServerOptions options, WorldOptions world)
    : options_(options), world_(std::move(world), *this) {}

ChatServer::~ChatServer() {
    for (auto &[id, c] : connections_)
        ::close(c.fd);
    if (listenFd_ >= 0)
        ::close(listenFd_);
    if (spareFd_ >= 0)
        ::close(spareFd_);
}

bool ChatServer::listen(std::string *error) {
    auto fail = [&](const char *what) {
        if (error)
            *error = std::string(what) + ": " + std::strerror(errno);
        return false;
    };
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0)
        return fail("socket");
    const int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(options_.port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listenFd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
        return fail("bind");
    if (::listen(listenFd_, SOMAXCONN) != 0)
        return fail("listen");
    socklen_t len = sizeof addr;
    if (::getsockname(listenFd_, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
        return fail("getsockname");
    port_ = ntohs(addr.sin_port);
    spareFd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    return true;
}

int ChatServer::run(int stopFd) {
    std::vector<pollfd> fds;
    std::vector<SessionId> ids; // ids[i] belongs to fds[i + first]
    for (;;) {
        fds.clear();
        ids.clear();
        fds.push_back({stopFd, POLLIN, 0});
        const bool watchStdin = options_.exitOnStdinEof;
        if (watchStdin)
            fds.push_back({STDIN_FILENO, POLLIN, 0});
        fds.push_back({listenFd_, POLLIN, 0});
        const std::size_t first = fds.size();

        auto now = std::chrono::steady_clock::now();
        int timeoutMs = -1;
        for (auto &[id, c] : connections_) {
            short events = 0;
            if (!c.draining)
                events |= POLLIN;
            if (c.pending() > 0)
                events |= POLLOUT;
            if (c.draining) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(c.drainDeadline - now)
                        .count();
                const int ms = left < 0 ? 0 : static_cast<int>(std::min<long long>(left, 60000));
                timeoutMs = timeoutMs < 0 ? ms : std::min(timeoutMs, ms);
            }
            fds.push_back({c.fd, events, 0});
            ids.push_back(id);
        }

        const int ready = ::poll(fds.data(), fds.size(), timeoutMs);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            std::perror("chat-server: poll");
            return 1;
        }
        if (fds[0].revents != 0)
            return 0;
        if (watchStdin && fds[1].revents != 0) {
            char buf[256];
            const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
                return 0;
        }
        if (fds[first - 1].revents & POLLIN)
            acceptSome();

        for (std::size_t i = 0; i < ids.size(); ++i) {
            const short rev = fds[first + i].revents;
            if (rev == 0)
                continue;
            const auto it = connections_.find(ids[i]);
            if (it == connections_.end())
                continue;
            Connection &c = it->second;
            if (c.doomed)
                continue;
            if (!c.draining && (rev & (POLLIN | POLLHUP | POLLERR)))
                readFrom(ids[i], c);
            else if (rev & (POLLHUP | POLLERR))
                c.doomed = true;
        }

        // Send what the world produced, then close what has to go.
        for (auto &[id, c] : connections_)
            if (!c.doomed && c.pending() > 0)
                flush(c);
        reap();
    }
}

void ChatServer::acceptSome() {
    // A bounded number per round, so a connect storm cannot starve the others.
    for (int i = 0; i < 64; ++i) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if ((errno == EMFILE || errno == ENFILE) && spareFd_ >= 0) {
                // Out of descriptors: take the waiting connection with the spare
                // one and close it, rather than have poll() report it forever.
                ::close(spareFd_);
                const int victim = ::accept(listenFd_, nullptr, nullptr);
                if (victim >= 0)
                    ::close(victim);
                spareFd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                log("out of file descriptors: refused a connection");
            }
            return; // EAGAIN, or nothing more to do this round
        }
        if (connections_.size() >= options_.maxConnections) {
            ::close(fd);
            log("too many connections: refused one");
            continue;
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        const SessionId id = nextId_++;
        Connection c;
        c.fd = fd;
        connections_.emplace(id, std::move(c));
        log("connection %llu opened", static_cast<unsigned long long>(id));
        world_.open(id);
    }
}

void ChatServer::readFrom(SessionId id, Connection &c) {
    char buf[16384];
    const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
    if (n > 0) {
        const std::string before = options_.verbose ? world_.nameOf(id) : std::string();
        if (!world_.receive(id, std::string_view(buf, static_cast<std::size_t>(n)))) {
            log("connection %llu dropped: not the chat protocol, a line too long, or a flood",
                static_cast<unsigned long long>(id));
            // The user leaves now; what it was told (the quota's refusal) goes
            // out before the connection closes.
            world_.close(id);
            c.draining = true;
            c.drainDeadline = std::chrono::steady_clock::now() + options_.drainTime;
            return;
        }
        if (options_.verbose && before.empty()) {
            const std::string after = world_.nameOf(id);
            if (!after.empty())
                log("connection %llu logged on as %s", static_cast<unsigned long long>(id),
                    after.c_str());
        }
        return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    if (n == 0) {
        // The client closed its side. It leaves the chat now, but may still be
        // reading: what is queued for it goes out first.
        log("connection %llu closed by the client", static_cast<unsigned long long>(id));
        world_.close(id);
        c.draining = true;
        c.drainDeadline = std::chrono::steady_clock::now() + options_.drainTime;
        return;
    }
    log("connection %llu failed: %s", static_cast<unsigned long long>(id), std::strerror(errno));
    c.doomed = true;
}

void ChatServer::deliver(SessionId id, std::string_view line) {
    const auto it = connections_.find(id);
    if (it == connections_.end())
        return;
    Connection &c = it->second;
    if (c.doomed || c.draining)
        return;
    if (c.pending() + line.size() + 2 > options_.maxOutput) {
        log("connection %llu dropped: it does not read what it is sent",
            static_cast<unsigned long long>(id));
        c.doomed = true;
        return;
    }
    if (c.outOffset > 0 && c.outOffset >= c.out.size() / 2) {
        c.out.erase(0, c.outOffset);
        c.outOffset = 0;
    }
    c.out.append(line);
    c.out.append("\r\n");
}

void ChatServer::flush(Connection &c) {
    while (c.pending() > 0) {
        const ssize_t n =
            ::send(c.fd, c.out.data() + c.outOffset, c.pending(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            c.outOffset += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        c.doomed = true; // the peer is gone
        return;
    }
    c.out.clear();
    c.outOffset = 0;
}

void ChatServer::reap() {
    const auto now = std::chrono::steady_clock::now();
    // Closing one connection makes its user leave, which sends lines to others
    // and may doom a slow one in turn: repeat until nothing is left to close.
    for (;;) {
        std::vector<SessionId> gone;
        for (auto &[id, c] : connections_)
            if (c.doomed || (c.draining && (c.pending() == 0 || now >= c.drainDeadline)))
                gone.push_back(id);
        if (gone.empty())
            return;
        for (const SessionId id : gone)
            closeConnection(id);
    }
}

void ChatServer::closeConnection(SessionId id) {
    const auto it = connections_.find(id);
    if (it == connections_.end())
        return;
    const int fd = it->second.fd;
    connections_.erase(it);
    ::close(fd);
    world_.close(id); // after the erase: the lines of the leave go to the others only
    log("connection %llu closed", static_cast<unsigned long long>(id));
}

void ChatServer::log(const char *fmt, ...) const {
    if (!options_.verbose)
        return;
    std::va_list args;
    va_start(args, fmt);
    std::fputs("chat-server: ", stderr);
    std::vfprintf(stderr, fmt, args);
    std::fputc('\n', stderr);
    va_end(args);
}

} // namespace chatserver
