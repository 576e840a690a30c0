// The user-list and screen commands.
#include "client/UserCommands.h"

#include "client/ChatForm.h"
#include "platform/AsciiText.h"
#include "platform/AtomicFile.h"

namespace velmo {

namespace {

constexpr const char *kCR = "\r";
constexpr size_t kAwayReasonMax = 249; // AwayReason's stored length

ListId Other(ListId list) {
    return list == ListId::lstUser ? ListId::lstDef : ListId::lstUser;
}

} // namespace

bool TUserCommands::ListSelection(ListId list, std::string &name) const {
    const int index = form_.View().Selection(list);
    if (index < 0)
        return false;
    const std::vector<std::string> &items =
        list == ListId::lstUser ? form_.UserItems() : form_.CustomItems();
    if (size_t(index) >= items.size())
        return false;
    name = items[size_t(index)];
    return true;
}

// --- selecting ------------------------------------------------------------------------------

void TUserCommands::ListClick(ListId list) {
    ChatView &view = form_.View();
    if (view.Selection(list) >= 0)
        view.SetSelection(Other(list), -1);
    form_.FocusEntry();
}

void TUserCommands::ListRightButtonDown(ListId list, int index) {
    ChatView &view = form_.View();
    const size_t count =
        list == ListId::lstUser ? form_.UserItems().size() : form_.CustomItems().size();
    view.SetSelection(list, index >= 0 && size_t(index) < count ? index : -1);
    view.SetSelection(Other(list), -1);
    form_.FocusEntry();
}

void TUserCommands::ScreenRightButtonDown(ScreenId screen) {
    if (screen == ScreenId::ChatScreen || screen == ScreenId::WhisperScreen)
        PopupScreen = screen;
}

void TUserCommands::ListDblClick(ListId list) {
    std::string name;
    if (!ListSelection(list, name))
        return;
    switch (TDoubleClickAction(form_.ChatSettings().DoubleClickAction())) {
    case TDoubleClickAction::Squelch: {
        const bool squelched = ascii::IndexOfText(form_.SquelchList, name) >= 0;
        form_.bcChat().SendText((squelched ? "/unsquelch " : "/squelch ") + name + kCR);
        break;
    }
    case TDoubleClickAction::Copy:
        Copy(list);
        break;
    case TDoubleClickAction::Whois:
        SendCommand(list, "/whois ");
        break;
    case TDoubleClickAction::Kick:
        SendCommand(list, "/kick ");
        break;
    case TDoubleClickAction::Ban:
        SendCommand(list, "/ban ");
        break;
    case TDoubleClickAction::ChatWindow:
        // The whisper window takes the focus; the entry line does not.
        if (list == ListId::lstUser)
            ChatWindow1Click();
        else
            ChatWindow2Click();
        return;
    default:
        return;
    }
    form_.FocusEntry();
}

// --- the list commands --------------------------------------------------------------------

void TUserCommands::SendCommand(ListId list, const char *command) {
    std::string name;
    if (ListSelection(list, name))
        form_.bcChat().SendText(command + name + kCR);
}

void TUserCommands::Copy(ListId list) {
    std::string name;
    if (ListSelection(list, name))
        form_.View().InsertEntryText(name);
}

void TUserCommands::Copy2Click() {
    Copy(ListId::lstUser);
}
void TUserCommands::Whois2Click() {
    SendCommand(ListId::lstUser, "/whois ");
}
void TUserCommands::Squelch1Click() {
    SendCommand(ListId::lstUser, "/squelch ");
}
void TUserCommands::Unsquelch1Click() {
    SendCommand(ListId::lstUser, "/unsquelch ");
}
void TUserCommands::Kick1Click() {
    SendCommand(ListId::lstUser, "/kick ");
}
void TUserCommands::Ban1Click() {
    SendCommand(ListId::lstUser, "/ban ");
}
void TUserCommands::Designate1Click() {
    SendCommand(ListId::lstUser, "/designate ");
}
void TUserCommands::ChatWindow1Click() {
    std::string name;
    if (ListSelection(ListId::lstUser, name))
        form_.Whispers().OpenWhisperWindow(name);
}

void TUserCommands::Copy1Click() {
    Copy(ListId::lstDef);
}
void TUserCommands::Whois1Click() {
    SendCommand(ListId::lstDef, "/whois ");
}

void TUserCommands::AddUser1Click() {
    std::string name;
    if (!form_.View().InputQuery("New Entry", "Enter a name to add to list:", name) || name.empty())
        return;
    // Kept as typed: no trimming, duplicates allowed.
    form_.SetSettingsChanged();
    form_.BotData().CustomUserList.push_back(name);
    form_.CustomUserListChanged();
}

void TUserCommands::DeleteUser1Click() {
    const int index = form_.View().Selection(ListId::lstDef);
    std::string name;
    if (!ListSelection(ListId::lstDef, name))
        return;
    if (!form_.View().AskYesNo("Delete " + name + "?"))
        return;
    std::vector<std::string> &list = form_.BotData().CustomUserList;
    if (size_t(index) >= list.size())
        return;
    form_.SetSettingsChanged();
    list.erase(list.begin() + index);
    form_.CustomUserListChanged();
}

void TUserCommands::Clear1Click() {
    if (!form_.View().AskYesNo("Clear the user list?"))
        return;
    form_.SetSettingsChanged();
    form_.BotData().CustomUserList.clear();
    form_.CustomUserListChanged();
}

void TUserCommands::ChatWindow2Click() {
    std::string name;
    if (ListSelection(ListId::lstDef, name))
        form_.Whispers().NewWhisperWindow(name);
}

// --- the screens' popup menu ------------------------------------------------------------------

void TUserCommands::users1Click() {
    form_.bcChat().SendText(std::string("/users") + kCR);
}
void TUserCommands::Time1Click() {
    form_.bcChat().SendText(std::string("/time") + kCR);
}
void TUserCommands::Rejoin1Click() {
    form_.bcChat().SendText(std::string("/rejoin") + kCR);
}
void TUserCommands::Resign1Click() {
    form_.bcChat().SendText(std::string("/resign") + kCR);
}
void TUserCommands::Clear2Click() {
    form_.View().ClearScreen(PopupScreen);
}
void TUserCommands::SavetoFile1Click() {
    SaveScreen(PopupScreen);
}

void TUserCommands::SaveScreen(ScreenId screen) {
    ChatView &view = form_.View();
    std::string path;
    if (!view.SaveFileDialog(kTextFileDialog.Filter, kTextFileDialog.DefaultExt, path) ||
        path.empty())
        return;
    std::string text;
    for (const std::string &line : view.ScreenLines(screen)) {
        text += line;
        text += '\n';
    }
    if (!WriteFileAtomically(path, text))
        view.ShowMessage("Unable to save file");
}

// --- buttons ------------------------------------------------------------------------------------

void TUserCommands::ChannelCommand(const char *command) {
    if (!form_.ChatInterface().LoggedIn())
        return;
    std::string channel = form_.CurrentChannel;
    if (form_.View().SelectChannel(channel))
        form_.bcChat().SendText(command + channel + kCR);
    form_.FocusEntry();
}

void TUserCommands::btnChannelClick() {
    ChannelCommand("/join ");
}

void TUserCommands::btnWhoClick() {
    ChannelCommand("/who ");
}

void TUserCommands::btnAwayClick() {
    ChatView &view = form_.View();
    if (form_.AwayMode) {
        form_.AwayMode = false;
        view.SetDown(Control::btnAway, false);
        form_.bcChat().SendText(std::string("/away") + kCR);
        return;
    }
    TChatSettings &s = form_.ChatSettings();
    std::string reason = s.AwayReason();
    if (view.InputQuery("Away", "Enter reason why you will be away:", reason) && !reason.empty()) {
        form_.AwayMode = true;
        if (reason != s.AwayReason())
            form_.SetSettingsChanged();
        // Cut to the stored length, never inside a character.
        s.SetAwayReason(ascii::CutBytes(reason, kAwayReasonMax));
        form_.bcChat().SendText("/away " + s.AwayReason() + kCR);
    }
    // The button shows the mode, whatever the click did to its look.
    view.SetDown(Control::btnAway, form_.AwayMode);
    form_.FocusEntry();
}

} // namespace velmo
