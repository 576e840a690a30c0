// The bot's work per channel line: HandlePhrases + HandleSpecialEvents over a
// list of 1 000 phrases of realistic length.
#include "bot/BotEngine.h"
#include "bot/BotHost.h"
#include "bot/ChatDefs.h"
#include "bot/ChatFiles.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace velmo;

// A window that does nothing but count.
class NullHost : public BotHost {
  public:
    size_t Sent = 0;
    std::vector<std::string> Users;
    void SendText(const std::string &) override { ++Sent; }
    void WriteScreenLine(BotScreen, const std::string &, int32_t, const std::string &, int32_t,
                         const std::string &, int32_t) override {}
    size_t UserListCount() const override { return Users.size(); }
    std::string UserListItem(size_t index) const override { return Users[index]; }
    std::string GetBotName() const override { return "Bot"; }
    bool ReadTextFile(const std::string &) override { return false; }
    void StartPlaying() override {}
    void StopPlaying() override {}
    void ResetToBeginning() override {}
    bool IsBatchPlaying() const override { return false; }
    std::string GetBatchFile() const override { return {}; }
    int GetBatchIndex() const override { return 0; }
    void SetBatchIndex(int) override {}
    std::string GetBatchUser() const override { return {}; }
    void SetBatchUser(const std::string &) override {}
    void SetSettingsChanged() override {}
    void RequestClose(const std::string &) override {}
    void OfferUrl(const std::string &, const std::string &) override {}
};

const char *const kWords[] = {
    "hello",   "anyone",    "trade",   "sword",  "wanna",   "play",    "game", "ladder", "map",
    "zerg",    "rush",      "protoss", "terran", "gg",      "noob",    "lol",  "help",   "how",
    "do",      "i",         "join",    "clan",   "channel", "whats",   "up",   "server", "lag",
    "ping",    "brb",       "afk",     "back",   "thanks",  "dude",    "who",  "wants",  "1v1",
    "2v2",     "fastest",   "money",   "bnet",   "patch",   "version", "cd",   "key",    "hack",
    "maphack", "ban",       "kick",    "op",     "mods",    "quest",   "rune", "item",   "gold",
    "hell",    "nightmare", "baal",    "run",    "cow",     "level",   "exp",  "party",  "invite",
    "please",  "anybody",   "there",   "good",   "morning", "night",   "bye",  "see",    "you",
    "later",   "cool",      "nice",    "sucks",  "really",  "what",    "time", "is",     "it",
};

std::string RandomWords(std::mt19937 &gen, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) {
        if (i)
            s += ' ';
        s += kWords[gen() % std::size(kWords)];
    }
    return s;
}

struct Bot {
    TBotData Data;
    NullHost Host;
    TBotEngine Engine{Data, Host};
    std::vector<std::string> Lines;

    Bot() {
        ResetToDefaults(Data.ChatSettings, TChatFont{});
        TChatSettings &s = Data.ChatSettings;
        s.SetDoResponse(true);
        s.SetRespondToPhrases(true);
        s.SetRespondToAtSigns(true);
        s.SetRespondToRepeats(true);
        s.SetRespondToCaps(true);
        for (int g = 0; g < 3; ++g)
            s.SetSpecialResponse(g, 0, "Please calm down, <user>.");
        std::mt19937 gen(2024);
        // 1 000 phrases of two or three words (about 8 to 25 characters), each
        // with three responses.
        for (int i = 0; i < 1000; ++i) {
            const std::string phrase = RandomWords(gen, 2 + int(gen() % 2));
            Data.FamilyAppend(
                TListFamily::Phrases,
                {phrase, "Hi <user>!", "/msg <user> about " + phrase, "<random>, meet <user>"});
        }
        for (int i = 0; i < 20; ++i)
            Host.Users.push_back("User" + std::to_string(i));
        Host.Users.push_back("Bot");
        // Channel lines of 4 to 14 words, now and then shouted.
        for (int i = 0; i < 256; ++i) {
            std::string line = RandomWords(gen, 4 + int(gen() % 11));
            if (gen() % 10 == 0)
                for (char &c : line)
                    if (c >= 'a' && c <= 'z')
                        c = char(c - 'a' + 'A');
            Lines.push_back(line);
        }
        Engine.Randomize(1);
    }
};

void BM_ChannelLine(benchmark::State &state) {
    Bot bot;
    size_t i = 0;
    for (auto _ : state) {
        const std::string &line = bot.Lines[i++ & 255];
        const std::string &user = bot.Host.Users[i % 20];
        bot.Engine.HandlePhrases(user, line);
        bot.Engine.HandleSpecialEvents(user, line);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["sent_per_line"] =
        benchmark::Counter(double(bot.Host.Sent) / double(state.iterations()));
}
BENCHMARK(BM_ChannelLine)->Unit(benchmark::kMicrosecond);

// The same list, lines that match no phrase at all: the search alone.
void BM_ChannelLineNoMatch(benchmark::State &state) {
    Bot bot;
    std::mt19937 gen(5);
    std::vector<std::string> lines;
    for (int i = 0; i < 256; ++i) {
        std::string line;
        for (int k = 0; k < 60; ++k)
            line += char('0' + gen() % 10);
        lines.push_back(line);
    }
    size_t i = 0;
    for (auto _ : state) {
        const std::string &line = lines[i++ & 255];
        bot.Engine.HandlePhrases("User1", line);
        bot.Engine.HandleSpecialEvents("User1", line);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_ChannelLineNoMatch)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
