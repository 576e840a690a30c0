// The local chat server's network side: a single-threaded poll() loop on
// 127.0.0.1 that carries bytes between the connections and ChatWorld.
//
// Every buffer is bounded: ChatWorld drops a connection whose unterminated
// line grows too long, and a connection whose unsent output grows beyond
// maxOutput (a client that does not read) is dropped.
#pragma once

#include "ChatWorld.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace chatserver {

struct ServerOptions {
    std::uint16_t port = 6112; // 0: any free port
    bool exitOnStdinEof = false;
    bool verbose = false;
    std::size_t maxOutput = 1024 * 1024;
    std::size_t maxConnections = 4000;
    // A client that half-closed its side gets this long to read what is left.
    std::chrono::milliseconds drainTime{5000};
};

class ChatServer final : public Outbox {
  public:
    ChatServer(ServerOptions options, WorldOptions world);
    ~ChatServer() override;
    ChatServer(const ChatServer &) = delete;
    ChatServer &operator=(const ChatServer &) = delete;

    // Binds and listens on 127.0.0.1. False with a reason on failure.
    bool listen(std::string *error);
    std::uint16_t port() const { return port_; }

    // Serves until stopFd becomes readable (the signal handler writes to it)
    // or, with exitOnStdinEof, standard input ends. Returns the exit code.
    int run(int stopFd);

    void deliver(SessionId id, std::string_view line) override;

  private:
    struct Connection {
        int fd = -1;
        std::string out; // unsent bytes from outOffset on
        std::size_t outOffset = 0;
        bool draining =
            false; // the peer closed its side, or is dropped: send what is left, then close
        bool doomed = false; // close without further ado
        std::chrono::steady_clock::time_point drainDeadline{};
        std::size_t pending() const { return out.size() - outOffset; }
    };

    void acceptSome();
    void readFrom(SessionId id, Connection &c);
    void flush(Connection &c);
    void reap();
    void closeConnection(SessionId id);
    void log(const char *fmt, ...) const __attribute__((format(printf, 2, 3)));

    ServerOptions options_;
    ChatWorld world_;
    int listenFd_ = -1;
    int spareFd_ = -1; // given up to accept (and close) a connection when out of descriptors
    std::uint16_t port_ = 0;
    SessionId nextId_ = 1;
    std::unordered_map<SessionId, Connection> connections_;
};

} // namespace chatserver
