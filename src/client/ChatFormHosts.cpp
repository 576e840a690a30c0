// The main window as the bot engine, the text-file player and the
// persistence flows see it.
#include "client/ChatFormHosts.h"

#include "bot/UrlExchange.h"
#include "client/ChatForm.h"

#include <chrono>

namespace velmo {

namespace {

ScreenId ToScreen(BotScreen screen) {
    return screen == BotScreen::ChatScreen ? ScreenId::ChatScreen : ScreenId::WhisperScreen;
}

} // namespace

// --- BotHost ----------------------------------------------------------------------------

void TfrmChatBotHost::SendText(const std::string &text) {
    form_.bcChat().SendText(text);
}

void TfrmChatBotHost::WriteScreenLine(BotScreen screen, const std::string &text1, int32_t color1,
                                      const std::string &text2, int32_t color2,
                                      const std::string &text3, int32_t color3) {
    form_.WriteLine(ToScreen(screen), text1, text2, text3, color1, color2, color3);
}

size_t TfrmChatBotHost::UserListCount() const {
    return form_.lstUser().Count();
}

std::string TfrmChatBotHost::UserListItem(size_t index) const {
    return TBotData::At(form_.lstUser().Items(), index);
}

std::string TfrmChatBotHost::GetBotName() const {
    return form_.BotName;
}

bool TfrmChatBotHost::ReadTextFile(const std::string &path) {
    return form_.Player().LoadTextFileQuietly(path);
}

void TfrmChatBotHost::StartPlaying() {
    form_.Player().StartPlaying();
}

void TfrmChatBotHost::StopPlaying() {
    form_.Player().StopPlaying();
}

void TfrmChatBotHost::ResetToBeginning() {
    form_.Player().ResetToBeginning();
}

bool TfrmChatBotHost::IsBatchPlaying() const {
    return form_.Player().BatchPlaying;
}

std::string TfrmChatBotHost::GetBatchFile() const {
    return form_.Player().BatchFile;
}

int TfrmChatBotHost::GetBatchIndex() const {
    return form_.Player().BatchIndex;
}

void TfrmChatBotHost::SetBatchIndex(int index) {
    form_.Player().BatchIndex = index;
}

std::string TfrmChatBotHost::GetBatchUser() const {
    return form_.Player().BatchUser;
}

void TfrmChatBotHost::SetBatchUser(const std::string &user) {
    form_.Player().BatchUser = user;
}

void TfrmChatBotHost::SetSettingsChanged() {
    form_.SetSettingsChanged();
}

void TfrmChatBotHost::RequestClose(const std::string &owner) {
    form_.Session().RequestClose(owner);
}

void TfrmChatBotHost::OfferUrl(const std::string &user, const std::string &address) {
    form_.Session().OfferUrl(user, address);
}

// --- the window's SessionHost ----------------------------------------------------------------

void TfrmChatWindowSession::RequestClose(const std::string &) {
    // The connect button connects when there is no connection; a "/close"
    // handled after the link went down must not start a new one.
    if (form_.ChatInterface().Connected())
        form_.btnConnectClick();
}

void TfrmChatWindowSession::OfferUrl(const std::string &user, const std::string &address) {
    if (!form_.View().AskYesNo(UrlOfferQuestion(user, address)))
        return;
    // The engine only hands over http:// and https:// addresses; the opener
    // gets the address as one argument, never through a shell.
    if (!form_.Desktop().OpenUrl(address))
        form_.View().ShowMessage("Could not start the web browser for " + address);
}

// --- TextFilePlayerHost --------------------------------------------------------------------

bool TfrmChatPlayerHost::Connected() const {
    return form_.ChatInterface().Connected();
}

void TfrmChatPlayerHost::SendText(const std::string &text) {
    form_.bcChat().SendText(text);
}

void TfrmChatPlayerHost::WriteLine(const std::string &text1, const std::string &text2,
                                   const std::string &text3, TColor color1, TColor color2,
                                   TColor color3) {
    form_.WriteLine(ScreenId::ChatScreen, text1, text2, text3, color1, color2, color3);
}

std::string TfrmChatPlayerHost::BotName() const {
    return form_.BotName;
}

TBotData &TfrmChatPlayerHost::BotData() {
    return form_.BotData();
}

std::string TfrmChatPlayerHost::SelectedUserName() const {
    return form_.SelectedUserName();
}

std::string TfrmChatPlayerHost::ExpandCodes(const std::string &text, const std::string &user) {
    return form_.Engine().ExpandCodes(text, user);
}

void TfrmChatPlayerHost::ShowMessage(const std::string &text) {
    form_.View().ShowMessage(text);
}

// --- ChatFilesHost ---------------------------------------------------------------------------

std::string TfrmChatFilesHost::UserName() const {
    return form_.bcChat().UserName;
}

void TfrmChatFilesHost::SetUserName(const std::string &name) {
    form_.bcChat().UserName = name;
}

std::string TfrmChatFilesHost::Password() const {
    return form_.bcChat().Password;
}

void TfrmChatFilesHost::SetPassword(const std::string &password) {
    form_.bcChat().Password = password;
}

std::string TfrmChatFilesHost::Address() const {
    return form_.StoredServer();
}

void TfrmChatFilesHost::SetAddress(const std::string &address) {
    form_.SetStoredServer(address);
}

void TfrmChatFilesHost::ApplyShowHints(bool show) {
    form_.View().SetShowHints(show);
}

void TfrmChatFilesHost::ShowToolBar(bool show) {
    form_.ShowToolStrip(show);
}

void TfrmChatFilesHost::ApplyColors(const TChatSettings &) {
    // The settings loaded are the window's own.
    form_.ApplyColors();
}

void TfrmChatFilesHost::ShowMessage(const std::string &text) {
    form_.View().ShowMessage(text);
}

// --- PersistenceHost ---------------------------------------------------------------------------

TBotData &TfrmChatPersistenceHost::BotData() {
    return form_.BotData();
}

TChatFont TfrmChatPersistenceHost::DefaultFont() const {
    return form_.DefaultFont();
}

TWindowLayout TfrmChatPersistenceHost::WindowLayout() const {
    return form_.View().Layout();
}

void TfrmChatPersistenceHost::SetWindowLayout(const TWindowLayout &layout) {
    form_.View().SetLayout(layout);
}

void TfrmChatPersistenceHost::SetStatusText(int panel, const std::string &text) {
    form_.View().SetStatusText(panel, text);
}

void TfrmChatPersistenceHost::ShowMessage(const std::string &text) {
    form_.View().ShowMessage(text);
}

TAnswer TfrmChatPersistenceHost::AskYesNoCancel(const std::string &text) {
    return form_.View().AskYesNoCancel(text);
}

bool TfrmChatPersistenceHost::OpenFileDialog(const FileDialogSpec &dialog, std::string &path) {
    return form_.View().OpenFileDialog(dialog.Filter, dialog.DefaultExt, path);
}

bool TfrmChatPersistenceHost::SaveFileDialog(const FileDialogSpec &dialog, std::string &path) {
    return form_.View().SaveFileDialog(dialog.Filter, dialog.DefaultExt, path);
}

void TfrmChatPersistenceHost::SetLogonData(const std::string &userName, const std::string &password,
                                           const std::string &address) {
    form_.bcChat().UserName = userName;
    form_.bcChat().Password = password;
    form_.SetStoredServer(address);
}

void TfrmChatPersistenceHost::CustomUserListChanged() {
    form_.CustomUserListChanged();
}

void TfrmChatPersistenceHost::CloseWhisperWindows() {
    form_.Whispers().CloseAll();
}

void TfrmChatPersistenceHost::SeedRandom() {
    const auto now = std::chrono::system_clock::now().time_since_epoch().count();
    form_.Engine().Randomize(static_cast<uint32_t>(now));
}

} // namespace velmo
