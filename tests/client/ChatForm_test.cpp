// The main window without a toolkit: server lines in, what the window shows
// and sends out; the connect / log-on / send flows; keys and enabled states.
#include "bot/ChatFiles.h"
#include "client/ChatForm.h"
#include "client/FakeConnection.h"
#include "client/FakeView.h"
#include "platform/StandaloneLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <netinet/in.h>
#include <optional>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace velmo::test {
namespace {

// Distinct colours, so that every written part names the colour it was given.
constexpr TColor kInfo = 0x000011, kText = 0x000022, kEmote = 0x000033, kError = 0x000044,
                 kName = 0x000055, kWhisper = 0x000066, kYourName = 0x000077;

const char *const kLogonFailedBox = "Log on failed.  Please check your name and password\r"
                                    "and be sure you are using a name and password\r"
                                    "you have already set up with Diablo or Starcraft";

std::string ColorName(TColor c) {
    switch (c) {
    case kInfo:
        return "Info";
    case kText:
        return "Text";
    case kEmote:
        return "Emote";
    case kError:
        return "Error";
    case kName:
        return "Name";
    case kWhisper:
        return "Whisper";
    case kYourName:
        return "YourName";
    default: {
        char buf[16];
        std::snprintf(buf, sizeof buf, "0x%06X", unsigned(c));
        return buf;
    }
    }
}

// "Chat <Name><Bob> |<Text>hello": the screen, then each part with its colour.
std::string Render(const WrittenLine &l) {
    std::string r = ScreenName(l.screen) + " <" + ColorName(l.color1) + ">" + l.text1;
    if (!l.text2.empty() || !l.text3.empty())
        r += "|<" + ColorName(l.color2) + ">" + l.text2;
    if (!l.text3.empty())
        r += "|<" + ColorName(l.color3) + ">" + l.text3;
    return r;
}

std::string Quote(const std::string &text) {
    std::string r = "\"";
    for (char c : text)
        r += c == '\r' ? std::string("\\r") : std::string(1, c);
    return r + "\"";
}

// Lists print one entry a row, so a failing case shows what differs.
std::string Show(const std::vector<std::string> &v) {
    std::string r = "{";
    for (const std::string &s : v)
        r += "\n  " + Quote(s);
    return r + (v.empty() ? "}" : "\n}");
}

std::string Show(const std::vector<int> &v) {
    std::string r = "{";
    for (size_t i = 0; i < v.size(); ++i)
        r += (i ? ", " : "") + std::to_string(v[i]);
    return r + "}";
}

class TempDir {
  public:
    TempDir() {
        std::string templ = (std::filesystem::temp_directory_path() / "velmo-client-XXXXXX");
        char *p = ::mkdtemp(templ.data());
        path_ = p ? p : "";
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    const std::string &path() const { return path_; }

  private:
    std::string path_;
};

class ChatFormTest : public ::testing::Test {
  protected:
    ChatFormTest() {
        auto c = std::make_unique<FakeConnection>(loop);
        conn = c.get();
        TfrmChatOptions options;
        options.Connection = std::move(c);
        options.SettingsFile = dir.path() + "/VelmoChat.ini";
        frm = std::make_unique<TfrmChat>(loop, view, std::move(options));
        TChatSettings &s = frm->ChatSettings();
        s.SetInfoColor(kInfo);
        s.SetTextColor(kText);
        s.SetEmoteColor(kEmote);
        s.SetErrorColor(kError);
        s.SetNameColor(kName);
        s.SetWhisperColor(kWhisper);
        s.SetYourNameColor(kYourName);
    }

    // Connected and logged on over the stand-in connection.
    void LogOn() {
        conn->FakeConnect();
        frm->btnLogonClick();
        Flush();
    }
    // Logged on, named "Me", in channel Lobby with Me and Bob listed.
    void EnterLobby() {
        LogOn();
        for (const char *line : {"2010 NAME Me", "1007 CHANNEL \"Lobby\"",
                                 "1001 USER Me 0010 [CHAT]", "1001 USER Bob 0010 [STAR]"})
            conn->Receive(line);
    }
    // Lets the flood queue send everything it holds.
    void Flush() {
        for (int i = 0; i < 100 && frm->bcChat().QueuedLines() > 0; ++i)
            loop.advance(1500);
    }
    std::vector<std::string> RenderedSince(size_t from) const {
        std::vector<std::string> r;
        for (size_t i = from; i < view.written.size(); ++i)
            r.push_back(Render(view.written[i]));
        return r;
    }
    std::vector<int> Icons() const {
        std::vector<int> r;
        for (size_t i = 0; i < frm->UserItems().size(); ++i)
            r.push_back(frm->UserIcon(i));
        return r;
    }

    TempDir dir;
    StandaloneLoop loop{StandaloneLoop::ClockKind::Manual};
    FakeView view;
    FakeConnection *conn = nullptr;
    std::unique_ptr<TfrmChat> frm;
};

// ---------------------------------------------------------------------------------------
// One table: server lines -> what is written where, in which colours, and what
// happens to the user list, icons, caption, squelch list, accounts and sent lines.

enum class Prelude {
    Lobby,       // logged on as Me, in Lobby with Me (CHAT) and Bob (STAR)
    LoggedOnOnly // logged on, nothing received yet (BotName Guest, no channel)
};

using StrList = std::vector<std::string>;

struct EventCase {
    const char *name;
    StrList lines;     // received, in order
    StrList written;   // rendered lines written meanwhile
    StrList sent = {}; // texts that left through the queue
    std::function<void(TfrmChat &)> before = {};
    Prelude prelude = Prelude::Lobby;
    std::optional<StrList> users = {};
    std::optional<std::vector<int>> icons = {};
    std::optional<StrList> channelTexts = {}; // every edChannel text set meanwhile
    std::optional<StrList> squelch = {};
    std::optional<StrList> accountNames = {};
    std::optional<StrList> accountNumbers = {};
    std::optional<bool> settingsChanged = {};
    std::optional<bool> awayDown = {};
    std::optional<std::string> botName = {};
    StrList messages = {};
    size_t questions = 0;
    bool disconnected = false;
};

void Notify(TfrmChat &f) {
    f.ChatSettings().SetNotify(true);
}

std::ostream &operator<<(std::ostream &os, const EventCase &c) {
    return os << c.name;
}

const EventCase kEventCases[] = {
    // --- talk and emotes
    {.name = "talk: name in NameColor, text in TextColor",
     .lines = {"1005 TALK Bob 0010 \"hello there\""},
     .written = {"Chat <Name><Bob> |<Text>hello there"}},
    {.name = "talk reaches the phrases before the special events",
     .lines = {"1005 TALK Bob 0010 \"HELLO EVERYONE\""},
     .written = {"Chat <Name><Bob> |<Text>HELLO EVERYONE", "Chat <Name><Me> |<Text>hi Bob",
                 "Chat <Name><Me> |<Text>no shouting"},
     .sent = {"hi Bob\r", "no shouting\r"},
     .before =
         [](TfrmChat &f) {
             TBotData &d = f.BotData();
             d.ChatSettings.SetDoResponse(true);
             d.ChatSettings.SetRespondToPhrases(true);
             d.ChatSettings.SetRespondToCaps(true);
             d.ChatSettings.SetSpecialResponse(TChatSettings::kCapsGroup, 0, "no shouting");
             d.FamilyAppend(TListFamily::Phrases, {"hello", "hi <user>", "", ""});
         }},
    {.name = "emote in EmoteColor",
     .lines = {"1023 EMOTE Bob 0010 \"waves\""},
     .written = {"Chat <Emote><Bob waves>"}},
    {.name = "emote reaches the phrases",
     .lines = {"1023 EMOTE Bob 0010 \"waves hello\""},
     .written = {"Chat <Emote><Bob waves hello>", "Chat <Name><Me> |<Text>hey"},
     .sent = {"hey\r"},
     .before =
         [](TfrmChat &f) {
             f.ChatSettings().SetDoResponse(true);
             f.ChatSettings().SetRespondToPhrases(true);
             f.BotData().FamilyAppend(TListFamily::Phrases, {"hello", "hey", "", ""});
         }},

    // --- plain texts
    {.name = "broadcast in InfoColor",
     .lines = {"1006 BROADCAST \"Maintenance at noon\""},
     .written = {"Chat <Info>Maintenance at noon"}},
    {.name = "error in ErrorColor",
     .lines = {"1019 ERROR \"That user is not logged on.\""},
     .written = {"Chat <Error>That user is not logged on."}},
    {.name = "channel full: own text, Mess not shown",
     .lines = {"1013 CHANNELFULL \"Lobby\""},
     .written = {"Chat <Info>Channel is full."}},
    {.name = "channel does not exist",
     .lines = {"1014 CHANNELDOESNOTEXIST \"Nowhere\""},
     .written = {"Chat <Info>Channel does not exist."}},
    {.name = "channel restricted",
     .lines = {"1015 CHANNELRESTRICTED \"Blizzard\""},
     .written = {"Chat <Info>Channel is restricted."}},

    // --- the user list
    {.name = "channel: caption with the previous count, list emptied, next user makes 1",
     .lines = {"1007 CHANNEL \"Backroom\"", "1001 USER Carl 0010 [CHAT]"},
     .written = {},
     .users = StrList{"Carl"},
     .icons = std::vector<int>{1},
     .channelTexts = StrList{"Backroom (2)", "Backroom (1)"}},
    {.name = "listed user: flags 0012 with STAR is an operator (4), 0010 STAR is 3",
     .lines = {"1001 USER Op 0012 [STAR]", "1001 USER Sc 0010 [STAR]"},
     .written = {},
     .users = StrList{"Me", "Bob", "Op", "Sc"},
     .icons = std::vector<int>{1, 3, 4, 3},
     .channelTexts = StrList{"Lobby (3)", "Lobby (4)"}},
    {.name = "product icons: DRTL 2, DSHR 5, SSHR 5, SEXP 7, unknown 0",
     .lines = {"1001 USER A 0010 [DRTL]", "1001 USER B 0010 [DSHR]", "1001 USER C 0010 [SSHR]",
               "1001 USER D 0010 [SEXP]", "1001 USER E 0010 [W2BN]", "1001 USER F 0010 [chat]"},
     .written = {},
     .icons = std::vector<int>{1, 3, 2, 5, 5, 7, 0, 0}},
    {.name = "join with Notify clear: listed silently",
     .lines = {"1002 JOIN Carl 0010 [SEXP]"},
     .written = {},
     .users = StrList{"Me", "Bob", "Carl"},
     .icons = std::vector<int>{1, 3, 7},
     .channelTexts = StrList{"Lobby (3)"}},
    {.name = "join with Notify set",
     .lines = {"1002 JOIN Carl 0010 [SEXP]"},
     .written = {"Chat <Info>User |<Name>Carl|<Info> has joined the channel."},
     .before = Notify,
     .users = StrList{"Me", "Bob", "Carl"}},
    {.name = "join does not look at the flags",
     .lines = {"1002 JOIN Carl 0012 [CHAT]"},
     .written = {},
     .icons = std::vector<int>{1, 3, 1}},
    {.name = "join reaches the engine with Notify clear",
     .lines = {"1002 JOIN Carl 0010 [CHAT]"},
     .written = {},
     .sent = {"/whois Carl\r"},
     .before =
         [](TfrmChat &f) {
             f.ChatSettings().SetDoResponse(true);
             f.ChatSettings().SetWhoisOnJoin(true);
         }},
    {.name = "leave finds the name without regard to case",
     .lines = {"1003 LEAVE bob 0010 [STAR]"},
     .written = {},
     .users = StrList{"Me"},
     .icons = std::vector<int>{1},
     .channelTexts = StrList{"Lobby (1)"}},
    {.name = "leave with Notify set",
     .lines = {"1003 LEAVE bob 0010 [STAR]"},
     .written = {"Chat <Info>User |<Name>bob|<Info> has left the channel."},
     .before = Notify,
     .users = StrList{"Me"}},
    {.name = "leave of a user who is not listed changes nothing",
     .lines = {"1003 LEAVE Zed 0010 [CHAT]"},
     .written = {},
     .before = Notify,
     .users = StrList{"Me", "Bob"},
     .channelTexts = StrList{}},
    {.name = "flags 0012 make an operator; 0010 does not take it back",
     .lines = {"1009 USER bob 0012", "1009 USER Bob 0010"},
     .written = {},
     .icons = std::vector<int>{1, 4}},
    {.name = "flags for a user who is not listed change nothing",
     .lines = {"1009 USER Zed 0012"},
     .written = {},
     .users = StrList{"Me", "Bob"},
     .icons = std::vector<int>{1, 3}},
    {.name = "unique name becomes BotName, nothing written",
     .lines = {"2010 NAME Me#2"},
     .written = {},
     .botName = "Me#2"},

    // --- unhandled lines and refused log-ons
    {.name = "other unhandled lines show nothing",
     .lines = {"1016 USER \"something\"", "1020 X \"login incorrec\""},
     .written = {}},
    {.name = "LOGIN INCORRECT in any case: box, then disconnect",
     .lines = {"1016 FAIL \"Login incorrect.\""},
     .written = {"Chat <Info>Disconnected."},
     .messages = {kLogonFailedBox},
     .disconnected = true},
    {.name = "uncoded Login failed. before the 2010 line: box, then disconnect",
     .lines = {"Login failed."},
     .written = {"Chat <Info>Disconnected."},
     .prelude = Prelude::LoggedOnOnly,
     .messages = {kLogonFailedBox},
     .disconnected = true},
    {.name = "uncoded Login failed. after the 2010 line is dropped",
     .lines = {"Login failed."},
     .written = {}},
    {.name = "only the exact uncoded line counts",
     .lines = {"Login failed. ", "login failed.", "\"Login failed.\""},
     .written = {},
     .prelude = Prelude::LoggedOnOnly},

    // --- information lines
    {.name = "away on presses btnAway",
     .lines = {"1018 INFO \"You are now marked as being away.\""},
     .written = {"Chat <Info>You are now marked as being away."},
     .awayDown = true},
    {.name = "away off releases btnAway",
     .lines = {"1018 INFO \"You are no longer marked as away.\""},
     .written = {"Chat <Info>You are no longer marked as away."},
     .before = [](TfrmChat &f) { f.View().SetDown(Control::btnAway, true); },
     .awayDown = false},
    {.name = "kicked you out, in any case: rejoin",
     .lines = {"1018 INFO \"Bob KiCkEd YoU oUt of the channel!\""},
     .written = {"Chat <Info>Bob KiCkEd YoU oUt of the channel!", "Chat <Info>Rejoining Lobby"},
     .sent = {"/join Lobby\r"}},
    {.name = "kicked you out with AutoRejoin set: the same",
     .lines = {"1018 INFO \"Bob kicked you out of the channel!\""},
     .written = {"Chat <Info>Bob kicked you out of the channel!", "Chat <Info>Rejoining Lobby"},
     .sent = {"/join Lobby\r"},
     .before = [](TfrmChat &f) { f.ChatSettings().SetAutoRejoin(true); }},
    {.name = "today's kick line for us: rejoin",
     .lines = {"1018 INFO \"Me has been kicked by Bob (flooding).\""},
     .written = {"Chat <Info>Me has been kicked by Bob (flooding).", "Chat <Info>Rejoining Lobby"},
     .sent = {"/join Lobby\r"}},
    {.name = "today's kick line for us, name in another case, no reason",
     .lines = {"1018 INFO \"mE has been kicked by Bob.\""},
     .written = {"Chat <Info>mE has been kicked by Bob.", "Chat <Info>Rejoining Lobby"},
     .sent = {"/join Lobby\r"}},
    {.name = "today's kick line for another user changes nothing",
     .lines = {"1018 INFO \"Bob has been kicked by Me.\"",
               "1018 INFO \"Meg has been kicked by Bob.\""},
     .written = {"Chat <Info>Bob has been kicked by Me.", "Chat <Info>Meg has been kicked by Bob."},
     .users = StrList{"Me", "Bob"}},
    {.name = "kicked without a channel: nothing to rejoin",
     .lines = {"1018 INFO \"Guest has been kicked by Op.\"",
               "1018 INFO \"Op kicked you out of the channel!\""},
     .written = {"Chat <Info>Guest has been kicked by Op.",
                 "Chat <Info>Op kicked you out of the channel!"},
     .prelude = Prelude::LoggedOnOnly},
    {.name = "squelched: listed with icon 6 whatever the product",
     .lines = {"1018 INFO \"Bob has been squelched.\""},
     .written = {"Chat <Info>Bob has been squelched."},
     .icons = std::vector<int>{1, 6},
     .squelch = StrList{"Bob"}},
    {.name = "squelched twice in different case: kept once",
     .lines = {"1018 INFO \"Bob has been squelched.\"", "1018 INFO \"BOB has been squelched.\""},
     .written = {"Chat <Info>Bob has been squelched.", "Chat <Info>BOB has been squelched."},
     .squelch = StrList{"Bob"}},
    {.name = "unsquelched: removed without regard to case",
     .lines = {"1018 INFO \"Bob has been squelched.\"", "1018 INFO \"bob has been unsquelched.\""},
     .written = {"Chat <Info>Bob has been squelched.", "Chat <Info>bob has been unsquelched."},
     .icons = std::vector<int>{1, 3},
     .squelch = StrList{}},
    {.name = "the squelch text's case matters; a bare text names nobody",
     .lines = {"1018 INFO \"Bob Has Been Squelched.\"", "1018 INFO \"has been squelched.\""},
     .written = {"Chat <Info>Bob Has Been Squelched.", "Chat <Info>has been squelched."},
     .squelch = StrList{}},
    {.name = "account logged",
     .lines = {"1018 INFO \"Bob is logged on from account #1234.\""},
     .written = {"Chat <Info>Bob is logged on from account #1234."},
     .before = [](TfrmChat &f) { f.ChatSettings().SetLogAccounts(true); },
     .accountNames = StrList{"Bob"},
     .accountNumbers = StrList{"1234"},
     .settingsChanged = true},
    {.name = "account known in another case: not logged again",
     .lines = {"1018 INFO \"Bob is logged on from account #ab12.\""},
     .written = {"Chat <Info>Bob is logged on from account #ab12."},
     .before =
         [](TfrmChat &f) {
             f.ChatSettings().SetLogAccounts(true);
             f.BotData().AccountNameList = {"bob"};
             f.BotData().AccountNumberList = {"AB12"};
         },
     .accountNames = StrList{"bob"},
     .accountNumbers = StrList{"AB12"},
     .settingsChanged = false},
    {.name = "known name with a new account, known account with a new name: both logged",
     .lines = {"1018 INFO \"Bob is logged on from account #2.\"",
               "1018 INFO \"Ann is logged on from account #1.\""},
     .written = {"Chat <Info>Bob is logged on from account #2.",
                 "Chat <Info>Ann is logged on from account #1."},
     .before =
         [](TfrmChat &f) {
             f.ChatSettings().SetLogAccounts(true);
             f.BotData().AccountNameList = {"Bob"};
             f.BotData().AccountNumberList = {"1"};
         },
     .accountNames = StrList{"Bob", "Bob", "Ann"},
     .accountNumbers = StrList{"1", "2", "1"}},
    {.name = "account lists of unequal length: the new pair shares one position",
     .lines = {"1018 INFO \"Bob is logged on from account #7.\""},
     .written = {"Chat <Info>Bob is logged on from account #7."},
     .before =
         [](TfrmChat &f) {
             f.ChatSettings().SetLogAccounts(true);
             f.BotData().AccountNameList = {"Ann", "Cid"};
             f.BotData().AccountNumberList = {"5"};
         },
     .accountNames = StrList{"Ann", "Cid", "Bob"},
     .accountNumbers = StrList{"5", "", "7"}},
    {.name = "LogAccounts clear: nothing logged",
     .lines = {"1018 INFO \"Bob is logged on from account #1234.\""},
     .written = {"Chat <Info>Bob is logged on from account #1234."},
     .accountNames = StrList{},
     .accountNumbers = StrList{},
     .settingsChanged = false},
    {.name = "accounts displayed, first to last, without regard to case",
     .lines = {"1018 INFO \"Bob is logged on from account #1234.\""},
     .written = {"Chat <Info>Bob is logged on from account #1234.",
                 "Chat <Info>Names using this account: ", "Chat <Info>     |<Name>Bob",
                 "Chat <Info>     |<Name>Ann", "Chat <Info>Accounts with this name: ",
                 "Chat <Info>     |<Name>1234", "Chat <Info>     |<Name>99"},
     .before =
         [](TfrmChat &f) {
             f.ChatSettings().SetDisplayAccounts(true);
             f.BotData().AccountNameList = {"Bob", "Ann", "bob", "Cid"};
             f.BotData().AccountNumberList = {"1234", "1234", "99", "5"};
         },
     .accountNames = StrList{"Bob", "Ann", "bob", "Cid"}},
    {.name = "account line without a '#' or a blank does not break",
     .lines = {"1018 INFO \"is logged on from account\"",
               "1018 INFO \"x is logged on from account\""},
     .written = {"Chat <Info>is logged on from account", "Chat <Info>x is logged on from account"},
     .before = [](TfrmChat &f) { f.ChatSettings().SetLogAccounts(true); },
     .accountNames = StrList{"is", "x"},
     .accountNumbers = StrList{"logged on from accoun", "is logged on from accoun"}},

    // --- whispers
    {.name = "whisper on the whisper screen",
     .lines = {"1004 WHISPER Bob 0010 \"psst\""},
     .written = {"Whisper <Name><FROM: Bob> |<Whisper>psst"}},
    {.name = "URL whispers are not shown but reach the engine",
     .lines = {"1004 WHISPER Bob 0010 \"/URL http://example.com/\"",
               "1004 WHISPER Bob 0010 \"/OmeqNqe0\""},
     .written = {},
     .questions = 1},
    {.name = "a whisper reaches the owner commands (version for anybody)",
     .lines = {"1004 WHISPER Bob 0010 \"/version\""},
     .written = {"Whisper <Name><FROM: Bob> |<Whisper>/version"},
     .sent = {"/msg Bob VelmoChat version 4.00b\r"}},
    {.name = "an owner's /close disconnects through the connect button",
     .lines = {"1004 WHISPER Boss 0010 \"/close\""},
     .written = {"Whisper <Name><FROM: Boss> |<Whisper>/close", "Chat <Info>Disconnected."},
     .before = [](TfrmChat &f) { f.BotData().OwnerList = {"boss"}; },
     .disconnected = true},
    {.name = "whisper sent: TO line; our own URL line is not shown",
     .lines = {"1010 WHISPER Bob 0010 \"hi\"", "1010 WHISPER Bob 0010 \"/url http://x/\""},
     .written = {"Whisper <Name><TO: Bob> |<Whisper>hi"}},
};

class EventTable : public ChatFormTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(EventTable, ServerLine) {
    const EventCase &c = GetParam();
    if (c.prelude == Prelude::Lobby)
        EnterLobby();
    else
        LogOn();
    if (c.before)
        c.before(*frm);
    const size_t written0 = view.written.size();
    const size_t channelTexts0 = view.channelTexts.size();
    conn->sent.clear();
    frm->Files().SettingsChanged = false;

    for (const std::string &line : c.lines)
        conn->Receive(line);
    Flush();

    EXPECT_EQ(Show(RenderedSince(written0)), Show(c.written));
    EXPECT_EQ(Show(conn->sent), Show(c.sent));
    EXPECT_EQ(Show(view.messages), Show(c.messages));
    EXPECT_EQ(view.questions.size(), c.questions) << Show(view.questions);
    EXPECT_EQ(conn->Connected(), !c.disconnected);
    if (c.users) {
        EXPECT_EQ(Show(frm->UserItems()), Show(*c.users));
    }
    if (c.icons) {
        EXPECT_EQ(Show(Icons()), Show(*c.icons));
    }
    if (c.channelTexts) {
        EXPECT_EQ(Show(StrList(view.channelTexts.begin() + std::ptrdiff_t(channelTexts0),
                               view.channelTexts.end())),
                  Show(*c.channelTexts));
    }
    if (c.squelch) {
        EXPECT_EQ(Show(frm->SquelchList), Show(*c.squelch));
    }
    if (c.accountNames) {
        EXPECT_EQ(Show(frm->BotData().AccountNameList), Show(*c.accountNames));
    }
    if (c.accountNumbers) {
        EXPECT_EQ(Show(frm->BotData().AccountNumberList), Show(*c.accountNumbers));
    }
    if (c.settingsChanged) {
        EXPECT_EQ(frm->Files().SettingsChanged, *c.settingsChanged);
    }
    if (c.awayDown) {
        EXPECT_EQ(view.Down(Control::btnAway), *c.awayDown);
    }
    if (c.botName) {
        EXPECT_EQ(frm->BotName, *c.botName);
    }
    // The icon list always stays beside the names.
    EXPECT_EQ(frm->lstUser().UserIconList().size(), frm->lstUser().Items().size());
}

INSTANTIATE_TEST_SUITE_P(ChatForm, EventTable, ::testing::ValuesIn(kEventCases),
                         [](const ::testing::TestParamInfo<EventCase> &info) {
                             std::string n;
                             for (const char *p = info.param.name; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return std::to_string(info.index) + "_" + n.substr(0, 60);
                         });

// ---------------------------------------------------------------------------------------
// Start-up and the enabled states of each state.

const Control kLogonControls[] = {
    Control::btnChannel, Control::btnWho,  Control::btnText,
    Control::btnAway,    Control::btnSend, Control::btnEmote,
    Control::btnWhisper, Control::Join1,   Control::ListUsersinChannel1,
    Control::TextFile1};

void ExpectState(const FakeView &v, bool connected, bool loggedOn, const char *state) {
    SCOPED_TRACE(state);
    EXPECT_TRUE(v.IsEnabled(Control::btnConnect));
    EXPECT_TRUE(v.IsEnabled(Control::btnConfigure));
    EXPECT_TRUE(v.IsEnabled(Control::btnExit));
    EXPECT_EQ(v.IsEnabled(Control::btnLogon), connected) << "btnLogon";
    EXPECT_EQ(v.IsEnabled(Control::Logon1), connected) << "Logon1";
    for (Control c : kLogonControls)
        EXPECT_EQ(v.IsEnabled(c), loggedOn) << ControlName(c);
    EXPECT_EQ(v.IsVisible(Control::Image1), loggedOn);
    EXPECT_EQ(v.IsVisible(Control::Label1), loggedOn);
}

TEST_F(ChatFormTest, StartUp) {
    EXPECT_EQ(view.caption, "VelmoChat Version 4.00b");
    EXPECT_EQ(view.status[0], "Not Connected");
    EXPECT_EQ(frm->BotName, "Guest");
    EXPECT_EQ(frm->CurrentChannel, "");
    EXPECT_EQ(frm->UserCount, 0);
    EXPECT_EQ(frm->BotData().MacroList.size(), 26u);
    EXPECT_EQ(frm->BotData().ChannelList.size(), 19u);
    EXPECT_EQ(frm->ChatInterface().Port, 6112);
    EXPECT_EQ(frm->bcChat().FloodInterval(), 1500);
    EXPECT_EQ(view.model, frm.get());
    EXPECT_TRUE(view.showHints);
    EXPECT_FALSE(view.IsVisible(Control::btnChatDown));
    ExpectState(view, false, false, "start");
}

TEST_F(ChatFormTest, ResetUsesTheViewsButtonFont) {
    FakeView v;
    TChatFont font;
    font.Name = "DejaVu Sans";
    font.Size = 9;
    v.buttonFont = font;
    TfrmChatOptions options;
    options.SettingsFile = dir.path() + "/other.ini";
    TfrmChat f(loop, v, std::move(options));
    EXPECT_EQ(f.ChatSettings().ChatFont().Name, "DejaVu Sans");
    EXPECT_EQ(f.ChatSettings().WhisperFont().Size, 9);
}

TEST_F(ChatFormTest, EnabledStatesPerState) {
    conn->FakeConnect();
    ExpectState(view, true, false, "connected");
    frm->btnLogonClick();
    ExpectState(view, true, true, "logged on");
    EXPECT_EQ(view.status[0], "VelmoChat Logged On");
    // "Logging on may take..." comes before the status panel changes.
    EXPECT_LT(
        view.LogIndex("line Chat: Logging on may take up to 30 seconds or more, so be patient."),
        view.LogIndex("status 0: VelmoChat Logged On"));
    frm->btnConnectClick();
    ExpectState(view, false, false, "after disconnect");
    EXPECT_EQ(view.status[0], "Not Connected");
    EXPECT_EQ(view.Texts(ScreenId::ChatScreen).back(), "Disconnected.");
}

TEST_F(ChatFormTest, LogonTexts) {
    frm->btnLogonClick();
    EXPECT_EQ(view.Texts(ScreenId::ChatScreen).back(), "Not connected, connect before logging on.");
    EXPECT_TRUE(conn->sent.empty());

    conn->FakeConnect();
    frm->btnLogonClick();
    ASSERT_EQ(conn->sent.size(), 1u);
    EXPECT_EQ(conn->sent[0], std::string("\x03\x04Guest\r\r\r"));
    const int focus = view.focusCount;
    frm->btnLogonClick();
    EXPECT_EQ(view.Texts(ScreenId::ChatScreen).back(), "Already logged on.");
    EXPECT_EQ(view.focusCount, focus + 1);
    EXPECT_EQ(conn->sent.size(), 1u);
}

TEST_F(ChatFormTest, LogonWhoseSendFails) {
    conn->FakeConnect();
    conn->failSends = true;
    frm->btnLogonClick();
    const StrList expected = {"Send error:  Server may not be responding", "Log on failed"};
    const StrList texts = view.Texts(ScreenId::ChatScreen);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(Show(StrList(texts.end() - 2, texts.end())), Show(expected));
    EXPECT_EQ(view.written[view.written.size() - 2].color1, kError);
    EXPECT_EQ(view.status[0], "Not Connected");
    ExpectState(view, true, false, "log-on failed");
}

// ---------------------------------------------------------------------------------------
// Refused log-on and lost connection.

TEST_F(ChatFormTest, RefusedLogonReturnsToTheStartState) {
    LogOn();
    EXPECT_EQ(view.status[0], "VelmoChat Logged On");
    conn->Receive("Login failed.");
    conn->Receive("");
    conn->Receive("Username: ");
    EXPECT_EQ(Show(view.messages), Show(StrList{kLogonFailedBox}));
    EXPECT_EQ(view.status[0], "Not Connected");
    ExpectState(view, false, false, "refused");
    // A new connection watches for the refusal again.
    conn->FakeConnect();
    frm->btnLogonClick();
    conn->Receive("Login failed.");
    EXPECT_EQ(view.messages.size(), 2u);
}

TEST_F(ChatFormTest, RefusalWhileTheBoxIsOpenGivesOneBoxAndOneDisconnect) {
    LogOn();
    view.whileMessageShown = [this](const std::string &) {
        // The box's own event loop delivers more lines, then the server hangs up.
        conn->Receive("Login failed.");
        conn->Receive("1016 FAIL \"LOGIN INCORRECT\"");
        conn->Lose();
    };
    conn->Receive("Login failed.");
    EXPECT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(conn->disconnects, 1);
    const StrList texts = view.Texts(ScreenId::ChatScreen);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Disconnected."), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Connection closed by server."), 1);
    EXPECT_EQ(view.connectingShown, false); // no new connect attempt started
}

TEST_F(ChatFormTest, LostConnectionDisconnectsAsTheButtonDoes) {
    EnterLobby();
    frm->Player().BatchPlaying = true;
    frm->AwayMode = true;
    view.SetDown(Control::btnAway, true);
    const size_t written0 = view.written.size();

    conn->Lose();

    EXPECT_EQ(
        Show(RenderedSince(written0)),
        Show(StrList{"Chat <Error>Connection closed by server.", "Chat <Info>Disconnected."}));
    EXPECT_EQ(conn->disconnects, 1);
    EXPECT_FALSE(conn->Connected());
    EXPECT_FALSE(conn->LoggedIn());
    EXPECT_EQ(view.status[0], "Not Connected");
    EXPECT_TRUE(frm->UserItems().empty());
    EXPECT_EQ(view.channelText, "");
    EXPECT_FALSE(frm->Player().BatchPlaying);
    EXPECT_FALSE(frm->AwayMode);
    EXPECT_FALSE(view.Down(Control::btnAway));
    ExpectState(view, false, false, "connection lost");
    // Back in the start state, the connect button connects again (no extra disconnect).
    EXPECT_EQ(conn->disconnects, 1);
}

TEST_F(ChatFormTest, AQuickReconnectDoesNotSendTheLostConnectionsQueue) {
    EnterLobby();
    frm->ChatSettings().SetDoResponse(true);
    frm->ChatSettings().SetRespondToPhrases(true);
    frm->BotData().PhraseList = {"ping"};
    frm->BotData().PhraseResponses = {StrList{"pong <USER>"}, StrList{""}, StrList{""}};
    loop.advance(3000); // an idle tick: the next line goes out at once
    const size_t sent0 = conn->sent.size();
    for (const char *who : {"Ann", "Bob", "Cy"})
        conn->Receive(std::string("1005 TALK ") + who + " 0010 \"ping\"");
    ASSERT_EQ(frm->bcChat().QueuedLines(), 2u);

    // The server goes, and the next connection is made before the flood
    // timer's next tick.
    conn->Lose();
    conn->FakeConnect();
    frm->btnLogonClick();
    conn->Receive("2010 NAME Me");
    conn->Receive("1005 TALK Dee 0010 \"ping\"");
    loop.advance(10000);

    StrList sent(conn->sent.begin() + static_cast<long>(sent0), conn->sent.end());
    std::erase_if(sent, [](const std::string &t) { return t.find("pong") == std::string::npos; });
    EXPECT_EQ(Show(sent), Show(StrList{"pong Ann\r", "pong Dee\r"}));
}

// ---------------------------------------------------------------------------------------
// Sending and echo.

TEST_F(ChatFormTest, SendBeforeLogonDoesNothing) {
    conn->FakeConnect();
    view.entry = "hello";
    const int focus = view.focusCount;
    frm->btnSendClick();
    EXPECT_TRUE(conn->sent.empty());
    EXPECT_EQ(view.entry, "hello");
    EXPECT_EQ(view.focusCount, focus);
}

TEST_F(ChatFormTest, SendAndEcho) {
    EnterLobby();
    conn->sent.clear();
    const size_t written0 = view.written.size();

    const int focus = view.focusCount;
    view.entry = "";
    frm->btnSendClick(); // empty entry: only the focus
    EXPECT_EQ(view.focusCount, focus + 1);

    view.entry = "hello all";
    frm->btnSendClick();
    EXPECT_EQ(view.entry, "");
    view.entry = "/join Backroom";
    EXPECT_TRUE(frm->edEntryKeyDown(KeyPress{Key::Enter}));
    Flush();

    EXPECT_EQ(Show(conn->sent), Show(StrList{"hello all\r", "/join Backroom\r"}));
    EXPECT_EQ(Show(RenderedSince(written0)), Show(StrList{"Chat <YourName><Me> |<Text>hello all"}));
    EXPECT_EQ(view.entry, "");
    EXPECT_EQ(view.focusCount, focus + 3);
}

TEST_F(ChatFormTest, WhisperLockMakesEnterWhisper) {
    EnterLobby();
    conn->sent.clear();
    view.SetDown(Control::btnLock, true);

    const size_t chatLines = view.Texts(ScreenId::ChatScreen).size();
    view.entry = "secret";
    frm->edEntryKeyDown(KeyPress{Key::Enter}); // nobody selected
    EXPECT_EQ(Show(RenderedSince(view.written.size() - 1)),
              Show(StrList{"Whisper <Info>No User Selected."}));
    EXPECT_EQ(view.entry, "secret");

    view.selection[ListId::lstUser] = 1;
    frm->edEntryKeyDown(KeyPress{Key::Enter});
    view.entry = "";
    frm->btnSendClick(); // an empty line is whispered too
    Flush();
    EXPECT_EQ(Show(conn->sent), Show(StrList{"/msg Bob secret\r", "/msg Bob \r"}));
    EXPECT_EQ(view.Texts(ScreenId::ChatScreen).size(), chatLines); // whispers are not echoed
}

TEST_F(ChatFormTest, SendErrorLine) {
    EnterLobby();
    conn->failSends = true;
    view.entry = "hi";
    frm->btnSendClick();
    const WrittenLine &first =
        *std::find_if(view.written.rbegin(), view.written.rend(), [](const WrittenLine &l) {
            return l.text1 == "Send error:  Server may not be responding";
        });
    EXPECT_EQ(first.color1, kError);
}

// ---------------------------------------------------------------------------------------
// Keys.

TEST_F(ChatFormTest, KeysMoveTheSelectionWithWrapAround) {
    EnterLobby();
    conn->Receive("1001 USER Cid 0010 [CHAT]");
    frm->BotData().CustomUserList = {"Ann", "Zed"};
    auto &sel = view.selection;

    frm->FormKeyDown(KeyPress{Key::PageDown}); // nothing selected: nothing happens
    EXPECT_EQ(sel[ListId::lstUser], -1);
    EXPECT_EQ(sel[ListId::lstDef], -1);

    sel[ListId::lstUser] = 0;
    frm->FormKeyDown(KeyPress{Key::Up});
    EXPECT_EQ(sel[ListId::lstUser], 2); // first -> last
    frm->FormKeyDown(KeyPress{Key::Down});
    EXPECT_EQ(sel[ListId::lstUser], 0); // last -> first
    frm->FormKeyDown(KeyPress{Key::Down});
    EXPECT_EQ(sel[ListId::lstUser], 1);

    frm->FormKeyDown(KeyPress{Key::PageDown}); // lstUser -> first lstDef entry
    EXPECT_EQ(sel[ListId::lstUser], -1);
    EXPECT_EQ(sel[ListId::lstDef], 0);
    frm->FormKeyDown(KeyPress{Key::Up});
    EXPECT_EQ(sel[ListId::lstDef], 1);
    frm->FormKeyDown(KeyPress{Key::PageUp}); // lstDef -> first lstUser entry
    EXPECT_EQ(sel[ListId::lstDef], -1);
    EXPECT_EQ(sel[ListId::lstUser], 0);

    // Into an empty list: no selection rather than a row that is not there.
    frm->BotData().CustomUserList.clear();
    frm->FormKeyDown(KeyPress{Key::PageDown});
    EXPECT_EQ(sel[ListId::lstUser], -1);
    EXPECT_EQ(sel[ListId::lstDef], -1);

    EXPECT_TRUE(frm->edEntryKeyDown(KeyPress{Key::Up}));
    EXPECT_TRUE(frm->edEntryKeyDown(KeyPress{Key::Down}));
    EXPECT_FALSE(frm->edEntryKeyDown(KeyPress{Key::Letter, 'A'}));
}

TEST_F(ChatFormTest, EscapeAndExitAskTheWindowToClose) {
    frm->FormKeyDown(KeyPress{Key::Escape});
    frm->btnExitClick();
    EXPECT_EQ(view.closeRequests, 2);
}

// ---------------------------------------------------------------------------------------
// Screens.

TEST_F(ChatFormTest, WriteLineUsesTheScreensFontAndBackground) {
    TChatSettings &s = frm->ChatSettings();
    TChatFont chat, whisper;
    chat.Name = "ChatFace";
    whisper.Name = "WhisperFace";
    s.SetChatFont(chat);
    s.SetWhisperFont(whisper);
    s.SetChatBackground(0x010101);
    s.SetWhisperBackground(0x020202);
    frm->WriteLine(ScreenId::ChatScreen, "a", "b", "c", 1, 2, 3);
    frm->WriteLine(ScreenId::WhisperScreen, "w", kInfo);
    ASSERT_EQ(view.written.size() >= 2, true);
    const WrittenLine &a = view.written[view.written.size() - 2];
    const WrittenLine &w = view.written.back();
    EXPECT_EQ(a.font.Name, "ChatFace");
    EXPECT_EQ(a.background, 0x010101);
    EXPECT_EQ(a.Text(), "abc");
    EXPECT_EQ(w.font.Name, "WhisperFace");
    EXPECT_EQ(w.background, 0x020202);
}

TEST_F(ChatFormTest, ScrollBackViews) {
    frm->WriteLine(ScreenId::ChatScreen, "one", kInfo);
    frm->WriteLine(ScreenId::ChatScreen, "two", kInfo);
    frm->btnChatUpClick();
    EXPECT_EQ(Show(view.history[ScreenId::ChatScreen]), Show(StrList{"one", "two", ""}));
    EXPECT_EQ(view.historyTextColor[ScreenId::ChatScreen], kText);
    EXPECT_FALSE(view.IsVisible(Control::btnChatUp));
    EXPECT_TRUE(view.IsVisible(Control::btnChatDown));
    const int focus = view.focusCount;
    frm->btnChatDownClick();
    EXPECT_EQ(view.history.count(ScreenId::ChatScreen), 0u);
    EXPECT_TRUE(view.IsVisible(Control::btnChatUp));
    EXPECT_FALSE(view.IsVisible(Control::btnChatDown));
    EXPECT_EQ(view.focusCount, focus + 1);

    frm->btnWhisperUpClick();
    EXPECT_EQ(Show(view.history[ScreenId::WhisperScreen]), Show(StrList{""}));
    EXPECT_EQ(view.historyTextColor[ScreenId::WhisperScreen], kWhisper);
    frm->btnWhisperDownClick();
    EXPECT_EQ(view.history.count(ScreenId::WhisperScreen), 0u);

    frm->ClearChatScreen1Click();
    EXPECT_TRUE(view.Texts(ScreenId::ChatScreen).empty());
}

TEST_F(ChatFormTest, UserListModelForThePainter) {
    EnterLobby();
    EXPECT_TRUE(frm->ChatIcons());
    frm->ChatSettings().SetChatIcons(false);
    EXPECT_FALSE(view.model->ChatIcons());
    frm->SquelchList = {"BOB"};
    EXPECT_EQ(view.model->UserIcon(1), 6);
    EXPECT_EQ(view.model->UserIcon(7), 0); // no entry there
    frm->BotData().CustomUserList = {"Ann"};
    EXPECT_EQ(Show(view.model->CustomItems()), Show(StrList{"Ann"}));
}

TEST_F(ChatFormTest, ServerAddressWithPort) {
    struct {
        const char *server;
        const char *address;
        int port;
    } const cases[] = {{"chat.example.org", "chat.example.org", 6112},
                       {"chat.example.org:7000", "chat.example.org", 7000},
                       {"127.0.0.1:65535", "127.0.0.1", 65535},
                       {"host:0", "host:0", 6112},
                       {"host:70000", "host:70000", 6112},
                       {"host:", "host:", 6112},
                       {"host:12ab", "host:12ab", 6112}};
    for (const auto &c : cases) {
        frm->SetServer(c.server);
        EXPECT_EQ(frm->ChatInterface().Address, c.address) << c.server;
        EXPECT_EQ(frm->ChatInterface().Port, c.port) << c.server;
    }
    frm->SetServer("h:7000");
    EXPECT_EQ(frm->Server(), "h:7000");
    frm->SetServer("h");
    EXPECT_EQ(frm->Server(), "h");
}

// ---------------------------------------------------------------------------------------
// Connecting over loopback: success, cancel, time-out.

// A listening socket on 127.0.0.1 on a port the system picked.
class Listener {
  public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
            ::listen(fd_, 4) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len))
            return;
        port_ = ntohs(a.sin_port);
    }
    ~Listener() {
        if (peer_ >= 0)
            ::close(peer_);
        if (fd_ >= 0)
            ::close(fd_);
    }
    uint16_t port() const { return port_; }
    // Closes the listening socket: its port then refuses connections.
    void stopListening() {
        ::close(fd_);
        fd_ = -1;
    }
    bool accept() {
        peer_ = ::accept(fd_, nullptr, nullptr);
        return peer_ >= 0;
    }
    // Reads until n bytes came (bounded by a receive time-out).
    std::string read(size_t n) {
        timeval tv{5, 0};
        ::setsockopt(peer_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        std::string r;
        char buf[256];
        while (r.size() < n) {
            const ssize_t got = ::recv(peer_, buf, sizeof buf, 0);
            if (got <= 0)
                break;
            r.append(buf, size_t(got));
        }
        return r;
    }

  private:
    int fd_ = -1;
    int peer_ = -1;
    uint16_t port_ = 0;
};

TEST_F(ChatFormTest, ConnectLogOnAndDisconnectOverLoopback) {
    Listener server;
    ASSERT_NE(server.port(), 0);
    frm->SetServer("127.0.0.1:" + std::to_string(server.port()));

    frm->btnConnectClick();

    // The dialog first, then the window disabled while Connect runs.
    const size_t shown = view.LogIndex("connecting: (127.0.0.1)");
    ASSERT_NE(shown, size_t(-1));
    EXPECT_EQ(view.log[shown + 1], "window disabled");
    EXPECT_TRUE(view.windowEnabled);
    EXPECT_FALSE(view.connectingShown);
    EXPECT_EQ(view.connectingCloses, 1);
    EXPECT_TRUE(frm->ConnectingCloseAllowed());
    EXPECT_TRUE(view.Down(Control::btnConnect));
    EXPECT_EQ(view.status[0], "VelmoChat Connected");
    EXPECT_LT(view.LogIndex("enable btnLogon 1"), view.LogIndex("line Chat: Connected."));
    ExpectState(view, true, false, "connected");

    ASSERT_TRUE(server.accept());
    frm->bcChat().UserName = "Ann";
    frm->bcChat().Password = "pw";
    frm->btnLogonClick();
    EXPECT_EQ(server.read(10), std::string("\x03\x04"
                                           "Ann\rpw\r\r"));
    ExpectState(view, true, true, "logged on");

    frm->btnConnectClick();
    EXPECT_EQ(view.Texts(ScreenId::ChatScreen).back(), "Disconnected.");
    ExpectState(view, false, false, "disconnected");
}

TEST_F(ChatFormTest, CancelledConnect) {
    Listener refused;
    const uint16_t port = refused.port();
    refused.stopListening();
    frm->SetServer("127.0.0.1:" + std::to_string(port));
    // A refused connection leaves the attempt waiting for its time-out: long
    // enough to try the button and the dialog's close box, then cancel.
    int idles = 0;
    bool closeRefused = true;
    loop.onIdle = [&] {
        if (!frm->ChatInterface().Connecting() || !view.connectingShown)
            return;
        if (++idles < 3) {
            EXPECT_FALSE(view.windowEnabled);
            frm->btnConnectClick(); // ignored while the attempt runs
            view.CloseConnecting(); // the close box does nothing yet
            closeRefused = closeRefused && view.connectingShown && !frm->ConnectingCloseAllowed();
            return;
        }
        frm->btnCancelClick();
    };
    frm->btnConnectClick();
    loop.onIdle = nullptr;
    EXPECT_GE(idles, 3);
    EXPECT_TRUE(closeRefused);
    EXPECT_EQ(std::count_if(view.log.begin(), view.log.end(),
                            [](const std::string &e) { return e.starts_with("connecting: "); }),
              1);
    EXPECT_EQ(view.Texts(ScreenId::ChatScreen).back(), "Failed to connect.");
    EXPECT_EQ(view.written.back().color1, kInfo);
    EXPECT_FALSE(view.Down(Control::btnConnect));
    EXPECT_TRUE(view.messages.empty());
    EXPECT_TRUE(view.windowEnabled);
    EXPECT_FALSE(view.connectingShown);
    EXPECT_EQ(view.status[0], "Not Connected");
    ExpectState(view, false, false, "cancelled");
}

TEST_F(ChatFormTest, ConnectTimesOutOnTheManualClock) {
    Listener refused;
    const uint16_t port = refused.port();
    refused.stopListening();
    frm->SetServer("127.0.0.1:" + std::to_string(port));
    int64_t started = loop.nowMs();
    loop.onIdle = [&] { loop.advance(500); };
    frm->btnConnectClick();
    loop.onIdle = nullptr;
    EXPECT_EQ(Show(view.messages), Show(StrList{"No response from server."}));
    EXPECT_LT(view.LogIndex("message: No response from server."),
              view.LogIndex("line Chat: Failed to connect."));
    EXPECT_GE(loop.nowMs() - started, 10000);
    EXPECT_LE(loop.nowMs() - started, 12000);
    EXPECT_FALSE(view.connectingShown);
    EXPECT_TRUE(view.windowEnabled);
    ExpectState(view, false, false, "timed out");
}

} // namespace
} // namespace velmo::test
