// What a front-end implements for the main window TfrmChat.
//
// The view is humble: it shows what TfrmChat tells it and hands user actions
// back by calling TfrmChat's handlers (btnConnectClick, FormKeyDown, ...).
// Every decision lives in TfrmChat. The Qt main window and the headless
// console implement this interface; tests use a recording fake.
//
// Text is bytes: every std::string here is protocol text exactly as received
// or typed. The view decodes it for display (UTF-8 when valid, else
// Windows-1252) and encodes what the user types as UTF-8.
//
// All calls are made on the window thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velmo {

struct TChatFont; // bot/ChatDefs.h: the decoded font record of the settings

// A colour in the Windows layout 0x00BBGGRR (red in the low byte).
using TColor = int32_t;

// A screen that lines are written to. ChatScreen and WhisperScreen are the
// main window's; whisper windows get their own ids from FirstWhisperWindow
// upwards (TfrmChat hands them out), so the type grows with them.
enum class ScreenId : int32_t {
    ChatScreen = 0,
    WhisperScreen = 1,
    FirstWhisperWindow = 2,
};

// The main window's controls and menu items whose state TfrmChat sets, by
// their names in the window (menu items: caption + number).
enum class Control {
    // tool bar
    btnConnect,
    btnLogon,
    btnChannel,
    btnWho,
    btnConfigure,
    btnText,
    btnAbout,
    btnHelp,
    btnLaunch,
    btnExit,
    btnAway,
    btnLock,
    btnMinimize,
    btnTools,
    Image1,
    Label1,
    // scroll-back strips
    btnChatUp,
    btnChatDown,
    btnWhisperUp,
    btnWhisperDown,
    // entry bar
    btnSend,
    btnEmote,
    btnWhisper,
    // "&File"
    New1,
    SaveConfig1,
    SaveAs1,
    Open1,
    OpenBatchFile1,
    Exit1,
    // "&Options"
    Connect1,
    Logon1,
    Join1,
    ListUsersinChannel1,
    ChatConfiguration1,
    SetupMacros1,
    ClearChatScreen1,
    ClearWhisperScreen1,
    TextFile1,
    // "&Appearance"
    Colors1,
    ChatScreenFont1,
    WhisperScreenFont1,
    // "&Help"
    Help1,
    About1,
};

// The two user lists at the right of the main window.
enum class ListId {
    lstUser,
    lstDef,
};

enum class TAnswer { Yes, No, Cancel };

// Keys TfrmChat reacts to (FormKeyDown, edEntryKeyDown). Letter carries the
// upper-case letter A..Z in KeyPress::Letter.
enum class Key { Other, Escape, Enter, PageUp, PageDown, Up, Down, Letter };

struct KeyPress {
    Key key = Key::Other;
    char Letter = 0; // 'A'..'Z' when key == Key::Letter
    bool Shift = false;
    bool Ctrl = false;
    bool Alt = false;
};

// The colours ApplyColors gives the main window's controls.
struct TWindowColors {
    TColor UserListColor = 0;      // lstUser and edChannel text
    TColor UserListBackground = 0; // lstUser and edChannel background
    TColor CustomUserColor = 0;    // lstDef text
    TColor CustomUserBackground = 0;
    TColor EntryColor = 0; // edEntry text
    TColor EntryBackground = 0;
    TColor ChatBackground = 0;    // ChatScreen
    TColor WhisperBackground = 0; // WhisperScreen
};

// The colours of a whisper window: scWhisper's background, edWenter's
// background and text.
struct TWhisperColors {
    TColor WhisperBackground = 0;
    TColor EntryBackground = 0;
    TColor EntryColor = 0;
};

// The window layout kept in the settings file, in pixels.
struct TWindowLayout {
    int Top = 50;
    int Left = 50;
    int Width = 640;
    int Height = 480;
    int ChatHeight = 82; // height of WhisperScreen (the lower screen)
    int UserHeight = 82; // height of lstDef
    int ChatWidth = 151; // width of pnlUser
};

// Read-only view of the lists TfrmChat owns; the view asks it when painting.
class UserListModel {
  public:
    virtual ~UserListModel() = default;
    // lstUser: the names in arrival order.
    virtual const std::vector<std::string> &UserItems() const = 0;
    // The icon (ImageList index 0..7) to draw for lstUser entry index, the
    // squelch rule already applied (6 for a squelched name).
    virtual int UserIcon(size_t index) const = 0;
    // ChatIcons: draw icons and indent the names by 30 pixels.
    virtual bool ChatIcons() const = 0;
    // lstDef: the custom user list.
    virtual const std::vector<std::string> &CustomItems() const = 0;
};

class ChatView {
  public:
    virtual ~ChatView() = default;

    // Called once by TfrmChat's constructor; the model outlives the view's use.
    virtual void AttachUserList(const UserListModel &model) = 0;

    // --- screens ---------------------------------------------------------------
    // Appends one line made of text1 + text2 + text3, each in its own colour,
    // drawn in the screen's font record (its own colour is not used) on the
    // screen's background. A user's selection on a focused screen is kept and
    // the screen does not scroll; otherwise the screen scrolls to the new line.
    virtual void WriteLine(ScreenId screen, const std::string &text1, const std::string &text2,
                           const std::string &text3, TColor color1, TColor color2, TColor color3,
                           const TChatFont &font, TColor background) = 0;
    virtual void ClearScreen(ScreenId screen) = 0;
    // Every line of the screen, as written (for the scroll-back copy and Save).
    virtual std::vector<std::string> ScreenLines(ScreenId screen) const = 0;

    // Scroll-back views ChatHistory (screen ChatScreen) and WhisperHistory
    // (WhisperScreen): a frozen, selectable copy shown in front of the screen.
    virtual void ShowHistory(ScreenId screen, const std::vector<std::string> &lines,
                             const TChatFont &font, TColor background, TColor textColor) = 0;
    virtual void HideHistory(ScreenId screen) = 0;

    // --- controls ----------------------------------------------------------------
    virtual void SetEnabled(Control control, bool enabled) = 0;
    // Toggle buttons (btnConnect, btnAway, btnLock): pressed or released,
    // without running the button's click action.
    virtual void SetDown(Control control, bool down) = 0;
    virtual bool IsDown(Control control) const = 0;
    virtual void SetVisible(Control control, bool visible) = 0;
    // Disables / enables the whole main window (while Connect waits).
    virtual void SetWindowEnabled(bool enabled) = 0;
    virtual void SetCaption(const std::string &caption) = 0;
    // StatusBar1: panel 0 connection state, panel 1 the current chat file.
    virtual void SetStatusText(int panel, const std::string &text) = 0;
    virtual void SetShowHints(bool show) = 0;
    // The main window's tool strip: shown (btnTools) or minimised (btnMinimize).
    virtual void ShowToolBar(bool) {}
    virtual void ApplyColors(const TWindowColors &colors) = 0;
    virtual TWindowLayout Layout() const = 0;
    virtual void SetLayout(const TWindowLayout &layout) = 0;
    // The font of btnConnect, which a reset configuration gives both screens.
    // A view without one leaves font as it is (the program's fallback font).
    virtual void GetButtonFont(TChatFont &) const {}

    // --- user lists ----------------------------------------------------------------
    virtual void SetChannelText(const std::string &text) = 0; // edChannel
    // lstUser changed: an entry was inserted / removed at index, or the whole
    // list was rebuilt; Redraw repaints the icons (squelch or flags changed).
    virtual void UserListInserted(size_t index) = 0;
    virtual void UserListRemoved(size_t index) = 0;
    virtual void UserListReset() = 0;
    virtual void UserListRedraw() = 0;
    virtual void CustomListReset() = 0; // lstDef changed
    // Selected entry, -1 for none; setting -1 removes the selection.
    virtual int Selection(ListId list) const = 0;
    virtual void SetSelection(ListId list, int index) = 0;

    // --- entry line ----------------------------------------------------------------
    virtual std::string EntryText() const = 0;
    virtual void SetEntryText(const std::string &text) = 0;
    // Inserts at the caret, replacing any selected text (Copy, macros, Alt+N).
    virtual void InsertEntryText(const std::string &text) = 0;
    // Gives edEntry the focus, caret at the end, nothing selected.
    virtual void FocusEntry() = 0;

    // --- dialogs ---------------------------------------------------------------------
    // Modal message box with an OK button.
    virtual void ShowMessage(const std::string &text) = 0;
    virtual bool AskYesNo(const std::string &text) = 0;
    virtual TAnswer AskYesNoCancel(const std::string &text) = 0;
    // Text-input box; false when cancelled. value holds the default on entry.
    virtual bool InputQuery(const std::string &caption, const std::string &prompt,
                            std::string &value) = 0;
    // File dialogs with a filter such as "Chat Files (*.cht)|*.cht" and a
    // default extension without the dot. Open accepts existing files only; Save
    // asks before overwriting. false when cancelled.
    virtual bool OpenFileDialog(const std::string &filter, const std::string &defaultExt,
                                std::string &path) = 0;
    virtual bool SaveFileDialog(const std::string &filter, const std::string &defaultExt,
                                std::string &path) = 0;
    // The channel list dialog "Select Channel" (btnChannel, btnWho): channel
    // holds the starting value and receives the chosen one; true when the user
    // confirmed, else channel is left as it was.
    virtual bool SelectChannel(std::string &channel) = 0;

    // The connecting dialog TfrmConnect: modeless, stays on top; refuses to
    // close until AllowConnectingClose. Its Cancel button calls
    // TfrmChat::btnCancelClick.
    virtual void ShowConnecting(const std::string &text) = 0;
    virtual void AllowConnectingClose() = 0;
    virtual void CloseConnecting() = 0;

    // Asks the main window to close; the front-end then runs TfrmChat's close
    // query and close (which may refuse).
    virtual void CloseWindow() = 0;

    // --- whisper windows (TfrmWhisper) --------------------------------------------------
    // Each window has its own screen id (FirstWhisperWindow upwards, never
    // reused); its screen takes WriteLine, ClearScreen and ScreenLines like the
    // main window's. TfrmChat keeps the list of open windows and decides; the
    // view only builds and shows them and hands their controls' actions to
    // TfrmChat::Whispers().
    //
    // Builds a new window at (100, 100) with "Always on top" ticked and the
    // window staying on top of other windows; not shown yet.
    virtual void CreateWhisperWindow(ScreenId screen) = 0;
    // Shows the window (bringing it to the front) with its caption, the status
    // bar's text and its colours.
    virtual void ShowWhisperWindow(ScreenId screen, const std::string &caption,
                                   const std::string &status, const TWhisperColors &colors) = 0;
    virtual void ApplyWhisperColors(ScreenId screen, const TWhisperColors &colors) = 0;
    // Stays on top of other windows, or becomes a normal window.
    virtual void SetWhisperOnTop(ScreenId screen, bool onTop) = 0;
    // Hides the window for good (TfrmChat has taken it off its list).
    virtual void CloseWhisperWindow(ScreenId screen) = 0;
    // edWenter: one line, as typed (line breaks become blanks).
    virtual std::string WhisperEntryText(ScreenId screen) const = 0;
    virtual void SetWhisperEntryText(ScreenId screen, const std::string &text) = 0;
    // Gives edWenter the focus, caret at the end, nothing selected.
    virtual void FocusWhisperEntry(ScreenId screen) = 0;

    // --- windows of their own (a front-end without them leaves them out) ---------------
    // The send dialog TfrmUrl for target, modal; its Ok calls TfrmChat::SendUrl.
    virtual void OpenSendUrlDialog(const std::string &) {}
    // Shows the launch window TfrmToolBar (modeless, on top).
    virtual void ShowLaunchWindow() {}
    // The help window TfrmHelp on a topic (client/HelpTopics.h), modal.
    virtual void ShowHelp(int) {}
    // The about box TfrmAbout, modal.
    virtual void ShowAbout() {}
};

} // namespace velmo
