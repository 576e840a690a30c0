// TChatInterface over real loopback TCP. The test plays the server with a
// listening socket of its own on 127.0.0.1; time-outs run on a manual clock.
#include "net/ChatInterface.h"
#include "platform/StandaloneLoop.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace velmo {

// Reaches the component's private bits that a test needs to see.
struct TChatInterfaceTestPeer {
    // The connection block shared with the reader: use_count 1 means only the
    // component holds it (the reader has ended); expired means the socket is closed.
    static std::weak_ptr<void> Connection(const TChatInterface &c) { return c.chatThread_; }
    static int LiveWorkers() { return TChatInterface::LiveWorkerThreads(); }
};

} // namespace velmo

using namespace velmo;
using Clock = std::chrono::steady_clock;
using Peer = TChatInterfaceTestPeer;

namespace {

// Bounded real-time wait for something a worker thread or the peer does.
bool WaitFor(const std::function<bool()> &pred, int ms = 5000) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The server side of one connection.
class Remote {
  public:
    explicit Remote(int fd = -1) : fd_(fd) {}
    Remote(Remote &&o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Remote &operator=(Remote &&o) noexcept {
        Close();
        fd_ = std::exchange(o.fd_, -1);
        return *this;
    }
    ~Remote() { Close(); }
    bool valid() const { return fd_ >= 0; }

    void Write(const std::string &bytes) {
        size_t off = 0;
        while (off < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
            ASSERT_GT(n, 0) << "server write failed";
            off += static_cast<size_t>(n);
        }
    }

    // Reads until n bytes have come, the client closed, or the time is up.
    std::string Read(size_t n, int ms = 5000) {
        std::string got;
        const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        while (got.size() < n && Clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            char buf[4096];
            const ssize_t r = ::recv(fd_, buf, std::min(sizeof buf, n - got.size()), 0);
            if (r <= 0)
                break;
            got.append(buf, static_cast<size_t>(r));
        }
        return got;
    }

    // Writes what it can of bytes; false when the client has gone first.
    bool TryWrite(const std::string &bytes) {
        size_t off = 0;
        while (off < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            off += static_cast<size_t>(n);
        }
        return true;
    }

    // True when nothing has arrived (without waiting).
    bool NothingPending() {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 0) == 0;
    }

    // True when the client has closed its end (all data before it is discarded).
    bool SeesEof(int ms = 5000) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            char buf[4096];
            const ssize_t r = ::recv(fd_, buf, sizeof buf, 0);
            if (r == 0)
                return true;
            if (r < 0)
                return errno == ECONNRESET;
        }
        return false;
    }

    // Closes with a reset, so the client's next send fails for sure.
    void Reset() {
        linger l{1, 0};
        setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        Close();
    }

    void Close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
};

// A socket on 127.0.0.1 on a port the system picked (bound for the object's
// lifetime, so no one else can take it). Listening, it is the server; not
// listening, connects to its port are refused.
class Listener {
  public:
    explicit Listener(bool listening = true, int receiveBuffer = 0) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0) // inherited by the accepted sockets
            setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
        if (listening) {
            EXPECT_EQ(::listen(fd_, 8), 0);
        }
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~Listener() { ::close(fd_); }
    uint16_t port() const { return port_; }

    Remote Accept(int ms = 5000) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0)
            return Remote();
        return Remote(::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC));
    }

    bool NoPendingConnection() {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 0) == 0;
    }

  private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

class ChatInterfaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The default action, so a send to a gone peer without MSG_NOSIGNAL
        // would end this process.
        std::signal(SIGPIPE, SIG_DFL);
        chat = std::make_unique<TChatInterface>(loop);
        chat->OnConnect = [this] { log.push_back("connect"); };
        chat->OnDisconnect = [this] { log.push_back("disconnect"); };
        chat->OnSendError = [this] { log.push_back("senderror"); };
        chat->OnLogin = [this] { log.push_back("login"); };
        chat->OnConnectionLost = [this] { log.push_back("lost"); };
        chat->OnDataReceived = [this](const std::string &s) { log.push_back("data:" + s); };
        chat->ShowMessage = [this](const std::string &s) {
            messages.push_back(s);
            messageTimes.push_back(loop.nowMs());
        };
    }

    void TearDown() override {
        loop.dispatcher()->setNotifier(nullptr);
        chat.reset();
        // No worker may outlive its use: every reader and connect thread ends
        // (a reader still waiting on a hand-over needs the loop to run).
        EXPECT_TRUE(Pump([] { return Peer::LiveWorkers() == 0; }))
            << Peer::LiveWorkers() << " worker thread(s) still running";
    }

    // Runs the window thread until pred holds or the real time is up.
    bool Pump(const std::function<bool()> &pred, int ms = 5000) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        while (!pred()) {
            if (Clock::now() > deadline)
                return false;
            loop.processPending(5);
        }
        return true;
    }

    // Runs the window thread, moving the manual clock 250 ms per pass, so that
    // a tail without a line end is delivered once it has come.
    bool PumpWithStaleTicks(const std::function<bool()> &pred) {
        return Pump([&] {
            loop.advance(250);
            return pred();
        });
    }

    // Writes bytes as the server and waits (in real time, the clock standing
    // still) until the reader has handed them over and they were delivered.
    void HandOver(Remote &r, const std::string &bytes) {
        std::atomic<int> handedOver{0};
        loop.dispatcher()->setNotifier([&] {
            ++handedOver;
            ++posts;
        });
        r.Write(bytes);
        EXPECT_TRUE(Pump([&] { return handedOver > 0; })) << "nothing came";
        loop.drain();
        loop.dispatcher()->setNotifier(nullptr);
    }

    // Connect with a watchdog: a hang cancels the attempt after 10 s of real time.
    bool ConnectTo(const std::string &address, uint16_t port) {
        chat->Address = address;
        chat->Port = port;
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        loop.onIdle = [this, deadline] {
            if (Clock::now() > deadline)
                chat->CancelConnect();
        };
        const bool ok = chat->Connect();
        loop.onIdle = nullptr;
        return ok;
    }

    // Connects to a fresh server and accepts the connection.
    Remote Open(Listener &server) {
        EXPECT_TRUE(ConnectTo("127.0.0.1", server.port()));
        Remote r = server.Accept();
        EXPECT_TRUE(r.valid());
        log.clear();
        return r;
    }

    // Connect while the clock runs 500 ms per pass of the wait loop (one tick
    // of the free-running timer each), until the attempt ends.
    bool ConnectWithTicks(const std::string &address, uint16_t port) {
        chat->Address = address;
        chat->Port = port;
        loop.onIdle = [this] {
            loop.advance(500);
            loop.post([] {}); // no real wait between passes
        };
        const bool ok = chat->Connect();
        loop.onIdle = nullptr;
        return ok;
    }

    std::vector<std::string> Data() const {
        std::vector<std::string> out;
        for (const auto &e : log)
            if (e.rfind("data:", 0) == 0)
                out.push_back(e.substr(5));
        return out;
    }

    StandaloneLoop loop{StandaloneLoop::ClockKind::Manual};
    std::unique_ptr<TChatInterface> chat;
    std::vector<std::string> log;
    std::vector<std::string> messages;
    std::vector<int64_t> messageTimes;
    std::atomic<int> posts{0}; // work handed to the window thread, once CountPosts() ran

    void CountPosts() {
        posts = 0;
        loop.dispatcher()->setNotifier([this] { ++posts; });
    }
};

std::string Visible(const std::string &s) {
    std::string out;
    for (unsigned char c : s) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c < 0x20)
            out += "\\x" + std::to_string(c);
        else
            out += static_cast<char>(c);
    }
    return out;
}

std::string Visible(const std::vector<std::string> &v) {
    std::string out = "[";
    for (size_t i = 0; i < v.size(); ++i)
        out += (i ? ", \"" : "\"") + Visible(v[i]) + "\"";
    return out + "]";
}

} // namespace

// --- connecting ---------------------------------------------------------------

TEST_F(ChatInterfaceTest, ConnectRaisesOnConnectAndSendsNothing) {
    Listener server;
    ASSERT_TRUE(ConnectTo("127.0.0.1", server.port()));
    EXPECT_EQ(log, std::vector<std::string>{"connect"});
    EXPECT_TRUE(chat->Connected());
    EXPECT_FALSE(chat->Connecting());
    EXPECT_FALSE(chat->LoggedIn());
    Remote r = server.Accept();
    ASSERT_TRUE(r.valid());
    loop.drain();
    EXPECT_TRUE(r.NothingPending()) << "connecting must not send anything";
}

// Digits and dots are converted like inet_addr (shorthands included); anything
// else is looked up by name. A numeric address that does not convert is tried
// anyway and runs into the time-out; an unknown name fails at once.
TEST_F(ChatInterfaceTest, AddressClassification) {
    enum Outcome { Connects, TimesOut, FailsAtOnce };
    struct Case {
        const char *address;
        Outcome want;
    };
    const Case cases[] = {
        {"127.0.0.1", Connects},  {"127.1", Connects},
        {"0177.0.0.1", Connects}, {"2130706433", Connects},
        {"localhost", Connects},  {"", TimesOut},
        {"1..2", TimesOut},       {"127.0.0.1.", TimesOut},
        {"999.1.1.1", TimesOut},  {"no-such-host.invalid", FailsAtOnce},
    };
    Listener server;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("address \"") + c.address + "\"");
        chat = std::make_unique<TChatInterface>(loop);
        messages.clear();
        chat->ShowMessage = [this](const std::string &s) { messages.push_back(s); };
        const int64_t start = loop.nowMs();
        bool ok = false;
        if (c.want == TimesOut) {
            ok = ConnectWithTicks(c.address, server.port());
            EXPECT_EQ(messages, std::vector<std::string>{"No response from server."});
            EXPECT_EQ(loop.nowMs() - start, 22 * 500);
        } else {
            // The clock stands still: only the connect thread can end the attempt.
            ok = ConnectTo(c.address, server.port());
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(loop.nowMs(), start);
        }
        EXPECT_EQ(ok, c.want == Connects);
        EXPECT_EQ(chat->Connected(), c.want == Connects);
        EXPECT_FALSE(chat->Connecting());
        if (c.want == Connects) {
            EXPECT_TRUE(server.Accept().valid());
        }
    }
}

TEST_F(ChatInterfaceTest, RefusedConnectionTimesOutOnThe22ndTick) {
    Listener refusing(false);
    ASSERT_FALSE(ConnectWithTicks("127.0.0.1", refusing.port()));
    // The timer was created with the component at 0; ticks at 500, 1000, ...
    EXPECT_EQ(messages, std::vector<std::string>{"No response from server."});
    EXPECT_EQ(messageTimes, std::vector<int64_t>{22 * 500});
    EXPECT_FALSE(chat->Connecting());
    EXPECT_FALSE(chat->Connected());
    EXPECT_TRUE(log.empty()) << Visible(log);
    // The counter starts again: no late second message.
    loop.advance(30000);
    EXPECT_EQ(messages.size(), 1u);
    // Disconnect after a failed attempt has no socket to close.
    chat->Disconnect();
    EXPECT_TRUE(log.empty()) << Visible(log);
}

TEST_F(ChatInterfaceTest, TimerRunsFreelyAndIdleTicksDoNotCount) {
    Listener refusing(false);
    loop.advance(3250); // six ticks while idle
    ASSERT_FALSE(ConnectWithTicks("127.0.0.1", refusing.port()));
    // The first tick of the attempt falls 250 ms after its start; the 22nd at
    // 3500 + 21 * 500, that is 10.75 s after the start.
    EXPECT_EQ(messageTimes, std::vector<int64_t>{14000});
}

TEST_F(ChatInterfaceTest, NoResponseGoesToStderrWhenShowMessageIsUnassigned) {
    Listener refusing(false);
    chat->ShowMessage = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ConnectWithTicks("127.0.0.1", refusing.port()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "No response from server.\n");
}

TEST_F(ChatInterfaceTest, SuccessJustBeforeTheTimeOutShowsNoMessage) {
    // 21 ticks pass before the wait loop first looks at the flags; the attempt
    // then succeeds. The next tick must not report a time-out for it.
    Listener server;
    chat->Address = "127.0.0.1";
    chat->Port = server.port();
    bool first = true;
    loop.onIdle = [&] {
        if (first)
            loop.advance(21 * 500);
        first = false;
    };
    ASSERT_TRUE(chat->Connect());
    loop.onIdle = nullptr;
    loop.advance(5000);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(chat->Connected());
}

TEST_F(ChatInterfaceTest, CancelDuringTheAttempt) {
    Listener refusing(false);
    chat->Address = "127.0.0.1";
    chat->Port = refusing.port();
    int passes = 0;
    bool connectingSeen = false;
    loop.onIdle = [&] {
        loop.advance(500);
        connectingSeen = chat->Connecting();
        if (++passes == 5)
            chat->CancelConnect();
    };
    EXPECT_FALSE(chat->Connect());
    loop.onIdle = nullptr;
    EXPECT_TRUE(connectingSeen);
    EXPECT_FALSE(chat->Connecting());
    EXPECT_FALSE(chat->Connected());
    loop.advance(30000);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(log.empty()) << Visible(log);
    chat->CancelConnect(); // outside an attempt: nothing happens
    EXPECT_FALSE(chat->Connecting());
}

TEST_F(ChatInterfaceTest, ConnectWhileConnectingReturnsFalse) {
    Listener refusing(false);
    chat->Address = "127.0.0.1";
    chat->Port = refusing.port();
    std::vector<bool> nested;
    loop.onIdle = [&] {
        if (nested.empty())
            nested.push_back(chat->Connect());
        chat->CancelConnect();
    };
    EXPECT_FALSE(chat->Connect());
    loop.onIdle = nullptr;
    EXPECT_EQ(nested, std::vector<bool>{false});
    EXPECT_FALSE(chat->Connecting());
}

// A connect thread that gets through after its attempt was given up closes its
// socket: the server sees the connection come and go.
TEST_F(ChatInterfaceTest, AbandonedAttemptLeavesNoSocketOpen) {
    Listener server;
    chat->Address = "127.0.0.1";
    chat->Port = server.port();
    loop.onIdle = [&] { chat->CancelConnect(); };
    EXPECT_FALSE(chat->Connect());
    loop.onIdle = nullptr;
    ASSERT_TRUE(WaitFor([] { return Peer::LiveWorkers() == 0; }));
    Remote r = server.Accept(1000);
    if (r.valid()) { // the thread had connected before it noticed
        EXPECT_TRUE(r.SeesEof());
    }
    EXPECT_FALSE(chat->Connected());
    EXPECT_TRUE(log.empty()) << Visible(log);
}

TEST_F(ChatInterfaceTest, UnknownHostFailsAtOnceWithoutMessage) {
    EXPECT_FALSE(ConnectTo("no-such-host.invalid", 6112));
    EXPECT_EQ(loop.nowMs(), 0); // no tick was needed to end it
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(log.empty()) << Visible(log);
    EXPECT_FALSE(chat->Connecting());
}

TEST_F(ChatInterfaceTest, SecondConnectReplacesTheFirstConnection) {
    Listener server;
    Remote first = Open(server);
    ASSERT_TRUE(chat->Login());
    log.clear();
    ASSERT_TRUE(ConnectTo("127.0.0.1", server.port()));
    Remote second = server.Accept();
    ASSERT_TRUE(second.valid());
    EXPECT_EQ(log, std::vector<std::string>{"connect"}) << "no OnDisconnect for the old one";
    log.clear();
    EXPECT_FALSE(chat->LoggedIn()) << "the new connection has not logged on";
    EXPECT_TRUE(chat->Connected());
    EXPECT_TRUE(first.SeesEof()) << "the replaced socket is closed";
    second.Write("hello\r\n");
    ASSERT_TRUE(Pump([&] { return !Data().empty(); }));
    EXPECT_EQ(Data(), std::vector<std::string>{"hello"});
    first.Close();
    loop.drain();
    EXPECT_EQ(std::count(log.begin(), log.end(), "lost"), 0) << "the old reader is silent";
}

// --- login and sending --------------------------------------------------------

TEST_F(ChatInterfaceTest, LoginSendsEachLineWithCR) {
    Listener server;
    Remote r = Open(server);
    chat->SetLoginScript({"\x03\x04"
                          "anne",
                          "secret"});
    EXPECT_TRUE(chat->Login());
    EXPECT_EQ(Visible(r.Read(14)), Visible(std::string("\x03\x04"
                                                       "anne\rsecret\r")));
    EXPECT_TRUE(chat->LoggedIn());
    EXPECT_EQ(log, std::vector<std::string>{"login"});
    chat->Disconnect();
    EXPECT_FALSE(chat->LoggedIn());
}

TEST_F(ChatInterfaceTest, LoginWithEmptyScriptSendsNothing) {
    Listener server;
    Remote r = Open(server);
    EXPECT_TRUE(chat->Login());
    EXPECT_TRUE(chat->LoggedIn());
    EXPECT_EQ(log, std::vector<std::string>{"login"});
    ASSERT_TRUE(chat->Send("x"));
    EXPECT_EQ(r.Read(1), "x") << "nothing went before";
}

TEST_F(ChatInterfaceTest, SetLoginScriptCopies) {
    std::vector<std::string> mine{"a"};
    chat->SetLoginScript(mine);
    mine.push_back("b");
    EXPECT_EQ(chat->LoginScript(), std::vector<std::string>{"a"});
}

// Send is virtual so that a failing connection can stand in.
class FailingSendChat : public TChatInterface {
  public:
    using TChatInterface::TChatInterface;
    bool Connected() const override { return true; }
    bool Send(const std::string &text) override {
        sent.push_back(text);
        return sent.size() > 1;
    }
    std::vector<std::string> sent;
};

TEST(ChatInterfaceLogin, FailedSendStopsTheScript) {
    StandaloneLoop loop(StandaloneLoop::ClockKind::Manual);
    FailingSendChat chat(loop);
    bool loggedIn = false;
    chat.OnLogin = [&] { loggedIn = true; };
    chat.SetLoginScript({"name", "password"});
    EXPECT_FALSE(chat.Login());
    EXPECT_EQ(chat.sent, std::vector<std::string>{"name\r"});
    EXPECT_FALSE(loggedIn);
    EXPECT_FALSE(chat.LoggedIn());
}

TEST_F(ChatInterfaceTest, LoginAndSendWhileNotConnected) {
    chat->SetLoginScript({"a"});
    EXPECT_FALSE(chat->Login());
    EXPECT_FALSE(chat->Send("text\r"));
    EXPECT_FALSE(chat->LoggedIn());
    EXPECT_TRUE(log.empty()) << Visible(log);
}

TEST_F(ChatInterfaceTest, LongTextArrivesWhole) {
    Listener server;
    Remote r = Open(server);
    std::string text;
    for (int i = 0; i < 10000; ++i)
        text += static_cast<char>(i % 251); // every byte value but a few, NUL included
    EXPECT_TRUE(chat->Send(text));
    EXPECT_EQ(r.Read(text.size()), text);
    EXPECT_TRUE(r.NothingPending());
    EXPECT_TRUE(log.empty()) << Visible(log);

    // More than the socket buffers hold: the system takes it in parts, and
    // every part goes out, in order.
    std::string big;
    for (int i = 0; i < (8 << 20); ++i)
        big += static_cast<char>('a' + (i * 7) % 26);
    std::string received;
    std::thread reader([&] { received = r.Read(big.size(), 20000); });
    EXPECT_TRUE(chat->Send(big));
    reader.join();
    EXPECT_TRUE(received == big) << "received " << received.size() << " of " << big.size();
    EXPECT_TRUE(log.empty()) << Visible(log);
}

TEST_F(ChatInterfaceTest, SendToAGonePeerRaisesSendErrorAndTheProcessLives) {
    Listener server;
    Remote r = Open(server);
    r.Reset();
    ASSERT_TRUE(Pump([&] { return !log.empty(); }));
    EXPECT_EQ(log, std::vector<std::string>{"lost"});
    bool ok = true;
    for (int i = 0; i < 50 && ok; ++i)
        ok = chat->Send("hello\r");
    EXPECT_FALSE(ok);
    EXPECT_EQ(std::count(log.begin(), log.end(), "senderror"), 1);
    EXPECT_TRUE(chat->Connected()) << "the socket is left to its owner";
    chat->Disconnect();
    EXPECT_EQ(log.back(), "disconnect");
}

// A peer that stops reading must not freeze the window thread: a send that
// cannot hand all its text to the system within 5 s of the loop's clock fails.
// The send waits in short steps; the idle hook moves the manual clock at each,
// so no real seconds pass. A step of 999 ms shows it does not give up early.
TEST_F(ChatInterfaceTest, SendToAPeerThatStopsReadingFailsInsteadOfHanging) {
    struct Case {
        int64_t stepMs;
        int wantSteps;
        int64_t wantFailAfterMs;
    };
    const Case cases[] = {{1000, 5, 5000}, {999, 6, 5994}, {5000, 1, 5000}};
    Listener server(true, 4096);
    for (const Case &c : cases) {
        SCOPED_TRACE("the clock moves " + std::to_string(c.stepMs) + " ms per step");
        Remote r = Open(server); // never reads
        std::vector<int64_t> errorTimes;
        chat->OnSendError = [&] {
            log.push_back("senderror");
            errorTimes.push_back(loop.nowMs());
        };
        int steps = 0;
        loop.onIdle = [&] {
            ++steps;
            loop.advance(c.stepMs);
        };
        const int64_t start = loop.nowMs();
        const std::string text(64 << 20, 'x');
        EXPECT_FALSE(chat->Send(text));
        loop.onIdle = nullptr;
        EXPECT_EQ(log, std::vector<std::string>{"senderror"});
        EXPECT_EQ(errorTimes, std::vector<int64_t>{start + c.wantFailAfterMs});
        EXPECT_EQ(steps, c.wantSteps);
        EXPECT_TRUE(chat->Connected()) << "the socket is left to its owner";
    }
}

// --- receiving ----------------------------------------------------------------

// Each case is written by the server in one piece of bytes, followed by a
// marker without a line end (delivered once 250 ms pass without bytes), so that
// "nothing arrived" is seen.
TEST_F(ChatInterfaceTest, ReceivedBytesBecomeOneEventPerPiece) {
    struct Case {
        const char *name;
        bool noLineFeed, noReturn;
        std::string bytes;
        std::vector<std::string> want;
    };
    const std::vector<Case> cases = {
        {"two lines in one read",
         true,
         true,
         "1002 JOIN Ann 0010 [CHAT]\r\n1005 TALK Ann 0010 \"hello\"\r\n",
         {"1002 JOIN Ann 0010 [CHAT]", "1005 TALK Ann 0010 \"hello\""}},
        {"only terminators", true, true, "\r\n\r\n\n\r", {}},
        {"lone LF and lone CR end lines too", true, true, "A\nB\rC\r\n", {"A", "B", "C"}},
        {"both options clear keep every terminator",
         false,
         false,
         "A\r\nB\n\r",
         {"A\r", "\n", "B\n", "\r"}},
        {"LF removed only", true, false, "A\r\nB\n", {"A\r", "B"}},
        {"CR removed only", false, true, "A\r\nB\r", {"A", "\n", "B"}},
        {"bytes are bytes",
         true,
         true,
         std::string("a\0b\xff\r\n", 6),
         {std::string("a\0b\xff", 4)}},
    };
    Listener server;
    Remote r = Open(server);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        chat->NoLineFeed = c.noLineFeed;
        chat->NoReturn = c.noReturn;
        r.Write(c.bytes);
        r.Write("#");
        ASSERT_TRUE(PumpWithStaleTicks([&] { return !log.empty() && log.back() == "data:#"; }))
            << Visible(log);
        std::vector<std::string> got = Data();
        got.pop_back();
        EXPECT_EQ(got, c.want) << "got " << Visible(got) << ", want " << Visible(c.want);
    }
}

// The rest of a line that a read cut off comes in a later read: the two are
// joined into one event.
TEST_F(ChatInterfaceTest, ALineCutByAReadArrivesWhole) {
    Listener server;
    Remote r = Open(server);
    HandOver(r, "1018 INFO \"no end");
    EXPECT_TRUE(log.empty()) << Visible(log);
    HandOver(r, " here\"\r\n");
    EXPECT_EQ(log, std::vector<std::string>{"data:1018 INFO \"no end here\""});
    loop.advance(1000);
    EXPECT_EQ(log.size(), 1u) << "nothing was left over";
}

// Every byte position of a burst, cut into two reads: the same events as
// without the cut, for CR LF, lone LF and lone CR, with the options on and off.
TEST_F(ChatInterfaceTest, ABurstCutAtEveryBytePositionGivesTheSameEvents) {
    const std::string burst = "1002 JOIN Othello 0010 [CHAT]\r\n"
                              "1005 TALK ann 0010 \"Othello said HELLO\"\r\n"
                              "1018 INFO \"lone LF\"\n"
                              "1023 EMOTE Ann 0010 \"lone CR\"\r"
                              "\r\n"
                              "1004 WHISPER Bob 0010 \"x\"\r\n";
    struct Options {
        bool noLineFeed, noReturn;
        std::vector<std::string> want;
    };
    const Options options[] = {
        {true,
         true,
         {"1002 JOIN Othello 0010 [CHAT]", "1005 TALK ann 0010 \"Othello said HELLO\"",
          "1018 INFO \"lone LF\"", "1023 EMOTE Ann 0010 \"lone CR\"",
          "1004 WHISPER Bob 0010 \"x\""}},
        {false,
         false,
         {"1002 JOIN Othello 0010 [CHAT]\r", "\n", "1005 TALK ann 0010 \"Othello said HELLO\"\r",
          "\n", "1018 INFO \"lone LF\"\n", "1023 EMOTE Ann 0010 \"lone CR\"\r", "\r", "\n",
          "1004 WHISPER Bob 0010 \"x\"\r", "\n"}},
    };
    Listener server;
    Remote r = Open(server);
    for (const Options &o : options) {
        chat->NoLineFeed = o.noLineFeed;
        chat->NoReturn = o.noReturn;
        for (size_t cut = 1; cut < burst.size(); ++cut) {
            SCOPED_TRACE("options " + std::to_string(o.noLineFeed) + std::to_string(o.noReturn) +
                         ", cut after byte " + std::to_string(cut));
            log.clear();
            CountPosts();
            HandOver(r, burst.substr(0, cut));
            HandOver(r, burst.substr(cut));
            EXPECT_GE(posts.load(), 2) << "two reads";
            ASSERT_EQ(Data(), o.want) << Visible(Data());
            // Nothing is left over for later.
            loop.advance(250);
            EXPECT_EQ(Data().size(), o.want.size()) << Visible(Data());
            if (HasFailure())
                return;
        }
    }
    loop.dispatcher()->setNotifier(nullptr);
}

// A line's start that no line end follows (a "Username: " prompt) is still
// delivered once 250 ms of the loop's clock pass without a further byte; every
// arrival starts the wait afresh.
TEST_F(ChatInterfaceTest, ATailWithoutTerminatorArrivesAfter250msWithoutBytes) {
    Listener server;
    Remote r = Open(server);
    HandOver(r, "1018 INFO \"hi\"\r\nUsername: ");
    EXPECT_EQ(Data(), std::vector<std::string>{"1018 INFO \"hi\""});
    loop.advance(249);
    EXPECT_EQ(Data().size(), 1u);
    loop.advance(1);
    EXPECT_EQ(Data(), (std::vector<std::string>{"1018 INFO \"hi\"", "Username: "}));

    log.clear();
    HandOver(r, "Pass");
    loop.advance(200);
    HandOver(r, "word: ");
    loop.advance(249);
    EXPECT_TRUE(log.empty()) << Visible(log);
    loop.advance(1);
    EXPECT_EQ(log, std::vector<std::string>{"data:Password: "});

    // Completed within the wait: one line, and no tick delivers anything later.
    log.clear();
    HandOver(r, "1005 TALK ann 0010 \"Othel");
    loop.advance(249);
    HandOver(r, "lo said HELLO\"\r\n");
    loop.advance(5000);
    EXPECT_EQ(log, std::vector<std::string>{"data:1005 TALK ann 0010 \"Othello said HELLO\""});

    // With both options clear the tail is the same bytes.
    log.clear();
    chat->NoLineFeed = false;
    chat->NoReturn = false;
    HandOver(r, "A\r\nC");
    EXPECT_EQ(Data(), (std::vector<std::string>{"A\r", "\n"}));
    loop.advance(250);
    EXPECT_EQ(Data(), (std::vector<std::string>{"A\r", "\n", "C"}));
}

// Our own Disconnect drops a line's start along with the connection.
TEST_F(ChatInterfaceTest, DisconnectDropsAKeptTail) {
    Listener server;
    Remote r = Open(server);
    HandOver(r, "half a li");
    chat->Disconnect();
    loop.advance(1000);
    EXPECT_EQ(log, std::vector<std::string>{"disconnect"});
}

// When the server closes, the kept tail comes first, then OnConnectionLost;
// no wait on the clock. A handler that disconnects on the tail gets no loss.
TEST_F(ChatInterfaceTest, ServerCloseDeliversTheTailBeforeTheLoss) {
    for (const bool disconnectOnTail : {false, true}) {
        SCOPED_TRACE(disconnectOnTail ? "the handler disconnects" : "plain");
        Listener server;
        Remote r = Open(server);
        chat->OnDataReceived = [&](const std::string &s) {
            log.push_back("data:" + s);
            if (disconnectOnTail && s == "bye")
                chat->Disconnect();
        };
        const int64_t start = loop.nowMs();
        r.Write("last\r\nbye");
        r.Close();
        ASSERT_TRUE(Pump([&] { return log.size() == 3; })) << Visible(log);
        EXPECT_EQ(log, (std::vector<std::string>{"data:last", "data:bye",
                                                 disconnectOnTail ? "disconnect" : "lost"}));
        EXPECT_EQ(loop.nowMs(), start);
        EXPECT_TRUE(Pump([] { return Peer::LiveWorkers() == 0; }));
        loop.drain();
        EXPECT_EQ(log.size(), 3u) << Visible(log);
        chat->Disconnect();
    }
}

// Bytes without a line end are not kept beyond 8 KiB: they go on in 8 KiB
// pieces, and the rest waits as any tail does.
TEST_F(ChatInterfaceTest, AKeptTailIsDeliveredInPiecesOf8KiB) {
    Listener server;
    Remote r = Open(server);
    r.Write(std::string(20000, 'x'));
    ASSERT_TRUE(Pump([&] { return Data().size() == 2; })) << Data().size();
    EXPECT_EQ(Data(), (std::vector<std::string>{std::string(8192, 'x'), std::string(8192, 'x')}));
    loop.advance(250);
    ASSERT_EQ(Data().size(), 3u);
    EXPECT_EQ(Data()[2], std::string(20000 - 2 * 8192, 'x'));

    // A long start joined with its end in a later read: the first 8 KiB, then
    // the rest with the end. (A line that ends in the read it began in is
    // delivered whole, as ever.)
    log.clear();
    HandOver(r, std::string(10000, 'y'));
    HandOver(r, "z\r\n");
    ASSERT_TRUE(Pump([&] { return Data().size() == 2; })) << Data().size();
    EXPECT_EQ(Data(), (std::vector<std::string>{std::string(8192, 'y'),
                                                std::string(10000 - 8192, 'y') + "z"}));
}

TEST_F(ChatInterfaceTest, LineLongerThanOneReadArrivesInPiecesWithNothingLost) {
    Listener server;
    Remote r = Open(server);
    std::string line;
    for (int i = 0; i < 40000; ++i)
        line += static_cast<char>('a' + i % 26);
    r.Write(line + "\r\n");
    std::string joined;
    ASSERT_TRUE(Pump([&] {
        joined.clear();
        for (const auto &d : Data())
            joined += d;
        return joined.size() >= line.size();
    }));
    EXPECT_EQ(joined, line);
    // What is kept goes on in 8 KiB pieces; the last piece is the kept rest
    // (less than 8 KiB) with what one read brought up to the line end.
    const std::vector<std::string> got = Data();
    ASSERT_GE(got.size(), 2u);
    for (size_t i = 0; i + 1 < got.size(); ++i)
        EXPECT_EQ(got[i].size(), 8192u) << "piece " << i;
    EXPECT_LT(got.back().size(), 8192u + 16384u);
}

// One read is handed over once, not once per line.
TEST_F(ChatInterfaceTest, OneHandOverPerRead) {
    Listener server;
    Remote r = Open(server);
    CountPosts();
    std::string bytes;
    for (int i = 0; i < 100; ++i)
        bytes += "1005 TALK Ann 0010 \"line " + std::to_string(i) + "\"\r\n";
    r.Write(bytes);
    ASSERT_TRUE(Pump([&] { return Data().size() == 100; }));
    EXPECT_EQ(Data()[99], "1005 TALK Ann 0010 \"line 99\"");
    EXPECT_LE(posts.load(), 10) << "hand-overs for 100 lines";
    loop.dispatcher()->setNotifier(nullptr);
}

// Lines of one width, numbered, for bursts larger than one read.
std::string NumberedLines(int count, std::vector<std::string> &lines) {
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        char line[40];
        std::snprintf(line, sizeof line, "1005 TALK Ann 0010 \"line %05d\"", i);
        lines.push_back(line);
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

// A burst of many reads (the reader may take several into one hand-over): every
// byte arrives once and in order, no piece holds more than one line, and the
// connection's loss is reported once, after the last piece.
TEST_F(ChatInterfaceTest, ABurstOfManyReadsArrivesWholeThenTheLoss) {
    Listener server;
    Remote r = Open(server);
    std::vector<std::string> lines;
    const std::string bytes = NumberedLines(20000, lines); // about 660 KB
    std::thread writer([&] {
        EXPECT_TRUE(r.TryWrite(bytes));
        r.Close();
    });
    const bool ended = Pump([&] { return !log.empty() && log.back() == "lost"; }, 20000);
    writer.join();
    ASSERT_TRUE(ended);
    EXPECT_EQ(std::count(log.begin(), log.end(), "lost"), 1);
    const std::vector<std::string> got = Data();
    EXPECT_EQ(got.size() + 1, log.size()) << "only data before the loss";
    std::string joined, want;
    for (const auto &piece : got) {
        EXPECT_LE(piece.size(), lines[0].size()) << Visible(piece);
        joined += piece;
    }
    for (const auto &line : lines)
        want += line;
    EXPECT_TRUE(joined == want) << "the pieces, joined, are not the lines sent";
    EXPECT_TRUE(got == lines) << "every line arrives whole, as one event";
}

// A busy window: once a hand-over has held the window thread for a while, the
// loop runs its other work before the next read of a burst is delivered, as it
// would between two reads handed over one by one.
TEST_F(ChatInterfaceTest, ASlowHandlerLetsTheLoopRunBetweenTheReadsOfABurst) {
    Listener server;
    Remote r = Open(server);
    // 31-byte lines, so that lines and 16384-byte reads do not line up.
    std::string bytes;
    for (int i = 0; i < 12000; ++i) {
        char line[40];
        std::snprintf(line, sizeof line, "1005 TALK Ann 0010 \"n %06d\"\r\n", i);
        bytes += line;
    }
    ASSERT_EQ(bytes.size(), 12000u * 31);
    int pieces = 0;
    std::vector<int> postedAt, ranAt;
    chat->OnDataReceived = [&](const std::string &) {
        if (++pieces % 1000 != 0)
            return;
        postedAt.push_back(pieces);
        loop.post([&] { ranAt.push_back(pieces); });
        // Far longer than a hand-over may hold the window.
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    };
    std::thread writer([&] {
        EXPECT_TRUE(r.TryWrite(bytes));
        r.Close();
    });
    const bool ended = Pump([&] { return !log.empty() && log.back() == "lost"; }, 20000);
    writer.join();
    ASSERT_TRUE(ended);
    EXPECT_EQ(pieces, 12000) << "every line, whole, where reads end as elsewhere";
    ASSERT_EQ(ranAt.size(), postedAt.size());
    // A read holds at most 16384 / 31 + 1 pieces.
    for (size_t i = 0; i < ranAt.size(); ++i)
        EXPECT_LE(ranAt[i] - postedAt[i], 16384 / 31 + 1)
            << "work posted at piece " << postedAt[i] << " waited until piece " << ranAt[i];
}

// Disconnect from a handler in the middle of a burst of many reads: nothing
// after it, neither the rest of the hand-over nor the later reads.
TEST_F(ChatInterfaceTest, DisconnectInTheMiddleOfABurstStopsDelivery) {
    Listener server;
    Remote r = Open(server);
    int pieces = 0;
    chat->OnDataReceived = [&](const std::string &s) {
        log.push_back("data:" + s);
        if (++pieces == 3000)
            chat->Disconnect();
    };
    std::vector<std::string> lines;
    const std::string bytes = NumberedLines(6000, lines);
    std::thread writer([&] { r.TryWrite(bytes); }); // stops when the client has gone
    const bool closed = Pump([&] { return !chat->Connected(); });
    writer.join();
    ASSERT_TRUE(closed);
    EXPECT_TRUE(Pump([] { return Peer::LiveWorkers() == 0; }));
    loop.drain();
    ASSERT_EQ(log.size(), 3001u);
    EXPECT_EQ(log.back(), "disconnect");
    EXPECT_EQ(Data().size(), 3000u);
}

TEST_F(ChatInterfaceTest, DisconnectInsideOnDataReceivedStopsDelivery) {
    Listener server;
    Remote r = Open(server);
    chat->OnDataReceived = [&](const std::string &s) {
        log.push_back("data:" + s);
        if (s == "two")
            chat->Disconnect();
    };
    r.Write("one\r\ntwo\r\nthree\r\nfour");
    ASSERT_TRUE(Pump([&] { return chat->Connected() == false; }));
    EXPECT_EQ(log, (std::vector<std::string>{"data:one", "data:two", "disconnect"}));
    // The reader ends and the socket is closed by whoever let go last.
    auto conn = Peer::Connection(*chat);
    EXPECT_TRUE(conn.expired());
    EXPECT_TRUE(r.SeesEof());
    EXPECT_TRUE(Pump([] { return Peer::LiveWorkers() == 0; }));
    loop.drain();
    EXPECT_EQ(log.size(), 3u) << Visible(log);
}

TEST_F(ChatInterfaceTest, DisconnectRaisesOnceOnlyWithASocket) {
    chat->Disconnect();
    EXPECT_TRUE(log.empty()) << Visible(log);
    Listener server;
    Remote r = Open(server);
    ASSERT_TRUE(chat->Login());
    log.clear();
    auto conn = Peer::Connection(*chat);
    chat->Disconnect();
    chat->Disconnect();
    EXPECT_EQ(log, std::vector<std::string>{"disconnect"});
    EXPECT_FALSE(chat->Connected());
    EXPECT_FALSE(chat->LoggedIn());
    EXPECT_TRUE(r.SeesEof());
    EXPECT_TRUE(WaitFor([&] { return conn.expired(); })) << "the reader let go of the socket";
    loop.drain();
    EXPECT_EQ(log, std::vector<std::string>{"disconnect"}) << "no OnConnectionLost after our own";
}

TEST_F(ChatInterfaceTest, ServerCloseRaisesConnectionLostOnceAfterTheLastPiece) {
    Listener server;
    Remote r = Open(server);
    auto conn = Peer::Connection(*chat);
    r.Write("last words\r\n");
    r.Close();
    ASSERT_TRUE(Pump([&] { return !log.empty() && log.back() == "lost"; }));
    EXPECT_EQ(log, (std::vector<std::string>{"data:last words", "lost"}));
    // The reader has stopped (only the component still holds the connection).
    EXPECT_TRUE(WaitFor([&] { return conn.use_count() == 1; }));
    EXPECT_TRUE(Pump([] { return Peer::LiveWorkers() == 0; }));
    loop.drain();
    EXPECT_EQ(log.size(), 2u);
    EXPECT_TRUE(chat->Connected()) << "the owner decides; it calls Disconnect";
    chat->Disconnect();
    EXPECT_EQ(log.back(), "disconnect");
    EXPECT_TRUE(conn.expired());
}

TEST_F(ChatInterfaceTest, ConnectionLostHandlerMayDisconnect) {
    Listener server;
    Remote r = Open(server);
    chat->OnConnectionLost = [&] {
        log.push_back("lost");
        chat->Disconnect();
    };
    r.Close();
    ASSERT_TRUE(Pump([&] { return log.size() == 2; }));
    EXPECT_EQ(log, (std::vector<std::string>{"lost", "disconnect"}));
    EXPECT_FALSE(chat->Connected());
}

// --- destruction --------------------------------------------------------------

TEST_F(ChatInterfaceTest, DestroyedWhileTheReaderWaitsInPoll) {
    Listener server;
    Remote r = Open(server);
    chat.reset();
    EXPECT_TRUE(r.SeesEof());
    EXPECT_TRUE(WaitFor([] { return Peer::LiveWorkers() == 0; }));
    EXPECT_TRUE(log.empty()) << Visible(log);
}

TEST_F(ChatInterfaceTest, DestroyedWhileTheReaderWaitsOnTheHandOver) {
    Listener server;
    Remote r = Open(server);
    CountPosts();
    r.Write("pending\r\n");
    ASSERT_TRUE(WaitFor([&] { return posts > 0; }));
    chat.reset(); // the hand-over is still queued
    EXPECT_TRUE(Pump([] { return Peer::LiveWorkers() == 0; }));
    EXPECT_TRUE(r.SeesEof());
    EXPECT_TRUE(log.empty()) << Visible(log);
}

TEST(ChatInterfaceDestruction, LoopAndComponentGoWhileTheReaderWaitsOnTheHandOver) {
    Listener server;
    std::atomic<bool> handedOver{false};
    int events = 0;
    Remote r;
    {
        StandaloneLoop loop(StandaloneLoop::ClockKind::Manual);
        TChatInterface chat(loop);
        chat.OnDataReceived = [&](const std::string &) { ++events; };
        chat.Address = "127.0.0.1";
        chat.Port = server.port();
        ASSERT_TRUE(chat.Connect());
        r = server.Accept();
        ASSERT_TRUE(r.valid());
        loop.dispatcher()->setNotifier([&] { handedOver = true; });
        r.Write("pending\r\n");
        ASSERT_TRUE(WaitFor([&] { return handedOver.load(); }));
    }
    EXPECT_TRUE(WaitFor([] { return Peer::LiveWorkers() == 0; }));
    EXPECT_TRUE(r.SeesEof());
    EXPECT_EQ(events, 0);
}

TEST(ChatInterfaceDestruction, DestroyedDuringConnectFromInsideTheWait) {
    Listener refusing(false);
    StandaloneLoop loop(StandaloneLoop::ClockKind::Manual);
    auto chat = std::make_unique<TChatInterface>(loop);
    chat->Address = "127.0.0.1";
    chat->Port = refusing.port();
    TChatInterface *raw = chat.get();
    loop.onIdle = [&] { chat.reset(); };
    EXPECT_FALSE(raw->Connect());
    loop.onIdle = nullptr;
    EXPECT_TRUE(WaitFor([] { return Peer::LiveWorkers() == 0; }));
}
