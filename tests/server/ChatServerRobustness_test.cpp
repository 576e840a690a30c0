// The local chat server stands whatever a client sends or does, and stops cleanly.
#include "ServerFixture.h"

#include <csignal>
#include <random>
#include <sys/resource.h>
#include <sys/socket.h>

using namespace servertest;

namespace {

// After whatever happened, a new user can still log on and be heard.
void expectServerStillServes(const ChatServerProcess &server, User &listener) {
    User probe = logOn(server, "Probe");
    ASSERT_FALSE(probe.name.empty()) << "the server no longer logs users on";
    ASSERT_TRUE(probe.client.sendLine("still here"));
    EXPECT_TRUE(listener.client.waitFor("1005 TALK " + probe.name + " 0010 \"still here\""))
        << listener.client.transcriptText();
}

} // namespace

TEST_F(ServerTest, ConnectionsThatAreNotTheChatProtocolAreClosed) {
    User ann = logOn(server, "Ann");
    for (const std::string &first :
         std::vector<std::string>{std::string("GET / HTTP/1.0\r\n\r\n"), std::string("\x01\x02", 2),
                                  std::string("\0\0\0", 3), std::string("\xff\xfb\x01")}) {
        LineClient junk(server.port());
        ASSERT_TRUE(junk.sendRaw(first));
        EXPECT_TRUE(junk.waitClosed()) << junk.transcriptText();
    }
    expectServerStillServes(server, ann);
}

TEST_F(ServerTest, AnUnterminatedLineBeyond4KiBDropsTheConnection) {
    User ann = logOn(server, "Ann");
    User bob = logOn(server, "Bob");
    settle({&ann, &bob});

    // 4096 bytes without a line end are still a line...
    ASSERT_TRUE(bob.client.sendRaw(std::string(4096, 'x')));
    ASSERT_TRUE(bob.client.sendRaw("\r"));
    auto talk = ann.client.waitFor("1005 TALK Bob");
    ASSERT_TRUE(talk) << ann.client.transcriptText();
    EXPECT_EQ(quotedText(*talk), std::string(255, 'x'));

    // ... one byte more and the connection goes, however the bytes arrive.
    ASSERT_TRUE(bob.client.sendRaw(std::string(4000, 'y')));
    ASSERT_TRUE(bob.client.sendRaw(std::string(97, 'y')));
    EXPECT_TRUE(bob.client.waitClosed()) << bob.client.transcriptText();
    EXPECT_TRUE(ann.client.waitFor("1003 LEAVE Bob")) << ann.client.transcriptText();

    // Before log-on as well, and with a megabyte at once.
    LineClient big(server.port());
    ASSERT_TRUE(big.sendRaw("\x03\x04"));
    big.sendRaw(std::string(1 << 20, 'n')); // the server may close before it has all of it
    EXPECT_TRUE(big.waitClosed()) << big.transcriptText();

    expectServerStillServes(server, ann);
}

TEST_F(ServerTest, RandomBytesAfterLogOnDoNotHurtTheServer) {
    User ann = logOn(server, "Ann");
    std::mt19937 rng(20240611);
    for (int round = 0; round < 4; ++round) {
        User noisy = logOn(server, "Noisy");
        std::string bytes(64 * 1024, '\0');
        for (char &c : bytes) {
            // Plenty of line ends and slashes, so that many short lines and commands result.
            const unsigned r = rng() % 16;
            c = r == 0 ? '\r' : r == 1 ? '\n' : r == 2 ? '/' : static_cast<char>(rng() & 0xFF);
        }
        noisy.client.sendRaw(bytes); // fails if the server drops it: either is fine
        noisy.client.close(true);
        EXPECT_TRUE(ann.client.waitFor("1003 LEAVE Noisy")) << ann.client.transcriptText();
    }
    expectServerStillServes(server, ann);
}

TEST_F(ServerTest, AbruptClosesInEveryStateAreLeaves) {
    User ann = logOn(server, "Ann");
    const std::vector<std::string> partial{
        "",     // connected, nothing sent
        "\x03", // only the protocol byte
        std::string("\x03\x04"
                    "Half"), // in the middle of the name
        std::string("\x03\x04"
                    "Half\rpa"), // in the middle of the password
    };
    for (const std::string &bytes : partial) {
        LineClient c(server.port());
        ASSERT_TRUE(c.sendRaw(bytes));
        c.close(true); // a reset, not an orderly end
    }
    User gone = logOn(server, "Gone");
    ASSERT_TRUE(gone.client.sendRaw("half a li"));
    gone.client.close(true);
    EXPECT_TRUE(ann.client.waitFor("1003 LEAVE Gone")) << ann.client.transcriptText();
    expectServerStillServes(server, ann);
}

TEST_F(ServerTest, AHalfClosedClientStillGetsItsAnswers) {
    User ann = logOn(server, "Ann");
    LineClient bob(server.port());
    ASSERT_TRUE(bob.login("Bob"));
    ASSERT_TRUE(bob.sendLine("bye all"));
    bob.shutdownWrite();
    // It hears everything the server said to it, then the end.
    EXPECT_TRUE(bob.waitClosed()) << bob.transcriptText();
    EXPECT_TRUE(contains(bob.transcript(), "2010 NAME Bob")) << bob.transcriptText();
    EXPECT_TRUE(contains(bob.transcript(), "1001 USER Ann 0002 [CHAT]")) << bob.transcriptText();
    EXPECT_TRUE(ann.client.waitFor("1005 TALK Bob 0010 \"bye all\""))
        << ann.client.transcriptText();
    EXPECT_TRUE(ann.client.waitFor("1003 LEAVE Bob")) << ann.client.transcriptText();
}

TEST_F(ServerTest, AClientThatDoesNotReadIsDroppedAndTheRestGoOn) {
    User slow = logOn(server, "Slow");
    const int small = 4096;
    ::setsockopt(slow.client.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    User talker = logOn(server, "Talker");
    settle({&slow, &talker});

    // Talker floods the channel while Slow reads nothing. The server's queue for
    // Slow is bounded, so Slow goes, and Talker (not echoed) hears only the leave.
    const std::string text(250, 'z');
    bool left = false;
    for (int batch = 0; batch < 1000 && !left; ++batch) {
        std::string lines;
        for (int i = 0; i < 100; ++i)
            lines += text + "\r";
        ASSERT_TRUE(talker.client.sendRaw(lines));
        while (auto line = talker.client.readLine(0))
            left = left || line->starts_with("1003 LEAVE Slow");
    }
    if (!left)
        left = talker.client.waitFor("1003 LEAVE Slow").has_value();
    EXPECT_TRUE(left) << "the server kept queueing for a client that does not read";
    expectServerStillServes(server, talker);
}

TEST_F(ServerTest, AThousandConnectionsAtOnce) {
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_cur < 1200 && limit.rlim_max >= 1200) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 4096);
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    const int count = limit.rlim_cur >= 1200 ? 1000 : static_cast<int>(limit.rlim_cur) - 100;

    User ann = logOn(server, "Ann");
    std::vector<LineClient> clients(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        LineClient &c = clients[static_cast<std::size_t>(i)];
        ASSERT_TRUE(c.connect(server.port())) << i << ": " << c.error();
        // A mix: some log on, some stop half way, some send junk.
        if (i % 3 == 0) {
            ASSERT_TRUE(c.login("Many" + std::to_string(i)));
        } else if (i % 3 == 1) {
            ASSERT_TRUE(c.sendRaw("\x03\x04"
                                  "Half"));
        }
    }
    // The last one to log on is listed with everybody who logged on before it.
    ASSERT_TRUE(clients[0].waitFor("2010 NAME Many0")) << clients[0].transcriptText();
    for (int i = 0; i < count; ++i)
        clients[static_cast<std::size_t>(i)].close(i % 2 == 0);
    expectServerStillServes(server, ann);
}

TEST(ChatServerProcess, StopsWithExitCodeZeroOnSigtermAndSigint) {
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
        ChatServerProcess server;
        ASSERT_TRUE(server.started()) << server.error();
        User ann = logOn(server, "Ann"); // with a user on and one half way through
        LineClient half(server.port());
        ASSERT_TRUE(half.sendRaw("\x03\x04"
                                 "Ha"));
        ASSERT_TRUE(server.kill(sig));
        EXPECT_EQ(server.wait(), 0);
        EXPECT_TRUE(ann.client.waitClosed());
    }
}

TEST(ChatServerProcess, StopsWhenItsInputEndsSoNoServerOutlivesItsTest) {
    ChatServerProcess server;
    ASSERT_TRUE(server.started()) << server.error();
    User ann = logOn(server, "Ann");
    server.closeInput();
    EXPECT_EQ(server.wait(), 0);
    EXPECT_TRUE(ann.client.waitClosed());
}

TEST(ChatServerProcess, ArgumentsAreChecked) {
    for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
             {"--port", "70000"}, {"--port", "x1"}, {"--channel"}, {"--frobnicate"}}) {
        ChatServerProcess server(args);
        EXPECT_FALSE(server.started()) << args[0];
        EXPECT_EQ(server.stop(), 2) << args[0];
    }
}
