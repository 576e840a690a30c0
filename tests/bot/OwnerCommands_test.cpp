// Owner commands: one table of (sender, whispered text) -> (what is sent, what
// changes), then the sequences that need more than one whisper.
#include "FakeBotHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace velmo::testing {
namespace {

using Fixture = EngineFixture;

struct OwnerCase {
    OwnerCase(std::string name, std::string sender, std::string text, std::vector<std::string> sent,
              std::function<void(Fixture &)> setup = nullptr,
              std::function<void(Fixture &)> check = nullptr, int settingsChanged = 0)
        : Name(std::move(name)), Sender(std::move(sender)), Text(std::move(text)),
          Sent(std::move(sent)), Setup(std::move(setup)), Check(std::move(check)),
          SettingsChanged(settingsChanged) {}
    std::string Name;
    std::string Sender, Text;
    std::vector<std::string> Sent;        // the server command, then the reply, in order
    std::function<void(Fixture &)> Setup; // before the whisper (may be empty)
    std::function<void(Fixture &)> Check; // state afterwards; empty: nothing changed
    int SettingsChanged = 0;
};

void PrintTo(const OwnerCase &c, std::ostream *os) {
    *os << c.Name << " (" << c.Sender << ": \"" << c.Text << "\")";
}

// Everything a command could change, to tell "nothing changed" apart.
struct Snapshot {
    TChatSettings::Image_t Settings;
    std::vector<std::string> Owners, NoBan;
    std::string BatchFile, BatchUser;
    int BatchIndex;
    bool BatchPlaying, Connected;
    bool operator==(const Snapshot &) const = default;
};

Snapshot Take(Fixture &f) {
    return {f.S().Image(),    f.Data.OwnerList,  f.Data.NoBanList,    f.Host.BatchFile,
            f.Host.BatchUser, f.Host.BatchIndex, f.Host.BatchPlaying, f.Host.Connected};
}

// A switch row: the setting starts at the other value and ends at value; no
// SettingsChanged.
OwnerCase Switch(const std::string &text, bool (TChatSettings::*get)() const,
                 void (TChatSettings::*set)(bool), bool value, const std::string &reply) {
    std::string name = "Switch_" + text.substr(1);
    for (char &c : name)
        if (c == ' ')
            c = '_';
    return {name,
            "Boss",
            text,
            {"/msg Boss " + reply + "\r"},
            [=](Fixture &f) { (f.S().*set)(!value); },
            [=](Fixture &f) { EXPECT_EQ((f.S().*get)(), value); }};
}

class OwnerCommands : public ::testing::TestWithParam<OwnerCase> {};

TEST_P(OwnerCommands, OneCommandThenOneReply) {
    const OwnerCase &c = GetParam();
    Fixture f;
    f.Data.OwnerList = {"Boss"};
    f.Data.NoBanList = {"Keeper"};
    f.Host.Files["song.txt"] = {"la", "la la"};
    f.Host.Files["old.txt"] = {"1", "2", "3", "4"};
    f.Host.BatchUser = "someone";
    if (c.Setup)
        c.Setup(f);
    const Snapshot before = Take(f);
    const size_t linesBefore = f.Host.Lines.size();

    f.Engine.HandleOwnerCommand(c.Sender, c.Text);

    EXPECT_EQ(f.Host.Sent, c.Sent) << Visible(f.Host.Sent);
    EXPECT_EQ(f.Host.SettingsChangedCount, c.SettingsChanged);
    if (c.Check) {
        c.Check(f);
    } else {
        EXPECT_TRUE(Take(f) == before) << "state changed";
    }
    if (c.Name.rfind("Say", 0) != 0) { // only /say writes on a screen
        EXPECT_EQ(f.Host.Lines.size(), linesBefore);
    }
}

const std::string kVersionReply = "VelmoChat version 4.00b";

INSTANTIATE_TEST_SUITE_P(
    Table, OwnerCommands,
    ::testing::Values(
        // --- anybody -------------------------------------------------------------------
        OwnerCase{"VersionForAnybody", "Joe", "/version", {"/msg Joe " + kVersionReply + "\r"}},
        OwnerCase{"VersionForAnOwner", "Boss", "/version", {"/msg Boss " + kVersionReply + "\r"}},
        OwnerCase{"VersionIsCaseSensitive", "Joe", "/Version", {}},
        OwnerCase{"VersionIsExact", "Joe", "/version ", {}},
        OwnerCase{"NonOwnerIsIgnored",
                  "Joe",
                  "/response off",
                  {},
                  [](Fixture &f) { f.S().SetDoResponse(true); }},
        OwnerCase{"NonOwnerKick", "Joe", "/kick Boss", {}},
        OwnerCase{"UrlFromAnOwnerOnlyOffers", "Boss", "/url http://example.com", {}},
        OwnerCase{"UnknownCommand", "Boss", "/dance", {}},
        OwnerCase{"LeadingBlank", "Boss", " /kick bob", {}},
        OwnerCase{"PlainText", "Boss", "hello there", {}},
        // --- the player ------------------------------------------------------------------
        OwnerCase{"ExecFile",
                  "Boss",
                  "/exec song.txt",
                  {"/msg Boss Executing: song.txt\r"},
                  [](Fixture &f) { f.Host.BatchIndex = 3; },
                  [](Fixture &f) {
                      EXPECT_EQ(f.Host.BatchFile, "song.txt");
                      EXPECT_EQ(f.Host.BatchLines.size(), 2u);
                      EXPECT_EQ(f.Host.BatchIndex, 0);
                      EXPECT_TRUE(f.Host.BatchPlaying);
                  }},
        OwnerCase{"ExecFileNameLowerCased",
                  "Boss",
                  "/EXEC Song.TXT",
                  {"/msg Boss Executing: song.txt\r"},
                  nullptr,
                  [](Fixture &f) { EXPECT_TRUE(f.Host.BatchPlaying); }},
        OwnerCase{"ExecUnreadable",
                  "Boss",
                  "/exec missing.txt",
                  {"/msg Boss Could not open text file\r"},
                  [](Fixture &f) {
                      f.Host.BatchFile = "old.txt";
                      f.Host.BatchLines = {"1", "2", "3", "4"};
                      f.Host.BatchIndex = 3;
                      f.Host.BatchPlaying = true;
                  },
                  [](Fixture &f) {
                      EXPECT_EQ(f.Host.BatchFile, "");
                      EXPECT_TRUE(f.Host.BatchLines.empty());
                      EXPECT_EQ(f.Host.BatchIndex, 3);
                      EXPECT_TRUE(f.Host.BatchPlaying);
                  }},
        OwnerCase{"ExecResumes",
                  "Boss",
                  "/exec",
                  {"/msg Boss Executing file: old.txt\r"},
                  [](Fixture &f) {
                      f.Host.BatchFile = "old.txt";
                      f.Host.BatchIndex = 2;
                  },
                  [](Fixture &f) {
                      EXPECT_TRUE(f.Host.BatchPlaying);
                      EXPECT_EQ(f.Host.BatchIndex, 2);
                      EXPECT_TRUE(f.Host.ReadAttempts.empty());
                  }},
        OwnerCase{"ExecNothingOpen", "Boss", "/exec", {"/msg Boss No text file open.\r"}},
        OwnerCase{"ExecBlankOnly", "Boss", "/exec ", {"/msg Boss No text file open.\r"}},
        OwnerCase{"SetUser",
                  "Boss",
                  "/setuser Bob",
                  {"/msg Boss <setting user: bob>\r"},
                  nullptr,
                  [](Fixture &f) { EXPECT_EQ(f.Host.BatchUser, "bob"); }},
        OwnerCase{"SetUserNeedsItsBlank", "Boss", "/setuser", {}},
        OwnerCase{"ClearUser",
                  "Boss",
                  "/clearuser",
                  {"/msg Boss <User Cleared>\r"},
                  nullptr,
                  [](Fixture &f) { EXPECT_EQ(f.Host.BatchUser, ""); }},
        OwnerCase{"ClearUserIsExact", "Boss", "/clearuser now", {}},
        OwnerCase{"Stop",
                  "Boss",
                  "/STOP",
                  {"/msg Boss Text file stopped.\r"},
                  [](Fixture &f) { f.Host.BatchPlaying = true; },
                  [](Fixture &f) { EXPECT_FALSE(f.Host.BatchPlaying); }},
        OwnerCase{"Reset",
                  "Boss",
                  "/reset",
                  {"/msg Boss Restarting file\r"},
                  [](Fixture &f) { f.Host.BatchIndex = 3; },
                  [](Fixture &f) { EXPECT_EQ(f.Host.BatchIndex, 0); }},
        // --- server commands -------------------------------------------------------------
        OwnerCase{"Join",
                  "Boss",
                  "/join Clan Foo",
                  {"/join clan foo\r", "/msg Boss <joining clan foo>\r"}},
        OwnerCase{"JoinWithoutArgument", "Boss", "/join", {"/join \r", "/msg Boss <joining >\r"}},
        OwnerCase{
            "Squelch", "Boss", "/squelch Bob", {"/squelch bob\r", "/msg Boss <squelching bob>\r"}},
        OwnerCase{"Unsquelch",
                  "Boss",
                  "/unsquelch Bob",
                  {"/unsquelch bob\r", "/msg Boss <unsquelching bob>\r"}},
        OwnerCase{
            "KickLowerCased", "Boss", "/KICK Bob", {"/kick bob\r", "/msg Boss <kicking bob>\r"}},
        OwnerCase{"Ban", "Boss", "/ban Bob", {"/ban bob\r", "/msg Boss <banning bob>\r"}},
        OwnerCase{"BanArgumentFromItsPosition",
                  "Boss",
                  "/banana",
                  {"/ban na\r", "/msg Boss <banning na>\r"}},
        OwnerCase{"Unban", "Boss", "/unban Bob", {"/unban bob\r", "/msg Boss <unbanning bob>\r"}},
        OwnerCase{"OwnerNameAnyCase", "BOSS", "/kick x", {"/kick x\r", "/msg BOSS <kicking x>\r"}},
        // --- /say --------------------------------------------------------------------------
        OwnerCase{"SayKeepsCase",
                  "Boss",
                  "/Say Hello World",
                  {"Hello World\r", "/msg Boss <saying Hello World>\r"},
                  nullptr,
                  [](Fixture &f) {
                      ASSERT_EQ(f.Host.Lines.size(), 1u);
                      EXPECT_EQ(f.Host.Lines[0],
                                (ScreenLine{BotScreen::ChatScreen, "<Bot> ", "Hello World", "",
                                            f.S().YourNameColor(), f.S().TextColor(), 0}));
                  }},
        OwnerCase{"SayCommandNotEchoed",
                  "Boss",
                  "/say /kick Bob",
                  {"/kick Bob\r", "/msg Boss <saying /kick Bob>\r"},
                  nullptr,
                  [](Fixture &f) { EXPECT_TRUE(f.Host.Lines.empty()); }},
        OwnerCase{"SayNothing",
                  "Boss",
                  "/say",
                  {"/msg Boss <saying >\r"},
                  nullptr,
                  [](Fixture &f) { EXPECT_TRUE(f.Host.Lines.empty()); }},
        OwnerCase{"SayBlank",
                  "Boss",
                  "/say ",
                  {"/msg Boss <saying >\r"},
                  nullptr,
                  [](Fixture &f) { EXPECT_TRUE(f.Host.Lines.empty()); }},
        // --- lists -------------------------------------------------------------------------
        OwnerCase{"AddBan",
                  "Boss",
                  "/addban Bob",
                  {"/msg Boss <adding bob>\r"},
                  nullptr,
                  [](Fixture &f) {
                      EXPECT_EQ(f.Data.NoBanList, (std::vector<std::string>{"Keeper", "bob"}));
                  },
                  1},
        OwnerCase{"AddBanDuplicate",
                  "Boss",
                  "/addban keeper",
                  {"/msg Boss <adding keeper>\r"},
                  nullptr,
                  [](Fixture &f) {
                      EXPECT_EQ(f.Data.NoBanList, (std::vector<std::string>{"Keeper", "keeper"}));
                  },
                  1},
        OwnerCase{"DeleteBanAnyCase",
                  "Boss",
                  "/deleteban KEEPER",
                  {"/msg Boss <deleting keeper>\r"},
                  nullptr,
                  [](Fixture &f) { EXPECT_TRUE(f.Data.NoBanList.empty()); },
                  1},
        OwnerCase{
            "DeleteBanMissing", "Boss", "/deleteban nobody", {"/msg Boss <deleting nobody>\r"}},
        OwnerCase{"AddOwner",
                  "Boss",
                  "/add Bob",
                  {"/msg Boss <adding bob>\r"},
                  nullptr,
                  [](Fixture &f) {
                      EXPECT_EQ(f.Data.OwnerList, (std::vector<std::string>{"Boss", "bob"}));
                  },
                  1},
        OwnerCase{"AddNeedsItsBlank", "Boss", "/addbob", {}},
        OwnerCase{"DeleteOwner",
                  "Boss",
                  "/delete boss",
                  {"/msg Boss <deleting boss>\r"},
                  nullptr,
                  [](Fixture &f) { EXPECT_TRUE(f.Data.OwnerList.empty()); },
                  1},
        OwnerCase{"DeleteOwnerMissing", "Boss", "/delete bob", {"/msg Boss <deleting bob>\r"}},
        // --- the connection ------------------------------------------------------------------
        OwnerCase{"Close",
                  "Boss",
                  "/close",
                  {},
                  nullptr,
                  [](Fixture &f) {
                      EXPECT_EQ(f.Host.ConnectClicks, 1);
                      EXPECT_FALSE(f.Host.Connected);
                  }},
        OwnerCase{"CloseWhileDisconnectedConnectsNothing",
                  "Boss",
                  "/close",
                  {},
                  [](Fixture &f) { f.Host.Connected = false; },
                  [](Fixture &f) {
                      EXPECT_EQ(f.Host.ConnectClicks, 0);
                      EXPECT_FALSE(f.Host.Connected);
                  }},
        OwnerCase{"CloseFromANonOwner", "Joe", "/close", {}},
        // --- switches: exact rows win over "/ban" and "/join" ----------------------------------
        Switch("/response on", &TChatSettings::DoResponse, &TChatSettings::SetDoResponse, true,
               "<responses on>"),
        Switch("/response off", &TChatSettings::DoResponse, &TChatSettings::SetDoResponse, false,
               "<responses off>"),
        Switch("/phrase on", &TChatSettings::RespondToPhrases, &TChatSettings::SetRespondToPhrases,
               true, "<phrase response on>"),
        Switch("/phrase off", &TChatSettings::RespondToPhrases, &TChatSettings::SetRespondToPhrases,
               false, "<phrase response off>"),
        Switch("/timer on", &TChatSettings::DoTimer, &TChatSettings::SetDoTimer, true,
               "<timer response on>"),
        Switch("/timer off", &TChatSettings::DoTimer, &TChatSettings::SetDoTimer, false,
               "<timer response off>"),
        Switch("/ban on", &TChatSettings::AutoBan, &TChatSettings::SetAutoBan, true,
               "<banning on>"),
        Switch("/BAN OFF", &TChatSettings::AutoBan, &TChatSettings::SetAutoBan, false,
               "<banning off>"),
        Switch("/at on", &TChatSettings::RespondToAtSigns, &TChatSettings::SetRespondToAtSigns,
               true, "<@ response on>"),
        Switch("/at off", &TChatSettings::RespondToAtSigns, &TChatSettings::SetRespondToAtSigns,
               false, "<@ response off>"),
        Switch("/repeat on", &TChatSettings::RespondToRepeats, &TChatSettings::SetRespondToRepeats,
               true, "<repeat response on>"),
        Switch("/repeat off", &TChatSettings::RespondToRepeats, &TChatSettings::SetRespondToRepeats,
               false, "<repeat response off>"),
        Switch("/cap on", &TChatSettings::RespondToCaps, &TChatSettings::SetRespondToCaps, true,
               "<cap response on>"),
        Switch("/cap off", &TChatSettings::RespondToCaps, &TChatSettings::SetRespondToCaps, false,
               "<cap response off>"),
        Switch("/joinres on", &TChatSettings::RespondToJoin, &TChatSettings::SetRespondToJoin, true,
               "<user join response on>"),
        Switch("/joinres off", &TChatSettings::RespondToJoin, &TChatSettings::SetRespondToJoin,
               false, "<user join response off>"),
        // Not exactly a switch: the prefix rows take it, argument and all.
        OwnerCase{"BanOnWithMore",
                  "Boss",
                  "/ban onward",
                  {"/ban onward\r", "/msg Boss <banning onward>\r"}},
        OwnerCase{"JoinresWithMore",
                  "Boss",
                  "/joinres on!",
                  {"/join es on!\r", "/msg Boss <joining es on!>\r"}},
        OwnerCase{"SwitchWithTrailingBlank", "Boss", "/response off ", {}}),
    [](const auto &info) { return info.param.Name; });

TEST(OwnerCommandsTest, AddTwiceThenDeleteOnce) {
    Fixture f;
    f.Data.OwnerList = {"Boss"};
    f.Engine.HandleOwnerCommand("Boss", "/add Bob");
    f.Engine.HandleOwnerCommand("Boss", "/add Bob");
    EXPECT_EQ(f.Data.OwnerList, (std::vector<std::string>{"Boss", "bob", "bob"}));
    f.Engine.HandleOwnerCommand("Boss", "/delete bob");
    EXPECT_EQ(f.Data.OwnerList, (std::vector<std::string>{"Boss", "bob"}));
    EXPECT_EQ(f.Host.SettingsChangedCount, 3);
    // The new owner is obeyed.
    f.Host.Clear();
    f.Engine.HandleOwnerCommand("BOB", "/kick x");
    EXPECT_EQ(f.Host.Sent, (std::vector<std::string>{"/kick x\r", "/msg BOB <kicking x>\r"}));
}

TEST(OwnerCommandsTest, VersionReplyIsAtMost28Characters) {
    Fixture f;
    f.Engine.HandleOwnerCommand("Joe", "/version");
    ASSERT_EQ(f.Host.Sent.size(), 1u);
    const std::string prefix = "/msg Joe ";
    const std::string reply = f.Host.Sent[0].substr(prefix.size());
    EXPECT_LE(reply.size() - 1, 28u); // without the CR
}

// A command whispered by an owner that also holds a whisper phrase gets both.
TEST(OwnerCommandsTest, CommandAndWhisperPhraseBothAnswer) {
    Fixture f;
    f.Data.OwnerList = {"Boss"};
    f.S().SetDoResponse(true);
    f.S().SetRespondToWhispers(true);
    f.Data.FamilyAppend(TListFamily::Whispers, {"kick", "/msg <user> no kicking!"});
    f.Engine.HandleOwnerCommand("Boss", "/kick Bob");
    f.Engine.HandleWhisperPhrases("Boss", "/kick Bob");
    EXPECT_EQ(f.Host.Sent, (std::vector<std::string>{"/kick bob\r", "/msg Boss <kicking bob>\r",
                                                     "/msg Boss no kicking!\r"}));
}

// Switch commands take effect with the next event.
TEST(OwnerCommandsTest, ResponseOffSilencesTheNextLine) {
    Fixture f;
    f.Data.OwnerList = {"Boss"};
    f.S().SetDoResponse(true);
    f.S().SetRespondToPhrases(true);
    f.Data.FamilyAppend(TListFamily::Phrases, {"hi", "hello"});
    f.Engine.HandleOwnerCommand("Boss", "/response off");
    f.Host.Clear();
    f.Engine.HandlePhrases("Ann", "hi");
    EXPECT_TRUE(f.Host.Sent.empty());
    f.Engine.HandleOwnerCommand("Boss", "/response on");
    f.Host.Clear();
    f.Engine.HandlePhrases("Ann", "hi");
    EXPECT_EQ(f.Host.Sent, std::vector<std::string>{"hello\r"});
}

} // namespace
} // namespace velmo::testing
