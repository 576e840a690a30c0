// Whisper windows: find-or-create against always-create, routing of received
// and sent whispers by partner name, closing, sending, colours.
#include "client/WindowFixture.h"
#include "platform/AtomicFile.h"

namespace velmo::test {
namespace {

class WhisperWindowsTest : public WindowFixture {
  protected:
    TWhisperWindows &W() { return frm->Whispers(); }
    Lines Partners() const {
        Lines r;
        for (const TWhisperWindow &w : frm->Whispers().WhisperWindows())
            r.push_back(w.PartnerName);
        return r;
    }
};

TEST_F(WhisperWindowsTest, ChatWindowFindsOrCreatesOnLstUserAndAlwaysCreatesOnLstDef) {
    EnterLobby();
    Select(ListId::lstUser, 1); // Bob
    frm->Commands().ChatWindow1Click();
    frm->Commands().ChatWindow1Click();
    ASSERT_EQ(view.whisperWindowsCreated.size(), 1u);
    const ScreenId bob = view.whisperWindowsCreated[0];
    EXPECT_GE(int(bob), int(ScreenId::FirstWhisperWindow));
    EXPECT_EQ(view.whisperWindows[bob].shows, 2); // the second time brought to the front
    EXPECT_EQ(view.whisperWindows[bob].caption, "Whispers to Bob");
    EXPECT_EQ(view.whisperWindows[bob].status, "Bob");
    EXPECT_TRUE(view.whisperWindows[bob].onTop);

    Select(ListId::lstUser, -1);
    Select(ListId::lstDef, 0); // Carl
    frm->Commands().ChatWindow2Click();
    frm->Commands().ChatWindow2Click();
    EXPECT_EQ(view.whisperWindowsCreated.size(), 3u);
    EXPECT_EQ(Partners(), (Lines{"Bob", "Carl", "Carl"}));
    // Without a selection nothing opens.
    Select(ListId::lstDef, -1);
    frm->Commands().ChatWindow1Click();
    frm->Commands().ChatWindow2Click();
    EXPECT_EQ(view.whisperWindowsCreated.size(), 3u);

    // Find-or-create matches any case, and finds the first such window.
    EXPECT_EQ(W().OpenWhisperWindow("CARL"), view.whisperWindowsCreated[1]);
    EXPECT_EQ(view.whisperWindowsCreated.size(), 3u);
}

TEST_F(WhisperWindowsTest, WhispersGoToTheLastWindowOfTheirUserAnyCaseAndBackAfterClose) {
    EnterLobby();
    const ScreenId older = W().NewWhisperWindow("Bob");
    const ScreenId newer = W().NewWhisperWindow("Bob");
    const ScreenId ann = W().NewWhisperWindow("Ann");
    conn->Receive("1004 WHISPER BOB 0010 \"hi there\"");
    conn->Receive("1010 WHISPER Bob 0010 \"hello\"");
    conn->Receive("1004 WHISPER Carl 0010 \"not yours\"");
    EXPECT_EQ(view.Texts(newer), (Lines{"<FROM: BOB> hi there", "<TO: Bob> hello"}));
    EXPECT_TRUE(view.Texts(older).empty());
    EXPECT_TRUE(view.Texts(ann).empty());
    EXPECT_EQ(view.Texts(ScreenId::WhisperScreen), Lines{"<FROM: Carl> not yours"});
    // Same format and colours as on the whisper screen.
    const WrittenLine &l = view.screens[newer][0];
    EXPECT_EQ(l.color1, kName);
    EXPECT_EQ(l.color2, kWhisper);
    EXPECT_EQ(l.font, frm->ChatSettings().WhisperFont());

    // Closing the newer window takes it off the list: the older one gets the lines.
    W().FormClose(newer);
    EXPECT_TRUE(view.whisperWindows[newer].closed);
    EXPECT_EQ(Partners(), (Lines{"Bob", "Ann"}));
    conn->Receive("1004 WHISPER Bob 0010 \"again\"");
    EXPECT_EQ(view.Texts(older), Lines{"<FROM: Bob> again"});
    // Closing a window twice changes nothing more.
    W().FormClose(newer);
    EXPECT_EQ(view.whisperWindows[newer].closes, 1);

    // With no window left for Bob his whispers are on the whisper screen again.
    W().FormClose(older);
    conn->Receive("1004 WHISPER Bob 0010 \"back\"");
    EXPECT_EQ(view.Texts(ScreenId::WhisperScreen).back(), "<FROM: Bob> back");
    // Opening Bob's window again creates a new one.
    const ScreenId again = W().OpenWhisperWindow("bob");
    EXPECT_NE(again, older);
    EXPECT_NE(again, newer);
}

TEST_F(WhisperWindowsTest, SendingWhispersTheTextAndClearsTheInputLine) {
    EnterLobby();
    const ScreenId bob = W().OpenWhisperWindow("Bob");
    view.whisperWindows[bob].entry = "how are you";
    W().btnSendClick(bob);
    view.whisperWindows[bob].entry.clear();
    W().btnSendClick(bob);
    EXPECT_EQ(Sent(), (Lines{"/msg Bob how are you\r", "/msg Bob \r"}));
    EXPECT_TRUE(view.whisperWindows[bob].entry.empty());
    EXPECT_EQ(view.whisperWindows[bob].focus, 2);
    // The window writes nothing itself; the server's echo is routed to it.
    EXPECT_TRUE(view.Texts(bob).empty());
    // A closed window sends nothing.
    W().FormClose(bob);
    W().btnSendClick(bob);
    EXPECT_EQ(Sent(), Lines{});
}

TEST_F(WhisperWindowsTest, ClosingTheMainWindowClosesEveryWindowOnce) {
    EnterLobby();
    const ScreenId a = W().NewWhisperWindow("Bob");
    const ScreenId b = W().NewWhisperWindow("Ann");
    const ScreenId c = W().NewWhisperWindow("bob");
    ASSERT_TRUE(frm->FormCloseQuery());
    for (ScreenId s : {a, b, c}) {
        EXPECT_TRUE(view.whisperWindows[s].closed);
        EXPECT_EQ(view.whisperWindows[s].closes, 1);
        // The view's own close event that follows finds nothing to do.
        W().FormClose(s);
        EXPECT_EQ(view.whisperWindows[s].closes, 1);
    }
    EXPECT_TRUE(W().WhisperWindows().empty());
}

TEST_F(WhisperWindowsTest, ColoursOnTopClearAndSave) {
    EnterLobby();
    const ScreenId bob = W().OpenWhisperWindow("Bob");
    const ScreenId ann = W().OpenWhisperWindow("Ann");
    TChatSettings &s = frm->ChatSettings();
    EXPECT_EQ(view.whisperWindows[bob].colors.WhisperBackground, s.WhisperBackground());
    s.SetWhisperBackground(0x123456);
    s.SetEntryBackground(0x654321);
    s.SetEntryColor(0x0000FF);
    frm->ApplyColors();
    for (ScreenId w : {bob, ann}) {
        EXPECT_EQ(view.whisperWindows[w].colors.WhisperBackground, 0x123456);
        EXPECT_EQ(view.whisperWindows[w].colors.EntryBackground, 0x654321);
        EXPECT_EQ(view.whisperWindows[w].colors.EntryColor, 0x0000FF);
    }

    W().chkTopClick(bob, false);
    EXPECT_FALSE(view.whisperWindows[bob].onTop);
    EXPECT_FALSE(W().Window(bob)->OnTop);
    W().chkTopClick(bob, true);
    EXPECT_TRUE(view.whisperWindows[bob].onTop);

    conn->Receive("1004 WHISPER Bob 0010 \"one\"");
    conn->Receive("1004 WHISPER Ann 0010 \"two\"");
    const std::string path = dir / "bob.txt";
    view.saveAnswers = {path};
    W().SavetoFile1Click(bob);
    std::string content;
    ASSERT_EQ(ReadFileBytes(path, content), ReadResult::Ok);
    EXPECT_EQ(content, "<FROM: Bob> one\n");
    W().Clear1Click(bob);
    EXPECT_TRUE(view.Texts(bob).empty());
    EXPECT_EQ(view.Texts(ann), Lines{"<FROM: Ann> two"});

    W().FormActivate(ann);
    EXPECT_EQ(view.whisperWindows[ann].focus, 1);
}

} // namespace
} // namespace velmo::test
