// The main window's web side without a toolkit: Send URL from both user
// lists, the launch window's pictures through the registry stand-in, the tool
// strip through a save and a load of the chat file, the service's site, help
// and about.
#include "bot/ChatFiles.h"
#include "client/ChatForm.h"
#include "client/FakeConnection.h"
#include "client/FakeShell.h"
#include "client/FakeView.h"
#include "client/HelpTopics.h"
#include "client/UrlSend.h"
#include "platform/StandaloneLoop.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace velmo::test {
namespace {

constexpr TColor kInfo = 0x000011;

class ChatFormWebTest : public ::testing::Test {
  protected:
    ChatFormWebTest() {
        auto c = std::make_unique<FakeConnection>(loop);
        conn = c.get();
        TfrmChatOptions options;
        options.Connection = std::move(c);
        options.SettingsFile = dir / "VelmoChat.ini";
        options.Desktop = &shell;
        frm = std::make_unique<TfrmChat>(loop, view, std::move(options));
        frm->ChatSettings().SetInfoColor(kInfo);
    }

    // Logged on as Me in Lobby with Me and Bob listed; Ann on the custom list.
    void EnterLobby() {
        conn->FakeConnect();
        frm->btnLogonClick();
        Flush();
        for (const char *line : {"2010 NAME Me", "1007 CHANNEL \"Lobby\"",
                                 "1001 USER Me 0010 [CHAT]", "1001 USER Bob 0010 [STAR]"})
            conn->Receive(line);
        frm->BotData().CustomUserList = {"Ann", "Cid"};
        frm->CustomUserListChanged();
        conn->sent.clear();
    }
    void Flush() {
        for (int i = 0; i < 100 && frm->bcChat().QueuedLines() > 0; ++i)
            loop.advance(1500);
    }
    void WriteRegistry(const std::string &content) {
        std::ofstream(dir / "registry.ini", std::ios::binary) << content;
    }

    testing::TempDir dir;
    StandaloneLoop loop{StandaloneLoop::ClockKind::Manual};
    FakeView view;
    FakeShell shell;
    FakeConnection *conn = nullptr;
    std::unique_ptr<TfrmChat> frm;
};

TEST_F(ChatFormWebTest, SendUrlOpensTheDialogForTheSelectedEntryOfItsList) {
    EnterLobby();
    // Nothing selected: nothing happens.
    frm->SendURL1Click();
    frm->SendURL2Click();
    EXPECT_TRUE(view.sendUrlDialogs.empty());

    view.selection[ListId::lstUser] = 1;
    frm->SendURL1Click();
    view.selection[ListId::lstUser] = -1;
    view.selection[ListId::lstDef] = 1;
    frm->SendURL2Click();
    // Each menu takes its own list's entry.
    frm->SendURL1Click();
    EXPECT_EQ(view.sendUrlDialogs, (std::vector<std::string>{"Bob", "Cid"}));
}

TEST_F(ChatFormWebTest, OkSendsThePeerUrlLineAndReportsIt) {
    EnterLobby();
    EXPECT_EQ(frm->SendUrl("Bob", "example.com/page"), "");
    EXPECT_EQ(frm->SendUrl("Bob", "https://example.com/"), "");
    Flush();
    EXPECT_EQ(conn->sent, (std::vector<std::string>{"/msg Bob /url http://example.com/page\r",
                                                    "/msg Bob /url https://example.com/\r"}));
    const WrittenLine &last = view.written.back();
    EXPECT_EQ(last.screen, ScreenId::ChatScreen);
    EXPECT_EQ(last.Text(), "URL has been sent to Bob.");
    EXPECT_EQ(last.color1, kInfo);

    // The server's echo of our own peer URL line stays off the whisper screen.
    conn->Receive("1010 WHISPER Bob 0010 \"/url http://example.com/page\"");
    EXPECT_TRUE(view.Texts(ScreenId::WhisperScreen).empty());
}

TEST_F(ChatFormWebTest, AnUnsafeAddressIsRefusedAndNothingIsSent) {
    EnterLobby();
    const size_t lines = view.written.size();
    EXPECT_EQ(frm->SendUrl("Bob", "http://a.com\r/quit"), kUrlRefusedText);
    EXPECT_EQ(frm->SendUrl("Bob", "http://a b.com"), kUrlRefusedText);
    Flush();
    EXPECT_TRUE(conn->sent.empty());
    EXPECT_EQ(view.written.size(), lines);
}

TEST_F(ChatFormWebTest, NotConnectedTheReportIsWrittenAllTheSame) {
    EXPECT_EQ(frm->SendUrl("Bob", "a.com"), "");
    EXPECT_EQ(view.written.back().Text(), "URL has been sent to Bob.");
}

TEST_F(ChatFormWebTest, TheToolStripStateSurvivesASaveAndALoad) {
    frm->FormShow();
    const std::string chatFile = dir / "strip.cht";
    frm->Files().SettingsChanged = false;
    frm->btnMinimizeClick();
    EXPECT_EQ(view.toolBarShown, false);
    EXPECT_FALSE(frm->ChatSettings().ShowToolBar());
    // Changing it alone is not a change that asks to be saved.
    EXPECT_FALSE(frm->Files().SettingsChanged);
    EXPECT_EQ(view.log.back(), "focus");
    view.saveAnswers = {chatFile};
    frm->SaveAs1Click();
    ASSERT_TRUE(view.messages.empty());

    frm->btnToolsClick();
    EXPECT_EQ(view.toolBarShown, true);
    EXPECT_TRUE(frm->ChatSettings().ShowToolBar());
    EXPECT_FALSE(frm->Files().SettingsChanged);

    view.openAnswers = {chatFile};
    frm->Open1Click();
    ASSERT_TRUE(view.messages.empty());
    EXPECT_EQ(view.toolBarShown, false);
    EXPECT_FALSE(frm->ChatSettings().ShowToolBar());

    // And a file saved with the strip shown brings it back.
    frm->btnToolsClick();
    frm->SaveConfig1Click();
    frm->btnMinimizeClick();
    view.openAnswers = {chatFile};
    frm->Open1Click();
    EXPECT_EQ(view.toolBarShown, true);
}

TEST_F(ChatFormWebTest, TheServicesSiteHelpAboutAndTheLaunchWindow) {
    frm->Image1Click();
    EXPECT_EQ(shell.opened, (std::vector<std::string>{kServiceSite}));
    frm->btnHelpClick();
    EXPECT_EQ(view.helpTopics, (std::vector<int>{kMainScreenHelp}));
    frm->btnAboutClick();
    EXPECT_EQ(view.aboutBoxes, 1);
    frm->btnLaunchClick();
    EXPECT_EQ(view.launchWindowShows, 1);
    EXPECT_EQ(std::string(kServiceSite).rfind("https://", 0), 0u);
    EXPECT_EQ(std::string(kMakerSite).rfind("https://", 0), 0u);
}

TEST_F(ChatFormWebTest, ReceivedAddressesOpenThroughTheSameShell) {
    EnterLobby();
    frm->ChatSettings().SetAcceptUrls(true);
    view.yesNoAnswers = {true};
    conn->Receive("1004 WHISPER Bob 0010 \"/url https://example.com/\"");
    EXPECT_EQ(shell.opened, (std::vector<std::string>{"https://example.com/"}));
}

// --- the launch window's pictures ------------------------------------------------------------

const char *const kScSection = "[SOFTWARE\\Blizzard Entertainment\\Starcraft\\]\n";
const char *const kDiabloSection = "[SOFTWARE\\Blizzard Entertainment\\archives\\]\n";

struct LaunchCase {
    const char *name;
    std::string registry; // registry.ini's content; "-" for no file, "dir" for a directory
    bool wine;            // wine on PATH
    std::vector<std::string> files; // files that exist
    bool diablo;                    // click imgDiablo (else imgSC)
    std::vector<std::vector<std::string>> started;
    std::vector<std::string> messages;
};

TEST_F(ChatFormWebTest, TheGamesAreFoundThroughTheRegistryStandIn) {
    const std::string sc = std::string(kScSection) + "Program=/g/sc/StarCraft.exe\n";
    const std::string diablo = std::string(kDiabloSection) + "DiabloInstall=/g/d/\n";
    const LaunchCase cases[] = {
        {"starcraft under wine", sc, true, {}, false, {{"wine", "/g/sc/StarCraft.exe"}}, {}},
        {"starcraft without wine", sc, false, {}, false, {}, {}},
        {"native starcraft",
         std::string(kScSection) + "Program=/opt/sc/starcraft\n",
         false,
         {},
         false,
         {{"/opt/sc/starcraft"}},
         {}},
        {"exe in capitals",
         std::string(kScSection) + "Program=/g/SC/STARCRAFT.EXE\n",
         true,
         {},
         false,
         {{"wine", "/g/SC/STARCRAFT.EXE"}},
         {}},
        {"no registry file", "-", true, {}, false, {}, {}},
        {"no starcraft key", diablo, true, {}, false, {}, {}},
        {"no program value", std::string(kScSection) + "Path=/g/sc/\n", true, {}, false, {}, {}},
        {"empty program value", std::string(kScSection) + "Program=\n", true, {}, false, {}, {}},
        {"unreadable registry", "dir", true, {}, false, {}, {kStarcraftNotFound}},
        {"diablo installed",
         diablo,
         true,
         {"/g/d/Diablo.exe"},
         true,
         {{"wine", "/g/d/Diablo.exe"}},
         {}},
        {"diablo without wine", diablo, false, {"/g/d/Diablo.exe"}, true, {}, {}},
        {"diablo program missing", diablo, true, {}, true, {}, {kDiabloNotFound}},
        // No separator is put in: the name is glued to the last directory's.
        {"diablo without trailing slash",
         std::string(kDiabloSection) + "DiabloInstall=/g/d\n",
         true,
         {"/g/d/Diablo.exe"},
         true,
         {},
         {kDiabloNotFound}},
        {"no diablo key", sc, true, {"/g/d/Diablo.exe"}, true, {}, {}},
        {"no diablo value", std::string(kDiabloSection) + "Other=/g/d/\n", true, {}, true, {}, {}},
        {"diablo unreadable registry", "dir", true, {}, true, {}, {kDiabloNotFound}},
    };
    for (const LaunchCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::remove((dir / "registry.ini").c_str());
        ::rmdir((dir / "registry.ini").c_str());
        if (c.registry == "dir")
            ASSERT_EQ(::mkdir((dir / "registry.ini").c_str(), 0700), 0);
        else if (c.registry != "-")
            WriteRegistry(c.registry);
        shell.started.clear();
        shell.onPath.clear();
        if (c.wine)
            shell.onPath.insert("wine");
        shell.files = {c.files.begin(), c.files.end()};
        view.messages.clear();

        if (c.diablo)
            frm->Launcher().imgDiabloClick();
        else
            frm->Launcher().imgSCClick();
        EXPECT_EQ(shell.started, c.started);
        EXPECT_EQ(view.messages, c.messages);
        EXPECT_TRUE(shell.opened.empty());
    }
}

TEST_F(ChatFormWebTest, TheWebPicturesOpenTheTwoSites) {
    frm->Launcher().imgBlizzardClick();
    frm->Launcher().imgBattlenetClick();
    EXPECT_EQ(shell.opened, (std::vector<std::string>{kMakerSite, kServiceSite}));
    EXPECT_TRUE(shell.started.empty());
    EXPECT_TRUE(view.messages.empty());
}

} // namespace
} // namespace velmo::test
