// TfrmChat: the interpreter's events. Each handler shows its event and then,
// for talk, emotes, joins and whispers, hands it to the bot engine.
#include "bot/UrlExchange.h"
#include "client/ChatForm.h"
#include "platform/AsciiText.h"

#include <algorithm>

namespace velmo {

namespace {

constexpr const char *kCR = "\r";

bool EndsWith(const std::string &s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool Contains(const std::string &s, std::string_view part) {
    return s.find(part) != std::string::npos;
}

} // namespace

void TfrmChat::bcChatTalk(const std::string &User, const std::string &Mess) {
    const TChatSettings &s = ChatSettings();
    WriteLine(ScreenId::ChatScreen, "<" + User + "> ", Mess, {}, s.NameColor(), s.TextColor(), 0);
    engine_.HandlePhrases(User, Mess);
    engine_.HandleSpecialEvents(User, Mess);
}

void TfrmChat::bcChatEmote(const std::string &User, const std::string &Mess) {
    WriteLine(ScreenId::ChatScreen, "<" + User + " " + Mess + ">", ChatSettings().EmoteColor());
    engine_.HandlePhrases(User, Mess);
    engine_.HandleSpecialEvents(User, Mess);
}

void TfrmChat::bcChatBroadcast(const std::string &Mess) {
    WriteLine(ScreenId::ChatScreen, Mess, ChatSettings().InfoColor());
}

void TfrmChat::bcChatError(const std::string &Mess) {
    WriteLine(ScreenId::ChatScreen, Mess, ChatSettings().ErrorColor());
}

void TfrmChat::bcChatChannelFull(const std::string &) {
    WriteLine(ScreenId::ChatScreen, "Channel is full.", ChatSettings().InfoColor());
}

void TfrmChat::bcChatChanNotExist(const std::string &) {
    WriteLine(ScreenId::ChatScreen, "Channel does not exist.", ChatSettings().InfoColor());
}

void TfrmChat::bcChatRestricted(const std::string &) {
    WriteLine(ScreenId::ChatScreen, "Channel is restricted.", ChatSettings().InfoColor());
}

void TfrmChat::bcChatChannel(const std::string &Mess) {
    CurrentChannel = Mess;
    // The caption still shows the previous channel's count here.
    ShowChannelCaption();
    ClearUserList();
    UserCount = 0;
    session_->ChannelEntered(Mess);
}

void TfrmChat::bcChatShowUser(const std::string &User, const std::string &Flags,
                              const std::string &UserType) {
    const int icon = TUserList::OperatorFlags(Flags) ? TUserList::kOperatorIcon
                                                     : TUserList::ProductIcon(UserType);
    const size_t index = lstUser_.Add(User, icon);
    view_.UserListInserted(index);
    ++UserCount;
    ShowChannelCaption();
    SquelchFromFlags(User, Flags);
}

void TfrmChat::bcChatJoin(const std::string &User, const std::string &,
                          const std::string &UserType) {
    const size_t index = lstUser_.Add(User, TUserList::ProductIcon(UserType));
    view_.UserListInserted(index);
    ++UserCount;
    ShowChannelCaption();
    const TChatSettings &s = ChatSettings();
    if (s.Notify())
        WriteLine(ScreenId::ChatScreen, "User ", User, " has joined the channel.", s.InfoColor(),
                  s.NameColor(), s.InfoColor());
    engine_.HandleJoin(User);
}

void TfrmChat::bcChatLeave(const std::string &User, const std::string &, const std::string &) {
    const int index = lstUser_.IndexOf(User);
    if (index < 0)
        return;
    lstUser_.Delete(size_t(index));
    view_.UserListRemoved(size_t(index));
    --UserCount;
    const TChatSettings &s = ChatSettings();
    if (s.Notify())
        WriteLine(ScreenId::ChatScreen, "User ", User, " has left the channel.", s.InfoColor(),
                  s.NameColor(), s.InfoColor());
    ShowChannelCaption();
}

void TfrmChat::bcChatUserFlags(const std::string &User, const std::string &Flags) {
    SquelchFromFlags(User, Flags);
    // An operator's icon is never taken back.
    if (!TUserList::OperatorFlags(Flags))
        return;
    const int index = lstUser_.IndexOf(User);
    if (index < 0)
        return;
    lstUser_.SetIcon(size_t(index), TUserList::kOperatorIcon);
    view_.UserListRedraw();
}

void TfrmChat::bcChatUniqueName(const std::string &User) {
    BotName = User;
    uniqueNameSeen_ = true;
    session_->LoggedOn(User);
}

void TfrmChat::bcChatUnHandled(const std::string &Mess) {
    if (ascii::UpperCase(std::string_view(Mess).substr(0, 15)) == "LOGIN INCORRECT")
        LogonRefused();
}

void TfrmChat::bcChatInfo(const std::string &Mess) {
    const TChatSettings &s = ChatSettings();
    WriteLine(ScreenId::ChatScreen, Mess, s.InfoColor());
    const std::string upper = ascii::UpperCase(Mess);
    const std::string lower = ascii::LowerCase(Mess);

    // The server's answers to "/away": the button follows, AwayMode does not.
    if (Contains(upper, "YOU ARE NOW MARKED AS BEING AWAY"))
        view_.SetDown(Control::btnAway, true);
    if (Contains(lower, "you are no longer marked as away"))
        view_.SetDown(Control::btnAway, false);

    if (Contains(upper, "KICKED YOU OUT") || IsKickOfBot(Mess))
        RejoinAfterKick();

    static constexpr std::string_view kSquelched = "has been squelched.";
    static constexpr std::string_view kUnsquelched = "has been unsquelched.";
    if (EndsWith(Mess, kSquelched) && Mess.size() > kSquelched.size() + 1) {
        const std::string name = Mess.substr(0, Mess.size() - kSquelched.size() - 1);
        if (ascii::IndexOfText(SquelchList, name) < 0)
            SquelchList.push_back(name);
        view_.UserListRedraw();
    }
    if (EndsWith(Mess, kUnsquelched) && Mess.size() > kUnsquelched.size() + 1) {
        const std::string name = Mess.substr(0, Mess.size() - kUnsquelched.size() - 1);
        const int index = ascii::IndexOfText(SquelchList, name);
        if (index >= 0)
            SquelchList.erase(SquelchList.begin() + index);
        view_.UserListRedraw();
    }

    if (Contains(lower, "is logged on from account"))
        AccountReport(Mess);
}

bool TfrmChat::IsKickOfBot(const std::string &Mess) const {
    // Servers of today tell the whole channel "<name> has been kicked by
    // <operator> ..." and send the victim no "KICKED YOU OUT" line.
    static constexpr std::string_view kKicked = " has been kicked by ";
    if (BotName.empty() || Mess.size() < BotName.size() + kKicked.size())
        return false;
    return ascii::SameText(std::string_view(Mess).substr(0, BotName.size()), BotName) &&
           std::string_view(Mess).substr(BotName.size(), kKicked.size()) == kKicked;
}

void TfrmChat::RejoinAfterKick() {
    // Without a channel there is nothing to go back to: "/join " alone would
    // only earn an error line.
    if (CurrentChannel.empty())
        return;
    bcChat_.SendText("/join " + CurrentChannel + kCR);
    WriteLine(ScreenId::ChatScreen, "Rejoining " + CurrentChannel, ChatSettings().InfoColor());
}

void TfrmChat::AccountReport(const std::string &Mess) {
    // "<name> is logged on from account #<number>."
    const size_t blank = Mess.find(' ');
    const std::string name = Mess.substr(0, blank);
    std::string rest = blank == std::string::npos ? std::string() : Mess.substr(blank + 1);
    const size_t hash = rest.find('#');
    if (hash != std::string::npos)
        rest.erase(0, hash + 1);
    if (!rest.empty())
        rest.pop_back(); // the closing full stop
    const std::string &account = rest;

    std::vector<std::string> &names = botData_.AccountNameList;
    std::vector<std::string> &numbers = botData_.AccountNumberList;
    const size_t count = std::max(names.size(), numbers.size());
    const TChatSettings &s = ChatSettings();

    if (s.LogAccounts()) {
        bool known = false;
        for (size_t i = 0; i < count && !known; ++i)
            known = ascii::SameText(TBotData::At(names, i), name) &&
                    ascii::SameText(TBotData::At(numbers, i), account);
        if (!known) {
            // A hand-edited pair of files may differ in length; the new pair
            // must still share one position.
            names.resize(count);
            numbers.resize(count);
            names.push_back(name);
            numbers.push_back(account);
            SetSettingsChanged();
        }
    }

    if (s.DisplayAccounts()) {
        const size_t n = std::max(names.size(), numbers.size());
        const TColor info = s.InfoColor();
        const TColor nameColor = s.NameColor();
        WriteLine(ScreenId::ChatScreen, "Names using this account: ", info);
        for (size_t i = 0; i < n; ++i)
            if (ascii::SameText(TBotData::At(numbers, i), account))
                WriteLine(ScreenId::ChatScreen, "     ", TBotData::At(names, i), {}, info,
                          nameColor, 0);
        WriteLine(ScreenId::ChatScreen, "Accounts with this name: ", info);
        for (size_t i = 0; i < n; ++i)
            if (ascii::SameText(TBotData::At(names, i), name))
                WriteLine(ScreenId::ChatScreen, "     ", TBotData::At(numbers, i), {}, info,
                          nameColor, 0);
    }
}

void TfrmChat::bcChatWhisper(const std::string &User, const std::string &Mess) {
    const ScreenId screen = FindWhisperWindow(User).value_or(ScreenId::WhisperScreen);
    // "/omeqnqe0" and "/url ..." whispers belong to the URL exchange.
    if (!IsHiddenWhisper(Mess)) {
        const TChatSettings &s = ChatSettings();
        WriteLine(screen, "<FROM: " + User + "> ", Mess, {}, s.NameColor(), s.WhisperColor(), 0);
    }
    engine_.HandleOwnerCommand(User, Mess);
    engine_.HandleWhisperPhrases(User, Mess);
}

void TfrmChat::bcChatWhisperSent(const std::string &User, const std::string &Mess) {
    const ScreenId screen = FindWhisperWindow(User).value_or(ScreenId::WhisperScreen);
    if (!IsHiddenWhisperEcho(Mess)) {
        const TChatSettings &s = ChatSettings();
        WriteLine(screen, "<TO: " + User + "> ", Mess, {}, s.NameColor(), s.WhisperColor(), 0);
    }
}

} // namespace velmo
