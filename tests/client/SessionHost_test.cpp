// TfrmChat and its SessionHost: the window's own answers to the bot's "/close"
// and URL offers, and a host of another mode (as the headless bot installs)
// that receives the bot's requests and the session's events instead.
#include "client/ChatForm.h"
#include "client/FakeConnection.h"
#include "client/FakeView.h"
#include "platform/StandaloneLoop.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace velmo::test {
namespace {

class RecordingSession final : public SessionHost {
  public:
    std::vector<std::string> calls;
    void RequestClose(const std::string &owner) override { calls.push_back("close " + owner); }
    void OfferUrl(const std::string &user, const std::string &address) override {
        calls.push_back("url " + user + " " + address);
    }
    void LoggedOn(const std::string &name) override { calls.push_back("logged on " + name); }
    void ChannelEntered(const std::string &channel) override {
        calls.push_back("channel " + channel);
    }
    void Disconnected() override { calls.push_back("disconnected"); }
    void ConnectionLost() override { calls.push_back("lost"); }
};

class SessionHostTest : public ::testing::Test {
  protected:
    SessionHostTest() {
        auto c = std::make_unique<FakeConnection>(loop);
        conn = c.get();
        TfrmChatOptions options;
        options.Connection = std::move(c);
        options.SettingsFile = dir / "VelmoChat.ini";
        frm = std::make_unique<TfrmChat>(loop, view, std::move(options));
        frm->BotData().OwnerList = {"Boss"};
        frm->ChatSettings().SetAcceptUrls(true);
    }
    void LogOn() {
        conn->FakeConnect();
        frm->btnLogonClick();
    }

    testing::TempDir dir;
    StandaloneLoop loop{StandaloneLoop::ClockKind::Manual};
    FakeView view;
    FakeConnection *conn = nullptr;
    std::unique_ptr<TfrmChat> frm;
};

TEST_F(SessionHostTest, TheWindowClosesItsConnectionOnCloseAndAsksAboutAUrl) {
    LogOn();
    conn->Receive("1004 WHISPER Ann 0010 \"/url https://example.com/x\"");
    EXPECT_EQ(view.questions,
              std::vector<std::string>{"Ann has sent the following URL:\rhttps://example.com/x\r"
                                       "Go to URL?"});
    conn->Receive("1004 WHISPER Boss 0010 \"/close\"");
    EXPECT_FALSE(conn->Connected());
    EXPECT_EQ(conn->disconnects, 1);
    // A "/close" handled after the link went down opens no new connection.
    frm->bcChat().ParseLine("1004 WHISPER Boss 0010 \"/close\"");
    EXPECT_FALSE(conn->Connected());
    EXPECT_FALSE(view.connectingShown);
    EXPECT_EQ(conn->disconnects, 1);
}

TEST_F(SessionHostTest, AnotherModeGetsTheRequestsAndTheEventsInstead) {
    RecordingSession session;
    frm->SetSessionHost(&session);
    LogOn();
    for (const char *line :
         {"2010 NAME Bot", "1007 CHANNEL \"Lobby\"", "1004 WHISPER Boss 0010 \"/close\"",
          "1004 WHISPER Ann 0010 \"/url http://example.com\"",
          "1004 WHISPER Ann 0010 \"/url file:///etc/passwd\"", "1004 WHISPER Joe 0010 \"/close\""})
        conn->Receive(line);
    // The host decides what "/close" means: the connection is still there.
    EXPECT_TRUE(conn->Connected());
    EXPECT_TRUE(view.questions.empty());
    conn->Lose();
    EXPECT_EQ(session.calls,
              (std::vector<std::string>{"logged on Bot", "channel Lobby", "close Boss",
                                        "url Ann http://example.com", "disconnected", "lost"}));
    // Only web addresses are offered; the other one is reported by the engine.
    EXPECT_TRUE(std::any_of(view.written.begin(), view.written.end(), [](const WrittenLine &l) {
        return l.text1 == "Ann has sent the following URL: file:///etc/passwd";
    }));

    // Without it the window's answers are back.
    frm->SetSessionHost(nullptr);
    LogOn();
    conn->Receive("1004 WHISPER Boss 0010 \"/close\"");
    EXPECT_FALSE(conn->Connected());
    EXPECT_EQ(session.calls.size(), 6u);
}

} // namespace
} // namespace velmo::test
