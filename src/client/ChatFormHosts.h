// The main window as its parts see it: the bot engine's BotHost, the
// text-file player's TextFilePlayerHost and the persistence flows'
// PersistenceHost. Each is a thin adapter onto TfrmChat, so the window's own
// interface keeps its own names (BotName, WriteLine ...) without
// clashing with the hosts' method names.
#pragma once

#include "bot/BotHost.h"
#include "bot/ChatFiles.h"
#include "client/Persistence.h"
#include "client/SessionHost.h"
#include "client/TextFilePlayer.h"

namespace velmo {

class TfrmChat;

class TfrmChatBotHost final : public BotHost {
  public:
    explicit TfrmChatBotHost(TfrmChat &form) : form_(form) {}
    void SendText(const std::string &text) override;
    void WriteScreenLine(BotScreen screen, const std::string &text1, int32_t color1,
                         const std::string &text2, int32_t color2, const std::string &text3,
                         int32_t color3) override;
    size_t UserListCount() const override;
    std::string UserListItem(size_t index) const override;
    std::string GetBotName() const override;
    bool ReadTextFile(const std::string &path) override;
    void StartPlaying() override;
    void StopPlaying() override;
    void ResetToBeginning() override;
    bool IsBatchPlaying() const override;
    std::string GetBatchFile() const override;
    int GetBatchIndex() const override;
    void SetBatchIndex(int index) override;
    std::string GetBatchUser() const override;
    void SetBatchUser(const std::string &user) override;
    void SetSettingsChanged() override;
    // Both go to the session host: the window's, or the headless bot's.
    void RequestClose(const std::string &owner) override;
    void OfferUrl(const std::string &user, const std::string &address) override;

  private:
    TfrmChat &form_;
};

// The window's answers to the bot's requests; the session's events need none.
class TfrmChatWindowSession final : public SessionHost {
  public:
    explicit TfrmChatWindowSession(TfrmChat &form) : form_(form) {}
    void RequestClose(const std::string &owner) override;
    void OfferUrl(const std::string &user, const std::string &address) override;

  private:
    TfrmChat &form_;
};

class TfrmChatPlayerHost final : public TextFilePlayerHost {
  public:
    explicit TfrmChatPlayerHost(TfrmChat &form) : form_(form) {}
    bool Connected() const override;
    void SendText(const std::string &text) override;
    void WriteLine(const std::string &text1, const std::string &text2, const std::string &text3,
                   TColor color1, TColor color2, TColor color3) override;
    std::string BotName() const override;
    TBotData &BotData() override;
    std::string SelectedUserName() const override;
    std::string ExpandCodes(const std::string &text, const std::string &user) override;
    void ShowMessage(const std::string &text) override;

  private:
    TfrmChat &form_;
};

// What LoadChatFiles and SaveChatFiles touch outside the bot's data.
class TfrmChatFilesHost final : public ChatFilesHost {
  public:
    explicit TfrmChatFilesHost(TfrmChat &form) : form_(form) {}
    std::string UserName() const override;
    void SetUserName(const std::string &name) override;
    std::string Password() const override;
    void SetPassword(const std::string &password) override;
    std::string Address() const override;
    void SetAddress(const std::string &address) override;
    void ApplyShowHints(bool show) override;
    void ShowToolBar(bool show) override;
    void ApplyColors(const TChatSettings &settings) override;
    void ShowMessage(const std::string &text) override;

  private:
    TfrmChat &form_;
};

class TfrmChatPersistenceHost final : public PersistenceHost {
  public:
    explicit TfrmChatPersistenceHost(TfrmChat &form) : form_(form), files_(form) {}
    TBotData &BotData() override;
    ChatFilesHost &FilesHost() override { return files_; }
    TChatFont DefaultFont() const override;
    TWindowLayout WindowLayout() const override;
    void SetWindowLayout(const TWindowLayout &layout) override;
    void SetStatusText(int panel, const std::string &text) override;
    void ShowMessage(const std::string &text) override;
    TAnswer AskYesNoCancel(const std::string &text) override;
    bool OpenFileDialog(const FileDialogSpec &dialog, std::string &path) override;
    bool SaveFileDialog(const FileDialogSpec &dialog, std::string &path) override;
    void SetLogonData(const std::string &userName, const std::string &password,
                      const std::string &address) override;
    void CustomUserListChanged() override;
    void CloseWhisperWindows() override;
    void SeedRandom() override;

  private:
    TfrmChat &form_;
    TfrmChatFilesHost files_;
};

} // namespace velmo
