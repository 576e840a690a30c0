// TfrmChat: sending web addresses, the launch window and the tool strip, the
// service's site, help and about.
#include "client/ChatForm.h"

#include "client/HelpTopics.h"
#include "client/UrlSend.h"

namespace velmo {

void TfrmChat::SendURL1Click() {
    const int i = view_.Selection(ListId::lstUser);
    if (i >= 0 && size_t(i) < lstUser_.Items().size())
        view_.OpenSendUrlDialog(lstUser_.Items()[size_t(i)]);
}

void TfrmChat::SendURL2Click() {
    const int i = view_.Selection(ListId::lstDef);
    if (i >= 0 && size_t(i) < botData_.CustomUserList.size())
        view_.OpenSendUrlDialog(botData_.CustomUserList[size_t(i)]);
}

std::string TfrmChat::SendUrl(const std::string &target, const std::string &typed) {
    std::string refusal = UrlRefusal(typed);
    if (!refusal.empty())
        return refusal;
    // Not connected, the line is dropped by SendText; the report is written
    // all the same.
    bcChat_.SendText(PeerUrlLine(target, typed));
    WriteLine(ScreenId::ChatScreen, "URL has been sent to " + target + ".",
              ChatSettings().InfoColor());
    return {};
}

void TfrmChat::btnLaunchClick() {
    view_.ShowLaunchWindow();
}

void TfrmChat::ShowToolStrip(bool show) {
    // Not a change that asks to be saved: the choice goes with the next save.
    ChatSettings().SetShowToolBar(show);
    view_.ShowToolBar(show);
}

void TfrmChat::btnToolsClick() {
    ShowToolStrip(true);
    FocusEntry();
}

void TfrmChat::btnMinimizeClick() {
    ShowToolStrip(false);
    FocusEntry();
}

void TfrmChat::Image1Click() {
    launcher_.OpenServiceSite();
}

void TfrmChat::btnHelpClick() {
    view_.ShowHelp(kMainScreenHelp);
}

void TfrmChat::btnAboutClick() {
    view_.ShowAbout();
}

} // namespace velmo
