#include "protocol/Interpreters.h"

#include "platform/StandaloneLoop.h"
#include "protocol/FakeChatInterface.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace velmo;
using velmo::test::FakeChatInterface;
using velmo::test::Quoted;
using namespace std::string_literals;
using Sent = FakeChatInterface::Sent;

namespace {

// Binds every event of the interpreter to a log of readable calls, such as
// OnTalk("Ann", "hello").
std::vector<std::string> &RecordEvents(TVantor &v, std::vector<std::string> &log) {
    auto one = [&log](const char *name) {
        return
            [&log, name](const std::string &a) { log.push_back(name + ("(" + Quoted(a) + ")")); };
    };
    auto two = [&log](const char *name) {
        return [&log, name](const std::string &a, const std::string &b) {
            log.push_back(name + ("(" + Quoted(a) + ", " + Quoted(b) + ")"));
        };
    };
    auto three = [&log](const char *name) {
        return [&log, name](const std::string &a, const std::string &b, const std::string &c) {
            log.push_back(name + ("(" + Quoted(a) + ", " + Quoted(b) + ", " + Quoted(c) + ")"));
        };
    };
    v.OnTalk = two("OnTalk");
    v.OnWhisper = two("OnWhisper");
    v.OnWhisperSent = two("OnWhisperSent");
    v.OnEmote = two("OnEmote");
    v.OnShowUser = three("OnShowUser");
    v.OnJoin = three("OnJoin");
    v.OnLeave = three("OnLeave");
    v.OnUserFlags = two("OnUserFlags");
    v.OnUniqueName = one("OnUniqueName");
    v.OnInfo = one("OnInfo");
    v.OnBroadcast = one("OnBroadcast");
    v.OnChannel = one("OnChannel");
    v.OnChannelFull = one("OnChannelFull");
    v.OnChanNotExist = one("OnChanNotExist");
    v.OnRestricted = one("OnRestricted");
    v.OnError = one("OnError");
    v.OnUnHandled = one("OnUnHandled");
    return log;
}

struct LineCase {
    std::string line;
    std::string event; // the one call expected, or empty for none
};

// Server lines and the one event each raises. Fields sit at fixed positions,
// so odd lines give whatever stands there; none of them may fail.
const std::vector<LineCase> kLines = {
    // Lines as a PvPGN server sends them.
    {R"(1018 INFO "Welcome to Battle.net!")", R"(OnInfo("Welcome to Battle.net!"))"},
    {R"(1007 CHANNEL "Chat")", R"(OnChannel("Chat"))"},
    {R"(1001 USER Ann 0010 [CHAT])", R"(OnShowUser("Ann", "0010", "CHAT"))"},
    {R"(1001 USER Op#2 0002 [SEXP])", R"(OnShowUser("Op#2", "0002", "SEXP"))"},
    {R"(2010 NAME Ann#2)", R"(OnUniqueName("Ann#2"))"},
    {R"(1002 JOIN Name 0010 [CHAT])", R"(OnJoin("Name", "0010", "CHAT"))"},
    {R"(1003 LEAVE Ann 0010 [STAR])", R"(OnLeave("Ann", "0010", "STAR"))"},
    // A LEAVE without product code: the product field takes what stands there.
    {R"(1003 LEAVE Ann 0010)", R"(OnLeave("Ann", "0010", " 001"))"},
    {R"(1005 TALK Name 0010 "hello")", R"(OnTalk("Name", "hello"))"},
    {R"(1004 WHISPER Bob 0010 "psst")", R"(OnWhisper("Bob", "psst"))"},
    {R"(1010 WHISPER Bob 0010 "on my way")", R"(OnWhisperSent("Bob", "on my way"))"},
    {R"(1023 EMOTE Ann 0010 "waves")", R"(OnEmote("Ann", "waves"))"},
    {R"(1006 BROADCAST "Server going down")", R"(OnBroadcast("Server going down"))"},
    {R"(1013 CHANNELFULL "Channel is full.")", R"(OnChannelFull("Channel is full."))"},
    {R"(1014 CHANNELDOESNOTEXIST "No such channel.")", R"(OnChanNotExist("No such channel."))"},
    {R"(1015 CHANNELRESTRICTED "Channel is restricted.")",
     R"(OnRestricted("Channel is restricted."))"},
    {R"(1019 ERROR "That user is not logged on.")", R"(OnError("That user is not logged on."))"},
    // 1009 with and without the bracketed product code.
    {R"(1009 USER Name 0010)", R"(OnUserFlags("Name", "0010"))"},
    {R"(1009 USER Name 0012 [CHAT])", R"(OnUserFlags("Name", "0012"))"},
    // Only the first quote starts the text and only the last byte is dropped.
    {R"(1018 INFO "He said "hi" twice")", R"(OnInfo("He said \"hi\" twice"))"},
    {R"(1018 INFO "cut off)", R"(OnInfo("cut of"))"},
    {R"(1018 "")", R"(OnInfo(""))"},
    {R"(1018 """)", R"(OnInfo("\""))"},
    // Two blanks after the word: an empty name.
    {R"(1005 TALK  0010 "x")", R"(OnTalk("", "x"))"},
    // Codes 0 and 2000 and lines without a number are consumed silently.
    {"Connection from [127.0.0.1]", ""},
    {"Enter your account name and password.", ""},
    {"2000 NULL", ""},
    {"0000 NULL \"x\"", ""},
    {"-0 \"x\"", ""},
    // Unknown codes go to OnUnHandled with the quoted text, never the whole line.
    {R"(1016 UNKNOWN "odd")", R"(OnUnHandled("odd"))"},
    {R"(1022 FAIL "LOGIN INCORRECT")", R"(OnUnHandled("LOGIN INCORRECT"))"},
    {"1020 STATS Ann 0010", R"(OnUnHandled(""))"},
    {"1016", R"(OnUnHandled(""))"},
    {"7", R"(OnUnHandled(""))"},
    // Leading blanks and a sign count for the code; the fields stay at their positions.
    {R"(  1005 TALK Ann 0010 "hi")", R"(OnTalk("TALK", "hi"))"},
    {R"(+1005 TALK Ann 0010 "hi")", R"(OnTalk("TALK", "hi"))"},
    {R"(-1005 TALK Ann 0010 "hi")", R"(OnUnHandled("hi"))"},
    // Numbers too large for an int never wrap onto a known code (2^32 + 1005).
    {R"(4294968301 TALK Ann 0010 "wrapped")", R"(OnUnHandled("wrapped"))"},
    {R"(99999999999999999999999 X "big")", R"(OnUnHandled("big"))"},
    {R"(-99999999999999999999999 X "big")", R"(OnUnHandled("big"))"},
    // Short and malformed lines.
    {"", ""},
    {"x", ""},
    {"\"", ""},
    {"\"\"\"", ""},
    {"]", ""},
    {"1005", R"(OnTalk("", ""))"},
    {"1005 \"", R"(OnTalk("", ""))"},
    {"1001", R"(OnShowUser("", "1001", "1001"))"},
    {"1002 ]", R"(OnJoin("", "1002", "002 "))"},
    {"2010 NAME", R"(OnUniqueName(""))"},
    // Bytes pass through untouched, NUL and 8-bit included.
    {"1005 TALK Ann 0010 \"caf\xE9 \x01\"", R"(OnTalk("Ann", "caf\xE9 \x01"))"},
    {"1005 TALK A\0n 0010 \"x\0y\""s, R"(OnTalk("A\x00n", "x\x00y"))"},
};

TEST(TVantorParseLine, EachServerLineRaisesItsEvent) {
    StandaloneLoop loop(StandaloneLoop::ClockKind::Manual);
    TVantor v(loop);
    std::vector<std::string> log;
    RecordEvents(v, log);
    for (const auto &c : kLines) {
        log.clear();
        v.ParseLine(c.line);
        const std::vector<std::string> want =
            c.event.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.event};
        EXPECT_EQ(log, want) << "line " << Quoted(c.line);
    }
}

TEST(TVantorParseLine, UnassignedEventsRaiseNothingAndDoNotFallThrough) {
    StandaloneLoop loop(StandaloneLoop::ClockKind::Manual);
    TVantor v(loop);
    for (const auto &c : kLines)
        v.ParseLine(c.line); // nothing assigned: nothing to call, nothing to fail

    std::vector<std::string> unhandled;
    v.OnUnHandled = [&](const std::string &m) { unhandled.push_back(m); };
    v.ParseLine(R"(1005 TALK Ann 0010 "hi")");
    v.ParseLine(R"(1018 INFO "x")");
    v.ParseLine(R"(1016 X "y")");
    EXPECT_EQ(unhandled, std::vector<std::string>{"y"});
}

struct FieldCase {
    std::string line;
    int code;
    std::string user, mess, flags, userType;
};

// The extractors on their own, on lines too short or odd for their positions.
const std::vector<FieldCase> kFields = {
    {"", 0, "", "", "", ""},
    {"x", 0, "", "", "x", "x"},
    {"\"", 0, "", "", "\"", "\""},
    {"\"\"", 0, "", "", "\"\"", "\"\""},
    {"\"\"\"", 0, "", "\"", "\"\"\"", "\"\"\""},
    {"]", 0, "", "", "]", "]"},
    {"[CHAT]", 0, "", "", "[CHA", "CHAT"},
    {"     ", 0, "", "", "    ", "    "},
    {"      ", 0, "", "", "    ", "    "},
    {"1234 WORD", 1234, "", "", "WORD", " WOR"},
    {R"(1005 TALK Ann 0010 "hi")", 1005, "Ann", "hi", "\"hi\"", " \"hi"},
    {"-", 0, "", "", "-", "-"},
    {"+", 0, "", "", "+", "+"},
    {"- 5", 0, "", "", "- 5", "- 5"},
    {" -12x", -12, "", "", "-12x", " -12"},
    {"00000000000000000000001005", 1005, "", "", "1005", "0100"},
    {"2147483647", INT_MAX, "", "", "3647", "8364"},
    {"2147483648", INT_MAX, "", "", "3648", "8364"},
    {"-2147483648", INT_MIN, "", "", "3648", "8364"},
    {"-2147483649", INT_MIN, "", "", "3649", "8364"},
};

TEST(TVantorFields, ShortAndOddLinesGiveWhatStandsAtThePositions) {
    StandaloneLoop loop(StandaloneLoop::ClockKind::Manual);
    TVantor v(loop);
    for (const auto &c : kFields) {
        SCOPED_TRACE("line " + Quoted(c.line));
        EXPECT_EQ(TVantor::LineCode(c.line), c.code);
        EXPECT_EQ(Quoted(v.GetUser(c.line)), Quoted(c.user));
        EXPECT_EQ(Quoted(v.GetMessage(c.line)), Quoted(c.mess));
        EXPECT_EQ(Quoted(v.GetFlags(c.line)), Quoted(c.flags));
        EXPECT_EQ(Quoted(v.GetUserType(c.line)), Quoted(c.userType));
    }
}

// --- re-entrant handlers --------------------------------------------------------------

TEST(TVantorParseLine, HandlersMaySendAndParseAgain) {
    StandaloneLoop loop(StandaloneLoop::ClockKind::Manual);
    FakeChatInterface conn(loop);
    TVantor v(loop);
    v.ChatInterface = &conn;
    std::vector<std::string> log;
    v.OnJoin = [&](const std::string &user, const std::string &, const std::string &) {
        log.push_back("join " + user);
        v.SendText("Hi " + user + "\r");
        v.ParseLine(R"(1005 TALK )" + user + R"( 0010 "hello")");
        log.push_back("join done");
    };
    v.OnTalk = [&](const std::string &user, const std::string &mess) {
        log.push_back("talk " + user + " " + mess);
        v.SendText("Echo " + mess + "\r");
    };
    v.ParseLine("1002 JOIN Ann 0010 [CHAT]");
    EXPECT_EQ(log, (std::vector<std::string>{"join Ann", "talk Ann hello", "join done"}));
    EXPECT_EQ(conn.sent, (std::vector<Sent>{{0, "Hi Ann\r"}}));
    loop.advance(1500);
    EXPECT_EQ(conn.sent, (std::vector<Sent>{{0, "Hi Ann\r"}, {1500, "Echo hello\r"}}));
}

TEST(TVantorParseLine, AHandlerMayReplaceItsOwnEvent) {
    StandaloneLoop loop(StandaloneLoop::ClockKind::Manual);
    TVantor v(loop);
    std::string seen;
    const std::string tail(64, 'z'); // a capture too big to be stored inside std::function
    v.OnInfo = [&v, &seen, tail](const std::string &m) {
        v.OnInfo = nullptr;
        seen = m + tail.substr(0, 1);
    };
    v.ParseLine(R"(1018 INFO "once")");
    v.ParseLine(R"(1018 INFO "twice")");
    EXPECT_EQ(seen, "oncez");
}

// The strings a handler receives are its own until it returns, however deeply
// it parses again; the interpreter reuses its argument strings, so a nested
// call must not write into the ones an outer handler is still reading.
TEST(TVantorParseLine, ArgumentsSurviveNestedParsing) {
    StandaloneLoop loop(StandaloneLoop::ClockKind::Manual);
    TVantor v(loop);
    constexpr int kDepth = 7; // deeper than any set of reused strings
    std::vector<std::string> log;
    v.OnTalk = [&](const std::string &user, const std::string &mess) {
        const int level = std::stoi(user.substr(1));
        if (level < kDepth) {
            const std::string n = std::to_string(level + 1);
            // Each level has its own name, text length and event kind.
            v.ParseLine("1005 TALK u" + n + " 0010 \"" + std::string(10 * (level + 1), 't') + "\"");
            v.ParseLine("1002 JOIN j" + n + " 00" + n + n + " [S" + n + "X" + n + "]");
        }
        log.push_back(user + " " + std::to_string(mess.size()));
    };
    v.OnJoin = [&](const std::string &user, const std::string &flags, const std::string &type) {
        v.ParseLine("1018 INFO \"nested in " + user + "\"");
        log.push_back(user + " " + flags + " " + type);
    };
    v.OnInfo = [&](const std::string &mess) { log.push_back(mess); };
    v.ParseLine(R"(1005 TALK u0 0010 "outer")");
    // Level L logs everything level L + 1 logged, then its join (with the info
    // parsed inside it), then its own talk, read after all the nested calls.
    std::vector<std::string> want;
    for (int level = kDepth; level >= 0; --level) {
        if (level < kDepth) {
            const std::string m = std::to_string(level + 1);
            want.push_back("nested in j" + m);
            want.push_back("j" + m + " 00" + m + m + " S" + m + "X" + m);
        }
        want.push_back("u" + std::to_string(level) + " " +
                       std::to_string(level == 0 ? 5 : 10 * level));
    }
    EXPECT_EQ(log, want);
}

// A class derived from the interpreter may have its own field extractors;
// ParseLine hands their results to the events.
TEST(TVantorParseLine, ADerivedInterpretersExtractorsAreUsed) {
    struct Shouting : TVantor {
        using TVantor::TVantor;
        std::string GetUser(const std::string &line) const override {
            return "<" + TVantor::GetUser(line) + ">";
        }
        std::string GetMessage(const std::string &line) const override {
            std::string m = TVantor::GetMessage(line);
            for (char &c : m)
                if (c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 'a' + 'A');
            return m;
        }
        std::string GetFlags(const std::string &) const override { return "flags"; }
        std::string GetUserType(const std::string &) const override { return "type"; }
    };
    StandaloneLoop loop(StandaloneLoop::ClockKind::Manual);
    Shouting v(loop);
    std::vector<std::string> log;
    RecordEvents(v, log);
    v.ParseLine(R"(1005 TALK Ann 0010 "hello")");
    v.ParseLine(R"(1002 JOIN Bob 0010 [CHAT])");
    v.ParseLine(R"(1018 INFO "welcome")");
    EXPECT_EQ(log, (std::vector<std::string>{R"(OnTalk("<Ann>", "HELLO"))",
                                             R"(OnJoin("<Bob>", "flags", "type"))",
                                             R"(OnInfo("WELCOME"))"}));
}

// --- the flood queue ------------------------------------------------------------------

struct FloodFixture : ::testing::Test {
    StandaloneLoop loop{StandaloneLoop::ClockKind::Manual};
    FakeChatInterface conn{loop};
    TVantor v{loop}; // its timer ticks at 1500, 3000, 4500, ...
    FloodFixture() { v.ChatInterface = &conn; }
    void AdvanceTo(int64_t t) { loop.advance(t - loop.nowMs()); }
};

TEST_F(FloodFixture, ABurstLeavesOneLinePerTickAndTheFlagWaitsForAnIdleTick) {
    EXPECT_EQ(v.FloodInterval(), 1500);
    AdvanceTo(100);
    v.SendText("a\r");
    v.SendText("b\r");
    v.SendText("c\r");
    EXPECT_EQ(conn.sent, (std::vector<Sent>{{100, "a\r"}}));
    EXPECT_FALSE(v.SendReady());
    EXPECT_EQ(v.QueuedLines(), 2u);

    AdvanceTo(1499);
    EXPECT_EQ(conn.sent.size(), 1u);
    AdvanceTo(1500);
    AdvanceTo(4499);
    EXPECT_EQ(conn.sent, (std::vector<Sent>{{100, "a\r"}, {1500, "b\r"}, {3000, "c\r"}}));
    EXPECT_EQ(v.QueuedLines(), 0u);
    EXPECT_FALSE(v.SendReady()) << "the tick that sent the last line does not free the queue";

    AdvanceTo(4500);
    EXPECT_TRUE(v.SendReady());
    v.SendText("d\r");
    EXPECT_EQ(conn.sent.back(), (Sent{4500, "d\r"}));
}

TEST_F(FloodFixture, AfterABurstTheNextLineWaitsForTheIdleTick) {
    v.SendText("a\r"); // at once
    v.SendText("b\r"); // at the tick at 1500
    AdvanceTo(2000);
    v.SendText("c\r"); // the queue is empty but the flag still clear: c waits
    EXPECT_EQ(conn.sent.size(), 2u);
    AdvanceTo(4500);
    EXPECT_EQ(conn.sent, (std::vector<Sent>{{0, "a\r"}, {1500, "b\r"}, {3000, "c\r"}}));
    EXPECT_TRUE(v.SendReady()); // the tick at 4500 found the queue empty
}

TEST_F(FloodFixture, TextSentAfterTheConnectionClosedIsDiscardedAtTheNextTick) {
    conn.connected = false;
    AdvanceTo(200);
    v.SendText("a\r"); // tried at once; the connection refuses it
    v.SendText("b\r");
    v.SendText("c\r");
    EXPECT_EQ(conn.sent, (std::vector<Sent>{{200, "a\r"}}));
    EXPECT_EQ(v.QueuedLines(), 2u);
    EXPECT_FALSE(v.SendReady());
    AdvanceTo(1500);
    EXPECT_EQ(v.QueuedLines(), 0u);
    EXPECT_TRUE(v.SendReady());
    EXPECT_EQ(conn.sent.size(), 1u);
}

TEST_F(FloodFixture, QueuedLinesAreDroppedWhenTheConnectionGoesMidBurst) {
    v.SendText("a\r");
    v.SendText("b\r");
    v.SendText("c\r");
    AdvanceTo(1500); // b
    conn.connected = false;
    AdvanceTo(3000); // c is dropped, the flag set again
    EXPECT_EQ(conn.sent, (std::vector<Sent>{{0, "a\r"}, {1500, "b\r"}}));
    EXPECT_TRUE(v.SendReady());
    EXPECT_EQ(v.QueuedLines(), 0u);
}

TEST_F(FloodFixture, AConnectionBackBeforeTheTickDoesNotGetTheOldConnectionsLines) {
    AdvanceTo(100);
    v.SendText("answer 1\r"); // at once
    v.SendText("answer 2\r");
    v.SendText("answer 3\r");
    // Lost at 1000 and back at 1200, before the tick at 1500 could drop the
    // queue: the owner of the connection says so, and the queue is dropped then.
    AdvanceTo(1000);
    conn.connected = false;
    v.ConnectionClosed();
    EXPECT_EQ(v.QueuedLines(), 0u);
    EXPECT_TRUE(v.SendReady());
    AdvanceTo(1200);
    conn.connected = true;
    v.SendText("new session\r"); // the first line of the new connection, at once
    AdvanceTo(6000);
    EXPECT_EQ(conn.sent, (std::vector<Sent>{{100, "answer 1\r"}, {1200, "new session\r"}}));
}

TEST_F(FloodFixture, AFailedSendStillTakesTheLineOffTheQueue) {
    conn.sendResult = false;
    v.SendText("a\r");
    v.SendText("b\r");
    v.SendText("c\r");
    AdvanceTo(3000);
    EXPECT_EQ(conn.sent, (std::vector<Sent>{{0, "a\r"}, {1500, "b\r"}, {3000, "c\r"}}));
}

TEST_F(FloodFixture, ASendErrorHandlerThatSendsAgainJoinsTheQueue) {
    // Inside the connection's Send (where OnSendError is raised) the handler
    // sends once more: its line must wait its turn, not go out beside this one.
    int resends = 0;
    conn.duringSend = [&](const std::string &text) {
        if (resends < 2 && text != "retry\r") {
            ++resends;
            v.SendText("retry\r");
        }
    };
    v.SendText("a\r");
    EXPECT_EQ(conn.sent, (std::vector<Sent>{{0, "a\r"}}));
    v.SendText("b\r");
    AdvanceTo(6000);
    EXPECT_EQ(conn.sent,
              (std::vector<Sent>{{0, "a\r"}, {1500, "retry\r"}, {3000, "b\r"}, {4500, "retry\r"}}));
    EXPECT_TRUE(v.SendReady());
}

TEST_F(FloodFixture, AChangedFloodIntervalTakesEffectAtOnce) {
    AdvanceTo(1000);
    v.SetFloodInterval(400); // the period restarts now: ticks at 1400, 1800, ...
    EXPECT_EQ(v.FloodInterval(), 400);
    v.SendText("a\r");
    v.SendText("b\r");
    v.SendText("c\r");
    AdvanceTo(2199);
    EXPECT_EQ(conn.sent, (std::vector<Sent>{{1000, "a\r"}, {1400, "b\r"}, {1800, "c\r"}}));
    EXPECT_FALSE(v.SendReady());
    AdvanceTo(2200);
    EXPECT_TRUE(v.SendReady());
}

TEST(TVantorSendText, WithoutAConnectionTextIsIgnored) {
    StandaloneLoop loop(StandaloneLoop::ClockKind::Manual);
    FakeChatInterface conn(loop);
    TVantor v(loop);
    v.SendText("lost\r");
    EXPECT_EQ(v.QueuedLines(), 0u);
    loop.advance(3000); // the tick does nothing either
    EXPECT_TRUE(v.SendReady());
    v.ChatInterface = &conn;
    loop.advance(3000);
    EXPECT_TRUE(conn.sent.empty());
    v.SendText("kept\r");
    EXPECT_EQ(conn.sent, (std::vector<Sent>{{6000, "kept\r"}}));
}

// --- log-on -----------------------------------------------------------------------------

TEST(TVantorLogon, WithoutAConnectionReturnsFalse) {
    StandaloneLoop loop(StandaloneLoop::ClockKind::Manual);
    TVantor v(loop);
    EXPECT_FALSE(v.Logon());
}

TEST(TVantorLogon, PutsOneRawLineInTheScriptAndReturnsLoginsResult) {
    StandaloneLoop loop(StandaloneLoop::ClockKind::Manual);
    FakeChatInterface conn(loop);
    TVantor v(loop);
    v.ChatInterface = &conn;
    conn.SetLoginScript({"old line", "another"});

    EXPECT_EQ(v.UserName, "Guest");
    EXPECT_TRUE(v.Logon());
    ASSERT_EQ(conn.logins.size(), 1u);
    ASSERT_EQ(conn.logins[0].size(), 1u);
    EXPECT_EQ(Quoted(conn.logins[0][0]), Quoted("\x03\x04Guest\r\r"));

    // Nothing is escaped or checked; a failed Login is passed on.
    v.UserName = "An\"n\r";
    v.Password = "p w\xE9";
    conn.loginResult = false;
    EXPECT_FALSE(v.Logon());
    ASSERT_EQ(conn.logins.size(), 2u);
    ASSERT_EQ(conn.logins[1].size(), 1u);
    EXPECT_EQ(Quoted(conn.logins[1][0]), Quoted("\x03\x04"
                                                "An\"n\r\rp w\xE9\r"));
    EXPECT_TRUE(conn.sent.empty()) << "the login script bypasses the send queue";
}

} // namespace
