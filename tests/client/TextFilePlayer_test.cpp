// The text-file player and the timed phrases, driven by Timer1 on a manual clock.

#include "client/TextFilePlayer.h"

#include "bot/ChatDefs.h"
#include "bot/ChatFiles.h"
#include "platform/StandaloneLoop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include <sys/stat.h>
#include <unistd.h>

namespace velmo {
namespace {

constexpr TColor kYourName = 0x111111;
constexpr TColor kText = 0x222222;
constexpr TColor kInfo = 0x333333;

// What the host saw, in order, with the manual clock's time.
struct Event {
    int64_t t;
    std::string what; // "send", "line", "message"
    std::string text; // sent text; for lines text1 + "|" + text2
    TColor c1 = 0, c2 = 0;
};

std::string Printable(const std::string &s) {
    std::string out;
    for (unsigned char c : s) {
        if (c == '\r')
            out += "\\r";
        else if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else
            out += static_cast<char>(c);
    }
    return out;
}

std::ostream &operator<<(std::ostream &os, const Event &e) {
    return os << e.t << "ms " << e.what << " \"" << Printable(e.text) << "\"";
}
bool operator==(const Event &a, const Event &b) {
    return a.t == b.t && a.what == b.what && a.text == b.text;
}

class FakeHost : public TextFilePlayerHost {
  public:
    explicit FakeHost(StandaloneLoop &loop) : loop_(loop) {
        ResetToDefaults(data.ChatSettings, TChatFont{});
        data.ChatSettings.SetYourNameColor(kYourName);
        data.ChatSettings.SetTextColor(kText);
        data.ChatSettings.SetInfoColor(kInfo);
    }
    bool Connected() const override { return connected; }
    void SendText(const std::string &text) override {
        events.push_back({loop_.nowMs(), "send", text});
    }
    void WriteLine(const std::string &text1, const std::string &text2, const std::string &text3,
                   TColor color1, TColor color2, TColor) override {
        events.push_back({loop_.nowMs(), "line", text1 + "|" + text2 + text3, color1, color2});
    }
    std::string BotName() const override { return "Bot"; }
    TBotData &BotData() override { return data; }
    std::string SelectedUserName() const override { return selected; }
    std::string ExpandCodes(const std::string &text, const std::string &user) override {
        // Enough of the engine's rule for these tests: <USER> in any case.
        std::string out = text;
        for (size_t p = 0; (p = Upper(out).find("<USER>", p)) != std::string::npos;
             p += user.size())
            out.replace(p, 6, user);
        return out;
    }
    void ShowMessage(const std::string &text) override {
        events.push_back({loop_.nowMs(), "message", text});
    }

    std::vector<Event> Sends() const { return Only("send"); }
    std::vector<Event> Lines() const { return Only("line"); }
    std::vector<Event> Only(const std::string &what) const {
        std::vector<Event> out;
        for (const auto &e : events)
            if (e.what == what)
                out.push_back(e);
        return out;
    }

    bool connected = true;
    std::string selected;
    TBotData data;
    std::vector<Event> events;

  private:
    static std::string Upper(std::string s) {
        for (auto &c : s)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        return s;
    }
    StandaloneLoop &loop_;
};

class PlayerTest : public ::testing::Test {
  protected:
    PlayerTest() {
        dir_ = std::filesystem::temp_directory_path() /
               ("velmo_player_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    ~PlayerTest() override { std::filesystem::remove_all(dir_); }

    // A text file written byte by byte.
    std::string File(const std::string &name, const std::string &bytes) {
        const auto path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Loads lines (joined by CR LF) and starts playing with the given delay.
    void Play(const std::string &bytes, int delay = 1) {
        host.data.ChatSettings.SetTextFileDelay(delay);
        ASSERT_TRUE(player.LoadTextFile(File("play.txt", bytes)));
        player.StartPlaying();
    }

    std::filesystem::path dir_;
    StandaloneLoop loop{StandaloneLoop::ClockKind::Manual};
    FakeHost host{loop};
    TextFilePlayer player{loop, host};
};

TEST_F(PlayerTest, ThreeLinesStartedLongAfterConnecting) {
    // Run with and without timed phrases: that step restarts Timer1 each tick,
    // which must not shift the rhythm.
    for (bool timedPhrases : {false, true}) {
        SCOPED_TRACE(timedPhrases ? "timed phrases on" : "timed phrases off");
        StandaloneLoop loop(StandaloneLoop::ClockKind::Manual);
        FakeHost host(loop);
        TextFilePlayer player(loop, host);
        host.data.ChatSettings.SetDoTimer(timedPhrases);
        host.data.ChatSettings.SetDoResponse(timedPhrases);
        host.data.ChatSettings.SetTextFileDelay(4);
        loop.advance(100000); // connected for 100 ticks, nothing playing
        EXPECT_EQ(player.TickCount, 100);
        ASSERT_TRUE(player.LoadTextFile(File("three.txt", "one\r\ntwo\r\nthree\r\n")));
        player.StartPlaying();
        loop.advance(30000);
        const std::vector<Event> want = {
            {101000, "send", "one\r"},
            {101000, "line", "<Bot> |one"},
            {105000, "send", "two\r"},
            {105000, "line", "<Bot> |two"},
            {109000, "send", "three\r"},
            {109000, "line", "<Bot> |three"},
            {113000, "line", "Text file: " + player.BatchFile + " done.|"},
        };
        EXPECT_EQ(host.events, want);
        ASSERT_EQ(host.events.size(), want.size());
        EXPECT_EQ(host.events[1].c1, kYourName);
        EXPECT_EQ(host.events[1].c2, kText);
        EXPECT_EQ(host.events.back().c1, kInfo);
        EXPECT_FALSE(player.BatchPlaying);
        EXPECT_EQ(player.BatchIndex, 0);
        EXPECT_TRUE(player.Timer1().enabled());
    }
}

TEST_F(PlayerTest, StartedRightAfterConnectingWaitsOneDelay) {
    host.connected = false;
    loop.advance(50000);
    EXPECT_EQ(player.TickCount, 0) << "no counting while the connection is down";
    host.connected = true;
    Play("a\r\n", 3);
    loop.advance(3000);
    ASSERT_EQ(host.Sends().size(), 1u);
    EXPECT_EQ(host.Sends()[0], (Event{53000, "send", "a\r"}));
}

TEST_F(PlayerTest, DisconnectedTicksDoNothing) {
    Play("a\r\nb\r\nc\r\n");
    loop.advance(1000);
    ASSERT_EQ(host.Sends().size(), 1u);
    host.connected = false;
    loop.advance(20000);
    EXPECT_EQ(host.Sends().size(), 1u);
    EXPECT_EQ(player.TickCount, 0);
    EXPECT_EQ(player.BatchIndex, 1);
    // The window stops the player when the connection drops; after a
    // reconnect it stays stopped at the next unplayed line.
    player.StopPlaying();
    host.connected = true;
    loop.advance(10000);
    EXPECT_EQ(host.Sends().size(), 1u);
    EXPECT_EQ(player.BatchIndex, 1);
}

TEST_F(PlayerTest, StopAndResumeContinuesWithTheNextLine) {
    Play("one\r\ntwo\r\nthree", 2);
    player.TickCount = 10;
    loop.advance(1000); // one
    player.StopPlaying();
    loop.advance(20000);
    EXPECT_EQ(host.Sends().size(), 1u);
    player.StartPlaying();
    loop.advance(1000); // TickCount kept counting while stopped
    ASSERT_EQ(host.Sends().size(), 2u);
    EXPECT_EQ(host.Sends()[1].text, "two\r");
    player.ResetToBeginning();
    loop.advance(2000);
    EXPECT_EQ(host.Sends().back().text, "one\r");
}

TEST_F(PlayerTest, RepeatAsLastLinePlaysForever) {
    Play("a\r\nb\r\n/Repeat please\r\n");
    loop.advance(9000);
    std::vector<std::string> sent;
    for (const auto &e : host.Sends())
        sent.push_back(e.text);
    // 1 a, 2 b, 3 repeat (nothing), 4 a, 5 b, 6 repeat, 7 a, 8 b, 9 repeat
    EXPECT_EQ(sent, (std::vector<std::string>{"a\r", "b\r", "a\r", "b\r", "a\r", "b\r"}));
    EXPECT_TRUE(player.BatchPlaying);
    EXPECT_EQ(host.Only("line").size(), 6u) << "the repeat line is not echoed";
}

TEST_F(PlayerTest, RepeatAsFirstLinePlaysNothingAndNeverEnds) {
    Play("/REPEAT\r\nnever\r\n");
    player.BatchUser = "Bob"; // the repeat line comes before the whisper prefix
    loop.advance(60000);
    EXPECT_TRUE(host.events.empty()) << host.events.front();
    EXPECT_TRUE(player.BatchPlaying);
}

TEST_F(PlayerTest, LineCommands) {
    struct Case {
        std::string line;
        std::string user;
        std::string sent;
        std::string echo; // "" = not echoed
    };
    const std::string l300(300, 'x');
    const std::string a253(253, 'a');
    const std::vector<Case> cases = {
        {"hello", "", "hello\r", "<Bot> |hello"},
        {"/CHAR 13", "", "\r", ""},
        {"/char 300", "", std::string(1, char(44)), ""},
        {"/char 65", "", "A", ""},
        {"/char -1", "", "\xFF", ""},
        {"/char x", "", std::string(1, '\0'), ""},
        {"/char ", "", std::string(1, '\0'), ""},
        {"/char 99999999999999", "", std::string(1, '\0'), ""},
        {"/join Town Square", "", "/join Town Square\r", ""},
        {"/me waves", "", "/me waves\r", ""},
        {"", "", "\r", "<Bot> | "},
        {l300, "", l300.substr(0, 254) + "\r", "<Bot> |" + l300.substr(0, 254)},
        // a UTF-8 character the cut would split is left out whole
        {a253 + "\xC3\xA9", "", a253 + "\r", "<Bot> |" + a253},
        // Windows-1252 bytes are cut exactly
        {a253 + "\xE9\xE9", "", a253 + "\xE9\r", "<Bot> |" + a253 + "\xE9"},
        {"hello", "Bob", "/w Bob hello\r", ""},
        {"/char 65", "Bob", "/w Bob /char 65\r", ""},
        {"", "Bob", "/w Bob \r", ""},
        {l300, "Bob", ("/w Bob " + l300).substr(0, 254) + "\r", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("line \"" + Printable(c.line) + "\" user \"" + c.user + "\"");
        host.events.clear();
        player.BatchLines = {c.line};
        player.BatchFile = "f.txt";
        player.BatchIndex = 0;
        player.BatchUser = c.user;
        player.TickCount = 100;
        player.StartPlaying();
        host.data.ChatSettings.SetTextFileDelay(1);
        loop.advance(1000);
        ASSERT_EQ(host.Sends().size(), 1u);
        EXPECT_EQ(Printable(host.Sends()[0].text), Printable(c.sent));
        const auto lines = host.Lines();
        if (c.echo.empty())
            EXPECT_TRUE(lines.empty()) << lines.front();
        else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(Printable(lines[0].text), Printable(c.echo));
        }
        EXPECT_EQ(player.BatchIndex, 1);
    }
}

TEST_F(PlayerTest, EmptyFileReportsDoneAtTheFirstDueTick) {
    Play("", 2);
    EXPECT_TRUE(player.BatchLines.empty());
    loop.advance(2000);
    ASSERT_EQ(host.events.size(), 1u);
    EXPECT_EQ(host.events[0].text, "Text file: " + player.BatchFile + " done.|");
    EXPECT_FALSE(player.BatchPlaying);
}

TEST_F(PlayerTest, LoadTextFileSplitsEveryKindOfLineEnd) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\nc\r\n\r\nd", {"a", "b", "c", "", "d"}},
        {"\n\n", {"", ""}},
        {"a\n\rb", {"a", "", "b"}},
        {std::string("x\0y\r\n", 5), {std::string("x\0y", 3)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("file \"" + Printable(c.bytes) + "\"");
        player.BatchIndex = 5;
        const std::string path = File("lines.txt", c.bytes);
        EXPECT_TRUE(player.LoadTextFile(path));
        EXPECT_EQ(player.BatchLines, c.lines);
        EXPECT_EQ(player.BatchFile, path);
        EXPECT_EQ(player.BatchIndex, 0);
    }
    EXPECT_TRUE(host.events.empty());
}

TEST_F(PlayerTest, UnreadableTextFile) {
    const std::string good = File("good.txt", "a\r\n");
    // A pipe would block the window thread in a read that never ends.
    const std::string fifo = (dir_ / "fifo.txt").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string &bad :
         {(dir_ / "missing.txt").string(), dir_.string(), fifo, std::string()}) {
        SCOPED_TRACE(bad);
        ASSERT_TRUE(player.LoadTextFile(good));
        player.StartPlaying();
        player.BatchIndex = 1;
        host.events.clear();
        EXPECT_FALSE(player.LoadTextFile(bad));
        ASSERT_EQ(host.events.size(), 1u);
        EXPECT_EQ(host.events[0], (Event{0, "message", "Could not open text file"}));
        EXPECT_EQ(player.BatchFile, "");
        EXPECT_TRUE(player.BatchLines.empty());
        EXPECT_EQ(player.BatchIndex, 0);
        EXPECT_TRUE(player.BatchPlaying) << "loading leaves BatchPlaying alone";
    }
    host.events.clear();
    EXPECT_FALSE(player.LoadTextFileQuietly(dir_.string() + "/missing.txt"));
    EXPECT_TRUE(host.events.empty());
}

TEST_F(PlayerTest, ExecuteButton) {
    // Pressed with no file (the dialog's Load New was cancelled): pops back up.
    player.BatchIndex = 3;
    EXPECT_FALSE(player.ExecuteDown());
    EXPECT_FALSE(player.BatchPlaying);
    EXPECT_EQ(player.BatchIndex, 0);
    EXPECT_TRUE(host.events.empty());

    ASSERT_TRUE(player.LoadTextFile(File("x.txt", "a\r\nb\r\n")));
    player.BatchIndex = 1;
    EXPECT_TRUE(player.ExecuteDown());
    EXPECT_TRUE(player.BatchPlaying);
    EXPECT_EQ(player.BatchIndex, 1);
    player.ExecuteUp();
    EXPECT_FALSE(player.BatchPlaying);
    ASSERT_EQ(host.events.size(), 2u);
    EXPECT_EQ(host.events[0].text, "Executing text file: " + player.BatchFile + "|");
    EXPECT_EQ(host.events[1].text, "Text file: " + player.BatchFile + " stopped.|");
    EXPECT_EQ(host.events[0].c1, kInfo);
    EXPECT_EQ(host.events[1].c1, kInfo);
}

TEST_F(PlayerTest, ShutdownSilencesEverything) {
    Play("a\r\nb\r\n");
    host.data.ChatSettings.SetDoTimer(true);
    host.data.ChatSettings.SetDoResponse(true);
    host.data.TimerPhraseList = {"tick"};
    host.data.TimerIntervalList = {"1"};
    host.data.TimerCountList = {"0"};
    player.Shutdown();
    loop.advance(10000);
    player.Timer1Timer();
    EXPECT_TRUE(host.events.empty()) << host.events.front();
    EXPECT_FALSE(player.Timer1().enabled());
}

// --- timed phrases --------------------------------------------------------------

class TimedPhraseTest : public PlayerTest {
  protected:
    TimedPhraseTest() {
        host.data.ChatSettings.SetDoTimer(true);
        host.data.ChatSettings.SetDoResponse(true);
    }
    void Lists(std::vector<std::string> phrases, std::vector<std::string> intervals,
               std::vector<std::string> counts) {
        host.data.TimerPhraseList = std::move(phrases);
        host.data.TimerIntervalList = std::move(intervals);
        host.data.TimerCountList = std::move(counts);
    }
};

TEST_F(TimedPhraseTest, IntervalThirtyWithSelectedUser) {
    Lists({"Hi <user>, welcome"}, {"30"}, {"0"});
    host.selected = "Ann";
    loop.advance(29000);
    EXPECT_TRUE(host.events.empty());
    EXPECT_EQ(host.data.TimerCountList, (std::vector<std::string>{"29"}));
    loop.advance(61000);
    const std::vector<Event> want = {
        {30000, "send", "Hi Ann, welcome\r"}, {30000, "line", "<Bot> |Hi Ann, welcome"},
        {60000, "send", "Hi Ann, welcome\r"}, {60000, "line", "<Bot> |Hi Ann, welcome"},
        {90000, "send", "Hi Ann, welcome\r"}, {90000, "line", "<Bot> |Hi Ann, welcome"},
    };
    EXPECT_EQ(host.events, want);
    EXPECT_EQ(host.events[1].c1, kYourName);
    EXPECT_EQ(host.events[1].c2, kText);
    EXPECT_EQ(host.data.TimerCountList, (std::vector<std::string>{"0"}));
    EXPECT_TRUE(player.Timer1().enabled());
}

TEST_F(TimedPhraseTest, SwitchesAndConnection) {
    Lists({"x"}, {"1"}, {"0"});
    for (auto [doTimer, doResponse, connected] :
         {std::tuple{true, false, true}, {false, true, true}, {true, true, false}}) {
        host.data.ChatSettings.SetDoTimer(doTimer);
        host.data.ChatSettings.SetDoResponse(doResponse);
        host.connected = connected;
        loop.advance(60000);
        EXPECT_TRUE(host.events.empty()) << doTimer << doResponse << connected;
        EXPECT_EQ(host.data.TimerCountList, (std::vector<std::string>{"0"}))
            << "counts advance only while the step runs";
    }
}

TEST_F(TimedPhraseTest, PhraseKinds) {
    struct Case {
        std::string phrase;
        std::string interval;
        std::string sent;
        std::string echo; // "" = none
    };
    const std::string l300(300, 'y');
    const std::vector<Case> cases = {
        {"/me says <USER>", "0", "/me says <USER>\r", ""}, // commands are not expanded
        {"", "1", " \r", "<Bot> | "},
        {"<USER>", "1", "\r", "<Bot> |"}, // nobody selected
        {l300, "1", l300.substr(0, 254) + "\r", "<Bot> |" + l300.substr(0, 254)},
        {"neg", "-5", "neg\r", "<Bot> |neg"},
        {"blanks", " 1 ", "blanks\r", "<Bot> |blanks"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("phrase \"" + c.phrase + "\" interval \"" + c.interval + "\"");
        host.events.clear();
        Lists({c.phrase}, {c.interval}, {"0"});
        loop.advance(1000);
        ASSERT_EQ(host.Sends().size(), 1u);
        EXPECT_EQ(host.Sends()[0].text, c.sent);
        const auto lines = host.Lines();
        if (c.echo.empty())
            EXPECT_TRUE(lines.empty());
        else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].text, c.echo);
        }
    }
}

TEST_F(TimedPhraseTest, DamagedListsNeverStopTheTick) {
    // 0: interval not a number -> skipped, its count untouched
    // 1: good, every 2 ticks
    // 2: count not a number -> counts again from 0
    // 3: no count (count list too short) -> gets one, said every tick
    // 4: no phrase (phrase list too short) -> skipped
    Lists({"bad", "two", "fresh", "new"}, {"abc", "2", "3", "1", "4"}, {"7", "0", "zz"});
    loop.advance(4000);
    std::vector<std::string> sent;
    for (const auto &e : host.Sends())
        sent.push_back(std::to_string(e.t) + " " + e.text);
    EXPECT_EQ(sent,
              (std::vector<std::string>{"1000 new\r", "2000 two\r", "2000 new\r", "3000 fresh\r",
                                        "3000 new\r", "4000 two\r", "4000 new\r"}));
    EXPECT_EQ(host.data.TimerCountList, (std::vector<std::string>{"7", "0", "1", "0", "0"}));
    EXPECT_TRUE(player.Timer1().enabled());

    // Counts longer than the other lists: the extra entries are skipped.
    host.events.clear();
    Lists({"p"}, {"1"}, {"0", "0", "0"});
    loop.advance(1000);
    EXPECT_EQ(host.Sends().size(), 1u);
    EXPECT_EQ(host.data.TimerCountList, (std::vector<std::string>{"0", "0", "0"}));
}

TEST_F(TimedPhraseTest, TimedPhrasesComeBeforeTheTextFileLine) {
    Lists({"timed"}, {"1"}, {"0"});
    Play("played\r\n");
    loop.advance(1000);
    std::vector<std::string> sent;
    for (const auto &e : host.Sends())
        sent.push_back(e.text);
    EXPECT_EQ(sent, (std::vector<std::string>{"timed\r", "played\r"}));
}

} // namespace
} // namespace velmo
