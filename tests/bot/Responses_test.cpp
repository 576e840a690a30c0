// The automatic responses, seen from outside: what the bot sends and shows for
// channel lines, joins and whispers.
#include "FakeBotHost.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace velmo::testing {
namespace {

// --- special events ---------------------------------------------------------------------

struct Said {
    // One chat line as the engine receives it; both fields are passed unchanged to the handlers,
    // and the repeat cases below show both are compared exactly, case included.
    std::string User, Text;
};

// One table row: the three respond-to switches, the lines fed in first to build the repeat memory,
// then the line whose single response is checked; DoResponse is switched on for every row.
struct SpecialCase {
    const char *Name;
    bool AtSigns, Repeats, Caps;
    std::vector<Said> Before; // lines seen earlier (their responses are not checked)
    Said Line;
    std::string Expected; // the response sent for Line, "" for none
};

// GoogleTest calls this to name a parameter in failure output; printing only Name keeps messages
// readable instead of dumping the struct's bytes.
void PrintTo(const SpecialCase &c, std::ostream *os) {
    *os << c.Name;
}

class SpecialEvents : public ::testing::TestWithParam<SpecialCase> {};

// Each row checks that a line gets at most one special response, with caps taking priority over
// repeat, and repeat over at-signs.
TEST_P(SpecialEvents, AtMostOneResponseCapsOverRepeatOverAt) {
    const SpecialCase &c = GetParam();
    EngineFixture f;
    f.S().SetDoResponse(true);
    f.S().SetRespondToAtSigns(c.AtSigns);
    f.S().SetRespondToRepeats(c.Repeats);
    f.S().SetRespondToCaps(c.Caps);
    // Response 1 of each group only, so the pick is certain whatever is drawn.
    f.S().SetSpecialResponse(TChatSettings::kAtSignsGroup, 0, "AT");
    f.S().SetSpecialResponse(TChatSettings::kRepeatGroup, 0, "REPEAT");
    f.S().SetSpecialResponse(TChatSettings::kCapsGroup, 0, "CAPS");
    // Fallback is the value the fake generator returns once its queue of draws is empty; 0 lands
    // straight on the filled first slot.
    f.Rng.Fallback = 0;
    // Earlier lines go through the same handler so the engine's last-speaker and last-message
    // memory is set exactly as in a live channel.
    for (const Said &s : c.Before)
        f.Engine.HandleSpecialEvents(s.User, s.Text);
    // Responses to the earlier lines are dropped here, so only the response to Line is compared
    // below.
    f.Host.Clear();

    f.Engine.HandleSpecialEvents(c.Line.User, c.Line.Text);

    if (c.Expected.empty()) {
        EXPECT_TRUE(f.Host.Sent.empty()) << Visible(f.Host.Sent);
        EXPECT_TRUE(f.Host.Lines.empty());
    } else {
        // A sent line carries a trailing carriage return, for example "AT" goes out as "AT\r",
        // while the screen echo built by Echo holds the bare text.
        EXPECT_EQ(f.Host.Sent, std::vector<std::string>{c.Expected + "\r"}) << Visible(f.Host.Sent);
        ASSERT_EQ(f.Host.Lines.size(), 1u);
        EXPECT_EQ(f.Host.Lines[0], f.Echo(c.Expected));
    }
}

// The rows pin the thresholds. Seven at-signs fire and six do not. "HELLO ALL" has 8 capitals in 9
// bytes and counts as shouting. No line of eight bytes shouts, even "HELLOALL". 3 capitals of 17
// bytes do not count, and neither do 5 of 10, which is half and not more. Bytes outside ASCII are
// never counted as capitals. A repeat needs the same user and the same text, both compared
// case-sensitively, with no other speaker in between.
INSTANTIATE_TEST_SUITE_P(
    Table, SpecialEvents,
    ::testing::Values(
        SpecialCase{"SevenAtSigns", true, true, true, {}, {"A", "x@@@@@@@x"}, "AT"},
        SpecialCase{"SixAtSigns", true, true, true, {}, {"A", "x@@@@@@x"}, ""},
        SpecialCase{"AtSignsSwitchedOff", false, true, true, {}, {"A", "@@@@@@@@@@"}, ""},
        SpecialCase{"HelloAllIsShouting", true, true, true, {}, {"A", "HELLO ALL"}, "CAPS"},
        SpecialCase{"EightBytesNeverShout", true, true, true, {}, {"A", "HELLO!!!"}, ""},
        SpecialCase{"EightCapitalsNeverShout", true, true, true, {}, {"A", "HELLOALL"}, ""},
        SpecialCase{
            "ThreeCapitalsOfSeventeen", true, true, true, {}, {"A", "Hello World Today"}, ""},
        SpecialCase{"HalfCapitalsIsNotMore", true, true, true, {}, {"A", "ABCDEfghij"}, ""},
        SpecialCase{"CapsSwitchedOff", true, true, false, {}, {"A", "HELLO ALL"}, ""},
        SpecialCase{"NonAsciiCapitalsDoNotCount",
                    true,
                    true,
                    true,
                    {},
                    {"A", "\xC9\xC9\xC9\xC9\xC9\xC9\xC9\xC9\xC9\xC9"},
                    ""},
        SpecialCase{"SecondHi", true, true, true, {{"A", "hi"}}, {"A", "hi"}, "REPEAT"},
        SpecialCase{"ThirdHi", true, true, true, {{"A", "hi"}, {"A", "hi"}}, {"A", "hi"}, "REPEAT"},
        SpecialCase{
            "OtherSpeakerBetween", true, true, true, {{"A", "hi"}, {"B", "x"}}, {"A", "hi"}, ""},
        SpecialCase{"SameTextOtherUser", true, true, true, {{"A", "hi"}}, {"B", "hi"}, ""},
        SpecialCase{"UserCaseMatters", true, true, true, {{"A", "hi"}}, {"a", "hi"}, ""},
        SpecialCase{"TextCaseMatters", true, true, true, {{"A", "hi"}}, {"A", "HI"}, ""},
        SpecialCase{
            "CapsOverRepeat", true, true, true, {{"A", "HELLO ALL"}}, {"A", "HELLO ALL"}, "CAPS"},
        SpecialCase{
            "RepeatOverAt", true, true, true, {{"A", "@@@@@@@"}}, {"A", "@@@@@@@"}, "REPEAT"},
        SpecialCase{"CapsOverAt", true, true, true, {}, {"A", "@@@@@@@SHOUTINGNOW"}, "CAPS"},
        SpecialCase{"RepeatSwitchedOff", true, false, true, {{"A", "hi"}}, {"A", "hi"}, ""}),
    [](const auto &info) { return std::string(info.param.Name); });

// With DoResponse off, even a line that would trip every check twice sends nothing, and the repeat
// memory stays empty, so the next line cannot be matched against it.
TEST(SpecialEventsTest, NothingAtAllWhileResponsesAreOff) {
    EngineFixture f;
    f.S().SetDoResponse(false);
    f.S().SetRespondToAtSigns(true);
    f.S().SetRespondToRepeats(true);
    f.S().SetRespondToCaps(true);
    f.Engine.HandleSpecialEvents("A", "HELLO ALL @@@@@@@@");
    f.Engine.HandleSpecialEvents("A", "HELLO ALL @@@@@@@@");
    EXPECT_TRUE(f.Host.Sent.empty());
    EXPECT_EQ(f.Data.LastSpeaker, "");
    EXPECT_EQ(f.Data.LastMessage, "");
}

// The memory is frozen while either switch is off: the next line is compared
// with the last one seen while both were on.
TEST(SpecialEventsTest, RepeatMemoryFreezesWhileSwitchedOff) {
    // One step: the two switches in force, the line said, and whether the repeat answer is
    // expected.
    struct Step {
        bool DoResponse, Repeats;
        Said Line;
        bool Fires;
    };
    // Trace: "A hi" is stored, and "B x" is ignored because repeats are off. "A hi" then fires,
    // because the stored line is still "A hi". "C y" is ignored while responses are off, so the
    // next "A hi" fires again. "B z" is stored, the next "B z" is ignored, and the third "B z"
    // fires.
    const std::vector<Step> steps = {
        {true, true, {"A", "hi"}, false}, {true, false, {"B", "x"}, false},
        {true, true, {"A", "hi"}, true},  {false, true, {"C", "y"}, false},
        {true, true, {"A", "hi"}, true},  {true, true, {"B", "z"}, false},
        {true, false, {"B", "z"}, false}, {true, true, {"B", "z"}, true},
    };
    EngineFixture f;
    // Only the repeat group is given a response; each step checks only whether anything at all was
    // sent.
    f.S().SetSpecialResponse(TChatSettings::kRepeatGroup, 0, "again?");
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step &s = steps[i];
        f.S().SetDoResponse(s.DoResponse);
        f.S().SetRespondToRepeats(s.Repeats);
        // The host is cleared before every step, so each expectation sees only that step's send.
        f.Host.Clear();
        f.Engine.HandleSpecialEvents(s.Line.User, s.Line.Text);
        EXPECT_EQ(!f.Host.Sent.empty(), s.Fires)
            << "step " << i << ": " << s.Line.User << " " << s.Line.Text;
    }
}

// No special response is set here, so all three caps slots are empty and the picker falls back to
// a single blank, sent as " \r" and echoed.
TEST(SpecialEventsTest, AllEmptyResponsesSayOneSpace) {
    EngineFixture f;
    f.S().SetDoResponse(true);
    f.S().SetRespondToCaps(true);
    f.Engine.HandleSpecialEvents("A", "HELLO ALL");
    EXPECT_EQ(f.Host.Sent, std::vector<std::string>{" \r"});
    ASSERT_EQ(f.Host.Lines.size(), 1u);
    EXPECT_EQ(f.Host.Lines[0], f.Echo(" "));
}

// --- PickResponse -------------------------------------------------------------------------

TEST(PickResponseTest, DrawnSlotIsTakenAndEmptySlotsAreDrawnAgain) {
    // Each case gives three slot texts, the queued draws, the expected pick and how many draws the
    // picker must consume.
    struct Case {
        std::array<std::string, 3> Responses;
        std::deque<uint32_t> Draws;
        std::string Expected;
        int DrawsUsed;
    };
    // Trace for {"", "", "three"} with draws 0, 1, 0, 2: three empty slots are rejected in turn
    // and the fourth draw hits "three", so four draws are used. For {"one", "", ""}, draws 2 and 1
    // miss and 0 hits, so three are used.
    const std::vector<Case> cases = {
        {{"one", "two", "three"}, {0}, "one", 1},   {{"one", "two", "three"}, {1}, "two", 1},
        {{"one", "two", "three"}, {2}, "three", 1}, {{"", "", "three"}, {0, 1, 0, 2}, "three", 4},
        {{"one", "", ""}, {2, 1, 0}, "one", 3},
    };
    for (const Case &c : cases) {
        EngineFixture f;
        f.Rng.Next = c.Draws;
        EXPECT_EQ(f.Engine.PickResponse(c.Responses[0], c.Responses[1], c.Responses[2]),
                  c.Expected);
        // Draws counts every call the engine made to the fake generator, including rejected ones.
        EXPECT_EQ(f.Rng.Draws, c.DrawsUsed) << c.Expected;
    }
}

// Slots 0 and 2 are filled, but the draw keeps landing on the empty slot 1; the picker stops after
// exactly 1001 draws and returns a blank.
TEST(PickResponseTest, GivesUpAfter1001DrawsWithASpace) {
    EngineFixture f;
    f.Rng.Fallback = 1; // always the empty second slot
    EXPECT_EQ(f.Engine.PickResponse("one", "", "three"), " ");
    EXPECT_EQ(f.Rng.Draws, 1001);
}

// When every slot is empty, the blank is returned before any draw is made.
TEST(PickResponseTest, AllEmptyIsASpaceWithoutDrawing) {
    EngineFixture f;
    EXPECT_EQ(f.Engine.PickResponse("", "", ""), " ");
    EXPECT_EQ(f.Rng.Draws, 0);
}

// This overload takes three response lists and an index; a list too short for the index counts as
// an empty slot.
TEST(PickResponseTest, ShortResponseListsReadAsEmpty) {
    EngineFixture f;
    std::array<std::vector<std::string>, 3> responses = {
        std::vector<std::string>{"a0", "a1"}, std::vector<std::string>{},
        std::vector<std::string>{"c0", "c1", "c2"}};
    // Trace for index 2: draw 1 hits the empty second list, and draw 0 hits the first list, which
    // has no entry at index 2. Draw 2 finds "c2".
    f.Rng.Next = {1, 0, 2};
    EXPECT_EQ(f.Engine.PickResponse(responses, 2), "c2"); // slots 1 and 0 missing there
    EXPECT_EQ(f.Engine.PickResponse(responses, 7), " ");  // beyond every list
}

// This uses the engine's own generator with a fixed seed and no fixture. Over 200 picks both
// non-empty slots turn up, and the empty middle slot never produces a result.
TEST(PickResponseTest, SeededGeneratorReachesEveryNonEmptySlot) {
    TBotData data;
    FakeBotHost host;
    TBotEngine engine(data, host);
    engine.Randomize(12345);
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i)
        seen.insert(engine.PickResponse("a", "", "c"));
    EXPECT_EQ(seen, (std::set<std::string>{"a", "c"}));
}

// --- phrases ------------------------------------------------------------------------------

struct PhraseFixture : EngineFixture {
    // Phrase answers need both DoResponse and RespondToPhrases, so the fixture turns both on.
    PhraseFixture() {
        S().SetDoResponse(true);
        S().SetRespondToPhrases(true);
    }
    // A row holds the phrase and three response slots; only the first is filled, so any successful
    // pick returns that response.
    void AddPhrase(const std::string &phrase, const std::string &response) {
        Data.FamilyAppend(TListFamily::Phrases, {phrase, response, "", ""});
    }
};

// The rows show the rule. ASCII letters are upper-cased on both sides and the phrase is searched
// for as a substring, including at the very end of the line. An empty phrase never matches.
// Non-ASCII bytes keep their case, and after a partial match fails the search resumes one byte
// later.
TEST(PhrasesTest, MatchingIsAnAsciiUpperCaseSubstringTest) {
    struct Case {
        const char *Phrase;
        const char *Line;
        bool Answers;
    };
    const std::vector<Case> cases = {
        {"hello", "Othello said HELLO", true},
        {"HeLLo", "hello", true},
        {"hello", "hell o", false},
        {"lo s", "Othello said it", true},
        {"it", "Othello said it", true}, // at the very end
        {"x", "x", true},
        {"a", "b", false},
        {"longer than line", "longer", false},
        {"", "anything", false},
        {"", "", false},
        {"\xE9t\xE9", "\xC9T\xC9", false},                 // Latin-1 letters keep their case
        {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", false}, // so do UTF-8 ones
        {"\xC3\xA9t\xC3\xA9", "caf\xC3\xA9T\xC3\xA9!", true},
        {"ab", "aab", true}, // a failed start is searched again one byte on
        {"aab", "aaab", true},
    };
    for (const Case &c : cases) {
        // A fresh fixture per row keeps phrases from earlier rows out of the list.
        PhraseFixture f;
        f.AddPhrase(c.Phrase, "answer");
        f.Engine.HandlePhrases("Ann", c.Line);
        EXPECT_EQ(!f.Host.Sent.empty(), c.Answers)
            << "phrase \"" << c.Phrase << "\" in \"" << c.Line << "\"";
    }
}

// Every matching phrase answers, one send each, in list order. That includes two phrases that
// differ only in case; "nope" does not match and is skipped.
TEST(PhrasesTest, EveryMatchingPhraseAnswersInListOrder) {
    PhraseFixture f;
    f.AddPhrase("world", "first");
    f.AddPhrase("nope", "never");
    f.AddPhrase("hello", "second");
    f.AddPhrase("HELLO", "third");
    f.Engine.HandlePhrases("Ann", "hello world");
    EXPECT_EQ(f.Host.Sent, (std::vector<std::string>{"first\r", "second\r", "third\r"}));
    EXPECT_EQ(f.Host.Lines,
              (std::vector<ScreenLine>{f.Echo("first"), f.Echo("second"), f.Echo("third")}));
}

// Only the combination with both switches on sends anything.
TEST(PhrasesTest, SwitchesGateTheAnswers) {
    for (bool doResponse : {false, true})
        for (bool phrases : {false, true}) {
            PhraseFixture f;
            f.S().SetDoResponse(doResponse);
            f.S().SetRespondToPhrases(phrases);
            f.AddPhrase("hi", "hello");
            f.Engine.HandlePhrases("Ann", "hi");
            EXPECT_EQ(!f.Host.Sent.empty(), doResponse && phrases) << doResponse << phrases;
        }
}

// The lists are set directly: "hey" sits at index 1, past the end of every response list, so all
// its slots read as empty and a blank is sent.
TEST(PhrasesTest, ResponseListsShorterThanThePhraseListReadAsEmpty) {
    PhraseFixture f;
    f.Data.PhraseList = {"hi", "hey"};
    f.Data.PhraseResponses[0] = {"hello"}; // no entry for "hey" in any list
    f.Engine.HandlePhrases("Ann", "hey");
    EXPECT_EQ(f.Host.Sent, std::vector<std::string>{" \r"});
}

TEST(PhrasesTest, CodesAreExpandedAndCommandsAreNotEchoed) {
    PhraseFixture f;
    // The first user is the bot's own name, so <random> can only yield "Ann" or "Bob", and "Ann"
    // is the speaker.
    f.Host.Users = {"Bot", "Ann", "Bob"};
    f.AddPhrase("hi", "hi <user>, meet <random>");
    f.AddPhrase("welcome", "/msg <user> welcome");
    // Queue trace: 0 selects the filled slot and 2 makes <random> "Bob". The second phrase's draws
    // come from Fallback after the queue runs out.
    f.Rng.Next = {0, 2, 2}; // the response, <random>, the <drandom> drawn with it
    f.Engine.HandlePhrases("Ann", "hi");
    f.Engine.HandlePhrases("Ann", "welcome");
    // Both lines are sent, but only the plain one is echoed; the line starting with "/msg" goes
    // out as a command with no screen line.
    EXPECT_EQ(f.Host.Sent, (std::vector<std::string>{"hi Ann, meet Bob\r", "/msg Ann welcome\r"}));
    EXPECT_EQ(f.Host.Lines, std::vector<ScreenLine>{f.Echo("hi Ann, meet Bob")});
}

TEST(PhrasesTest, AResponseExpandingToNothingIsSentBareAndNotEchoed) {
    PhraseFixture f;
    // With only the bot in the channel, <random> expands to nothing, so the bare "\r" is sent and
    // nothing is shown.
    f.Host.Users = {"Bot"};
    f.AddPhrase("hi", "<random>");
    f.Engine.HandlePhrases("Ann", "hi");
    EXPECT_EQ(f.Host.Sent, std::vector<std::string>{"\r"});
    EXPECT_TRUE(f.Host.Lines.empty());
}

// The phrase search takes shortcuts; it must agree with the plain definition
// (upper-case both, find) on every pair.
TEST(PhrasesTest, SearchAgreesWithPlainUpperCaseFind) {
    // This is the reference rule: upper-case ASCII letters only, leaving other bytes untouched, as
    // the case table requires.
    auto upper = [](std::string s) {
        for (char &c : s)
            if (c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
        return s;
    };
    // The small alphabet mixes both cases, a blank, two Latin-1 letters and '@', so matches are
    // frequent and non-ASCII bytes are exercised.
    const std::string alphabet = "aAbB \xE9\xC9@z";
    // A fixed seed makes the 300 rounds repeat identically on every run.
    std::mt19937 gen(7);
    auto randomText = [&](size_t maxLen) {
        // Length is drawn from 0 to maxLen inclusive, so empty phrases and empty lines both occur.
        std::string s(gen() % (maxLen + 1), ' ');
        for (char &c : s)
            c = alphabet[gen() % alphabet.size()];
        return s;
    };
    PhraseFixture f;
    // Phrase i answers "r<i>", so the sent list shows exactly which phrases matched and in what
    // order.
    for (int i = 0; i < 300; ++i)
        f.AddPhrase(randomText(4), "r" + std::to_string(i));
    for (int round = 0; round < 300; ++round) {
        const std::string line = randomText(12);
        std::vector<std::string> expected;
        // The expected list takes every non-empty phrase whose upper-cased form occurs in the
        // upper-cased line, in list order.
        for (size_t i = 0; i < f.Data.PhraseList.size(); ++i) {
            const std::string &p = f.Data.PhraseList[i];
            if (!p.empty() && upper(line).find(upper(p)) != std::string::npos)
                expected.push_back("r" + std::to_string(i) + "\r");
        }
        f.Host.Clear();
        f.Engine.HandlePhrases("Ann", line);
        ASSERT_EQ(f.Host.Sent, expected) << "line \"" << line << "\"";
    }
}

// --- whispered phrases ----------------------------------------------------------------------

TEST(WhisperPhrasesTest, UseTheirOwnListsAndSwitch) {
    EngineFixture f;
    f.S().SetDoResponse(true);
    f.S().SetRespondToPhrases(true);
    // Channel and whisper phrases live in separate families; the same "help" text is added to both
    // so the test can tell which list answered.
    f.Data.FamilyAppend(TListFamily::Phrases, {"help", "channel answer"});
    f.Data.FamilyAppend(TListFamily::Whispers, {"help", "/msg <user> whispered answer"});

    f.S().SetRespondToWhispers(false);
    f.Engine.HandleWhisperPhrases("Ann", "help me");
    EXPECT_TRUE(f.Host.Sent.empty());

    f.S().SetRespondToWhispers(true);
    // Matching ignores ASCII case here too. The answer is a "/msg" command, so nothing is echoed,
    // and the channel answer is not sent.
    f.Engine.HandleWhisperPhrases("Ann", "HELP me");
    EXPECT_EQ(f.Host.Sent, std::vector<std::string>{"/msg Ann whispered answer\r"});
    EXPECT_TRUE(f.Host.Lines.empty());

    f.Host.Clear();
    // DoResponse off silences whisper answers even with the whisper switch on.
    f.S().SetDoResponse(false);
    f.Engine.HandleWhisperPhrases("Ann", "help");
    EXPECT_TRUE(f.Host.Sent.empty());
}

// --- file-playing responses -------------------------------------------------------------------

struct FileCase {
    // The inputs are the phrase response and whether the player is already busy. The remaining
    // fields are the expected sends, the file the host is asked to read, the player state, the
    // batch user and the screen lines.
    const char *Name;
    std::string Response;
    bool Busy;
    // Expected:
    std::vector<std::string> Sent;
    std::string ReadFile; // "" when no file is read
    bool Playing;
    std::string BatchUser;
    std::vector<ScreenLine> Lines;
};

void PrintTo(const FileCase &c, std::ostream *os) {
    *os << c.Name;
}

class FileResponses : public ::testing::TestWithParam<FileCase> {};

TEST_P(FileResponses, StartThePlayerInsteadOfBeingSaid) {
    const FileCase &c = GetParam();
    PhraseFixture f;
    // Two files differ only in case, and one is named with a code, so the rows can show that the
    // name is used exactly as written.
    f.Host.Files["songs.txt"] = {"one", "two"};
    f.Host.Files["Songs.TXT"] = {"ONE"};
    f.Host.Files["<user>.txt"] = {"x"};
    f.Host.BatchPlaying = c.Busy;
    // BatchUser starts as "previous", so each row shows whether it is overwritten: "" for a
    // channel play, the speaker for a whispered one, and unchanged when busy or failing.
    f.Host.BatchUser = "previous";
    f.AddPhrase("play", c.Response);
    f.Engine.HandlePhrases("Ann", "play");
    EXPECT_EQ(f.Host.Sent, c.Sent) << Visible(f.Host.Sent);
    // ReadAttempts records each file name the host was asked to open; an empty expectation means
    // no read was tried.
    EXPECT_EQ(f.Host.ReadAttempts, c.ReadFile.empty() ? std::vector<std::string>{}
                                                      : std::vector<std::string>{c.ReadFile});
    EXPECT_EQ(f.Host.BatchPlaying, c.Playing);
    EXPECT_EQ(f.Host.BatchUser, c.BatchUser);
    EXPECT_EQ(f.Host.Lines, c.Lines);
}

const int32_t kDefaultErrorColor = 0x0000FF;

// A busy player whispers the busy notice back without reading anything. An unreadable file shows
// one error line on the chat screen and leaves the player stopped. Without a blank after the
// keyword, the response is an ordinary command and is sent as written.
INSTANTIATE_TEST_SUITE_P(
    Table, FileResponses,
    ::testing::Values(
        FileCase{"TextPlaysInChannel", "/text songs.txt", false, {}, "songs.txt", true, "", {}},
        FileCase{"WhisperTextPlaysToTheUser",
                 "/WhisperText Songs.TXT",
                 false,
                 {},
                 "Songs.TXT",
                 true,
                 "Ann",
                 {}},
        FileCase{
            "FileNameIsNotExpanded", "/TEXT <user>.txt", false, {}, "<user>.txt", true, "", {}},
        FileCase{"BusyPlayerWhispersBack",
                 "/text songs.txt",
                 true,
                 {"/msg Ann Chat is currently busy.  Try again in a few moments.\r"},
                 "",
                 true,
                 "previous",
                 {}},
        FileCase{"UnreadableFile",
                 "/whispertext missing.txt",
                 false,
                 {},
                 "missing.txt",
                 false,
                 "previous",
                 {{BotScreen::ChatScreen, "Cannot open file: missing.txt", "", "",
                   kDefaultErrorColor, 0, 0}}},
        FileCase{"NoBlankIsAnOrdinaryCommand",
                 "/textsongs.txt",
                 false,
                 {"/textsongs.txt\r"},
                 "",
                 false,
                 "previous",
                 {}},
        FileCase{
            "BareWordIsAnOrdinaryCommand", "/text", false, {"/text\r"}, "", false, "previous", {}}),
    [](const auto &info) { return std::string(info.param.Name); });

// The failed file response does not end the phrase loop: the error line is shown first, then the
// later "go" phrase still sends and echoes "still here".
TEST(FileResponsesTest, PhrasesAfterAFailedFileAreStillAnswered) {
    PhraseFixture f;
    f.AddPhrase("go", "/text missing.txt");
    f.AddPhrase("go", "still here");
    f.Engine.HandlePhrases("Ann", "go");
    EXPECT_EQ(f.Host.Sent, std::vector<std::string>{"still here\r"});
    ASSERT_EQ(f.Host.Lines.size(), 2u);
    EXPECT_EQ(f.Host.Lines[0].Text1, "Cannot open file: missing.txt");
}

// A whispered phrase that plays a file starts the player for the whisperer, records the file name
// and sends no line of its own.
TEST(FileResponsesTest, WhisperedPhraseStartsAWhisperedFile) {
    EngineFixture f;
    f.S().SetDoResponse(true);
    f.S().SetRespondToWhispers(true);
    f.Host.Files["faq.txt"] = {"q1"};
    f.Data.FamilyAppend(TListFamily::Whispers, {"faq", "/whispertext faq.txt"});
    f.Engine.HandleWhisperPhrases("Ann", "faq please");
    EXPECT_TRUE(f.Host.BatchPlaying);
    EXPECT_EQ(f.Host.BatchFile, "faq.txt");
    EXPECT_EQ(f.Host.BatchUser, "Ann");
    EXPECT_TRUE(f.Host.Sent.empty());
}

// --- joins --------------------------------------------------------------------------------

struct JoinCase {
    const char *Name;
    bool RespondToJoin, AutoBan, Whois;
    // Rows may be shorter than four; missing response slots count as empty.
    std::vector<std::vector<std::string>> JoinFamily; // {name, r1, r2, r3}
    std::vector<std::string> NoBan;
    std::string User;
    std::vector<std::string> Sent;
};

void PrintTo(const JoinCase &c, std::ostream *os) {
    *os << c.Name;
}

class Joins : public ::testing::TestWithParam<JoinCase> {};

// Each row checks greetings first, then the ban, then the whois.
TEST_P(Joins, GreetBanAndWhoisInThatOrder) {
    const JoinCase &c = GetParam();
    EngineFixture f;
    f.Engine.SetRandomSource(nullptr); // the engine's own generator
    // A fixed seed keeps draws repeatable; no row has more than one filled response slot, so the
    // expected sends do not depend on what is drawn.
    f.Engine.Randomize(1);
    f.S().SetDoResponse(true);
    f.S().SetRespondToJoin(c.RespondToJoin);
    f.S().SetAutoBan(c.AutoBan);
    f.S().SetWhoisOnJoin(c.Whois);
    for (const auto &entry : c.JoinFamily)
        f.Data.FamilyAppend(TListFamily::JoinUsers, entry);
    f.Data.NoBanList = c.NoBan;
    // Ann is an owner; the AutoBanWithEmptyListBansOwnersToo row shows that owner status alone
    // does not spare her from the ban.
    f.Data.OwnerList = {"Ann"};
    f.Engine.HandleJoin(c.User);
    EXPECT_EQ(f.Host.Sent, c.Sent) << Visible(f.Host.Sent);
}

// The rows show these rules. The user's own entry is matched case-insensitively and answers before
// "ANY USER", even when listed after it. "ANY USER" matches in any case. An "ANY USER" row with no
// responses greets nobody, while the user's own empty row says a blank. Names must match whole.
// The do-not-ban list ignores case.
INSTANTIATE_TEST_SUITE_P(
    Table, Joins,
    ::testing::Values(
        JoinCase{"OwnGreetingThenAnyUser",
                 true,
                 false,
                 false,
                 {{"ANY USER", "welcome <user>"}, {"ann", "hi Ann!"}},
                 {},
                 "Ann",
                 {"hi Ann!\r", "welcome Ann\r"}},
        JoinCase{"AnyUserAnyCase",
                 true,
                 false,
                 false,
                 {{"any user", "", "", "yo <USER>"}},
                 {},
                 "Bob",
                 {"yo Bob\r"}},
        JoinCase{"AnyUserWithEmptyResponsesGreetsNobody",
                 true,
                 false,
                 false,
                 {{"ANY USER", "", "", ""}},
                 {},
                 "Bob",
                 {}},
        JoinCase{"OwnEntryWithEmptyResponsesSaysASpace",
                 true,
                 false,
                 false,
                 {{"Bob"}},
                 {},
                 "Bob",
                 {" \r"}},
        JoinCase{"NotListed", true, false, false, {{"Cy", "hi"}}, {}, "Bob", {}},
        JoinCase{"WholeNameOnly", true, false, false, {{"Bo", "hi"}}, {}, "Bob", {}},
        JoinCase{"GreetingsSwitchedOff", false, false, false, {{"ANY USER", "hi"}}, {}, "Bob", {}},
        JoinCase{
            "AutoBanWithEmptyListBansOwnersToo", false, true, false, {}, {}, "Ann", {"/ban Ann\r"}},
        JoinCase{"DoNotBanListAnyCase", false, true, false, {}, {"BOB"}, "bob", {}},
        JoinCase{"WhoisOnJoin", false, false, true, {}, {}, "Bob", {"/whois Bob\r"}},
        JoinCase{"EverythingInOrder",
                 true,
                 true,
                 true,
                 {{"Bob", "hey"}, {"ANY USER", "welcome"}},
                 {},
                 "Bob",
                 {"hey\r", "welcome\r", "/ban Bob\r", "/whois Bob\r"}}),
    [](const auto &info) { return std::string(info.param.Name); });

// DoResponse off suppresses greeting, ban and whois alike.
TEST(JoinsTest, NothingWhileResponsesAreOff) {
    EngineFixture f;
    f.S().SetDoResponse(false);
    f.S().SetRespondToJoin(true);
    f.S().SetAutoBan(true);
    f.S().SetWhoisOnJoin(true);
    f.Data.FamilyAppend(TListFamily::JoinUsers, {"ANY USER", "hi"});
    f.Engine.HandleJoin("Bob");
    EXPECT_TRUE(f.Host.Sent.empty());
}

// The name list is filled directly with no response lists: "Cy" does not match, and "ANY USER"
// with missing responses behaves like all-empty, so nothing is sent.
TEST(JoinsTest, ShortResponseListsReadAsEmpty) {
    EngineFixture f;
    f.S().SetDoResponse(true);
    f.S().SetRespondToJoin(true);
    f.Data.JoinUserList = {"Cy", "ANY USER"}; // response lists left empty
    f.Engine.HandleJoin("Bob");
    EXPECT_TRUE(f.Host.Sent.empty());
}

// --- codes --------------------------------------------------------------------------------

struct ExpandCase {
    const char *Name;
    std::vector<std::string> Users; // lstUser; the bot is "Bot"
    std::string Template, User, Expected;
};

void PrintTo(const ExpandCase &c, std::ostream *os) {
    *os << c.Name;
}

class ExpandCodes : public ::testing::TestWithParam<ExpandCase> {};

// Each row runs under four seeds, so an expected output must hold whatever is drawn; every row
// leaves at most one candidate name per code.
TEST_P(ExpandCodes, WithASeededGenerator) {
    const ExpandCase &c = GetParam();
    for (uint32_t seed : {1u, 2u, 3u, 99u}) {
        TBotData data;
        FakeBotHost host;
        host.Users = c.Users;
        TBotEngine engine(data, host);
        engine.Randomize(seed);
        EXPECT_EQ(engine.ExpandCodes(c.Template, c.User), c.Expected) << "seed " << seed;
    }
}

// The rows show the rules. Codes are case-insensitive and every occurrence is replaced. Neither
// the bot nor the speaker is picked, so "Bot" and "Ann" alone give nothing. Inserted text is not
// scanned again. A code cannot be assembled across a replacement, and other angle-bracket text
// stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Table, ExpandCodes,
    ::testing::Values(
        ExpandCase{
            "MeetSomebody", {"Bot", "Ann", "Bob"}, "<user>, meet <random>", "Ann", "Ann, meet Bob"},
        ExpandCase{"NobodyToMeet", {"Bot", "Ann"}, "<user>, meet <random>", "Ann", "Ann, meet "},
        ExpandCase{"EmptyChannel", {}, "<RANDOM>|<DRANDOM>|<USER>", "Ann", "||Ann"},
        ExpandCase{"AnyCase",
                   {"Bot", "Ann", "Bob"},
                   "<USER> <User> <uSeR> <Random> <dRandom>",
                   "Ann",
                   "Ann Ann Ann Bob Bob"},
        ExpandCase{"EveryOccurrence",
                   {"Bot", "Bob"},
                   "<random><random><drandom><drandom>",
                   "Ann",
                   "BobBobBobBob"},
        ExpandCase{"OtherBracketsKept",
                   {"Bot", "Bob"},
                   "<b>hi</b> <user <us<user>er> <>",
                   "Ann",
                   "<b>hi</b> <user <usAnner> <>"},
        ExpandCase{"InsertedTextNotSearchedAgain",
                   {"Bot", "<user>"},
                   "<user> <random>",
                   "<random>",
                   "<random> <user>"},
        ExpandCase{
            "NoCodeSpansAReplacement", {"Bot", "Bob"}, "<RAN<user>DOM>", "Ann", "<RANAnnDOM>"},
        ExpandCase{"NonAsciiLeftAlone", {"Bot"}, "\xE9<user>\xC9", "\xC9", "\xE9\xC9\xC9"},
        ExpandCase{"BotNameIsNeverPicked", {"Bot", "Bot", "Bot"}, "[<random>]", "Ann", "[]"}),
    [](const auto &info) { return std::string(info.param.Name); });

// Within one call, both <random> codes give the same name. Across 50 calls the four eligible names
// all appear, and "Bot" and "Ann" never do.
TEST(ExpandCodesTest, OneNamePerCodePerCall) {
    TBotData data;
    FakeBotHost host;
    host.Users = {"Bot", "Ann", "Bob", "Cy", "Dee", "Eve"};
    TBotEngine engine(data, host);
    engine.Randomize(42);
    std::set<std::string> names;
    for (int i = 0; i < 50; ++i) {
        const std::string out = engine.ExpandCodes("<random> <RANDOM>", "Ann");
        const size_t blank = out.find(' ');
        ASSERT_NE(blank, std::string::npos);
        EXPECT_EQ(out.substr(0, blank), out.substr(blank + 1));
        names.insert(out.substr(0, blank));
    }
    EXPECT_EQ(names, (std::set<std::string>{"Bob", "Cy", "Dee", "Eve"}));
}

// With "Bot" and "Ann" excluded, only "Bob" and "Cy" remain, so never repeating the last name
// forces successive calls to alternate.
TEST(ExpandCodesTest, DrandomNeverRepeatsTheLastName) {
    TBotData data;
    FakeBotHost host;
    host.Users = {"Bot", "Ann", "Bob", "Cy"};
    TBotEngine engine(data, host);
    engine.Randomize(5);
    std::string last = engine.ExpandCodes("<drandom>", "Ann");
    for (int i = 0; i < 50; ++i) {
        const std::string next = engine.ExpandCodes("<drandom>", "Ann");
        ASSERT_NE(next, last);
        ASSERT_FALSE(next.empty());
        last = next;
    }
}

// "Bob" is the only candidate: the first call takes him and the second returns "" because he was
// last. LastRandomName still holds "Bob".
TEST(ExpandCodesTest, DrandomWithOneCandidateGivesNothingAndKeepsTheLastName) {
    TBotData data;
    FakeBotHost host;
    host.Users = {"Bot", "Ann", "Bob"};
    TBotEngine engine(data, host);
    engine.Randomize(5);
    EXPECT_EQ(engine.ExpandCodes("<drandom>", "Ann"), "Bob");
    EXPECT_EQ(engine.ExpandCodes("<drandom>", "Ann"), "");
    EXPECT_EQ(data.LastRandomName, "Bob");
}

// Both names are drawn even when the text has no code: index 2 is "Bob" each time, giving two
// draws, and the <drandom> name is stored.
TEST(ExpandCodesTest, EveryCallDrawsBothNamesEvenWithoutCodes) {
    EngineFixture f;
    f.Host.Users = {"Bot", "Ann", "Bob"};
    f.Rng.Next = {2, 2};
    EXPECT_EQ(f.Engine.ExpandCodes("plain text", "Ann"), "plain text");
    EXPECT_EQ(f.Rng.Draws, 2);
    EXPECT_EQ(f.Data.LastRandomName, "Bob");
}

// Fallback 0 is the bot's own slot, so every draw is rejected; each name gives up after 100 tries,
// making 200 draws, and both codes expand to nothing.
TEST(ExpandCodesTest, DrawsAreBoundedBy100PerName) {
    EngineFixture f;
    f.Host.Users = {"Bot", "Ann", "Bob"};
    f.Rng.Fallback = 0; // always the bot
    EXPECT_EQ(f.Engine.ExpandCodes("[<random>|<drandom>]", "Ann"), "[|]");
    EXPECT_EQ(f.Rng.Draws, 200);
    EXPECT_EQ(f.Data.LastRandomName, "");
}

TEST(ExpandCodesTest, NamesAreComparedExactly) {
    EngineFixture f;
    f.Host.Users = {"Bot", "bot", "ann"};
    // Draw 1 gives "bot", which is accepted because it differs in case from "Bot". Draw 2 gives
    // "ann", which is accepted because it differs from the speaker "Ann".
    f.Rng.Next = {1, 2};
    EXPECT_EQ(f.Engine.RandomUserName("Ann"), "bot");
    EXPECT_EQ(f.Engine.DifferentRandomUserName("Ann"), "ann");
}

// With no users, both pickers return "" without calling the generator.
TEST(ExpandCodesTest, AnEmptyUserListDrawsNothing) {
    EngineFixture f;
    EXPECT_EQ(f.Engine.RandomUserName("Ann"), "");
    EXPECT_EQ(f.Engine.DifferentRandomUserName("Ann"), "");
    EXPECT_EQ(f.Rng.Draws, 0);
}

// A random source that misbehaves must still not index past the user list.
TEST(ExpandCodesTest, OutOfRangeDrawsAreFolded) {
    EngineFixture f;
    f.Host.Users = {"Bot", "Ann", "Bob"};
    // This draw is far past the three entries; the test only checks that the call returns without
    // throwing.
    f.Rng.Fallback = 1000000;
    EXPECT_NO_THROW(f.Engine.RandomUserName("Ann"));
}

} // namespace
} // namespace velmo::testing
