// The bot engine: automatic responses, code expansion, owner commands and the
// receiving side of the URL exchange.
//
// The engine works on the bot's data (TBotData, owned by the main window) and
// reaches the window only through a BotHost. It keeps no state of its own
// beyond its random generator; LastSpeaker, LastMessage and LastRandomName live
// in TBotData. Window thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace velmo {

struct TBotData;
class BotHost;

class TBotEngine {
  public:
    // A source of random numbers: a uniformly drawn number in 0 .. n-1 (n >= 1).
    using tRandomSource = std::function<uint32_t(uint32_t n)>;

    TBotEngine(TBotData &data, BotHost &host);

    // Seeds the engine's generator; the window calls it once, when it is first shown.
    void Randomize(uint32_t seed);
    // Replaces the generator by another source (tests); an empty source restores
    // the engine's own generator.
    void SetRandomSource(tRandomSource source);

    // --- automatic responses ---------------------------------------------------------
    // Talk and emote lines: HandlePhrases, then HandleSpecialEvents.
    void HandlePhrases(const std::string &user, const std::string &text);
    void HandleSpecialEvents(const std::string &user, const std::string &text);
    // A user joined while the bot is in the channel.
    void HandleJoin(const std::string &user);
    // A whisper to the bot, after HandleOwnerCommand.
    void HandleWhisperPhrases(const std::string &user, const std::string &text);

    // One of three responses, drawn uniformly among the non-empty ones (at most
    // 1001 draws); " " when all three are empty.
    std::string PickResponse(const std::string &response1, const std::string &response2,
                             const std::string &response3);
    // Response i of a response family; entries missing from a short list are empty.
    std::string PickResponse(const std::array<std::vector<std::string>, 3> &responses, size_t i);
    // Expands the codes, sends the result + CR and echoes it on ChatScreen unless it
    // is empty or a command (begins with "/").
    void SayResponse(const std::string &response, const std::string &user);

    // --- codes -------------------------------------------------------------------------
    // Replaces <USER>, <RANDOM> and <DRANDOM> (any case) by user, a random user and a
    // random user other than the last one picked. Both random names are drawn on
    // every call. Used by the responses, the timed phrases and the macros.
    std::string ExpandCodes(const std::string &templ, const std::string &user);
    // A random entry of the user list other than BotName and exclude; "" when the
    // list is empty or 100 draws found none.
    std::string RandomUserName(const std::string &exclude);
    // As RandomUserName, also other than LastRandomName, which it then becomes.
    std::string DifferentRandomUserName(const std::string &exclude);

    // --- owner commands ----------------------------------------------------------------
    // Every whisper received: the version request and the URL offer for anybody,
    // the command table for owners. At most one server command, then at most one
    // whispered reply.
    void HandleOwnerCommand(const std::string &user, const std::string &text);

    // --- URL exchange, receiving side --------------------------------------------------
    // Run for every sender at the start of HandleOwnerCommand: a whisper beginning
    // with "/url " offers (AcceptUrls on, http/https only) or reports the address.
    // One question at a time: an address that arrives while one is asked (the
    // question's modal loop keeps handling events) is reported.
    void UrlOfferCheck(const std::string &user, const std::string &text);

  private:
    uint32_t Random(uint32_t n);
    void RunOwnerCommand(const std::string &user, const std::string &text, std::string &command,
                         std::string &reply);
    bool IsFilePlayingResponse(const std::string &response) const;
    void PlayFileResponse(const std::string &response, const std::string &user);
    void AnswerPhrases(const std::vector<std::string> &phrases,
                       const std::array<std::vector<std::string>, 3> &responses,
                       const std::string &user, const std::string &text);
    std::optional<std::string> PickUserName(const std::string &exclude,
                                            const std::string *lastName);

    TBotData &data_;
    BotHost &host_;
    std::mt19937 generator_;
    tRandomSource source_;
    bool offerOpen_ = false; // a URL question is on the screen
};

} // namespace velmo
