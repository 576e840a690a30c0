// A recording stand-in for the main window, as the bot engine sees it, and a
// scripted random source.
#pragma once

#include "bot/BotEngine.h"
#include "bot/BotHost.h"
#include "bot/ChatDefs.h"
#include "bot/ChatFiles.h"
#include "bot/UrlExchange.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace velmo::testing {

// Makes control characters visible in failure messages ("\r" instead of a
// carriage return that would hide the line).
inline std::string Visible(const std::string &s) {
    std::string out;
    for (char c : s) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

inline std::string Visible(const std::vector<std::string> &v) {
    std::string out = "{";
    for (size_t i = 0; i < v.size(); ++i)
        out += (i ? ", \"" : "\"") + Visible(v[i]) + "\"";
    return out + "}";
}

struct ScreenLine {
    BotScreen Screen = BotScreen::ChatScreen;
    std::string Text1, Text2, Text3;
    int32_t Color1 = 0, Color2 = 0, Color3 = 0;
    bool operator==(const ScreenLine &) const = default;
};

inline std::ostream &operator<<(std::ostream &os, const ScreenLine &l) {
    return os << (l.Screen == BotScreen::ChatScreen ? "Chat" : "Whisper") << "[\""
              << Visible(l.Text1) << "\" " << std::hex << l.Color1 << ", \"" << Visible(l.Text2)
              << "\" " << l.Color2 << ", \"" << Visible(l.Text3) << "\" " << l.Color3 << std::dec
              << "]";
}

class FakeBotHost : public BotHost {
  public:
    // What the engine did.
    std::vector<std::string> Sent;
    std::vector<ScreenLine> Lines;
    std::vector<std::string> Questions;
    std::vector<std::string> Opened;
    std::vector<std::string> ReadAttempts;
    std::vector<std::string> CloseRequests; // the owners who whispered "/close"
    int ConnectClicks = 0;
    int SettingsChangedCount = 0;

    // The window's state.
    std::vector<std::string> Users;
    std::string BotName = "Bot";
    bool Connected = true;
    bool Answer = false; // to every Yes/No question
    // Runs while a question is on the screen, as the modal box's own loop would
    // run further events.
    std::function<void()> WhileAsking;
    std::map<std::string, std::vector<std::string>> Files; // readable text files
    std::string BatchFile;
    std::vector<std::string> BatchLines;
    int BatchIndex = 0;
    bool BatchPlaying = false;
    std::string BatchUser;

    void SendText(const std::string &text) override { Sent.push_back(text); }
    void WriteScreenLine(BotScreen screen, const std::string &text1, int32_t color1,
                         const std::string &text2, int32_t color2, const std::string &text3,
                         int32_t color3) override {
        Lines.push_back({screen, text1, text2, text3, color1, color2, color3});
    }
    size_t UserListCount() const override { return Users.size(); }
    std::string UserListItem(size_t index) const override { return Users.at(index); }
    std::string GetBotName() const override { return BotName; }
    bool ReadTextFile(const std::string &path) override {
        ReadAttempts.push_back(path);
        auto it = Files.find(path);
        BatchIndex = 0;
        if (it == Files.end()) {
            BatchFile.clear();
            BatchLines.clear();
            return false;
        }
        BatchFile = path;
        BatchLines = it->second;
        return true;
    }
    void StartPlaying() override { BatchPlaying = true; }
    void StopPlaying() override { BatchPlaying = false; }
    void ResetToBeginning() override { BatchIndex = 0; }
    bool IsBatchPlaying() const override { return BatchPlaying; }
    std::string GetBatchFile() const override { return BatchFile; }
    int GetBatchIndex() const override { return BatchIndex; }
    void SetBatchIndex(int index) override { BatchIndex = index; }
    std::string GetBatchUser() const override { return BatchUser; }
    void SetBatchUser(const std::string &user) override { BatchUser = user; }
    void SetSettingsChanged() override { ++SettingsChangedCount; }
    // Answered as the window answers them: "/close" clicks the connect button
    // while connected; an offer is asked and opened on Yes.
    void RequestClose(const std::string &owner) override {
        CloseRequests.push_back(owner);
        if (Connected) {
            ++ConnectClicks;
            Connected = false;
        }
    }
    void OfferUrl(const std::string &user, const std::string &address) override {
        Questions.push_back(UrlOfferQuestion(user, address));
        if (WhileAsking) {
            auto run = std::move(WhileAsking); // once
            run();
        }
        if (Answer)
            Opened.push_back(address);
    }

    void Clear() {
        Sent.clear();
        Lines.clear();
        Questions.clear();
        Opened.clear();
        ReadAttempts.clear();
    }
};

// Hands out the numbers it was given, then `fallback`; counts the draws.
struct ScriptedRandom {
    std::deque<uint32_t> Next;
    uint32_t Fallback = 0;
    int Draws = 0;
    TBotEngine::tRandomSource Source() {
        return [this](uint32_t) {
            ++Draws;
            if (Next.empty())
                return Fallback;
            uint32_t v = Next.front();
            Next.pop_front();
            return v;
        };
    }
};

// Data with the program's defaults, a host and an engine over them.
struct EngineFixture {
    TBotData Data;
    FakeBotHost Host;
    TBotEngine Engine{Data, Host};
    ScriptedRandom Rng;

    EngineFixture() {
        ResetToDefaults(Data.ChatSettings, TChatFont{});
        Engine.SetRandomSource(Rng.Source());
    }
    TChatSettings &S() { return Data.ChatSettings; }
    // The echo line SayResponse writes for r.
    ScreenLine Echo(const std::string &r) {
        return {BotScreen::ChatScreen, "<" + Host.BotName + "> ", r, "",
                S().NameColor(),       S().TextColor(),           0};
    }
};

} // namespace velmo::testing
