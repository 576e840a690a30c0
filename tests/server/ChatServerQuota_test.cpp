// The local chat server's flood quota (--quota), counted as PvPGN counts it:
// the world on a manual clock, and the option through the real process.
#include "ServerFixture.h"

#include "ChatWorld.h"
#include "Quota.h"

#include <chrono>
#include <map>

using namespace std::chrono_literals;
using chatserver::ChatWorld;
using chatserver::Clock;
using chatserver::QuotaRules;
using chatserver::SessionId;
using chatserver::WorldOptions;
using servertest::ChatServerProcess;

namespace {

constexpr std::string_view QuotaError = "1019 ERROR \"Your message quota has been exceeded!\"";
constexpr std::string_view LengthError = "1019 ERROR \"Your line length quota has been exceeded!\"";

enum class Outcome { Accepted, Refused, TooLong, Dropped };

const char *nameOf(Outcome o) {
    switch (o) {
    case Outcome::Accepted:
        return "accepted";
    case Outcome::Refused:
        return "refused";
    case Outcome::TooLong:
        return "too long";
    case Outcome::Dropped:
        return "dropped";
    }
    return "?";
}

void PrintTo(Outcome o, std::ostream *os) {
    *os << nameOf(o);
}

QuotaRules pvpgnDefaults() {
    QuotaRules rules;
    rules.enabled = true;
    return rules;
}

// A ChatWorld with Ann (1) and Bob (2) logged on in the same channel, its
// quota reading a clock that moves only when told.
class QuotaWorld : public chatserver::Outbox {
  public:
    static constexpr SessionId Ann = 1;
    static constexpr SessionId Bob = 2;

    explicit QuotaWorld(QuotaRules rules) : world_(options(rules), *this) {
        logOn(Ann, "Ann");
        logOn(Bob, "Bob");
        lines_.clear();
    }

    void deliver(SessionId id, std::string_view line) override { lines_[id].emplace_back(line); }

    // Moves the clock to `ms` after the start (never back).
    void at(std::chrono::milliseconds ms) {
        ASSERT_GE(ms, elapsed_) << "the clock only moves forward";
        elapsed_ = ms;
    }

    // Moves the clock on by `d`.
    void later(std::chrono::milliseconds d) { elapsed_ += d; }

    // Ann sends `bytes` (one or more lines with their ends) in one read.
    Outcome send(std::string_view bytes) {
        lines_.clear();
        if (!world_.receive(Ann, bytes)) {
            return Outcome::Dropped;
        }
        const auto &own = lines_[Ann];
        if (std::find(own.begin(), own.end(), QuotaError) != own.end())
            return Outcome::Refused;
        if (std::find(own.begin(), own.end(), LengthError) != own.end())
            return Outcome::TooLong;
        return Outcome::Accepted;
    }
    Outcome say(std::string_view line) { return send(std::string(line) + "\r"); }

    // What each user was sent by the last send().
    const std::vector<std::string> &to(SessionId id) { return lines_[id]; }
    bool bobHeard(std::string_view needle) { return servertest::contains(lines_[Bob], needle); }

    // How many units a line costs, as the server counts it: said on an empty
    // window, then one-byte lines until one is refused (all at one moment).
    int measuredCost(std::string_view line) {
        later(60s);
        if (say(line) != Outcome::Accepted)
            return -1;
        int accepted = 0;
        while (say("x") == Outcome::Accepted && accepted < 10)
            ++accepted;
        return 4 - accepted;
    }

    ChatWorld &world() { return world_; }

  private:
    WorldOptions options(QuotaRules rules) {
        WorldOptions o;
        o.quota = rules;
        o.clock = [this] { return Clock::time_point(24h) + elapsed_; };
        return o;
    }
    void logOn(SessionId id, const std::string &user) {
        world_.open(id);
        // The chat client's log-on: the protocol bytes, name, password, one more CR.
        ASSERT_TRUE(world_.receive(id, "\x03\x04" + user + "\rsecret\r\r"));
    }

    std::map<SessionId, std::vector<std::string>> lines_;
    std::chrono::milliseconds elapsed_{0};
    ChatWorld world_;
};

struct Step {
    std::chrono::milliseconds at;
    std::string line;
    Outcome expected;
};

void runSteps(QuotaWorld &w, const std::vector<Step> &steps) {
    for (const Step &s : steps) {
        SCOPED_TRACE(std::to_string(s.at.count()) + " ms: " + s.line.substr(0, 20) + " (" +
                     std::to_string(s.line.size()) + " bytes)");
        w.at(s.at);
        const Outcome got = w.say(s.line);
        EXPECT_EQ(got, s.expected) << nameOf(got) << " instead of " << nameOf(s.expected);
        if (got == Outcome::Accepted && s.line.front() != '/') {
            EXPECT_TRUE(w.bobHeard("1005 TALK Ann")) << "an accepted line is heard";
        }
        if (got != Outcome::Accepted) {
            EXPECT_FALSE(w.bobHeard("Ann")) << "a refused line is not heard";
        }
    }
}

} // namespace

TEST(ChatServerQuota, CostIsOneUnitPerStarted40BytesAtLeastOne) {
    const struct {
        std::size_t bytes;
        unsigned units;
    } cases[] = {{0, 1}, {1, 1}, {39, 1}, {40, 1}, {41, 2}, {80, 2}, {81, 3}, {200, 5}, {255, 7}};
    for (const auto &c : cases)
        EXPECT_EQ(chatserver::quotaCost(std::string(c.bytes, 'a'), 40), c.units) << c.bytes;
    EXPECT_EQ(chatserver::quotaCost("abcdefghijk", 10), 2u);
}

TEST(ChatServerQuota, TheLineThatReachesFiveUnitsIsRefusedAndStillCounts) {
    QuotaWorld w(pvpgnDefaults());
    runSteps(w, {
                    {0ms, "one", Outcome::Accepted},
                    {0ms, "two", Outcome::Accepted},
                    {0ms, "three", Outcome::Accepted},
                    {0ms, "four", Outcome::Accepted},
                    {0ms, "five", Outcome::Refused},   // 5 units
                    {4999ms, "six", Outcome::Refused}, // 6: nothing has left the window yet
                    // At 5 s the five lines of 0 ms leave; "six" and this one remain.
                    {5000ms, "seven", Outcome::Accepted},
                    {5000ms, "eight", Outcome::Accepted},
                    {5000ms, "nine", Outcome::Accepted},
                    {5000ms, "ten", Outcome::Refused},
                });
}

TEST(ChatServerQuota, TheWindowSlides) {
    // A line every 1.25 s never holds more than 4 units in 5 s.
    {
        QuotaWorld w(pvpgnDefaults());
        std::vector<Step> steps;
        for (int i = 0; i < 12; ++i)
            steps.push_back({i * 1250ms, "steady " + std::to_string(i), Outcome::Accepted});
        runSteps(w, steps);
    }
    // A line every second: the fifth is refused, and since every refused line
    // counts too, so is each one after it for as long as the pace holds...
    {
        QuotaWorld w(pvpgnDefaults());
        std::vector<Step> steps;
        for (int i = 0; i < 10; ++i)
            steps.push_back({i * 1000ms, "fast " + std::to_string(i),
                             i < 4 ? Outcome::Accepted : Outcome::Refused});
        // ... until the window has room again: at 13 s only the lines of
        // 9 s and later are in it.
        steps.push_back({13000ms, "after a pause", Outcome::Accepted});
        runSteps(w, steps);
    }
}

TEST(ChatServerQuota, LongLinesCostMoreAndBeyond200BytesAreRefusedForNothing) {
    QuotaWorld w(pvpgnDefaults());
    const struct {
        std::size_t bytes;
        int cost; // -1: refused on its own
    } cases[] = {{40, 1}, {41, 2}, {80, 2}, {81, 3}, {120, 3}, {160, 4}, {161, -1}, {200, -1}};
    for (const auto &c : cases)
        EXPECT_EQ(w.measuredCost(std::string(c.bytes, 'L')), c.cost) << c.bytes << " bytes";

    // Over 200 bytes the line is refused for its length, and counts nothing.
    w.later(60s);
    EXPECT_EQ(w.say(std::string(201, 'L')), Outcome::TooLong);
    EXPECT_EQ(w.to(QuotaWorld::Ann), std::vector<std::string>{std::string(LengthError)});
    EXPECT_EQ(w.say(std::string(4000, 'L')), Outcome::TooLong); // cut to 255, still too long
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(w.say("short"), Outcome::Accepted) << i;
    EXPECT_EQ(w.say("short"), Outcome::Refused);
}

TEST(ChatServerQuota, CommandsCountAndAnEmotesTextCountsTwice) {
    QuotaWorld w(pvpgnDefaults());
    const std::string text36(36, 'e');
    const struct {
        std::string line;
        int cost;
    } cases[] = {
        {"/me waves", 2},                      // 9 bytes, then "waves"
        {"/ME waves", 2},                      // any case
        {"/emote waves", 2},                   //
        {"/me    waves", 2},                   // the blanks are not the emote's text
        {"/me " + text36, 2},                  // 40 bytes, then 36
        {"/me " + text36 + "e", 3},            // 41 bytes, then 37
        {"/emote " + std::string(40, 'e'), 3}, // 47 bytes, then 40
        {"/me " + std::string(41, 'e'), 4},    // 45 bytes, then 41
        {"/me", 1},                            // no text: nothing is emoted
        {"/w Bob " + std::string(33, 'w'), 1}, // a whisper counts once
        {"/w Bob " + std::string(34, 'w'), 2}, //
        {"/time", 1},                          //
        {"/frobnicate", 1},                    // an unknown command counts too
    };
    for (const auto &c : cases)
        EXPECT_EQ(w.measuredCost(c.line), c.cost) << c.line;
}

TEST(ChatServerQuota, ARefusedCommandDoesNotRunAndARefusedEmoteIsNotShown) {
    QuotaWorld w(pvpgnDefaults());
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(w.say("talk"), Outcome::Accepted);
    // The command line is the fourth unit, its text the fifth: refused.
    EXPECT_EQ(w.say("/me waves"), Outcome::Refused);
    EXPECT_FALSE(w.bobHeard("1023 EMOTE"));
    EXPECT_FALSE(servertest::contains(w.to(QuotaWorld::Ann), "1023 EMOTE"));

    EXPECT_EQ(w.say("/join Elsewhere"), Outcome::Refused);
    EXPECT_EQ(w.to(QuotaWorld::Ann), std::vector<std::string>{std::string(QuotaError)});
    EXPECT_FALSE(w.bobHeard("1003 LEAVE")) << "the refused /join did not run";

    w.at(5s);
    EXPECT_EQ(w.say("/join Elsewhere"), Outcome::Accepted);
    EXPECT_TRUE(servertest::contains(w.to(QuotaWorld::Ann), "1007 CHANNEL \"Elsewhere\""));
    EXPECT_TRUE(w.bobHeard("1003 LEAVE Ann"));
}

TEST(ChatServerQuota, TenUnitsDropTheConnectionAfterTheRefusal) {
    QuotaWorld w(pvpgnDefaults());
    const std::string line120(120, 'd');
    runSteps(w, {
                    {0ms, line120, Outcome::Accepted},  // 3
                    {0ms, line120, Outcome::Refused},   // 6
                    {100ms, line120, Outcome::Refused}, // 9
                });
    // The tenth unit drops Ann: she is told why first, and what follows in
    // the same read is not looked at.
    EXPECT_EQ(w.send("x\rstill here?\r"), Outcome::Dropped);
    EXPECT_EQ(w.to(QuotaWorld::Ann), std::vector<std::string>{std::string(QuotaError)});
    EXPECT_FALSE(w.bobHeard("still here?"));
    w.world().close(QuotaWorld::Ann); // the server closes the connection
    EXPECT_TRUE(servertest::contains(w.to(QuotaWorld::Bob), "1003 LEAVE Ann"));
}

TEST(ChatServerQuota, LogOnAndEmptyLinesCostNothing) {
    QuotaWorld w(pvpgnDefaults()); // Ann logged on with three lines at 0 ms
    EXPECT_EQ(w.send("\r\r\r\r\r\r\r\r\r\r\r\r"), Outcome::Accepted);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(w.say("line"), Outcome::Accepted) << i;
    EXPECT_EQ(w.say("line"), Outcome::Refused);
}

TEST(ChatServerQuota, TheNumbersCanBeChanged) {
    QuotaRules rules;
    rules.enabled = true;
    rules.lines = 3;
    rules.window = 2s;
    rules.wrapLine = 10;
    rules.maxLine = 0; // no limit but the server's own cut at 255 bytes
    rules.dobae = 5;
    QuotaWorld w(rules);
    runSteps(w, {
                    {0ms, "abcdefghijk", Outcome::Accepted},           // 11 bytes: 2 units
                    {0ms, "a", Outcome::Refused},                      // 3
                    {2000ms, std::string(250, 'a'), Outcome::Dropped}, // 25 units at once
                });
}

TEST(ChatServerQuota, ADobaeAtOrBelowTheLinesDropsWithoutAWarningFirst) {
    QuotaRules rules = pvpgnDefaults();
    rules.dobae = 3;
    QuotaWorld w(rules);
    // As in PvPGN, the drop is decided only once a line is refused.
    runSteps(w, {
                    {0ms, "1", Outcome::Accepted},
                    {0ms, "2", Outcome::Accepted},
                    {0ms, "3", Outcome::Accepted},
                    {0ms, "4", Outcome::Accepted},
                    {0ms, "5", Outcome::Dropped},
                });
}

TEST(ChatServerQuota, WithoutTheOptionNothingIsCounted) {
    QuotaWorld w(QuotaRules{});
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(w.say("/me floods " + std::string(150, 'f')), Outcome::Accepted) << i;
        ASSERT_TRUE(w.bobHeard("1023 EMOTE Ann")) << i;
    }
}

// --- through the process -----------------------------------------------------------

TEST(ChatServerQuotaProcess, TheOptionRefusesAndDrops) {
    ChatServerProcess server({"--quota"});
    ASSERT_TRUE(server.started()) << server.error();
    servertest::User ann = servertest::logOn(server, "Ann"); // her /time costs a unit
    servertest::User bob = servertest::logOn(server, "Bob");
    servertest::settle({&bob});

    // Ten lines in one read, so the clock cannot come between them. Whether
    // or not her /time is still in the window, the lines that bring it to 5,
    // 6 ... 10 units are refused, and the tenth unit drops her.
    std::string burst;
    for (int i = 1; i <= 10; ++i)
        burst += "line " + std::to_string(i) + "\r";
    ASSERT_TRUE(ann.client.sendRaw(burst));
    EXPECT_TRUE(ann.client.waitClosed()) << ann.client.transcriptText();
    std::size_t refusals = 0;
    for (const std::string &l : ann.client.transcript())
        refusals += l == QuotaError ? 1 : 0;
    EXPECT_EQ(refusals, 6u) << ann.client.transcriptText();

    EXPECT_TRUE(bob.client.waitFor("1005 TALK Ann 0002 \"line 1\"")) << bob.client.transcriptText();
    EXPECT_TRUE(bob.client.waitFor("1003 LEAVE Ann")) << bob.client.transcriptText();
    EXPECT_FALSE(servertest::contains(bob.client.transcript(), "\"line 5\""))
        << bob.client.transcriptText();
}

TEST(ChatServerQuotaProcess, BadQuotaNumbersAreRefused) {
    for (const std::string arg :
         {"--quota=0", "--quota=5,0", "--quota=5,5,0", "--quota=5,5,40,200,0",
          "--quota=5,5,40,200,10,1", "--quota=x", "--quota=-1", "--quota=5,3601"}) {
        ChatServerProcess server({arg});
        EXPECT_FALSE(server.started()) << arg;
        EXPECT_EQ(server.stop(), 2) << arg;
    }
    for (const std::string arg :
         {"--quota=3", "--quota=,,,0", "--quota=5,5,40,200,10", "--quota="}) {
        ChatServerProcess server({arg});
        EXPECT_TRUE(server.started()) << arg << ": " << server.error();
    }
}
