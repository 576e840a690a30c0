// The macro keys (send or insert, with <USER> from the selection), Alt+N, and
// the macro dialog's in-place edits.
#include "client/WindowFixture.h"

namespace velmo::test {
namespace {

class MacrosTest : public WindowFixture {
  protected:
    void Key(char letter, bool ctrl, bool alt, bool shift = false) {
        KeyPress k;
        k.key = Key::Letter;
        k.Letter = letter;
        k.Ctrl = ctrl;
        k.Alt = alt;
        k.Shift = shift;
        frm->FormKeyDown(k);
    }
    void SetMacro(char letter, const std::string &phrase, bool send) {
        frm->BotData().MacroList[size_t(letter - 'A')] = phrase;
        frm->ChatSettings().SetMacroSendOnPress(letter - 'A', send);
    }
};

TEST_F(MacrosTest, KeysSendOrInsertTheExpandedPhrase) {
    struct Case {
        const char *name;
        char letter;
        bool ctrl, alt, shift;
        std::string phrase;
        bool send;
        int user, def; // selections
        Lines sent;
        Lines echo;        // lines written on the chat screen
        std::string entry; // edEntry afterwards, which starts as "[" with the caret at the end
        int focus;
    };
    const Case cases[] = {
        {"send an emote with <USER>: no echo",
         'B',
         true,
         true,
         false,
         "/me waves at <USER>",
         true,
         1,
         -1,
         {"/me waves at Bob\r"},
         {},
         "[",
         1},
        {"the same without Send on press inserts",
         'B',
         true,
         true,
         false,
         "/me waves at <USER>",
         false,
         1,
         -1,
         {},
         {},
         "[/me waves at Bob",
         0},
        {"a plain phrase is echoed",
         'C',
         true,
         true,
         false,
         "hello <USER>",
         true,
         -1,
         0,
         {"hello Carl\r"},
         {"<Me> hello Carl"},
         "[",
         1},
        {"lstUser wins over lstDef for <USER>",
         'C',
         true,
         true,
         false,
         "<USER>",
         false,
         2,
         1,
         {},
         {},
         "[Ann",
         0},
        {"no selection: empty user",
         'C',
         true,
         true,
         false,
         "hi <USER>!",
         false,
         -1,
         -1,
         {},
         {},
         "[hi !",
         0},
        {"Ctrl+Shift+Alt is the same key",
         'C',
         true,
         true,
         true,
         "x",
         true,
         -1,
         -1,
         {"x\r"},
         {"<Me> x"},
         "[",
         1},
        {"an empty phrase sends one blank",
         'Z',
         true,
         true,
         false,
         "",
         true,
         -1,
         -1,
         {" \r"},
         {"<Me>  "},
         "[",
         1},
        {"an empty phrase inserts one blank",
         'Z',
         true,
         true,
         false,
         "",
         false,
         -1,
         -1,
         {},
         {},
         "[ ",
         0},
        {"Ctrl+Alt+N is macro N",
         'N',
         true,
         true,
         false,
         "macro n",
         false,
         1,
         -1,
         {},
         {},
         "[macro n",
         0},
        {"Alt+N inserts the selected lstUser name",
         'N',
         false,
         true,
         false,
         "macro n",
         true,
         1,
         -1,
         {},
         {},
         "[Bob",
         0},
        {"Alt+N inserts the selected lstDef name",
         'N',
         false,
         true,
         false,
         "macro n",
         true,
         -1,
         1,
         {},
         {},
         "[Dora",
         0},
        {"Alt+N without selection",
         'N',
         false,
         true,
         false,
         "macro n",
         true,
         -1,
         -1,
         {},
         {},
         "[",
         0},
        {"Ctrl without Alt is no macro",
         'C',
         true,
         false,
         false,
         "x",
         true,
         -1,
         -1,
         {},
         {},
         "[",
         0},
        {"Alt without Ctrl is no macro",
         'C',
         false,
         true,
         false,
         "x",
         true,
         -1,
         -1,
         {},
         {},
         "[",
         0},
    };
    EnterLobby();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetMacro(c.letter, c.phrase, c.send);
        Select(ListId::lstUser, c.user);
        Select(ListId::lstDef, c.def);
        view.entry = "[";
        const size_t written = view.Texts(ScreenId::ChatScreen).size();
        const int focus = view.focusCount;
        Key(c.letter, c.ctrl, c.alt, c.shift);
        EXPECT_EQ(Sent(), c.sent);
        const Lines chat = view.Texts(ScreenId::ChatScreen);
        EXPECT_EQ(Lines(chat.begin() + long(written), chat.end()), c.echo);
        EXPECT_EQ(view.entry, c.entry);
        EXPECT_EQ(view.focusCount - focus, c.focus);
    }
}

TEST_F(MacrosTest, EchoColoursAndAShortMacroFile) {
    EnterLobby();
    SetMacro('A', "hi", true);
    Key('A', true, true);
    const WrittenLine &l = view.written.back();
    EXPECT_EQ(l.color1, kYourName);
    EXPECT_EQ(l.color2, kText);
    // A list shorter than 26 entries counts missing entries as empty phrases.
    frm->BotData().MacroList.resize(3);
    frm->ChatSettings().SetMacroSendOnPress(20, true);
    Key('U', true, true);
    EXPECT_EQ(Sent(), (Lines{"hi\r", " \r"}));
}

TEST_F(MacrosTest, TheDialogEditsInPlaceAndMarksTheSettingsChanged) {
    EnterLobby();
    SetMacro('A', "first", true);
    SetMacro('C', "third", false);
    TMacroEditor editor(*frm);
    EXPECT_EQ(TMacroEditor::ItemCaption(0), "Ctrl+Alt+A");
    EXPECT_EQ(TMacroEditor::ItemCaption(25), "Ctrl+Alt+Z");
    EXPECT_FALSE(SettingsChanged());
    editor.FormShow();
    // Opening alone counts as a change.
    EXPECT_TRUE(SettingsChanged());
    EXPECT_EQ(editor.ItemIndex(), 0);
    EXPECT_EQ(editor.Phrase(), "first");
    EXPECT_TRUE(editor.SendOnPress());
    editor.cmMacroChange(2);
    EXPECT_EQ(editor.Phrase(), "third");
    EXPECT_FALSE(editor.SendOnPress());
    editor.edPhraseChange("thir");
    editor.cbSendClick(true);
    EXPECT_EQ(frm->BotData().MacroList[2], "thir");
    EXPECT_TRUE(frm->ChatSettings().MacroSendOnPress(2));
    EXPECT_EQ(frm->BotData().MacroList[0], "first");
    // Out-of-range items are ignored.
    editor.cmMacroChange(26);
    EXPECT_EQ(editor.ItemIndex(), 2);
    // A short list grows to its 26 slots as it is edited.
    frm->BotData().MacroList.resize(2);
    editor.cmMacroChange(25);
    editor.edPhraseChange("zed");
    EXPECT_EQ(frm->BotData().MacroList.size(), 26u);
    EXPECT_EQ(frm->BotData().MacroList[25], "zed");

    // Closing the program asks to save, though nothing else was edited.
    frm->Files().SettingsChanged = false;
    TMacroEditor again(*frm);
    again.FormShow();
    view.yesNoCancelAnswers = {TAnswer::No};
    EXPECT_TRUE(frm->FormCloseQuery());
    EXPECT_EQ(view.questions.back(), "Save changes to Chat file?");
}

} // namespace
} // namespace velmo::test
