// The user-list and screen commands: what each popup item, button and
// double-click sends for which selection, the away prompt, the custom list's
// edits with their questions, Save to File, and the squelch list following
// the server's answers in both server styles.
#include "client/WindowFixture.h"
#include "platform/AtomicFile.h"

#include <functional>
#include <sys/stat.h>

namespace velmo::test {
namespace {

class UserCommandsTest : public WindowFixture {};

// lstUser: Me 0, Bob 1, Ann 2.  lstDef: Carl 0, Dora 1.
struct CommandCase {
    const char *name;
    int user; // lstUser selection, -1 none
    int def;  // lstDef selection, -1 none
    std::function<void(TfrmChat &)> act;
    Lines sent;
    std::string entry = {}; // edEntry afterwards (it starts as "x")
    int focus = 0;          // FocusEntry calls
};

TEST_F(UserCommandsTest, EachCommandSendsItsLineForItsListsSelection) {
    using C = TUserCommands;
    const auto cmd = [](void (C::*f)()) { return [f](TfrmChat &w) { (w.Commands().*f)(); }; };
    const CommandCase cases[] = {
        {"Copy2 inserts the lstUser name", 1, -1, cmd(&C::Copy2Click), {}, "xBob"},
        {"Whois2", 1, -1, cmd(&C::Whois2Click), {"/whois Bob\r"}, "x"},
        {"Squelch1", 2, -1, cmd(&C::Squelch1Click), {"/squelch Ann\r"}, "x"},
        {"Unsquelch1", 2, -1, cmd(&C::Unsquelch1Click), {"/unsquelch Ann\r"}, "x"},
        {"Kick1", 1, -1, cmd(&C::Kick1Click), {"/kick Bob\r"}, "x"},
        {"Ban1", 1, -1, cmd(&C::Ban1Click), {"/ban Bob\r"}, "x"},
        {"Designate1", 0, -1, cmd(&C::Designate1Click), {"/designate Me\r"}, "x"},
        {"mnuUser items do nothing on a lstDef selection", -1, 0, cmd(&C::Kick1Click), {}, "x"},
        {"mnuUser Copy without selection", -1, -1, cmd(&C::Copy2Click), {}, "x"},
        {"Copy1 inserts the lstDef name", -1, 1, cmd(&C::Copy1Click), {}, "xDora"},
        {"Whois1", -1, 0, cmd(&C::Whois1Click), {"/whois Carl\r"}, "x"},
        {"Whois1 ignores a lstUser selection", 1, -1, cmd(&C::Whois1Click), {}, "x"},
        {"users1", -1, -1, cmd(&C::users1Click), {"/users\r"}, "x"},
        {"Time1", 1, -1, cmd(&C::Time1Click), {"/time\r"}, "x"},
        {"Rejoin1", -1, -1, cmd(&C::Rejoin1Click), {"/rejoin\r"}, "x"},
        {"Resign1", -1, 0, cmd(&C::Resign1Click), {"/resign\r"}, "x"},
        {"btnWhisper takes lstDef first",
         -1,
         1,
         [](TfrmChat &w) { w.btnWhisperClick(); },
         {"/msg Dora x\r"},
         "",
         1},
        {"btnWhisper with lstUser",
         1,
         -1,
         [](TfrmChat &w) { w.btnWhisperClick(); },
         {"/msg Bob x\r"},
         "",
         1},
        {"btnEmote", -1, -1, [](TfrmChat &w) { w.btnEmoteClick(); }, {"/me x\r"}, "", 1},
    };
    EnterLobby();
    for (const CommandCase &c : cases) {
        SCOPED_TRACE(c.name);
        Select(ListId::lstUser, c.user);
        Select(ListId::lstDef, c.def);
        view.entry = "x";
        const int focusBefore = view.focusCount;
        c.act(*frm);
        EXPECT_EQ(Sent(), c.sent);
        EXPECT_EQ(view.entry, c.entry);
        EXPECT_EQ(view.focusCount - focusBefore, c.focus);
    }
}

TEST_F(UserCommandsTest, WhisperWithEmptyEntryStillSendsAndWithoutSelectionSaysSo) {
    EnterLobby();
    Select(ListId::lstUser, 1);
    view.entry.clear();
    frm->btnWhisperClick();
    EXPECT_EQ(Sent(), Lines{"/msg Bob \r"});
    Select(ListId::lstUser, -1);
    frm->btnWhisperClick();
    EXPECT_EQ(Sent(), Lines{});
    EXPECT_EQ(view.Texts(ScreenId::WhisperScreen).back(), "No User Selected.");
}

TEST_F(UserCommandsTest, RightClickSelectsTheEntryUnderThePointerAndClearsTheOtherList) {
    EnterLobby();
    Select(ListId::lstDef, 1); // Dora
    frm->Commands().ListRightButtonDown(ListId::lstUser, 2);
    frm->Commands().Kick1Click();
    EXPECT_EQ(Sent(), Lines{"/kick Ann\r"});
    EXPECT_EQ(view.Selection(ListId::lstDef), -1);
    EXPECT_EQ(view.Selection(ListId::lstUser), 2);

    // Below the last entry: nothing is selected, so the popup does nothing.
    frm->Commands().ListRightButtonDown(ListId::lstDef, 7);
    EXPECT_EQ(view.Selection(ListId::lstDef), -1);
    EXPECT_EQ(view.Selection(ListId::lstUser), -1);
    frm->Commands().Whois1Click();
    frm->Commands().Kick1Click();
    EXPECT_EQ(Sent(), Lines{});

    // A left click in one list takes the selection from the other.
    Select(ListId::lstUser, 1);
    Select(ListId::lstDef, 0);
    frm->Commands().ListClick(ListId::lstDef);
    EXPECT_EQ(view.Selection(ListId::lstUser), -1);
    EXPECT_EQ(view.Selection(ListId::lstDef), 0);
}

TEST_F(UserCommandsTest, ScreenPopupActsOnTheLastRightClickedScreen) {
    EnterLobby();
    frm->WriteLine(ScreenId::ChatScreen, "chat line", kText);
    frm->WriteLine(ScreenId::WhisperScreen, "whisper line", kText);
    // Before any right-click it is the whisper screen.
    frm->Commands().Clear2Click();
    EXPECT_TRUE(view.Texts(ScreenId::WhisperScreen).empty());
    EXPECT_FALSE(view.Texts(ScreenId::ChatScreen).empty());
    frm->WriteLine(ScreenId::WhisperScreen, "whisper line", kText);
    frm->Commands().ScreenRightButtonDown(ScreenId::ChatScreen);
    frm->Commands().Clear2Click();
    EXPECT_TRUE(view.Texts(ScreenId::ChatScreen).empty());
    EXPECT_EQ(view.Texts(ScreenId::WhisperScreen), Lines{"whisper line"});
}

// DoubleClickAction x list -> what is sent or done.
TEST_F(UserCommandsTest, DoubleClickActions) {
    struct Case {
        const char *name;
        uint8_t action;
        ListId list;
        int index;
        Lines sent;
        std::string entry = {};
        size_t windows = 0; // whisper windows open afterwards
    };
    const Case cases[] = {
        {"0 squelches an unsquelched user", 0, ListId::lstUser, 1, {"/squelch Bob\r"}},
        {"0 unsquelches a squelched user, listed in another case",
         0,
         ListId::lstUser,
         2,
         {"/unsquelch Ann\r"}},
        {"0 on lstDef", 0, ListId::lstDef, 0, {"/squelch Carl\r"}},
        {"1 copies", 1, ListId::lstDef, 1, {}, "Dora"},
        {"2 whois", 2, ListId::lstUser, 1, {"/whois Bob\r"}},
        {"3 kick", 3, ListId::lstDef, 0, {"/kick Carl\r"}},
        {"4 ban", 4, ListId::lstUser, 1, {"/ban Bob\r"}},
        {"5 lstUser opens its window once", 5, ListId::lstUser, 1, {}, {}, 1},
        {"5 lstDef always opens a new window", 5, ListId::lstDef, 0, {}, {}, 2},
        {"6 does nothing", 6, ListId::lstUser, 1, {}},
        {"255 does nothing", 255, ListId::lstUser, 1, {}},
        {"no selection does nothing", 2, ListId::lstUser, -1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EnterLobby();
        frm->SquelchList = {"ANN"};
        frm->ChatSettings().SetDoubleClickAction(c.action);
        Select(c.list == ListId::lstUser ? ListId::lstDef : ListId::lstUser, -1);
        Select(c.list, c.index);
        view.entry.clear();
        frm->Commands().ListDblClick(c.list);
        frm->Commands().ListDblClick(c.list);
        Lines twice = c.sent;
        twice.insert(twice.end(), c.sent.begin(), c.sent.end());
        EXPECT_EQ(Sent(), twice);
        EXPECT_EQ(view.entry, c.entry + c.entry);
        EXPECT_EQ(frm->Whispers().WhisperWindows().size(), c.windows);
        frm->Whispers().CloseAll();
    }
}

TEST_F(UserCommandsTest, SquelchToggleFollowsTheServersAnswersInBothStyles) {
    EnterLobby();
    frm->ChatSettings().SetDoubleClickAction(0);
    Select(ListId::lstUser, 1); // Bob
    // Classic answers: the information lines.
    conn->Receive("1018 INFO \"bob has been squelched.\"");
    EXPECT_EQ(frm->SquelchList, Lines{"bob"});
    EXPECT_EQ(frm->UserIcon(1), 6);
    frm->Commands().ListDblClick(ListId::lstUser);
    EXPECT_EQ(Sent(), Lines{"/unsquelch Bob\r"});
    conn->Receive("1018 INFO \"bob has been unsquelched.\"");
    EXPECT_TRUE(frm->SquelchList.empty());

    // Servers of today: "Ignoring ..."/"No longer ignoring." and the flags.
    conn->Receive("1018 INFO \"Ignoring user Bob.\"");
    conn->Receive("1009 USER Bob 0030 [STAR]");
    EXPECT_EQ(frm->SquelchList, Lines{"Bob"});
    EXPECT_EQ(frm->UserIcon(1), 6);
    frm->Commands().ListDblClick(ListId::lstUser);
    EXPECT_EQ(Sent(), Lines{"/unsquelch Bob\r"});
    conn->Receive("1018 INFO \"No longer ignoring.\"");
    conn->Receive("1009 USER BOB 0010 [STAR]");
    EXPECT_TRUE(frm->SquelchList.empty());
    EXPECT_EQ(frm->UserIcon(1), 3);
    // After the flags-only unsquelch the toggle squelches again.
    frm->Commands().ListDblClick(ListId::lstUser);
    EXPECT_EQ(Sent(), Lines{"/squelch Bob\r"});

    // Listing a channel: a squelched user comes with the flag; one without it
    // leaves the list. A name already listed in another case is not added twice.
    frm->SquelchList = {"ann"};
    conn->Receive("1007 CHANNEL \"Lobby\"");
    conn->Receive("1001 USER Bob 0020 [STAR]");
    conn->Receive("1001 USER Ann 0010 [SEXP]");
    conn->Receive("1001 USER BOB 0032 [STAR]");
    EXPECT_EQ(frm->SquelchList, Lines{"Bob"});
    // A flag field that is not a number leaves the list alone.
    conn->Receive("1009 USER Bob zz [STAR]");
    EXPECT_EQ(frm->SquelchList, Lines{"Bob"});
}

TEST_F(UserCommandsTest, AwayPrompt) {
    EnterLobby();
    TChatSettings &s = frm->ChatSettings();
    s.SetAwayReason("lunch");

    // Cancel: nothing sent, mode off, button up, focus.
    view.inputAnswers = {std::nullopt};
    view.SetDown(Control::btnAway, true); // as a toolkit toggle would show itself
    const int focus = view.focusCount;
    frm->Commands().btnAwayClick();
    EXPECT_EQ(view.inputPrompts.back(), "Away: Enter reason why you will be away:");
    EXPECT_EQ(Sent(), Lines{});
    EXPECT_FALSE(frm->AwayMode);
    EXPECT_FALSE(view.Down(Control::btnAway));
    EXPECT_EQ(view.focusCount, focus + 1);

    // An empty answer counts as a cancel.
    view.inputAnswers = {std::string()};
    frm->Commands().btnAwayClick();
    EXPECT_EQ(Sent(), Lines{});
    EXPECT_FALSE(frm->AwayMode);

    // The same reason: away, without a settings change.
    view.inputAnswers = {std::string("lunch")};
    frm->Commands().btnAwayClick();
    EXPECT_EQ(Sent(), Lines{"/away lunch\r"});
    EXPECT_TRUE(frm->AwayMode);
    EXPECT_TRUE(view.Down(Control::btnAway));
    EXPECT_FALSE(SettingsChanged());

    // Away off: "/away", button up, no prompt and no focus.
    const size_t prompts = view.inputPrompts.size();
    const int focus2 = view.focusCount;
    frm->Commands().btnAwayClick();
    EXPECT_EQ(Sent(), Lines{"/away\r"});
    EXPECT_FALSE(frm->AwayMode);
    EXPECT_FALSE(view.Down(Control::btnAway));
    EXPECT_EQ(view.inputPrompts.size(), prompts);
    EXPECT_EQ(view.focusCount, focus2);

    // A 300-character reason is stored and sent as its first 249 characters.
    const std::string longReason(300, 'r');
    view.inputAnswers = {longReason};
    frm->Commands().btnAwayClick();
    EXPECT_EQ(Sent(), Lines{"/away " + std::string(249, 'r') + "\r"});
    EXPECT_EQ(s.AwayReason(), std::string(249, 'r'));
    EXPECT_TRUE(SettingsChanged());

    // The cut never splits a character: 248 letters and a two-byte one.
    frm->Commands().btnAwayClick(); // off
    Sent();
    view.inputAnswers = {std::string(248, 'r') + "\xC3\xA9" + "x"};
    frm->Commands().btnAwayClick();
    EXPECT_EQ(s.AwayReason(), std::string(248, 'r'));

    // A disconnect ends away mode.
    conn->Disconnect();
    EXPECT_FALSE(frm->AwayMode);
    EXPECT_FALSE(view.Down(Control::btnAway));
}

TEST_F(UserCommandsTest, JoinAndWhoUseTheChannelDialogOnlyWhenLoggedOn) {
    // Not logged on: nothing at all.
    frm->Commands().btnChannelClick();
    EXPECT_TRUE(view.channelDialogs.empty());
    EXPECT_EQ(view.focusCount, 0);

    EnterLobby();
    view.channelAnswers = {std::string("Op Room"), std::nullopt, std::string("Chat")};
    frm->Commands().btnChannelClick();
    frm->Commands().btnChannelClick();
    frm->Commands().btnWhoClick();
    EXPECT_EQ(view.channelDialogs, (Lines{"Lobby", "Lobby", "Lobby"}));
    EXPECT_EQ(Sent(), (Lines{"/join Op Room\r", "/who Chat\r"}));
}

TEST_F(UserCommandsTest, JoinWhoAwayWhisperAndEmoteAreEnabledFromLogOnToDisconnect) {
    const Control controls[] = {Control::btnChannel,         Control::btnWho,     Control::btnAway,
                                Control::btnEmote,           Control::btnWhisper, Control::Join1,
                                Control::ListUsersinChannel1};
    for (Control c : controls)
        EXPECT_FALSE(view.IsEnabled(c)) << ControlName(c);
    conn->FakeConnect();
    for (Control c : controls)
        EXPECT_FALSE(view.IsEnabled(c)) << ControlName(c);
    frm->btnLogonClick();
    for (Control c : controls)
        EXPECT_TRUE(view.IsEnabled(c)) << ControlName(c);
    conn->Disconnect();
    for (Control c : controls)
        EXPECT_FALSE(view.IsEnabled(c)) << ControlName(c);
}

TEST_F(UserCommandsTest, CustomListEditsAskFirst) {
    EnterLobby();
    // Add: the prompt; an answer of blanks is added as it is; cancel adds nothing.
    view.inputAnswers = {std::string("  "), std::nullopt, std::string("Carl")};
    frm->Commands().AddUser1Click();
    EXPECT_EQ(view.inputPrompts.back(), "New Entry: Enter a name to add to list:");
    frm->Commands().AddUser1Click();
    frm->Commands().AddUser1Click();
    EXPECT_EQ(frm->BotData().CustomUserList, (Lines{"Carl", "Dora", "  ", "Carl"}));
    EXPECT_TRUE(SettingsChanged());

    // Delete: asks with the name; No keeps it, Yes deletes the selected entry.
    frm->Files().SettingsChanged = false;
    Select(ListId::lstDef, 1);
    view.yesNoAnswers = {false, true};
    frm->Commands().DeleteUser1Click();
    EXPECT_EQ(frm->BotData().CustomUserList.size(), 4u);
    EXPECT_FALSE(SettingsChanged());
    frm->Commands().DeleteUser1Click();
    EXPECT_EQ(view.questions, (Lines{"Delete Dora?", "Delete Dora?"}));
    EXPECT_EQ(frm->BotData().CustomUserList, (Lines{"Carl", "  ", "Carl"}));
    EXPECT_TRUE(SettingsChanged());
    // Without a selection there is no question.
    Select(ListId::lstDef, -1);
    frm->Commands().DeleteUser1Click();
    EXPECT_EQ(view.questions.size(), 2u);

    // Clear: asked also when the list is empty.
    view.yesNoAnswers = {false, true, true};
    frm->Commands().Clear1Click();
    EXPECT_EQ(frm->BotData().CustomUserList.size(), 3u);
    frm->Commands().Clear1Click();
    EXPECT_TRUE(frm->BotData().CustomUserList.empty());
    frm->Commands().Clear1Click();
    EXPECT_EQ(view.questions.back(), "Clear the user list?");
    EXPECT_EQ(view.questions.size(), 5u);
    EXPECT_GT(view.customListResets, 0);
}

TEST_F(UserCommandsTest, SaveToFileWritesTheScreenAsUtf8OrSaysItCannot) {
    EnterLobby();
    view.ClearScreen(ScreenId::ChatScreen);
    frm->WriteLine(ScreenId::ChatScreen, "<Ann> ", "caf\xC3\xA9", {}, kName, kText, 0);
    frm->WriteLine(ScreenId::ChatScreen, "second", kText);
    frm->Commands().ScreenRightButtonDown(ScreenId::ChatScreen);

    const std::string path = dir / "chat.txt";
    view.saveAnswers = {path, std::nullopt};
    frm->Commands().SavetoFile1Click();
    EXPECT_EQ(view.fileDialogs.back(), "save Text Files (*.txt)|*.txt txt");
    std::string content;
    ASSERT_EQ(ReadFileBytes(path, content), ReadResult::Ok);
    EXPECT_EQ(content, "<Ann> caf\xC3\xA9\nsecond\n");
    // Cancelled: nothing written, nothing said.
    frm->Commands().SavetoFile1Click();
    EXPECT_TRUE(view.messages.empty());

    // A file in a folder that cannot be written: the message, and the old file
    // stays as it was.
    const std::string locked = dir / "locked";
    ASSERT_EQ(::mkdir(locked.c_str(), 0700), 0);
    ASSERT_TRUE(WriteFileAtomically(locked + "/old.txt", "keep me\n"));
    ASSERT_EQ(::chmod(locked.c_str(), 0500), 0);
    view.saveAnswers = {locked + "/old.txt"};
    frm->Commands().SavetoFile1Click();
    ::chmod(locked.c_str(), 0700);
    if (::geteuid() != 0) { // root writes anywhere
        EXPECT_EQ(view.messages, Lines{"Unable to save file"});
        ASSERT_EQ(ReadFileBytes(locked + "/old.txt", content), ReadResult::Ok);
        EXPECT_EQ(content, "keep me\n");
    }
    // A path that is a directory cannot be replaced, not even by root.
    view.messages.clear();
    view.saveAnswers = {locked};
    frm->Commands().SavetoFile1Click();
    EXPECT_EQ(view.messages, Lines{"Unable to save file"});
}

} // namespace
} // namespace velmo::test
