// The interpreter over a real connection on 127.0.0.1: the log-on bytes on the
// wire, server lines turned into events, and text leaving through the queue.
#include "net/ChatInterface.h"
#include "platform/StandaloneLoop.h"
#include "protocol/FakeChatInterface.h"
#include "protocol/Interpreters.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

using namespace velmo;
using velmo::test::Quoted;

namespace {

constexpr int kWaitMs = 5000; // bound on every wait; the loopback answers in far less

struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
};

// A listening socket on 127.0.0.1 with a port the system picked.
uint16_t Listen(Fd &listener) {
    listener.fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listener.fd < 0)
        return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(listener.fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
        ::listen(listener.fd, 1) != 0 ||
        ::getsockname(listener.fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
        return 0;
    return ntohs(addr.sin_port);
}

bool Readable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

// Runs the loop until done() holds or the bound passes.
template <class Pred> bool PumpUntil(StandaloneLoop &loop, Pred done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        loop.processPending(10);
    }
    return true;
}

// Reads from the server's side, keeping the client's loop running, until
// `want` bytes have arrived or the bound passes.
std::string ReadBytes(StandaloneLoop &loop, int fd, std::size_t want) {
    std::string got;
    PumpUntil(loop, [&] {
        while (got.size() < want && Readable(fd, 0)) {
            char buf[256];
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                return true;
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got.size() >= want;
    });
    return got;
}

TEST(TVantorLoopback, LogsOnParsesServerLinesAndSendsThroughTheQueue) {
    Fd listener;
    const uint16_t port = Listen(listener);
    ASSERT_NE(port, 0);

    StandaloneLoop loop; // real clock: the connection's threads and the flood timer run for real
    TChatInterface conn(loop);
    TVantor v(loop);
    v.ChatInterface = &conn;
    std::vector<std::string> events;
    conn.OnDataReceived = [&](const std::string &line) { v.ParseLine(line); };
    v.OnUniqueName = [&](const std::string &u) { events.push_back("name " + u); };
    v.OnChannel = [&](const std::string &m) { events.push_back("channel " + m); };
    v.OnShowUser = [&](const std::string &u, const std::string &f, const std::string &t) {
        events.push_back("user " + u + " " + f + " " + t);
    };

    conn.Address = "127.0.0.1";
    conn.Port = port;
    ASSERT_TRUE(conn.Connect());
    ASSERT_TRUE(Readable(listener.fd, kWaitMs));
    Fd server(::accept(listener.fd, nullptr, nullptr));
    ASSERT_GE(server.fd, 0);

    // Guest, empty password: 03 04 'Guest' CR CR CR; a stray byte would show in the next read.
    EXPECT_TRUE(v.Logon());
    const std::string logon = "\x03\x04Guest\r\r\r";
    EXPECT_EQ(Quoted(ReadBytes(loop, server.fd, logon.size())), Quoted(logon));

    const std::string reply = "2010 NAME Guest#2\r\n1007 CHANNEL \"Chat\"\r\n"
                              "1001 USER Guest#2 0010 [CHAT]\r\n";
    ASSERT_EQ(::send(server.fd, reply.data(), reply.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(reply.size()));
    EXPECT_TRUE(PumpUntil(loop, [&] { return events.size() >= 3; }));
    EXPECT_EQ(events,
              (std::vector<std::string>{"name Guest#2", "channel Chat", "user Guest#2 0010 CHAT"}));

    // Two lines: whether the first leaves at once depends on where the freely
    // running timer stands; both arrive, in order, each with its one CR.
    v.SendText("/join Void\r");
    v.SendText("hello\r");
    const std::string lines = "/join Void\rhello\r";
    EXPECT_EQ(Quoted(ReadBytes(loop, server.fd, lines.size())), Quoted(lines));

    conn.Disconnect();
}

} // namespace
