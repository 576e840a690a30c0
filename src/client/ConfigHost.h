// What the configuration dialogs (setup, channel list, colours and fonts)
// reach outside the bot's data. The main window implements it over TfrmChat
// (TfrmChatConfigHost); the dialogs' tests use a fake.
//
// Window thread only.
#pragma once

#include <string>

namespace velmo {

struct TBotData;
class TfrmChat;

class ConfigHost {
  public:
    virtual ~ConfigHost() = default;
    virtual TBotData &BotData() = 0;
    // The configuration in memory now differs from the chat file.
    virtual void SetSettingsChanged() = 0;
    // A confirmation box with the buttons Yes and No.
    virtual bool AskYesNo(const std::string &question) = 0;
    // The chat component's user name and password and the connection's
    // address ("host" or "host:port"); an open connection keeps its own until
    // the next connect.
    virtual void SetLogonData(const std::string &userName, const std::string &password,
                              const std::string &server) = 0;
    // The main window's pop-up hints.
    virtual void SetShowHints(bool show) = 0;
    // The colour fields to the main window and every open whisper window.
    virtual void ApplyColors() = 0;
};

class TfrmChatConfigHost final : public ConfigHost {
  public:
    explicit TfrmChatConfigHost(TfrmChat &form) : form_(form) {}
    TBotData &BotData() override;
    void SetSettingsChanged() override;
    bool AskYesNo(const std::string &question) override;
    void SetLogonData(const std::string &userName, const std::string &password,
                      const std::string &server) override;
    void SetShowHints(bool show) override;
    void ApplyColors() override;

  private:
    TfrmChat &form_;
};

} // namespace velmo
