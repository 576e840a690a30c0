// The setup dialog's rules without a toolkit: what opening copies in, what
// Ok, Cancel and the close box keep, the "ANY USER" entry, the list families,
// the special events, the timers, and when the settings count as changed.
#include "bot/ChatFiles.h"
#include "client/FakeConfigHost.h"
#include "client/SetupModel.h"

#include <gtest/gtest.h>

namespace velmo::test {
namespace {

using Items = std::vector<std::string>;
using Lists3 = std::array<Items, 3>;

struct Fixture : ::testing::Test {
    FakeConfigHost host;
    TBotData &data = host.data;
    Fixture() { ResetToDefaults(data.ChatSettings, TChatFont{}); }
};

using SetupDialog = Fixture;

// --- opening ---------------------------------------------------------------------------

struct AnyUserCase {
    const char *name;
    Items users;
    Lists3 responses;
    Items usersAfter;
    Lists3 responsesAfter;
};

class AnyUser : public ::testing::TestWithParam<AnyUserCase> {};

TEST_P(AnyUser, IsThereAfterOpening) {
    const AnyUserCase &c = GetParam();
    FakeConfigHost host;
    host.data.JoinUserList = c.users;
    host.data.JoinResponses = c.responses;
    SetupModel m(host);
    EXPECT_EQ(m.Items(SetupFamily::JoinUsers), c.usersAfter);
    // The responses change in place at once, the list box at close.
    EXPECT_EQ(host.data.JoinResponses, c.responsesAfter);
    EXPECT_EQ(host.data.JoinUserList, c.users);
    // Opening is loading: nothing counts as changed.
    EXPECT_EQ(host.settingsChanged, 0);
    m.Cancel();
    EXPECT_EQ(host.data.JoinUserList, c.usersAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnyUser,
    ::testing::Values(
        AnyUserCase{"Empty", {}, {}, {"ANY USER"}, Lists3{Items{""}, Items{""}, Items{""}}},
        // Each user keeps its own responses: they all move down by one.
        AnyUserCase{"Missing",
                    {"Ann", "Bob"},
                    Lists3{Items{"a1", "b1"}, Items{"a2", "b2"}, Items{"a3", "b3"}},
                    {"ANY USER", "Ann", "Bob"},
                    Lists3{Items{"", "a1", "b1"}, Items{"", "a2", "b2"}, Items{"", "a3", "b3"}}},
        AnyUserCase{"PresentInOtherCase",
                    {"Ann", "any user"},
                    Lists3{Items{"a1", "x1"}, Items{"a2", "x2"}, Items{"a3", "x3"}},
                    {"Ann", "any user"},
                    Lists3{Items{"a1", "x1"}, Items{"a2", "x2"}, Items{"a3", "x3"}}},
        // Responses left over without users (damaged files): "ANY USER" gets
        // its own empty responses in front of them.
        AnyUserCase{"EmptyWithOrphans",
                    {},
                    Lists3{Items{"o1"}, Items{}, Items{"o3"}},
                    {"ANY USER"},
                    Lists3{Items{"", "o1"}, Items{""}, Items{"", "o3"}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SetupDialog, OpeningShowsTheRecordAndTheFirstPageAndEvent) {
    TChatSettings &s = data.ChatSettings;
    s.SetUserName("Ann");
    s.SetPassword("secret");
    s.SetServer("127.0.0.1:6200");
    s.SetHomeChannel("Home");
    s.SetWhoisOnJoin(true);
    s.SetChatIcons(false);
    s.SetDoubleClickAction(5);
    s.SetTextFileDelay(7);
    data.OwnerList = {"Boss"};
    SetupModel m(host);
    EXPECT_EQ(m.Page(), SetupPage::Connection);
    EXPECT_EQ(m.HelpTopic(), 2);
    EXPECT_EQ(m.Name(), "Ann");
    EXPECT_EQ(m.Password(), "secret");
    EXPECT_EQ(m.Server(), "127.0.0.1:6200");
    EXPECT_EQ(m.HomeChannel(), "Home");
    EXPECT_TRUE(m.Option(SetupOption::WhoisOnJoin));
    EXPECT_FALSE(m.Option(SetupOption::ChatIcons));
    EXPECT_TRUE(m.Option(SetupOption::ShowHints));
    EXPECT_TRUE(m.Option(SetupOption::AcceptUrls));
    EXPECT_EQ(m.DoubleClickAction(), 5);
    EXPECT_EQ(m.TextFileDelay(), 7);
    EXPECT_EQ(m.Items(SetupFamily::Owners), Items{"Boss"});
    EXPECT_EQ(m.Selected(SetupFamily::Owners), -1);
    EXPECT_EQ(m.KeyField(SetupFamily::Owners), "");
    EXPECT_EQ(m.SpecialEvent(), 0);
}

TEST(SetupTables, FixedTexts) {
    EXPECT_EQ(std::string(SetupModel::kDoubleClickActions[0]), "Squelch user");
    EXPECT_EQ(std::string(SetupModel::kDoubleClickActions[5]), "Open whisper window");
    EXPECT_EQ(std::string(SetupModel::kSpecialEvents[1]), "Excessive Caps");
    EXPECT_EQ(std::string(SetupModel::kServers[0]), kDefaultServerHost);
    EXPECT_EQ(std::string(SetupModel::kServers[2]), "127.0.0.1");
    EXPECT_EQ(SetupModel::kServers.size(), 14u);
}

// --- the delay, the double-click action ---------------------------------------------------------

struct DelayCase {
    int32_t stored;
    int shown;
};

class Delay : public ::testing::TestWithParam<DelayCase> {};

TEST_P(Delay, ShowsAndStoresTheNearestBound) {
    FakeConfigHost host;
    ResetToDefaults(host.data.ChatSettings, TChatFont{});
    host.data.ChatSettings.SetTextFileDelay(GetParam().stored);
    SetupModel m(host);
    EXPECT_EQ(m.TextFileDelay(), GetParam().shown);
    m.Ok();
    EXPECT_EQ(host.data.ChatSettings.TextFileDelay(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, Delay,
                         ::testing::Values(DelayCase{45, 30}, DelayCase{30, 30}, DelayCase{1, 1},
                                           DelayCase{0, 1}, DelayCase{-5, 1},
                                           DelayCase{INT32_MAX, 30}, DelayCase{4, 4}));

TEST_F(SetupDialog, DelayAndActionTakeTheNearestValueWhenSet) {
    SetupModel m(host);
    m.SetTextFileDelay(99);
    EXPECT_EQ(m.TextFileDelay(), 30);
    m.SetDoubleClickAction(9);
    EXPECT_EQ(m.DoubleClickAction(), 5);
    m.SetDoubleClickAction(-1);
    EXPECT_EQ(m.DoubleClickAction(), 0);
}

TEST_F(SetupDialog, AnActionOutsideTheListShowsAndStoresAsTheLastItem) {
    data.ChatSettings.SetDoubleClickAction(200);
    SetupModel m(host);
    EXPECT_EQ(m.DoubleClickAction(), 5);
    m.Ok();
    EXPECT_EQ(data.ChatSettings.DoubleClickAction(), 5);
}

// --- what counts as changed
// -------------------------------------------------------------------------

TEST_F(SetupDialog, EveryEditMarksTheChangeExceptDoResponseAlone) {
    struct Edit {
        const char *name;
        void (*run)(SetupModel &);
    };
    const Edit edits[] = {
        {"name", [](SetupModel &m) { m.SetName("x"); }},
        {"password", [](SetupModel &m) { m.SetPassword("x"); }},
        {"server", [](SetupModel &m) { m.SetServer("x"); }},
        {"home", [](SetupModel &m) { m.SetHomeChannel("x"); }},
        {"whois", [](SetupModel &m) { m.SetOption(SetupOption::WhoisOnJoin, true); }},
        {"pics", [](SetupModel &m) { m.SetOption(SetupOption::ChatIcons, false); }},
        {"ban", [](SetupModel &m) { m.SetOption(SetupOption::AutoBan, true); }},
        {"timer", [](SetupModel &m) { m.SetOption(SetupOption::DoTimer, true); }},
        {"double", [](SetupModel &m) { m.SetDoubleClickAction(2); }},
        {"delay", [](SetupModel &m) { m.SetTextFileDelay(9); }},
        {"add", [](SetupModel &m) { m.Add(SetupFamily::NoBan); }},
        {"special", [](SetupModel &m) { m.SetSpecialSwitch(true); }},
        {"specialText", [](SetupModel &m) { m.EditSpecialResponse(0, "x"); }},
        {"addTimer", [](SetupModel &m) { m.AddTimer(); }},
    };
    for (const Edit &e : edits) {
        SCOPED_TRACE(e.name);
        FakeConfigHost h;
        SetupModel m(h);
        e.run(m);
        EXPECT_GE(h.settingsChanged, 1);
    }
    FakeConfigHost h;
    SetupModel m(h);
    m.SetOption(SetupOption::DoResponse, true);
    m.Ok();
    EXPECT_EQ(h.settingsChanged, 0);
    EXPECT_TRUE(h.data.ChatSettings.DoResponse()); // but it is stored
}

TEST_F(SetupDialog, WhileLoadingNothingCountsAsChanged) {
    SetupModel m(host);
    m.SetLoading(true);
    m.SetName("Filled");
    m.SetOption(SetupOption::Notify, true);
    m.SetTextFileDelay(5);
    EXPECT_EQ(host.settingsChanged, 0);
    m.SetLoading(false);
    m.SetName("Typed");
    EXPECT_EQ(host.settingsChanged, 1);
}

// --- Ok, Cancel, the close box
// ---------------------------------------------------------------------

TEST_F(SetupDialog, CancelKeepsInPlaceEditsAndKeyListsButNotTheRest) {
    data.OwnerList = {"Boss"};
    data.ChatSettings.SetUserName("Ann");
    SetupModel m(host);
    m.Add(SetupFamily::Owners);
    m.Add(SetupFamily::Phrases);
    m.Add(SetupFamily::Whispers);
    m.Add(SetupFamily::JoinUsers);
    m.Add(SetupFamily::NoBan);
    m.AddTimer();
    m.ChooseSpecial(1);
    m.EditSpecialResponse(0, "Quiet, <user>!");
    m.SetSpecialSwitch(true);
    m.SetName("Bob");
    m.SetOption(SetupOption::Notify, true);
    m.Cancel();

    // Owners, bans, timers, log-on data and options: as before.
    EXPECT_EQ(data.OwnerList, Items{"Boss"});
    EXPECT_TRUE(data.NoBanList.empty());
    EXPECT_TRUE(data.TimerPhraseList.empty());
    EXPECT_TRUE(data.TimerIntervalList.empty());
    EXPECT_EQ(data.ChatSettings.UserName(), "Ann");
    EXPECT_FALSE(data.ChatSettings.Notify());
    EXPECT_FALSE(host.logon.has_value());
    EXPECT_FALSE(host.hints.has_value());
    // Phrases, whispers, join users with their responses: kept, aligned.
    EXPECT_EQ(data.PhraseList, Items{"New Phrase"});
    EXPECT_EQ(data.PhraseResponses,
              (Lists3{Items{"New Response 1"}, Items{"New Response 2"}, Items{"New Response 3"}}));
    EXPECT_EQ(data.WhisperPhraseList, Items{"New Phrase"});
    EXPECT_EQ(data.WhisperResponses[2], Items{"New Response 3"});
    EXPECT_EQ(data.JoinUserList, (Items{"ANY USER", "New User"}));
    EXPECT_EQ(data.JoinResponses[0], (Items{"", "New Response 1"}));
    // "Excessive Caps" is the record's group 2, with its switch.
    EXPECT_EQ(data.ChatSettings.SpecialResponse(TChatSettings::kCapsGroup, 0), "Quiet, <user>!");
    EXPECT_TRUE(data.ChatSettings.RespondToCaps());
    EXPECT_FALSE(data.ChatSettings.RespondToRepeats());
    // The edits marked the settings as changed, and Cancel does not undo that.
    EXPECT_GE(host.settingsChanged, 1);
}

TEST_F(SetupDialog, OkAndTheCloseBoxCommitEverything) {
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Ok");
        FakeConfigHost h;
        ResetToDefaults(h.data.ChatSettings, TChatFont{});
        h.data.ChatSettings.SetTextFileDelay(45);
        SetupModel m(h);
        m.SetName("Ann");
        m.SetPassword("pw");
        m.SetServer("127.0.0.1:6200");
        m.Add(SetupFamily::Owners);
        m.EditKey(SetupFamily::Owners, "Boss");
        m.Add(SetupFamily::NoBan);
        m.EditKey(SetupFamily::NoBan, "Friend");
        m.AddTimer();
        m.EditTimerPhrase("Hello all");
        m.SetTimerInterval(120);
        m.SetOption(SetupOption::ShowHints, false);
        m.SetOption(SetupOption::DoResponse, true);
        m.SetOption(SetupOption::RespondToPhrases, true);
        m.SetDoubleClickAction(3);
        if (closeBox)
            m.CloseBox();
        else
            m.Ok();
        const TChatSettings &s = h.data.ChatSettings;
        EXPECT_EQ(s.UserName(), "Ann");
        EXPECT_EQ(s.Password(), "pw");
        EXPECT_EQ(s.Server(), "127.0.0.1:6200");
        ASSERT_TRUE(h.logon.has_value());
        EXPECT_EQ(h.logon->userName, "Ann");
        EXPECT_EQ(h.logon->password, "pw");
        EXPECT_EQ(h.logon->server, "127.0.0.1:6200");
        EXPECT_EQ(h.data.OwnerList, Items{"Boss"});
        EXPECT_EQ(h.data.NoBanList, Items{"Friend"});
        EXPECT_EQ(h.data.TimerPhraseList, Items{"Hello all"});
        EXPECT_EQ(h.data.TimerIntervalList, Items{"120"});
        EXPECT_FALSE(s.ShowHints());
        EXPECT_EQ(h.hints, std::optional<bool>(false));
        EXPECT_TRUE(s.DoResponse());
        EXPECT_TRUE(s.RespondToPhrases());
        EXPECT_EQ(s.DoubleClickAction(), 3);
        EXPECT_EQ(s.TextFileDelay(), 30);
        EXPECT_TRUE(h.data.TimerCountList.empty()); // the dialog leaves the counts alone
    }
}

TEST_F(SetupDialog, ASecondCloseChangesNothing) {
    SetupModel m(host);
    m.SetName("Ann");
    m.Cancel();
    m.Ok();
    EXPECT_NE(data.ChatSettings.UserName(), "Ann");
}

// --- log-on fields longer than the record's strings
// ------------------------------------------------

TEST_F(SetupDialog, LongLogOnFieldsAreCutBetweenCharacters) {
    std::string name;
    for (int i = 0; i < 200; ++i)
        name += "\xC3\xA9"; // 400 bytes of "é"
    SetupModel m(host);
    m.SetName(name);
    m.SetPassword(std::string(300, 'p'));
    m.SetServer(std::string(254, 's') + "\xE2\x82\xAC");
    m.Ok();
    const TChatSettings &s = data.ChatSettings;
    EXPECT_EQ(s.UserName(), name.substr(0, 254));
    EXPECT_EQ(s.Password(), std::string(255, 'p'));
    EXPECT_EQ(s.Server(), std::string(254, 's'));
    ASSERT_TRUE(host.logon.has_value());
    EXPECT_EQ(host.logon->userName, s.UserName());
    EXPECT_EQ(host.logon->password, s.Password());
}

TEST_F(SetupDialog, LineBreaksNeverReachAListOrTheLogOnData) {
    SetupModel m(host);
    m.SetName("Ann\r\nPASS");
    m.Add(SetupFamily::Phrases);
    m.EditKey(SetupFamily::Phrases, "hi\nthere");
    m.EditResponse(SetupFamily::Phrases, 1, "one\r\ntwo");
    m.Add(SetupFamily::Owners);
    m.EditKey(SetupFamily::Owners, "Bo\rb");
    m.AddTimer();
    m.EditTimerPhrase("a\nb");
    m.EditSpecialResponse(2, "x\ry");
    m.Ok();
    EXPECT_EQ(data.ChatSettings.UserName(), "Ann  PASS");
    EXPECT_EQ(data.PhraseList, Items{"hi there"});
    EXPECT_EQ(data.PhraseResponses[1], Items{"one  two"});
    EXPECT_EQ(data.OwnerList, Items{"Bo b"});
    EXPECT_EQ(data.TimerPhraseList, Items{"a b"});
    EXPECT_EQ(data.ChatSettings.SpecialResponse(TChatSettings::kAtSignsGroup, 2), "x y");
    // A saved list file therefore has one line per entry.
    EXPECT_EQ(SplitListText(JoinListText(data.PhraseResponses[1])), data.PhraseResponses[1]);
}

// --- the phrase family and its kin
// ------------------------------------------------------------------

TEST_F(SetupDialog, PhraseFamily) {
    data.PhraseList = {"hello", "bye"};
    data.PhraseResponses = Lists3{Items{"h1", "b1"}, Items{"h2", "b2"}, Items{"h3", "b3"}};
    SetupModel m(host);
    const auto F = SetupFamily::Phrases;

    // Typing without a selection changes nothing.
    m.EditKey(F, "typed");
    m.EditResponse(F, 0, "typed");
    EXPECT_EQ(m.Items(F), (Items{"hello", "bye"}));
    EXPECT_EQ(data.PhraseResponses[0], (Items{"h1", "b1"}));
    EXPECT_EQ(host.settingsChanged, 0);

    m.Select(F, 1);
    EXPECT_EQ(m.KeyField(F), "bye");
    EXPECT_EQ(m.ResponseField(F, 0), "b1");
    EXPECT_EQ(m.ResponseField(F, 2), "b3");
    m.EditKey(F, "goodbye");
    m.EditResponse(F, 1, "see you");
    EXPECT_EQ(m.Items(F), (Items{"hello", "goodbye"}));
    EXPECT_EQ(m.Selected(F), 1);
    EXPECT_EQ(data.PhraseResponses[1], (Items{"h2", "see you"})); // at once
    EXPECT_EQ(data.PhraseList, (Items{"hello", "bye"}));          // at close

    m.Delete(F);
    EXPECT_EQ(m.Items(F), Items{"hello"});
    EXPECT_EQ(data.PhraseResponses[1], Items{"h2"});
    EXPECT_EQ(m.Selected(F), -1);
    EXPECT_EQ(m.KeyField(F), "");
    EXPECT_EQ(m.ResponseField(F, 1), "");
    const int changes = host.settingsChanged;
    m.Delete(F); // nothing selected: nothing happens
    EXPECT_EQ(m.Items(F), Items{"hello"});
    EXPECT_EQ(host.settingsChanged, changes);

    m.Add(F);
    EXPECT_EQ(m.Items(F), (Items{"hello", "New Phrase"}));
    EXPECT_EQ(m.Selected(F), 1);
    EXPECT_EQ(m.KeyField(F), "New Phrase");
    EXPECT_EQ(m.ResponseField(F, 2), "New Response 3");

    m.Clear(F); // No
    EXPECT_EQ(host.questions.back(), "Clear all phrases?");
    EXPECT_EQ(m.Items(F).size(), 2u);
    host.answers = {true};
    m.Clear(F);
    EXPECT_TRUE(m.Items(F).empty());
    EXPECT_EQ(data.PhraseResponses, Lists3{});
    EXPECT_EQ(m.KeyField(F), "");
    m.Ok();
    EXPECT_TRUE(data.PhraseList.empty());
}

TEST_F(SetupDialog, FamiliesDifferInTheirWords) {
    struct Case {
        SetupFamily family;
        const char *added;
        const char *question;
        bool responses;
    };
    for (const Case &c : {Case{SetupFamily::Owners, "New Owner", "Clear the owner list?", false},
                          Case{SetupFamily::Phrases, "New Phrase", "Clear all phrases?", true},
                          Case{SetupFamily::Whispers, "New Phrase", "Clear all whispers?", true},
                          Case{SetupFamily::JoinUsers, "New User", "Clear all users?", true},
                          Case{SetupFamily::NoBan, "New User",
                               "Clear all users from ban exception list?", false}}) {
        SCOPED_TRACE(c.added);
        FakeConfigHost h;
        SetupModel m(h);
        m.Add(c.family);
        EXPECT_EQ(m.Items(c.family).back(), c.added);
        EXPECT_EQ(m.KeyField(c.family), c.added); // shown in the field at once
        EXPECT_EQ(m.ResponseField(c.family, 0), c.responses ? "New Response 1" : "");
        m.Clear(c.family);
        EXPECT_EQ(h.questions.back(), c.question);
        h.answers = {true};
        m.Clear(c.family);
        EXPECT_EQ(m.KeyField(c.family), "");
    }
}

TEST_F(SetupDialog, ShortResponseListsStayAligned) {
    // A damaged configuration: the response lists are shorter than the phrases.
    data.PhraseList = {"a", "b", "c"};
    data.PhraseResponses = Lists3{Items{"a1"}, Items{}, Items{"a3", "b3"}};
    SetupModel m(host);
    m.Select(SetupFamily::Phrases, 2);
    EXPECT_EQ(m.ResponseField(SetupFamily::Phrases, 0), "");
    m.EditResponse(SetupFamily::Phrases, 1, "c2");
    EXPECT_EQ(data.PhraseResponses[1], (Items{"", "", "c2"}));
    m.Add(SetupFamily::Phrases);
    EXPECT_EQ(data.PhraseResponses[0], (Items{"a1", "", "", "New Response 1"}));
    EXPECT_EQ(data.PhraseResponses[2], (Items{"a3", "b3", "", "New Response 3"}));
    m.Select(SetupFamily::Phrases, 0);
    m.Delete(SetupFamily::Phrases);
    EXPECT_EQ(data.PhraseResponses[1], (Items{"", "c2", "New Response 2"}));
}

// --- special events
// ---------------------------------------------------------------------------------

TEST_F(SetupDialog, SpecialEventsUseTheirOwnGroupAndSwitch) {
    struct Case {
        int item;
        int group;
        bool (TChatSettings::*flag)() const;
    };
    for (const Case &c : {Case{0, TChatSettings::kAtSignsGroup, &TChatSettings::RespondToAtSigns},
                          Case{1, TChatSettings::kCapsGroup, &TChatSettings::RespondToCaps},
                          Case{2, TChatSettings::kRepeatGroup, &TChatSettings::RespondToRepeats}}) {
        SCOPED_TRACE(c.item);
        FakeConfigHost h;
        ResetToDefaults(h.data.ChatSettings, TChatFont{});
        h.data.ChatSettings.SetSpecialResponse(c.group, 1, "before");
        SetupModel m(h);
        m.ChooseSpecial(c.item);
        EXPECT_EQ(m.SpecialResponse(1), "before");
        EXPECT_FALSE(m.SpecialSwitch());
        m.SetSpecialSwitch(true);
        m.EditSpecialResponse(2, "after");
        EXPECT_TRUE((h.data.ChatSettings.*c.flag)());
        EXPECT_EQ(h.data.ChatSettings.SpecialResponse(c.group, 2), "after");
        // Only that group and switch.
        int others = 0;
        for (int g = 0; g < 3; ++g)
            if (g != c.group)
                others += !h.data.ChatSettings.SpecialResponse(g, 2).empty();
        EXPECT_EQ(others, 0);
        EXPECT_EQ(int(h.data.ChatSettings.RespondToAtSigns()) +
                      int(h.data.ChatSettings.RespondToCaps()) +
                      int(h.data.ChatSettings.RespondToRepeats()),
                  1);
    }
}

TEST_F(SetupDialog, SpecialResponsesAreCutTo255BytesBetweenCharacters) {
    std::string text(254, 'x');
    text += "\xC3\xA9";
    SetupModel m(host);
    m.EditSpecialResponse(0, text);
    EXPECT_EQ(data.ChatSettings.SpecialResponse(TChatSettings::kAtSignsGroup, 0),
              std::string(254, 'x'));
}

// --- timers
// -------------------------------------------------------------------------------------------

TEST_F(SetupDialog, TimerListsMoveTogether) {
    data.TimerPhraseList = {"one", "two", "three"};
    data.TimerIntervalList = {"60", "abc", "99999"};
    data.TimerCountList = {"5", "6", "7"};
    SetupModel m(host);
    m.SelectTimer(0);
    EXPECT_EQ(m.TimerField(), "one");
    EXPECT_EQ(m.TimerSpin(), std::optional<int>(60));
    m.SelectTimer(2);
    EXPECT_EQ(m.TimerSpin(), std::optional<int>(9999)); // the spin edit's bound
    // Not a whole number: seTimer keeps its value, the lists stay in step.
    m.SelectTimer(1);
    EXPECT_EQ(m.TimerField(), "two");
    EXPECT_EQ(m.TimerSpin(), std::nullopt);
    m.SetTimerInterval(0);
    EXPECT_EQ(m.TimerIntervals()[1], "1");
    m.SetTimerInterval(10000);
    EXPECT_EQ(m.TimerIntervals()[1], "9999");

    m.AddTimer();
    EXPECT_EQ(m.TimerPhrases().back(), "New Phrase");
    EXPECT_EQ(m.TimerIntervals().back(), "10");
    EXPECT_EQ(m.TimerSelected(), 3);
    EXPECT_EQ(m.TimerSpin(), std::optional<int>(10));
    EXPECT_EQ(m.TimerField(), "New Phrase");

    m.SelectTimer(0);
    m.DeleteTimer();
    EXPECT_EQ(m.TimerPhrases(), (Items{"two", "three", "New Phrase"}));
    EXPECT_EQ(m.TimerIntervals(), (Items{"9999", "99999", "10"}));
    EXPECT_EQ(m.TimerField(), "");
    EXPECT_EQ(m.TimerSelected(), -1);

    m.ClearTimers(); // No
    EXPECT_EQ(host.questions.back(), "Clear all phrases?");
    EXPECT_EQ(m.TimerPhrases().size(), 3u);
    host.answers = {true};
    m.ClearTimers();
    EXPECT_TRUE(m.TimerPhrases().empty());
    EXPECT_TRUE(m.TimerIntervals().empty());
    m.Ok();
    EXPECT_TRUE(data.TimerPhraseList.empty());
    EXPECT_EQ(data.TimerCountList, (Items{"5", "6", "7"})); // not the dialog's business
}

TEST_F(SetupDialog, TimerIntervalsShorterThanPhrasesAreFilledInStep) {
    data.TimerPhraseList = {"one", "two"};
    data.TimerIntervalList = {"30"};
    SetupModel m(host);
    m.AddTimer();
    EXPECT_EQ(m.TimerIntervals(), (Items{"30", "", "10"}));
    m.SelectTimer(1);
    EXPECT_EQ(m.TimerSpin(), std::nullopt);
    m.SetTimerInterval(45);
    EXPECT_EQ(m.TimerIntervals(), (Items{"30", "45", "10"}));
}

} // namespace
} // namespace velmo::test
