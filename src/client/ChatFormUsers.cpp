// TfrmChat: the user lists as the view paints them, the channel caption, the
// selections and whisper routing.
#include "client/ChatForm.h"
#include "platform/AsciiText.h"

namespace velmo {

int TfrmChat::UserIcon(size_t index) const {
    if (index >= lstUser_.Count())
        return TUserList::kUnknownIcon;
    if (ascii::IndexOfText(SquelchList, lstUser_.Items()[index]) >= 0)
        return TUserList::kSquelchedIcon;
    return lstUser_.Icon(index);
}

bool TfrmChat::ChatIcons() const {
    return ChatSettings().ChatIcons();
}

std::string TfrmChat::ChannelCaption() const {
    return CurrentChannel + " (" + std::to_string(UserCount) + ")";
}

void TfrmChat::ShowChannelCaption() {
    view_.SetChannelText(ChannelCaption());
}

void TfrmChat::ClearUserList() {
    // Names and icons go together, so the icons never belong to other names.
    lstUser_.Clear();
    view_.UserListReset();
}

std::optional<ScreenId> TfrmChat::FindWhisperWindow(const std::string &name) const {
    return whispers_.FindWhisperWindow(name);
}

void TfrmChat::SquelchFromFlags(const std::string &User, const std::string &Flags) {
    // Servers of today answer "/unsquelch" without a "has been unsquelched."
    // line, but mark a squelched user in the flags they send for him.
    const std::optional<bool> squelched = TUserList::SquelchedFlags(Flags);
    if (!squelched)
        return;
    const int index = ascii::IndexOfText(SquelchList, User);
    if (*squelched && index < 0)
        SquelchList.push_back(User);
    else if (!*squelched && index >= 0)
        SquelchList.erase(SquelchList.begin() + index);
    else
        return;
    view_.UserListRedraw();
}

std::string TfrmChat::SelectedUserName() const {
    const int user = view_.Selection(ListId::lstUser);
    if (user >= 0)
        return TBotData::At(lstUser_.Items(), size_t(user));
    const int def = view_.Selection(ListId::lstDef);
    if (def >= 0)
        return TBotData::At(botData_.CustomUserList, size_t(def));
    return {};
}

std::string TfrmChat::SelectedName() const {
    const int def = view_.Selection(ListId::lstDef);
    if (def >= 0)
        return TBotData::At(botData_.CustomUserList, size_t(def));
    const int user = view_.Selection(ListId::lstUser);
    if (user >= 0)
        return TBotData::At(lstUser_.Items(), size_t(user));
    return {};
}

} // namespace velmo
