// A ConfigHost for the configuration dialogs' tests: its own bot data,
// scripted answers to questions, and a record of what reached the window.
#pragma once

#include "bot/ChatDefs.h"
#include "client/ConfigHost.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace velmo::test {

class FakeConfigHost : public ConfigHost {
  public:
    TBotData data;
    int settingsChanged = 0; // how often SetSettingsChanged ran
    std::vector<std::string> questions;
    std::deque<bool> answers; // scripted; No when empty
    struct Logon {
        std::string userName, password, server;
    };
    std::optional<Logon> logon;
    std::optional<bool> hints;
    int applyColors = 0;

    TBotData &BotData() override { return data; }
    void SetSettingsChanged() override { ++settingsChanged; }
    bool AskYesNo(const std::string &question) override {
        questions.push_back(question);
        if (answers.empty())
            return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    void SetLogonData(const std::string &userName, const std::string &password,
                      const std::string &server) override {
        logon = Logon{userName, password, server};
    }
    void SetShowHints(bool show) override { hints = show; }
    void ApplyColors() override { ++applyColors; }
};

} // namespace velmo::test
