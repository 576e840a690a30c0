#include "client/ConfigHost.h"

#include "client/ChatForm.h"

namespace velmo {

TBotData &TfrmChatConfigHost::BotData() {
    return form_.BotData();
}

void TfrmChatConfigHost::SetSettingsChanged() {
    form_.SetSettingsChanged();
}

bool TfrmChatConfigHost::AskYesNo(const std::string &question) {
    return form_.View().AskYesNo(question);
}

void TfrmChatConfigHost::SetLogonData(const std::string &userName, const std::string &password,
                                      const std::string &server) {
    form_.bcChat().UserName = userName;
    form_.bcChat().Password = password;
    form_.SetServer(server);
}

void TfrmChatConfigHost::SetShowHints(bool show) {
    form_.View().SetShowHints(show);
}

void TfrmChatConfigHost::ApplyColors() {
    form_.ApplyColors();
}

} // namespace velmo
