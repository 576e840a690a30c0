// A TfrmChat over the recording view and the stand-in connection, logged on in
// a channel, for the tests of the window's commands, whisper windows and macros.
#pragma once

#include "client/ChatForm.h"
#include "client/FakeConnection.h"
#include "client/FakeView.h"
#include "platform/StandaloneLoop.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace velmo::test {

class WindowFixture : public ::testing::Test {
  protected:
    static constexpr TColor kInfo = 0x000011, kText = 0x000022, kName = 0x000055,
                            kWhisper = 0x000066, kYourName = 0x000077;

    WindowFixture() {
        auto c = std::make_unique<FakeConnection>(loop);
        conn = c.get();
        TfrmChatOptions options;
        options.Connection = std::move(c);
        options.SettingsFile = dir / "VelmoChat.ini";
        frm = std::make_unique<TfrmChat>(loop, view, std::move(options));
        TChatSettings &s = frm->ChatSettings();
        s.SetInfoColor(kInfo);
        s.SetTextColor(kText);
        s.SetNameColor(kName);
        s.SetWhisperColor(kWhisper);
        s.SetYourNameColor(kYourName);
    }

    // Logged on as Me in Lobby with Me, Bob and Ann listed; lstDef holds Carl and Dora.
    void EnterLobby() {
        conn->FakeConnect();
        frm->btnLogonClick();
        Flush();
        for (const char *line :
             {"2010 NAME Me", "1007 CHANNEL \"Lobby\"", "1001 USER Me 0010 [CHAT]",
              "1001 USER Bob 0010 [STAR]", "1001 USER Ann 0010 [SEXP]"})
            conn->Receive(line);
        frm->BotData().CustomUserList = {"Carl", "Dora"};
        frm->CustomUserListChanged();
        frm->Files().SettingsChanged = false;
        Sent();
    }
    // Lets the flood queue send everything it holds.
    void Flush() {
        for (int i = 0; i < 100 && frm->bcChat().QueuedLines() > 0; ++i)
            loop.advance(1500);
    }
    // What left for the server since the last call, after the queue has run.
    std::vector<std::string> Sent() {
        Flush();
        std::vector<std::string> r(conn->sent.begin() + long(seen_), conn->sent.end());
        seen_ = conn->sent.size();
        return r;
    }
    void Select(ListId list, int index) { view.SetSelection(list, index); }
    bool SettingsChanged() const { return frm->Files().SettingsChanged; }

    velmo::testing::TempDir dir;
    StandaloneLoop loop{StandaloneLoop::ClockKind::Manual};
    FakeView view;
    FakeConnection *conn = nullptr;
    std::unique_ptr<TfrmChat> frm;

  private:
    size_t seen_ = 0;
};

using Lines = std::vector<std::string>;

} // namespace velmo::test
