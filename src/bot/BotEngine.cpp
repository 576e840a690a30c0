// TBotEngine: its random generator and the automatic responses (phrases,
// whispered phrases, special events, joins), the response codes and the
// responses that start the text-file player.
#include "bot/BotEngine.h"

#include "bot/BotHost.h"
#include "bot/ChatDefs.h"
#include "platform/AsciiText.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

namespace velmo {

using namespace ascii;

namespace {

constexpr int kMaxResponseDraws = 1001;
constexpr int kMaxNameDraws = 100;
constexpr size_t kManyAtSigns = 6; // more than this many "@" fire the event
constexpr const char *kAnyUser = "ANY USER";

// Finds phrases in one line, upper-cased once. Every phrase is folded on the
// fly, so a long phrase list costs no allocation per phrase. A small table of
// the byte pairs and triples present in the line turns nearly every phrase
// that cannot match away before any search: a phrase must find its first and
// its last pair or triple there.
class LineMatcher {
  public:
    explicit LineMatcher(const std::string &text) : upper_(UpperCase(text)) {
        const unsigned char *u = reinterpret_cast<const unsigned char *>(upper_.data());
        const size_t n = upper_.size();
        for (size_t k = 0; k + 1 < n; ++k) {
            Mark(PairKey(u[k], u[k + 1]));
            if (k + 2 < n)
                Mark(TripleKey(u[k], u[k + 1], u[k + 2]));
        }
    }

    // The phrase, upper-cased, occurs in the line; an empty phrase never does.
    bool Contains(const std::string &phrase) const {
        const size_t n = phrase.size();
        if (n == 0 || n > upper_.size())
            return false;
        if (n == 2 && !Marked(PairKey(U(phrase, 0), U(phrase, 1))))
            return false;
        if (n >= 3 && (!Marked(TripleKey(U(phrase, 0), U(phrase, 1), U(phrase, 2))) ||
                       !Marked(TripleKey(U(phrase, n - 3), U(phrase, n - 2), U(phrase, n - 1)))))
            return false;
        const char first = Upper(phrase[0]);
        const char *begin = upper_.data();
        const char *last = begin + (upper_.size() - n); // last possible start
        for (const char *p = begin; p <= last;) {
            const void *hit = std::memchr(p, first, size_t(last - p) + 1);
            if (!hit)
                return false;
            p = static_cast<const char *>(hit);
            size_t k = 1;
            while (k < n && p[k] == Upper(phrase[k]))
                ++k;
            if (k == n)
                return true;
            ++p;
        }
        return false;
    }

  private:
    static constexpr size_t kBits = 16384;

    static unsigned char U(const std::string &s, size_t i) {
        return static_cast<unsigned char>(Upper(s[i]));
    }
    static uint32_t Hash(uint32_t v) { return (v * 2654435761u) >> 18; } // 14 bits
    static uint32_t PairKey(unsigned char a, unsigned char b) {
        return Hash((uint32_t(a) << 8 | b) | 0x1000000u);
    }
    static uint32_t TripleKey(unsigned char a, unsigned char b, unsigned char c) {
        return Hash(uint32_t(a) << 16 | uint32_t(b) << 8 | c);
    }
    void Mark(uint32_t key) { bits_[key >> 6] |= uint64_t(1) << (key & 63); }
    bool Marked(uint32_t key) const { return (bits_[key >> 6] >> (key & 63)) & 1; }

    std::string upper_;
    std::array<uint64_t, kBits / 64> bits_{};
};

} // namespace

TBotEngine::TBotEngine(TBotData &data, BotHost &host) : data_(data), host_(host) {}

void TBotEngine::Randomize(uint32_t seed) {
    generator_.seed(seed);
}

void TBotEngine::SetRandomSource(tRandomSource source) {
    source_ = std::move(source);
}

uint32_t TBotEngine::Random(uint32_t n) {
    if (n <= 1)
        return 0;
    if (source_)
        return source_(n) % n; // a faulty source must not index past a list
    return std::uniform_int_distribution<uint32_t>(0, n - 1)(generator_);
}

// --- choosing and saying ------------------------------------------------------------

std::string TBotEngine::PickResponse(const std::string &response1, const std::string &response2,
                                     const std::string &response3) {
    const std::string *responses[3] = {&response1, &response2, &response3};
    // Nothing to find: no point in drawing.
    if (response1.empty() && response2.empty() && response3.empty())
        return " ";
    for (int draw = 0; draw < kMaxResponseDraws; ++draw) {
        const std::string &r = *responses[Random(3)];
        if (!r.empty())
            return r;
    }
    return " ";
}

std::string TBotEngine::PickResponse(const std::array<std::vector<std::string>, 3> &responses,
                                     size_t i) {
    return PickResponse(TBotData::Response(responses, 0, i), TBotData::Response(responses, 1, i),
                        TBotData::Response(responses, 2, i));
}

void TBotEngine::SayResponse(const std::string &response, const std::string &user) {
    const std::string r = ExpandCodes(response, user);
    host_.SendText(r + "\r");
    if (!r.empty() && r[0] != '/') {
        const TChatSettings &s = data_.ChatSettings;
        host_.WriteScreenLine(BotScreen::ChatScreen, "<" + host_.GetBotName() + "> ", s.NameColor(),
                              r, s.TextColor(), std::string(), 0);
    }
}

// --- file-playing responses ---------------------------------------------------------

bool TBotEngine::IsFilePlayingResponse(const std::string &response) const {
    return StartsWithText(response, "/whispertext ") || StartsWithText(response, "/text ");
}

void TBotEngine::PlayFileResponse(const std::string &response, const std::string &user) {
    if (host_.IsBatchPlaying()) {
        host_.SendText("/msg " + user + " Chat is currently busy.  Try again in a few moments.\r");
        return;
    }
    const bool toChannel = response.size() >= 6 && response[5] == ' ';
    const std::string file = toChannel ? FromChar(response, 7) : FromChar(response, 14);
    if (host_.ReadTextFile(file)) {
        host_.SetBatchUser(toChannel ? std::string() : user);
        host_.StartPlaying();
    } else {
        host_.WriteScreenLine(BotScreen::ChatScreen, "Cannot open file: " + file,
                              data_.ChatSettings.ErrorColor(), std::string(), 0, std::string(), 0);
    }
}

// --- phrases ------------------------------------------------------------------------

void TBotEngine::AnswerPhrases(const std::vector<std::string> &phrases,
                               const std::array<std::vector<std::string>, 3> &responses,
                               const std::string &user, const std::string &text) {
    if (phrases.empty())
        return;
    const LineMatcher line(text);
    // Indexes and a size check on every round: nothing here may read past a list.
    for (size_t i = 0; i < phrases.size(); ++i) {
        if (!line.Contains(phrases[i]))
            continue;
        const std::string r = PickResponse(responses, i);
        if (IsFilePlayingResponse(r))
            PlayFileResponse(r, user);
        else
            SayResponse(r, user);
    }
}

void TBotEngine::HandlePhrases(const std::string &user, const std::string &text) {
    const TChatSettings &s = data_.ChatSettings;
    if (!s.RespondToPhrases() || !s.DoResponse())
        return;
    AnswerPhrases(data_.PhraseList, data_.PhraseResponses, user, text);
}

void TBotEngine::HandleWhisperPhrases(const std::string &user, const std::string &text) {
    const TChatSettings &s = data_.ChatSettings;
    if (!s.RespondToWhispers() || !s.DoResponse())
        return;
    AnswerPhrases(data_.WhisperPhraseList, data_.WhisperResponses, user, text);
}

// --- special events -----------------------------------------------------------------

void TBotEngine::HandleSpecialEvents(const std::string &user, const std::string &text) {
    const TChatSettings &s = data_.ChatSettings;
    if (!s.DoResponse())
        return;
    // Later checks win over earlier ones (caps over repeat over @), so only the
    // winner's response is drawn.
    int group = -1;
    if (s.RespondToAtSigns() && size_t(std::count(text.begin(), text.end(), '@')) > kManyAtSigns)
        group = TChatSettings::kAtSignsGroup;
    if (s.RespondToRepeats()) {
        if (text == data_.LastMessage && user == data_.LastSpeaker)
            group = TChatSettings::kRepeatGroup;
        data_.LastSpeaker = user;
        data_.LastMessage = text;
    }
    if (s.RespondToCaps()) {
        const size_t n = text.size();
        const size_t caps = size_t(
            std::count_if(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; }));
        if (caps > n / 2 && n > 8)
            group = TChatSettings::kCapsGroup;
    }
    if (group < 0)
        return;
    const std::string r = PickResponse(s.SpecialResponse(group, 0), s.SpecialResponse(group, 1),
                                       s.SpecialResponse(group, 2));
    SayResponse(r, user);
}

// --- joins --------------------------------------------------------------------------

void TBotEngine::HandleJoin(const std::string &user) {
    const TChatSettings &s = data_.ChatSettings;
    if (!s.DoResponse())
        return;
    if (s.RespondToJoin()) {
        const std::vector<std::string> &names = data_.JoinUserList;
        auto own = std::find_if(names.begin(), names.end(),
                                [&](const std::string &n) { return SameText(n, user); });
        if (own != names.end())
            SayResponse(PickResponse(data_.JoinResponses, size_t(own - names.begin())), user);
    }
    if (s.RespondToJoin()) {
        const std::vector<std::string> &names = data_.JoinUserList;
        auto any = std::find_if(names.begin(), names.end(),
                                [](const std::string &n) { return SameText(n, kAnyUser); });
        if (any != names.end()) {
            const size_t j = size_t(any - names.begin());
            const auto &res = data_.JoinResponses;
            if (!TBotData::Response(res, 0, j).empty() || !TBotData::Response(res, 1, j).empty() ||
                !TBotData::Response(res, 2, j).empty())
                SayResponse(PickResponse(res, j), user);
        }
    }
    if (s.AutoBan()) {
        const std::vector<std::string> &keep = data_.NoBanList;
        if (std::none_of(keep.begin(), keep.end(),
                         [&](const std::string &n) { return SameText(n, user); }))
            host_.SendText("/ban " + user + "\r");
    }
    if (s.WhoisOnJoin())
        host_.SendText("/whois " + user + "\r");
}

// --- codes --------------------------------------------------------------------------

std::optional<std::string> TBotEngine::PickUserName(const std::string &exclude,
                                                    const std::string *lastName) {
    const size_t count = host_.UserListCount();
    if (count == 0)
        return std::nullopt;
    const std::string bot = host_.GetBotName();
    for (int draw = 0; draw < kMaxNameDraws; ++draw) {
        std::string name =
            host_.UserListItem(Random(uint32_t(std::min<size_t>(count, UINT32_MAX))));
        if (name != bot && name != exclude && (!lastName || name != *lastName))
            return name;
    }
    return std::nullopt;
}

std::string TBotEngine::RandomUserName(const std::string &exclude) {
    return PickUserName(exclude, nullptr).value_or(std::string());
}

std::string TBotEngine::DifferentRandomUserName(const std::string &exclude) {
    std::optional<std::string> name = PickUserName(exclude, &data_.LastRandomName);
    if (!name)
        return std::string();
    data_.LastRandomName = *name;
    return *name;
}

std::string TBotEngine::ExpandCodes(const std::string &templ, const std::string &user) {
    const std::string random = RandomUserName(user);
    const std::string drandom = DifferentRandomUserName(user);
    // One pass over the template: text a code is replaced by is never searched again.
    std::string out;
    out.reserve(templ.size());
    size_t from = 0;
    for (size_t at = templ.find('<'); at != std::string::npos; at = templ.find('<', at)) {
        const std::string_view rest(templ.data() + at, templ.size() - at);
        const std::string *with = nullptr;
        size_t length = 0;
        if (StartsWithText(rest, "<user>")) {
            with = &user;
            length = 6;
        } else if (StartsWithText(rest, "<random>")) {
            with = &random;
            length = 8;
        } else if (StartsWithText(rest, "<drandom>")) {
            with = &drandom;
            length = 9;
        }
        if (!with) {
            ++at;
            continue;
        }
        out.append(templ, from, at - from);
        out += *with;
        at += length;
        from = at;
    }
    out.append(templ, from, std::string::npos);
    return out;
}

} // namespace velmo
