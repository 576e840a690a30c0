// The send queue against the server's flood quota, on the manual clock: what
// a line costs, when the queue lets it out, and the settings that shape it.
#include "protocol/FloodQuota.h"

#include "platform/ProfileFile.h"
#include "platform/StandaloneLoop.h"
#include "protocol/FakeChatInterface.h"
#include "protocol/Interpreters.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace velmo;
using velmo::test::FakeChatInterface;
using velmo::test::Quoted;
using Sent = FakeChatInterface::Sent;

namespace {

TEST(FloodCost, OneUnitPerStarted40BytesAndAnEmoteTwice) {
    struct Case {
        std::string text;
        int cost;
    };
    const std::string x40(40, 'x');
    const Case cases[] = {
        {"", 1},
        {"\r", 1},
        {"hi\r", 1},
        {x40 + "\r", 1},
        {x40 + "y\r", 2}, // the terminator is not text
        {x40 + x40 + "\r", 2},
        {std::string(90, 'x') + "\r", 3},
        {std::string(200, 'x') + "\r", 5},
        {"/w Ann " + std::string(40, 'x') + "\r", 2}, // commands count like talk
        {"/me waves\r", 2},                           // the line, then its text again
        {"/ME  waves", 2},
        {"/emote waves\r", 2},
        {"/me " + std::string(60, 'x') + "\r", 2 + 2},
        {"/me \r", 1}, // no text to count again
        {"/meow\r", 1},
        {"a\rb\r", 2}, // two lines in one piece of text
        {"a\r\nb\r\n", 2},
        {"x", 1}, // a "/char" piece without CR
    };
    for (const Case &c : cases)
        EXPECT_EQ(FloodCost(c.text, 40), c.cost) << Quoted(c.text);
    EXPECT_EQ(FloodCost("12345\r", 2), 3);
    EXPECT_EQ(FloodCost("12345\r", 0), 5) << "a unit of at least one byte";
}

// The queue on a manual clock; the flood timer ticks at 1500, 3000, 4500, ...
struct QuotaFixture : ::testing::Test {
    StandaloneLoop loop{StandaloneLoop::ClockKind::Manual};
    FakeChatInterface conn{loop};
    TVantor v{loop};
    QuotaFixture() { v.ChatInterface = &conn; }
    void AdvanceTo(int64_t t) { loop.advance(t - loop.nowMs()); }

    std::vector<int64_t> Times() const {
        std::vector<int64_t> t;
        for (const Sent &s : conn.sent)
            t.push_back(s.at);
        return t;
    }

    // The most units the sent lines put into any span of `span` ms, counted
    // as the server counts: a line weighs until `span` ms after it came.
    int MostUnitsWithin(int64_t span) const {
        int most = 0;
        for (const Sent &last : conn.sent) {
            int units = 0;
            for (const Sent &s : conn.sent)
                if (s.at <= last.at && last.at - s.at < span)
                    units += FloodCost(s.text, 40);
            most = std::max(most, units);
        }
        return most;
    }
};

TEST_F(QuotaFixture, TheDefaultsAreFourUnitsPer5500msOf40Bytes) {
    EXPECT_EQ(v.FloodQuota(), (TFloodQuota{4, 5500, 40}));
}

TEST_F(QuotaFixture, ShortLinesKeepTheOneAndAHalfSecondPacingExactly) {
    for (int i = 0; i < 12; ++i)
        v.SendText("line " + std::to_string(i) + "\r");
    AdvanceTo(20000);
    std::vector<int64_t> want;
    for (int i = 0; i < 12; ++i)
        want.push_back(i * 1500);
    EXPECT_EQ(Times(), want);
    EXPECT_LE(MostUnitsWithin(5500), 4);
}

TEST_F(QuotaFixture, FourLinesOf90CharactersAreSpreadUnderTheQuota) {
    const std::string response(90, 'r');
    for (int i = 0; i < 4; ++i)
        v.SendText(response + "\r");
    AdvanceTo(30000);
    // Three units each: one per window of 5.5 s, at the first tick after it.
    EXPECT_EQ(Times(), (std::vector<int64_t>{0, 6000, 12000, 18000}));
    EXPECT_LE(MostUnitsWithin(5000), 4);
    EXPECT_LE(MostUnitsWithin(5500), 4);
    EXPECT_TRUE(v.SendReady());
}

TEST_F(QuotaFixture, ALineDearerThanTheBudgetWaitsForAnEmptyWindow) {
    v.SendText("hi\r");                       // 1 unit, at once
    v.SendText(std::string(200, 'x') + "\r"); // 5 units: more than the budget
    v.SendText("after\r");
    AdvanceTo(5999);
    EXPECT_EQ(Times(), (std::vector<int64_t>{0}));
    // 5500 ms after "hi" nothing counts any more: the first tick after it.
    AdvanceTo(20000);
    EXPECT_EQ(Times(), (std::vector<int64_t>{0, 6000, 12000}));
    EXPECT_EQ(conn.sent[1].text.size(), 201u);
}

TEST(FloodQuotaEmote, AnEmoteCountsItsTextTwice) {
    // A 64-byte emote costs 4 units, the whole budget; a whisper as long costs 2.
    for (const bool emote : {true, false}) {
        SCOPED_TRACE(emote ? "emote" : "whisper");
        StandaloneLoop loop(StandaloneLoop::ClockKind::Manual);
        FakeChatInterface conn(loop);
        TVantor v(loop);
        v.ChatInterface = &conn;
        v.SendText((emote ? "/me " : "/w A ") + std::string(60, 'x') + "\r");
        v.SendText("x\r");
        loop.advance(9000);
        ASSERT_EQ(conn.sent.size(), 2u);
        EXPECT_EQ(conn.sent[1].at, emote ? 6000 : 1500);
    }
}

// The plain 1.5 s pacing lets a line out at once and the next one at the very
// next tick, less than 1.5 s later: five lines could reach the server within
// 4.6 s. The budget holds the fifth back.
TEST_F(QuotaFixture, ALineSentAtOnceJustBeforeATickCounts) {
    AdvanceTo(1400);
    for (int i = 0; i < 6; ++i)
        v.SendText("l" + std::to_string(i) + "\r");
    AdvanceTo(12000);
    EXPECT_EQ(Times(), (std::vector<int64_t>{1400, 1500, 3000, 4500, 7500, 9000}));
    EXPECT_LE(MostUnitsWithin(5500), 4);
}

TEST_F(QuotaFixture, ALineHeldBackAtOnceStillTakesTheFlag) {
    v.SendText(std::string(120, 'x') + "\r"); // 3 units at 0
    AdvanceTo(3100);                          // idle tick at 3000: the flag is set
    ASSERT_TRUE(v.SendReady());
    v.SendText(std::string(80, 'y') + "\r"); // 2 units: does not fit, waits
    EXPECT_EQ(conn.sent.size(), 1u);
    EXPECT_FALSE(v.SendReady());
    AdvanceTo(6000);   // fits now
    v.SendText("z\r"); // the queue is empty, but the flag is clear: waits a tick
    EXPECT_EQ(Times(), (std::vector<int64_t>{0, 6000}));
    AdvanceTo(7500);
    EXPECT_EQ(Times(), (std::vector<int64_t>{0, 6000, 7500}));
}

TEST_F(QuotaFixture, NoUnitsLeavesThePlainPacing) {
    v.SetFloodQuota({0, 5500, 40});
    for (int i = 0; i < 4; ++i)
        v.SendText(std::string(90, 'r') + "\r");
    AdvanceTo(10000);
    EXPECT_EQ(Times(), (std::vector<int64_t>{0, 1500, 3000, 4500}));
}

TEST_F(QuotaFixture, OtherNumbersShapeTheBudget) {
    v.SetFloodQuota({2, 3000, 10}); // two units of ten bytes per three seconds
    for (int i = 0; i < 4; ++i)
        v.SendText("0123456789\r"); // one unit each
    AdvanceTo(10000);
    EXPECT_EQ(Times(), (std::vector<int64_t>{0, 1500, 3000, 4500}));
    conn.sent.clear();
    AdvanceTo(12000);
    for (int i = 0; i < 3; ++i)
        v.SendText("0123456789A\r"); // two units each: one per window
    AdvanceTo(30000);
    EXPECT_EQ(Times(), (std::vector<int64_t>{12000, 15000, 18000}));
}

TEST(FloodSettings, ReadFromTheFloodSectionOfTheSettingsFile) {
    velmo::testing::TempDir dir;
    const std::string path = dir / "VelmoChat.ini";
    EXPECT_EQ(ReadFloodQuota(ProfileFile(path)), TFloodQuota{}) << "no file: the defaults";

    struct Case {
        const char *text;
        TFloodQuota want;
    };
    const Case cases[] = {
        {"[Flood]\nUnits=6\nWindow=3000\nBytes Per Unit=20\n", {6, 3000, 20}},
        {"[flood]\nunits=0\n", {0, 5500, 40}},
        {"[Flood]\nWindow=10000\n", {4, 10000, 40}},
        {"[Flood]\nUnits=-3\nWindow=0\nBytes Per Unit=-1\n", {0, 1, 1}},
        {"[Flood]\nUnits=many\nWindow=\n", {4, 5500, 40}},
        {"[Screen]\nUnits=9\n", {4, 5500, 40}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        velmo::testing::WriteBytes(path, c.text);
        EXPECT_EQ(ReadFloodQuota(ProfileFile(path)), c.want);
    }
}

} // namespace
