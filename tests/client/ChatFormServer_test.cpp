// The main window against the local chat server over real TCP on loopback:
// connect, log on, the user list, talk both ways, whispers, a kick and the
// rejoin, and a refused log-on.
#include "client/ChatForm.h"
#include "client/FakeView.h"
#include "platform/StandaloneLoop.h"
#include "support/LineClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#ifdef VELMO_CHAT_SERVER

namespace velmo::test {
namespace {

using Clock = std::chrono::steady_clock;

bool Has(const std::vector<std::string> &list, const std::string &item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

std::string Joined(const std::vector<std::string> &lines) {
    std::string r;
    for (const std::string &l : lines)
        r += "  " + l + "\n";
    return r;
}

class ChatFormServerTest : public ::testing::Test {
  protected:
    void Start(std::vector<std::string> serverArgs = {"--channel", "Lobby"}) {
        server = std::make_unique<ChatServerProcess>(std::move(serverArgs));
        ASSERT_TRUE(server->started()) << server->error();
        TfrmChatOptions options;
        options.SettingsFile = settingsFile;
        frm = std::make_unique<TfrmChat>(loop, view, std::move(options));
        frm->SetServer("127.0.0.1:" + std::to_string(server->port()));
    }
    ~ChatFormServerTest() override {
        frm.reset();
        std::error_code ec;
        std::filesystem::remove(settingsFile, ec);
    }

    // Runs the window's loop until pred holds or 5 s have passed.
    template <class Pred> bool PumpUntil(Pred pred, int timeoutMs = 5000) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!pred()) {
            if (Clock::now() >= deadline)
                return false;
            loop.processPending(20);
        }
        return true;
    }
    // Runs the loop until the client has received a line containing needle.
    bool PumpUntilReceived(LineClient &client, const std::string &needle) {
        return PumpUntil([&] {
            while (client.readLine(0)) {
            }
            for (const std::string &l : client.transcript())
                if (l.find(needle) != std::string::npos)
                    return true;
            return false;
        });
    }
    std::vector<std::string> Chat() const { return view.Texts(ScreenId::ChatScreen); }
    std::vector<std::string> Whispers() const { return view.Texts(ScreenId::WhisperScreen); }
    std::string Screens() const {
        return "chat screen:\n" + Joined(Chat()) + "whisper screen:\n" + Joined(Whispers());
    }

    std::string settingsFile = (std::filesystem::temp_directory_path() /
                                ("velmo-client-server-" + std::to_string(::getpid()) + ".ini"))
                                   .string();
    StandaloneLoop loop{StandaloneLoop::ClockKind::Real};
    FakeView view;
    std::unique_ptr<ChatServerProcess> server;
    std::unique_ptr<TfrmChat> frm;
};

TEST_F(ChatFormServerTest, TalkWhisperKickAndRejoin) {
    Start();
    // Ann is first in the channel, so she is its operator.
    LineClient ann(server->port());
    ASSERT_TRUE(ann.logOn("Ann")) << ann.transcriptText();
    ASSERT_TRUE(ann.waitFor("1001 USER Ann")) << ann.transcriptText();

    frm->bcChat().UserName = "Bot";
    frm->btnConnectClick();
    ASSERT_TRUE(frm->ChatInterface().Connected()) << Screens();
    EXPECT_EQ(view.status[0], "VelmoChat Connected");
    frm->btnLogonClick();
    EXPECT_EQ(view.status[0], "VelmoChat Logged On");

    // Both of us are listed: Ann as the operator, ourselves as a chat user.
    ASSERT_TRUE(PumpUntil([&] { return frm->UserItems().size() == 2; })) << Screens();
    EXPECT_EQ(frm->BotName, "Bot");
    EXPECT_EQ(frm->CurrentChannel, "Lobby");
    EXPECT_TRUE(Has(frm->UserItems(), "Ann"));
    EXPECT_TRUE(Has(frm->UserItems(), "Bot"));
    const auto ann_ = std::find(frm->UserItems().begin(), frm->UserItems().end(), "Ann") -
                      frm->UserItems().begin();
    EXPECT_EQ(frm->UserIcon(size_t(ann_)), 4);
    EXPECT_EQ(view.channelText, "Lobby (2)");
    ASSERT_TRUE(ann.waitFor("1002 JOIN Bot")) << ann.transcriptText();

    // Talk both ways.
    ASSERT_TRUE(ann.sendLine("hello bot"));
    ASSERT_TRUE(PumpUntil([&] { return Has(Chat(), "<Ann> hello bot"); })) << Screens();
    view.entry = "hi ann";
    frm->btnSendClick();
    EXPECT_TRUE(Has(Chat(), "<Bot> hi ann"));
    ASSERT_TRUE(PumpUntilReceived(ann, "1005 TALK Bot 0010 \"hi ann\"")) << ann.transcriptText();

    // Whispers both ways; the server's echo of ours is what we show.
    ASSERT_TRUE(ann.sendLine("/w Bot psst"));
    ASSERT_TRUE(PumpUntil([&] { return Has(Whispers(), "<FROM: Ann> psst"); })) << Screens();
    view.selection[ListId::lstUser] = int(ann_);
    view.entry = "back at you";
    frm->btnWhisperClick();
    ASSERT_TRUE(PumpUntilReceived(ann, "1004 WHISPER Bot 0010 \"back at you\""))
        << ann.transcriptText();
    ASSERT_TRUE(PumpUntil([&] { return Has(Whispers(), "<TO: Ann> back at you"); })) << Screens();

    // Ann kicks us; we go back to Lobby on our own.
    ASSERT_TRUE(ann.sendLine("/kick Bot"));
    ASSERT_TRUE(PumpUntil([&] { return Has(Chat(), "Rejoining Lobby"); })) << Screens();
    ASSERT_TRUE(PumpUntilReceived(ann, "has been kicked by Ann")) << ann.transcriptText();
    ASSERT_TRUE(PumpUntil([&] {
        return frm->CurrentChannel == "Lobby" && frm->UserItems().size() == 2;
    })) << Screens();
    size_t joins = 0;
    PumpUntil([&] {
        while (ann.readLine(0)) {
        }
        joins = size_t(
            std::count_if(ann.transcript().begin(), ann.transcript().end(),
                          [](const std::string &l) { return l.starts_with("1002 JOIN Bot "); }));
        return joins == 2;
    });
    EXPECT_EQ(joins, 2u) << ann.transcriptText();

    frm->btnConnectClick();
    EXPECT_FALSE(frm->ChatInterface().Connected());
    EXPECT_EQ(Chat().back(), "Disconnected.");
    ASSERT_TRUE(ann.waitFor("1003 LEAVE Bot")) << ann.transcriptText();
}

TEST_F(ChatFormServerTest, RefusedLogonShowsTheBoxAndDisconnects) {
    const std::string accounts = settingsFile + ".accounts";
    {
        std::ofstream f(accounts);
        f << "Ann secret\n";
    }
    Start({"--channel", "Lobby", "--accounts", accounts});
    frm->bcChat().UserName = "Ann";
    frm->bcChat().Password = "wrong";
    frm->btnConnectClick();
    ASSERT_TRUE(frm->ChatInterface().Connected()) << Screens();
    frm->btnLogonClick();
    ASSERT_TRUE(PumpUntil([&] { return !view.messages.empty(); })) << Screens();
    EXPECT_EQ(view.messages[0].substr(0, 14), "Log on failed.");
    EXPECT_FALSE(frm->ChatInterface().Connected());
    EXPECT_EQ(view.status[0], "Not Connected");
    EXPECT_EQ(Chat().back(), "Disconnected.");
    std::filesystem::remove(accounts);
}

TEST_F(ChatFormServerTest, ServerGoingAwayIsALostConnection) {
    Start();
    frm->btnConnectClick();
    ASSERT_TRUE(frm->ChatInterface().Connected()) << Screens();
    frm->btnLogonClick();
    ASSERT_TRUE(PumpUntil([&] { return frm->UserItems().size() == 1; })) << Screens();
    server->stop();
    ASSERT_TRUE(PumpUntil([&] { return !frm->ChatInterface().Connected(); })) << Screens();
    EXPECT_TRUE(Has(Chat(), "Connection closed by server.")) << Screens();
    EXPECT_EQ(Chat().back(), "Disconnected.");
    EXPECT_EQ(view.status[0], "Not Connected");
    EXPECT_TRUE(frm->UserItems().empty());
}

} // namespace
} // namespace velmo::test

#endif // VELMO_CHAT_SERVER
