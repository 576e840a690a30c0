// The user-list and screen commands of the main window: selecting in the two
// user lists, their popup menus mnuUser and mnuUserDef, the screens' popup
// menu mnuChat, the double-click action, the join / who / away buttons.
//
// Every command sends at most one line through bcChat's SendText and never
// waits for an answer; what the server replies is shown by the window's
// event handlers. The list commands act on the selected entry of their list
// and do nothing while it has none.
//
// Window thread only.
#pragma once

#include "client/ChatView.h"

#include <string>

namespace velmo {

class TfrmChat;

// DoubleClickAction values (set in the setup dialog).
enum class TDoubleClickAction : uint8_t {
    Squelch = 0, // "/squelch " or "/unsquelch " by SquelchList
    Copy = 1,    // the list's Copy
    Whois = 2,
    Kick = 3,
    Ban = 4,
    ChatWindow = 5, // the list's "C&hat Window"
};

class TUserCommands {
  public:
    explicit TUserCommands(TfrmChat &form) : form_(form) {}

    // The screen the right mouse button was last pressed on; mnuChat acts on it.
    ScreenId PopupScreen = ScreenId::WhisperScreen;

    // --- selecting ---------------------------------------------------------------------------
    // A click on a list (after the list has taken it): a list that now has a
    // selection takes it from the other list. Focus.
    void ListClick(ListId list);
    // The right mouse button pressed on a list, before its popup opens: the
    // entry under the pointer (-1: below the last entry, none) becomes the
    // selection and the other list loses its own. Focus.
    void ListRightButtonDown(ListId list, int index);
    // The right mouse button pressed on ChatScreen or WhisperScreen.
    void ScreenRightButtonDown(ScreenId screen);
    // A double-click on a list entry: DoubleClickAction on that list.
    void ListDblClick(ListId list);

    // --- mnuUser (lstUser's selected entry) --------------------------------------------------
    void Copy2Click();
    void Whois2Click();
    void Squelch1Click();
    void Unsquelch1Click();
    void Kick1Click();
    void Ban1Click();
    void Designate1Click();
    void ChatWindow1Click(); // find or open the whisper window

    // --- mnuUserDef (lstDef's selected entry, except Add and Clear) ---------------------------
    void Copy1Click();
    void Whois1Click();
    void AddUser1Click();
    void DeleteUser1Click();
    void Clear1Click();
    void ChatWindow2Click(); // always a new whisper window

    // --- mnuChat (PopupScreen) -----------------------------------------------------------------
    void users1Click();
    void Time1Click();
    void Rejoin1Click();
    void Resign1Click();
    void Clear2Click();
    void SavetoFile1Click();

    // --- buttons -------------------------------------------------------------------------------
    void btnChannelClick(); // also Join1 (F6)
    void btnWhoClick();     // also ListUsersinChannel1 (F7)
    void btnAwayClick();

    // The selected entry of list into name; false when the list has none.
    bool ListSelection(ListId list, std::string &name) const;
    // Save to File of a screen: the save dialog, then every line of the screen
    // as UTF-8 text, replacing the file atomically; "Unable to save file" when
    // that fails (an existing file is then left as it was).
    void SaveScreen(ScreenId screen);

  private:
    void SendCommand(ListId list, const char *command);
    void Copy(ListId list);
    void ChannelCommand(const char *command);

    TfrmChat &form_;
};

} // namespace velmo
