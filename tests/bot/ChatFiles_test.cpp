// Loading and saving a configuration: the chat file and its list files.
#include "bot/ChatFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo {
namespace {

// --- small fixtures ---

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

bool Exists(const std::string &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// A chat-file image built byte by byte, independently of TChatSettings.
struct RawRecord {
    std::string bytes = std::string(8200, '\0');
    void Put32(size_t off, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[off + size_t(i)] = char(uint8_t(v >> (8 * i)));
    }
    void PutStr(size_t off, std::string_view s) {
        bytes[off] = char(uint8_t(s.size()));
        std::memcpy(bytes.data() + off + 1, s.data(), s.size());
    }
    void Put8(size_t off, uint8_t v) { bytes[off] = char(v); }
};

// Records what the load and save ask of the window.
class FakeHost : public ChatFilesHost {
  public:
    std::string userName = "Guest", password, address = "host.example";
    std::vector<std::string> calls;
    std::vector<std::string> messages;
    int32_t colorsInfoColor = 0;

    std::string UserName() const override { return userName; }
    void SetUserName(const std::string &v) override {
        userName = v;
        calls.push_back("SetUserName");
    }
    std::string Password() const override { return password; }
    void SetPassword(const std::string &v) override {
        password = v;
        calls.push_back("SetPassword");
    }
    std::string Address() const override { return address; }
    void SetAddress(const std::string &v) override {
        address = v;
        calls.push_back("SetAddress");
    }
    void ApplyShowHints(bool show) override {
        calls.push_back(std::string("ShowHints ") + (show ? "on" : "off"));
    }
    void ShowToolBar(bool show) override {
        calls.push_back(std::string("ToolBar ") + (show ? "shown" : "minimised"));
    }
    void ApplyColors(const TChatSettings &s) override {
        colorsInfoColor = s.InfoColor();
        calls.push_back("ApplyColors");
    }
    void ShowMessage(const std::string &text) override {
        messages.push_back(text);
        calls.push_back("Message " + text);
    }
};

TChatFont DefaultFont() {
    return TChatFont{96, 0, -11, "DejaVu Sans", 0, 8, 0};
}

// A configuration with something in every saved list.
TBotData FilledData() {
    TBotData d;
    ResetToDefaults(d.ChatSettings, DefaultFont());
    d.OwnerList = {"owner1"};
    d.FamilyAppend(TListFamily::Phrases, {"hello", "hi <USER>", "", "yo"});
    d.FamilyAppend(TListFamily::JoinUsers, {"ANY USER", "welcome", "w2", "w3"});
    d.FamilyAppend(TListFamily::Whispers, {"help", "ask me", "", ""});
    d.NoBanList = {"friend"};
    d.FamilyAppend(TListFamily::Accounts, {"ann", "#123"});
    d.CustomUserList = {"bob", "cid"};
    d.ChannelList = {"Home"};
    d.MacroList[0] = "macro a";
    d.FamilyAppend(TListFamily::Timers, {"timed", "30", "0"});
    d.ScriptList = {"script line"};
    return d;
}

// --- the prefix ---

TEST(DataFilePrefix, Table) {
    struct Case {
        const char *path;
        const char *prefix;
    } cases[] = {
        // Windows-style names give the format's names.
        {"C:\\Bots\\Mybot.cht", "C:\\Bots\\MYBOT"},
        {"D:\\My.Bots\\Bot.cht", "D:\\My.Bots\\BOT"},
        // The directory is kept as it is; only the file name is upper-cased.
        {"/home/ann/bots/MyBot.cht", "/home/ann/bots/MYBOT"},
        {"/home/ann/.config/velmochat/bot.cht", "/home/ann/.config/velmochat/BOT"},
        {"/home/ann/my.bots/bot.v2.cht", "/home/ann/my.bots/BOT"},
        // "*" characters are dropped before the name is cut.
        {"/tmp/b*o*t.cht", "/tmp/BOT"},
        {"/tmp/*.cht", "/tmp/"},
        {"*.*", ""},
        // No "." at all: the whole name.
        {"/tmp/nodot", "/tmp/NODOT"},
        {"Mybot", "MYBOT"},
        {"relative/dir/x.cht", "relative/dir/X"},
        {"/tmp/.hidden.cht", "/tmp/"},
        {"", ""},
        // Upper-casing is ASCII only.
        {"/tmp/\xc3\xa9t\xc3\xa9.cht", "/tmp/\xc3\xa9T\xc3\xa9"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DataFilePrefix(c.path), c.prefix) << "path: " << c.path;
}

// --- list files ---

TEST(ListText, LineEndingsTable) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"\r\n", {""}},
        {"a\r\n\r\n", {"a", ""}},
        {"\r\r\n", {"", ""}},
        {"\n\r", {"", ""}},
        // Runs of one kind of line end before the other kind.
        {"a\nb\n\nc\r\nd\re", {"a", "b", "", "c", "d", "e"}},
        {"a\rb\r\rc\r\nd\ne\r", {"a", "b", "", "c", "d", "e"}},
        {std::string("x\0y\r\n\0", 6), {std::string("x\0y", 3), std::string("\0", 1)}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SplitListText(c.text), c.lines) << "text of " << c.text.size() << " bytes";
    }
    EXPECT_EQ(JoinListText({"a", "", "b"}), "a\r\n\r\nb\r\n");
    EXPECT_EQ(JoinListText({}), "");
}

// --- loading a record built byte by byte ---

TEST(LoadChatFiles, ReadsEveryFieldFromItsOffset) {
    TempDir dir;
    RawRecord r;
    const uint32_t colors[] = {0x010101, 0x020202, 0x030303, 0x040404,
                               0x050505, 0x060606, 0x070707, 0x080808};
    for (size_t i = 0; i < 8; ++i)
        r.Put32(i * 4, colors[i]);
    r.Put8(0x020, 1); // ChatIcons
    const char *special[9] = {"at1", "at2", "at3", "rep1", "rep2", "rep3", "cap1", "cap2", "cap3"};
    for (size_t i = 0; i < 9; ++i)
        r.PutStr(0x021 + i * 0x100, special[i]);
    r.PutStr(0x988, "BotUser");
    r.PutStr(0xA88, "secret");
    r.PutStr(0xB88, "Home Chan");
    r.PutStr(0xC88, "server.example");
    for (size_t i = 0; i < 6; ++i)
        r.Put32(0xD88 + i * 4, 0x100000 + uint32_t(i));
    // Whisper font
    r.Put32(0xDA0, 96);
    r.Put32(0xDA4, 0xAA);
    r.Put32(0xDA8, uint32_t(-12));
    r.PutStr(0xDAC, "Courier New");
    r.Put8(0xDA0 + 268, 2);
    r.Put32(0xDA0 + 272, 9);
    r.Put8(0xDA0 + 276, 3);
    // Chat font
    r.Put32(0xEB8, 120);
    r.PutStr(0xEB8 + 12, "Tahoma");
    r.Put32(0xEB8 + 272, 11);
    r.Put8(0xFD0, 1);      // DoResponse
    r.Put8(0xFD2, 1);      // RespondToJoin
    r.Put8(0xFD6, 1);      // RespondToCaps
    r.Put8(0xFD8, 4);      // DoubleClickAction
    r.Put8(0xFD9 + 2, 1);  // MacroSendOnPress C
    r.Put8(0xFD9 + 25, 1); // MacroSendOnPress Z
    r.Put8(0xFF4, 1);      // DisplayAccounts
    r.Put32(0xFF8, 0x0000FF00);
    r.PutStr(0xFFC, "4.00b");
    r.Put32(0x1008, 7);
    r.Put8(0x100E, 1); // Notify
    r.Put8(0x100F, 0); // ShowHints off
    r.PutStr(0x1011, "gone fishing");
    r.Put8(0x110B, 1); // RespondToWhispers
    r.Put8(0x110C, 0); // ShowToolBar off
    r.Put8(0x110D, 0); // AcceptUrls off
    WriteBytes(dir / "Bot.cht", r.bytes);

    TBotData d;
    FakeHost host;
    ASSERT_TRUE(LoadChatFiles(d, dir / "Bot.cht", host));
    const TChatSettings &s = d.ChatSettings;
    EXPECT_EQ(s.InfoColor(), 0x010101);
    EXPECT_EQ(s.TextColor(), 0x020202);
    EXPECT_EQ(s.EmoteColor(), 0x030303);
    EXPECT_EQ(s.ErrorColor(), 0x040404);
    EXPECT_EQ(s.NameColor(), 0x050505);
    EXPECT_EQ(s.WhisperColor(), 0x060606);
    EXPECT_EQ(s.UserListColor(), 0x070707);
    EXPECT_EQ(s.EntryColor(), 0x080808);
    EXPECT_TRUE(s.ChatIcons());
    EXPECT_EQ(s.SpecialResponse(TChatSettings::kAtSignsGroup, 0), "at1");
    EXPECT_EQ(s.SpecialResponse(TChatSettings::kAtSignsGroup, 2), "at3");
    EXPECT_EQ(s.SpecialResponse(TChatSettings::kRepeatGroup, 1), "rep2");
    EXPECT_EQ(s.SpecialResponse(TChatSettings::kCapsGroup, 0), "cap1");
    EXPECT_EQ(s.SpecialResponse(TChatSettings::kCapsGroup, 2), "cap3");
    EXPECT_EQ(s.UserName(), "BotUser");
    EXPECT_EQ(s.Password(), "secret");
    EXPECT_EQ(s.HomeChannel(), "Home Chan");
    EXPECT_EQ(s.Server(), "server.example");
    EXPECT_EQ(s.ChatBackground(), 0x100000);
    EXPECT_EQ(s.WhisperBackground(), 0x100001);
    EXPECT_EQ(s.EntryBackground(), 0x100002);
    EXPECT_EQ(s.UserListBackground(), 0x100003);
    EXPECT_EQ(s.CustomUserBackground(), 0x100004);
    EXPECT_EQ(s.CustomUserColor(), 0x100005);
    EXPECT_EQ(s.WhisperFont(), (TChatFont{96, 0xAA, -12, "Courier New", 2, 9, 3}));
    EXPECT_EQ(s.ChatFont(), (TChatFont{120, 0, 0, "Tahoma", 0, 11, 0}));
    EXPECT_TRUE(s.DoResponse());
    EXPECT_FALSE(s.AutoBan());
    EXPECT_TRUE(s.RespondToJoin());
    EXPECT_FALSE(s.WhoisOnJoin());
    EXPECT_FALSE(s.RespondToPhrases());
    EXPECT_FALSE(s.RespondToAtSigns());
    EXPECT_TRUE(s.RespondToCaps());
    EXPECT_FALSE(s.RespondToRepeats());
    EXPECT_EQ(s.DoubleClickAction(), 4);
    for (int i = 0; i < 26; ++i)
        EXPECT_EQ(s.MacroSendOnPress(i), i == 2 || i == 25) << i;
    EXPECT_FALSE(s.LogAccounts());
    EXPECT_TRUE(s.DisplayAccounts());
    EXPECT_EQ(s.YourNameColor(), 0x0000FF00);
    EXPECT_EQ(s.Version(), "4.00b");
    EXPECT_EQ(s.TextFileDelay(), 7);
    EXPECT_FALSE(s.DoTimer());
    EXPECT_FALSE(s.AutoRejoin());
    EXPECT_TRUE(s.Notify());
    EXPECT_FALSE(s.ShowHints());
    EXPECT_EQ(s.AwayReason(), "gone fishing");
    EXPECT_TRUE(s.RespondToWhispers());
    EXPECT_FALSE(s.ShowToolBar());
    EXPECT_FALSE(s.AcceptUrls());

    // The log-on data went to the chat component, the hints and tool strip
    // were applied, and the colours last.
    EXPECT_EQ(host.userName, "BotUser");
    EXPECT_EQ(host.password, "secret");
    EXPECT_EQ(host.address, "server.example");
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"ShowHints off", "SetUserName", "SetPassword", "SetAddress",
                                        "ToolBar minimised", "ApplyColors"}));
    EXPECT_EQ(host.colorsInfoColor, 0x010101);
    EXPECT_TRUE(host.messages.empty());
}

// --- the byte-identical round trip ---

TEST(ChatFiles, LoadingAndSavingA400bFileIsByteIdentical) {
    TempDir dir;
    std::mt19937 rng(20261212);
    RawRecord r;
    for (char &c : r.bytes)
        c = char(uint8_t(rng()));
    // What a 4.00b writer may have left: random bytes everywhere, including the
    // reserved areas, padding, bool bytes other than 0/1, the bytes after each
    // string's length and a damaged away-reason length (255 > 249).
    r.PutStr(0xFFC, "4.00b");
    r.Put32(0x1008, 3); // a valid TextFileDelay (below 1 would be replaced)
    r.Put8(0x1011, 255);
    WriteBytes(dir / "Round.cht", r.bytes);

    TBotData d;
    FakeHost host;
    ASSERT_TRUE(LoadChatFiles(d, dir / "Round.cht", host));
    ASSERT_TRUE(SaveChatFiles(d, dir / "Copy.cht", host));
    const std::string saved = ReadBytes(dir / "Copy.cht");
    ASSERT_EQ(saved.size(), 8200u);
    for (size_t i = 0; i < saved.size(); ++i)
        ASSERT_EQ(uint8_t(saved[i]), uint8_t(r.bytes[i])) << "first difference at byte " << i;
}

TEST(ChatFiles, SaveThenLoadGivesTheSameConfiguration) {
    TempDir dir;
    TBotData d = FilledData();
    d.ChatSettings.SetTextFileDelay(9);
    d.ChatSettings.SetSpecialResponse(TChatSettings::kCapsGroup, 1, "no shouting");
    FakeHost host;
    host.userName = "MyBot";
    host.password = "pw";
    host.address = "127.0.0.1";
    ASSERT_TRUE(SaveChatFiles(d, dir / "Mybot.cht", host));
    EXPECT_EQ(d.ChatSettings.UserName(), "MyBot");
    EXPECT_EQ(d.ChatSettings.Server(), "127.0.0.1");

    // The format's names, beside the chat file, with CR LF line ends.
    EXPECT_EQ(ReadBytes(dir / "MYBOTphrase.txt"), "hello\r\n");
    EXPECT_EQ(ReadBytes(dir / "MYBOTres2.txt"), "\r\n");
    EXPECT_EQ(ReadBytes(dir / "MYBOTuserres1.txt"), "welcome\r\n");
    EXPECT_EQ(ReadBytes(dir / "MYBOTScripts.txt"), "script line\r\n");
    EXPECT_EQ(ReadBytes(dir / "MYBOTmacro.txt").size(), 26 * 2 + 7u);

    TBotData e;
    FakeHost other;
    ASSERT_TRUE(LoadChatFiles(e, dir / "Mybot.cht", other));
    EXPECT_EQ(e.ChatSettings.Image(), d.ChatSettings.Image());
    EXPECT_EQ(e.OwnerList, d.OwnerList);
    EXPECT_EQ(e.PhraseList, d.PhraseList);
    EXPECT_EQ(e.PhraseResponses, d.PhraseResponses);
    EXPECT_EQ(e.JoinUserList, d.JoinUserList);
    EXPECT_EQ(e.JoinResponses, d.JoinResponses);
    EXPECT_EQ(e.WhisperPhraseList, d.WhisperPhraseList);
    EXPECT_EQ(e.WhisperResponses, d.WhisperResponses);
    EXPECT_EQ(e.NoBanList, d.NoBanList);
    EXPECT_EQ(e.AccountNameList, d.AccountNameList);
    EXPECT_EQ(e.AccountNumberList, d.AccountNumberList);
    EXPECT_EQ(e.CustomUserList, d.CustomUserList);
    EXPECT_EQ(e.ChannelList, d.ChannelList);
    EXPECT_EQ(e.MacroList, d.MacroList);
    EXPECT_EQ(e.TimerPhraseList, d.TimerPhraseList);
    EXPECT_EQ(e.TimerIntervalList, d.TimerIntervalList);
    EXPECT_EQ(e.TimerCountList, d.TimerCountList);
    EXPECT_EQ(e.ScriptList, d.ScriptList);
    EXPECT_EQ(other.userName, "MyBot");
    EXPECT_EQ(other.address, "127.0.0.1");
}

TEST(ChatFiles, EmptyListsAreSavedAsEmptyFiles) {
    TempDir dir;
    TBotData d;
    ResetToDefaults(d.ChatSettings, DefaultFont());
    FakeHost host;
    ASSERT_TRUE(SaveChatFiles(d, dir / "e.cht", host));
    // 9 response files + 13 lists + the chat file.
    EXPECT_EQ(dir.Names().size(), 23u);
    EXPECT_EQ(ReadBytes(dir / "Eowner.txt"), "");
    EXPECT_TRUE(Exists(dir / "Ewhispres3.txt"));
    EXPECT_FALSE(Exists(dir / "Etimercount.txt"));
}

// --- version upgrades ---

TEST(LoadChatFiles, VersionUpgradeTable) {
    struct Case {
        std::string version; // raw stored bytes after the length byte
        bool nameColor, toolBar, urls;
    } cases[] = {
        {"", true, true, true},         {"2.030", true, true, true},
        {"2.04", true, true, true},     {"2.040", false, true, true},
        {"3.00", false, true, true},    {"3.010", false, false, true},
        {"3.015", false, false, true},  {"3.020", false, false, false},
        {"4.00b", false, false, false}, {"10.0", true, true, true}, // compared as text
        {"\xff", false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("version \"" + c.version + "\"");
        TempDir dir;
        RawRecord r;
        r.Put32(0xFF8, 0x123456); // YourNameColor
        r.Put8(0x110C, 0);        // ShowToolBar
        r.Put8(0x110D, 0);        // AcceptUrls
        r.PutStr(0xFFC, c.version);
        r.Put32(0x1008, 4);
        WriteBytes(dir / "v.cht", r.bytes);
        TBotData d;
        FakeHost host;
        ASSERT_TRUE(LoadChatFiles(d, dir / "v.cht", host));
        EXPECT_EQ(d.ChatSettings.YourNameColor(), c.nameColor ? 0xFFFF00 : 0x123456);
        EXPECT_EQ(d.ChatSettings.ShowToolBar(), c.toolBar);
        EXPECT_EQ(d.ChatSettings.AcceptUrls(), c.urls);
        EXPECT_EQ(host.calls[host.calls.size() - 2],
                  c.toolBar ? "ToolBar shown" : "ToolBar minimised");
    }
}

TEST(ShortStringLess, ComparesBytesUnsignedAndPrefixesFirst) {
    EXPECT_TRUE(ShortStringLess("", "2.040"));
    EXPECT_TRUE(ShortStringLess("2.04", "2.040"));
    EXPECT_FALSE(ShortStringLess("2.040", "2.040"));
    EXPECT_TRUE(ShortStringLess("10.0", "2.040"));
    EXPECT_FALSE(ShortStringLess("\x80", "2"));
}

TEST(LoadChatFiles, TextFileDelayBelowOneBecomesFour) {
    for (int32_t delay : {0, -5, 1, 30}) {
        TempDir dir;
        RawRecord r;
        r.PutStr(0xFFC, "4.00b");
        r.Put32(0x1008, uint32_t(delay));
        WriteBytes(dir / "t.cht", r.bytes);
        TBotData d;
        FakeHost host;
        ASSERT_TRUE(LoadChatFiles(d, dir / "t.cht", host));
        EXPECT_EQ(d.ChatSettings.TextFileDelay(), delay < 1 ? 4 : delay) << delay;
    }
}

// --- missing and damaged files ---

class SavedConfig : public ::testing::Test {
  protected:
    void SetUp() override {
        TBotData d = FilledData();
        ASSERT_TRUE(SaveChatFiles(d, path, host));
    }
    TempDir dir;
    std::string path = dir / "Bot.cht";
    FakeHost host;
};

TEST_F(SavedConfig, MissingChannelFileGivesTheDefaultChannels) {
    ASSERT_EQ(::unlink((dir / "BOTchannel.txt").c_str()), 0);
    TBotData d;
    d.ChannelList = {"stale"};
    ASSERT_TRUE(LoadChatFiles(d, path, host));
    ASSERT_EQ(d.ChannelList.size(), 19u);
    EXPECT_EQ(d.ChannelList.front(), "Blizzard Tech Support");
    EXPECT_EQ(d.ChannelList.back(), "Custom SCMs");
}

TEST_F(SavedConfig, MissingFilesKeepOrEmptyTheirListsAsTheFormatSays) {
    for (const char *name : {"BOTaccount.txt", "BOTnumber.txt", "BOTScripts.txt", "BOTmacro.txt",
                             "BOTowner.txt", "BOTres1.txt"})
        ASSERT_EQ(::unlink((dir / name).c_str()), 0) << name;
    TBotData d;
    d.AccountNameList = {"previous"};
    d.AccountNumberList = {"#1", "#2"};
    d.ScriptList = {"old script"};
    d.MacroList[5] = "old macro";
    d.OwnerList = {"old owner"};
    d.PhraseResponses[0] = {"old response"};
    ASSERT_TRUE(LoadChatFiles(d, path, host));
    // Kept: the account lists, the script list and the macros.
    EXPECT_EQ(d.AccountNameList, std::vector<std::string>{"previous"});
    EXPECT_EQ(d.AccountNumberList, (std::vector<std::string>{"#1", "#2"}));
    EXPECT_EQ(d.ScriptList, std::vector<std::string>{"old script"});
    EXPECT_EQ(d.MacroList[5], "old macro");
    // Emptied before loading: the owners and the response lists.
    EXPECT_TRUE(d.OwnerList.empty());
    EXPECT_TRUE(d.PhraseResponses[0].empty());
    EXPECT_EQ(d.PhraseList, std::vector<std::string>{"hello"});
    EXPECT_EQ(TBotData::Response(d.PhraseResponses, 0, 0), "");
    EXPECT_EQ(TBotData::Response(d.PhraseResponses, 2, 0), "yo");
}

TEST_F(SavedConfig, AShortMacroFileStillGivesTwentySixMacros) {
    WriteBytes(dir / "BOTmacro.txt", "one\r\ntwo\nthree");
    TBotData d;
    ASSERT_TRUE(LoadChatFiles(d, path, host));
    ASSERT_EQ(d.MacroList.size(), 26u);
    EXPECT_EQ(d.MacroList[2], "three");
    EXPECT_EQ(d.MacroList[25], "");
}

TEST_F(SavedConfig, TimerCountsFollowTheIntervalList) {
    WriteBytes(dir / "BOTinterval.txt", "10\r\n20\r\nx");
    WriteBytes(dir / "BOTtimer.txt", "only one");
    TBotData d;
    d.TimerCountList = {"5", "5", "5", "5", "5"};
    ASSERT_TRUE(LoadChatFiles(d, path, host));
    EXPECT_EQ(d.TimerCountList, (std::vector<std::string>{"0", "0", "0"}));
    EXPECT_EQ(d.TimerPhraseList.size(), 1u);
}

TEST_F(SavedConfig, ListFilesAreFoundWithoutRegardToCase) {
    // Files copied from a Windows machine: the names in another case.
    ASSERT_EQ(::rename((dir / "BOTphrase.txt").c_str(), (dir / "botPHRASE.TXT").c_str()), 0);
    WriteBytes(dir / "botPHRASE.TXT", "from windows\r\n");
    // An exact name wins over a case variant.
    WriteBytes(dir / "bOtowner.txt", "variant\r\n");
    TBotData d;
    ASSERT_TRUE(LoadChatFiles(d, path, host));
    EXPECT_EQ(d.PhraseList, std::vector<std::string>{"from windows"});
    EXPECT_EQ(d.OwnerList, std::vector<std::string>{"owner1"});
}

TEST_F(SavedConfig, GarbageInListFilesIsKeptAsBytesWithinItsLines) {
    std::string garbage;
    std::mt19937 rng(7);
    for (int i = 0; i < 5000; ++i)
        garbage += char(uint8_t(rng()));
    garbage += std::string("\0\0\r\n\0", 5);
    WriteBytes(dir / "BOTphrase.txt", garbage);
    WriteBytes(dir / "BOTres1.txt", std::string("a\0b", 3));
    TBotData d;
    ASSERT_TRUE(LoadChatFiles(d, path, host));
    EXPECT_EQ(d.PhraseResponses[0], std::vector<std::string>{std::string("a\0b", 3)});
    size_t total = 0;
    for (const std::string &l : d.PhraseList) {
        EXPECT_EQ(l.find_first_of("\r\n"), std::string::npos);
        total += l.size();
    }
    EXPECT_GT(total, 4000u);
    EXPECT_EQ(d.PhraseList.back(), std::string("\0", 1));
}

TEST(LoadChatFiles, ShortChatFileFailsAndKeepsTheRecord) {
    TempDir dir;
    WriteBytes(dir / "short.cht", std::string(8199, '\x01'));
    TBotData d;
    ResetToDefaults(d.ChatSettings, DefaultFont());
    const auto before = d.ChatSettings.Image();
    d.PhraseList = {"kept"};
    FakeHost host;
    EXPECT_FALSE(LoadChatFiles(d, dir / "short.cht", host));
    EXPECT_EQ(host.messages, std::vector<std::string>{"Unable to open Chat files"});
    EXPECT_EQ(d.ChatSettings.Image(), before);
    EXPECT_EQ(d.PhraseList, std::vector<std::string>{"kept"});
    // The colours are applied all the same, after the message.
    EXPECT_EQ(host.calls.back(), "ApplyColors");
}

TEST(LoadChatFiles, MissingChatFileFails) {
    TempDir dir;
    TBotData d;
    FakeHost host;
    EXPECT_FALSE(LoadChatFiles(d, dir / "none.cht", host));
    EXPECT_EQ(host.messages, std::vector<std::string>{"Unable to open Chat files"});
    EXPECT_FALSE(LoadChatFiles(d, dir.path(), host)); // a directory
}

TEST(LoadChatFiles, LongChatFileLoadsItsFirst8200Bytes) {
    TempDir dir;
    RawRecord r;
    r.Put32(0, 0xABCDEF);
    r.PutStr(0xFFC, "4.00b");
    r.Put32(0x1008, 4);
    WriteBytes(dir / "long.cht", r.bytes + std::string(5000, '\x7f'));
    TBotData d;
    FakeHost host;
    ASSERT_TRUE(LoadChatFiles(d, dir / "long.cht", host));
    EXPECT_EQ(d.ChatSettings.InfoColor(), 0xABCDEF);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(d.ChatSettings.Image().data()), 8200),
              r.bytes);
}

TEST_F(SavedConfig, AnUnreadableListFileStopsTheLoadButKeepsWhatWasRead) {
    // "channel.txt" exists but is a directory: it cannot be read.
    ASSERT_EQ(::unlink((dir / "BOTchannel.txt").c_str()), 0);
    ASSERT_EQ(::mkdir((dir / "BOTchannel.txt").c_str(), 0700), 0);
    TBotData d;
    d.TimerPhraseList = {"stale"};
    FakeHost other;
    EXPECT_FALSE(LoadChatFiles(d, path, other));
    EXPECT_EQ(other.messages, std::vector<std::string>{"Unable to open Chat files"});
    // Read before the failure: the record and the lists up to "join.txt".
    EXPECT_EQ(d.PhraseList, std::vector<std::string>{"hello"});
    EXPECT_EQ(d.JoinUserList, std::vector<std::string>{"ANY USER"});
    // Not reached: the timer lists stay emptied, the log-on data is not handed over.
    EXPECT_TRUE(d.TimerPhraseList.empty());
    EXPECT_EQ(other.userName, "Guest");
    EXPECT_EQ(other.calls.back(), "ApplyColors");
}

TEST(LoadChatFiles, AFifoInPlaceOfAListFileDoesNotHang) {
    TempDir dir;
    RawRecord r;
    r.PutStr(0xFFC, "4.00b");
    r.Put32(0x1008, 4);
    WriteBytes(dir / "f.cht", r.bytes);
    ASSERT_EQ(::mkfifo((dir / "Fphrase.txt").c_str(), 0600), 0);
    TBotData d;
    FakeHost host;
    EXPECT_FALSE(LoadChatFiles(d, dir / "f.cht", host));
}

// --- failed saves ---

TEST(SaveChatFiles, UnwritableDirectoryShowsTheMessageAndFails) {
    TempDir dir;
    TBotData d = FilledData();
    FakeHost host;
    EXPECT_FALSE(SaveChatFiles(d, dir / "no/such/dir/x.cht", host));
    EXPECT_EQ(host.messages, std::vector<std::string>{"Unable to save Chat files"});

    WriteBytes(dir / "file", "x");
    FakeHost host2;
    EXPECT_FALSE(SaveChatFiles(d, dir / "file/x.cht", host2));
    EXPECT_EQ(host2.messages, std::vector<std::string>{"Unable to save Chat files"});

    if (::geteuid() != 0) { // permissions do not stop root
        const std::string ro = dir / "ro";
        ASSERT_EQ(::mkdir(ro.c_str(), 0500), 0);
        FakeHost host3;
        EXPECT_FALSE(SaveChatFiles(d, ro + "/x.cht", host3));
        EXPECT_EQ(host3.messages, std::vector<std::string>{"Unable to save Chat files"});
        ::chmod(ro.c_str(), 0700);
    }
}

TEST_F(SavedConfig, ASaveThatFailsMidwayKeepsTheOldChatFileAndTheFilesAlreadyWritten) {
    const std::string oldChat = ReadBytes(path);
    const std::string oldAccount = ReadBytes(dir / "BOTaccount.txt");
    // "owner.txt" cannot be replaced: its place is taken by a directory.
    ASSERT_EQ(::unlink((dir / "BOTowner.txt").c_str()), 0);
    ASSERT_EQ(::mkdir((dir / "BOTowner.txt").c_str(), 0700), 0);

    TBotData d = FilledData();
    d.PhraseList = {"new phrase"};
    d.NoBanList = {"new friend"};
    d.AccountNameList = {"new account"};
    d.ChatSettings.SetInfoColor(0x42);
    FakeHost other;
    EXPECT_FALSE(SaveChatFiles(d, path, other));
    EXPECT_EQ(other.messages, std::vector<std::string>{"Unable to save Chat files"});
    // Written before "owner.txt" (phrase, ..., ban), in full.
    EXPECT_EQ(ReadBytes(dir / "BOTphrase.txt"), "new phrase\r\n");
    EXPECT_EQ(ReadBytes(dir / "BOTban.txt"), "new friend\r\n");
    // After it: untouched, the chat file included.
    EXPECT_EQ(ReadBytes(dir / "BOTaccount.txt"), oldAccount);
    EXPECT_EQ(ReadBytes(path), oldChat);
    // No temporary files left behind.
    for (const std::string &name : dir.Names())
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

// --- defaults ---

TEST(ResetToDefaults, FillsTheDefaultsAndLeavesWhatItMustNotTouch) {
    TChatSettings s;
    s.Image().fill(0xAB);
    const TChatFont font = DefaultFont();
    ResetToDefaults(s, font);
    EXPECT_EQ(s.InfoColor(), 0xFFFF00);
    EXPECT_EQ(s.TextColor(), 0xFFFFFF);
    EXPECT_EQ(s.EmoteColor(), 0x00FF00);
    EXPECT_EQ(s.ErrorColor(), 0x0000FF);
    EXPECT_EQ(s.NameColor(), 0x00FFFF);
    EXPECT_EQ(s.WhisperColor(), 0xC0C0C0);
    EXPECT_EQ(s.UserListColor(), 0xFFFF00);
    EXPECT_EQ(s.EntryColor(), 0xFFFF00);
    EXPECT_TRUE(s.ChatIcons());
    for (int g = 0; g < 3; ++g)
        for (int n = 0; n < 3; ++n)
            EXPECT_EQ(s.SpecialResponse(g, n), "");
    EXPECT_EQ(s.UserName(), kPublicAccountName);
    EXPECT_EQ(s.Password(), "kelsu");
    EXPECT_EQ(s.HomeChannel(), "");
    EXPECT_EQ(s.Server(), kDefaultServerHost);
    EXPECT_EQ(s.ChatBackground(), 0);
    EXPECT_EQ(s.CustomUserBackground(), 0);
    EXPECT_EQ(s.CustomUserColor(), 0xFFFF00);
    EXPECT_EQ(s.WhisperFont(), font);
    EXPECT_EQ(s.ChatFont(), font);
    EXPECT_FALSE(s.DoResponse());
    EXPECT_FALSE(s.RespondToRepeats());
    EXPECT_EQ(s.DoubleClickAction(), 0);
    for (int i = 0; i < 26; ++i)
        EXPECT_FALSE(s.MacroSendOnPress(i));
    EXPECT_EQ(s.YourNameColor(), 0xFFFF00);
    EXPECT_EQ(s.Version(), "4.00b");
    EXPECT_EQ(s.TextFileDelay(), 4);
    EXPECT_FALSE(s.DoTimer());
    EXPECT_TRUE(s.ShowHints());
    EXPECT_FALSE(s.RespondToWhispers());
    EXPECT_TRUE(s.ShowToolBar());
    EXPECT_TRUE(s.AcceptUrls());
    // Reserved at 0x110E: zeroed. At 0x921 and 0x1010, and the away reason: untouched.
    for (size_t i = 0x110E; i < 0x110E + 3832; ++i)
        ASSERT_EQ(s.Image()[i], 0) << i;
    for (size_t i = 0x921; i < 0x921 + 103; ++i)
        ASSERT_EQ(s.Image()[i], 0xAB) << i;
    EXPECT_EQ(s.Image()[0x1010], 0xAB);
    for (size_t i = 0x1011; i < 0x1011 + 250; ++i)
        ASSERT_EQ(s.Image()[i], 0xAB) << i;
}

TEST(LoadDefaultChannels, ReplacesTheChannelListWithTheNineteenDefaults) {
    TBotData d;
    d.ChannelList = {"mine"};
    LoadDefaultChannels(d);
    const std::vector<std::string> expected = {
        "Blizzard Tech Support", "Open Tech Support", "Beginners Only",    "Blizzard Chat 1",
        "Blizzard Chat 2",       "Town Square",       "Trading Post",      "Adventurers Wanted",
        "Bounty Hunters",        "Guild Recruitment", "Guild Members",     "Starcraft Newbies",
        "Opponents Wanted",      "Clan Recruitment",  "Ladder Challenges", "Terran Strategy",
        "Zerg Strategy",         "Protoss Strategy",  "Custom SCMs"};
    EXPECT_EQ(d.ChannelList, expected);
}

TEST(ProgramDirectory, IsTheDirectoryOfThisTestProgram) {
    const std::string dir = ProgramDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    EXPECT_TRUE(Exists(dir + program_invocation_short_name)) << dir;
}

} // namespace
} // namespace velmo
