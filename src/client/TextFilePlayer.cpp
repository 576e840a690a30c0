#include "client/TextFilePlayer.h"

#include "bot/ChatDefs.h"
#include "bot/ChatFiles.h"
#include "platform/AsciiText.h"
#include "platform/AtomicFile.h"

#include <limits>
#include <optional>

namespace velmo {

namespace {

// ASCII lower-case comparison of text's first prefix.size() bytes.
bool StartsWithNoCase(const std::string &text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// A decimal integer: optional blanks, an optional sign, digits, optional
// blanks. Anything else, or a value out of the int32 range, is no number.
std::optional<int64_t> ParseDecimal(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    const size_t firstDigit = i;
    int64_t value = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        value = value * 10 + (s[i] - '0');
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            return std::nullopt;
        ++i;
    }
    if (i == firstDigit)
        return std::nullopt;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    if (i != s.size())
        return std::nullopt;
    value = negative ? -value : value;
    if (value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return value;
}

} // namespace

TextFilePlayer::TextFilePlayer(EventLoop &loop, TextFilePlayerHost &host) : host_(host) {
    timer1_ = loop.createTimer(
        kTickMs, [this] { Timer1Timer(); }, true);
}

TextFilePlayer::~TextFilePlayer() = default;

bool TextFilePlayer::ReadLines(const std::string &path) {
    // Regular files only (a pipe or a device could block the window thread or
    // never end), and no more than any text file to be played could need.
    std::string bytes;
    if (ReadFileBytes(path, bytes, kMaxFileBytes + 1) != ReadResult::Ok ||
        bytes.size() > kMaxFileBytes)
        return false;
    BatchLines = SplitListText(bytes);
    return true;
}

bool TextFilePlayer::LoadTextFileQuietly(const std::string &path) {
    BatchFile = path;
    BatchLines.clear();
    BatchIndex = 0;
    if (path.empty() || !ReadLines(path)) {
        BatchFile.clear();
        BatchLines.clear();
        BatchIndex = 0;
        return false;
    }
    return true;
}

bool TextFilePlayer::LoadTextFile(const std::string &path) {
    if (LoadTextFileQuietly(path))
        return true;
    // The state is settled before the message box, which may run the loop.
    host_.ShowMessage("Could not open text file");
    return false;
}

void TextFilePlayer::StartPlaying() {
    BatchPlaying = true;
}

void TextFilePlayer::StopPlaying() {
    BatchPlaying = false;
}

void TextFilePlayer::ResetToBeginning() {
    BatchIndex = 0;
}

bool TextFilePlayer::ExecuteDown() {
    if (BatchFile.empty()) {
        StopPlaying();
        ResetToBeginning();
        return false;
    }
    StartPlaying();
    host_.WriteLine("Executing text file: " + BatchFile, "", "",
                    host_.BotData().ChatSettings.InfoColor(), 0, 0);
    return true;
}

void TextFilePlayer::ExecuteUp() {
    StopPlaying();
    host_.WriteLine("Text file: " + BatchFile + " stopped.", "", "",
                    host_.BotData().ChatSettings.InfoColor(), 0, 0);
}

void TextFilePlayer::Shutdown() {
    StopPlaying();
    BatchLines.clear();
    BatchIndex = 0;
    timer1_->setEnabled(false);
    shutDown_ = true;
}

void TextFilePlayer::Timer1Timer() {
    // A message box or a nested loop inside a host call must not start a
    // second tick in the middle of this one.
    if (inTick_ || shutDown_ || !host_.Connected())
        return;
    inTick_ = true;
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{inTick_};
    ++TickCount;
    TBotData &data = host_.BotData();
    if (data.ChatSettings.DoTimer() && data.ChatSettings.DoResponse()) {
        timer1_->setEnabled(false);
        SayTimedPhrases(data);
        if (!shutDown_)
            timer1_->setEnabled(true);
    }
    if (BatchPlaying && TickCount >= data.ChatSettings.TextFileDelay())
        PlayNextLine(data);
}

// Timed phrase i is said when its count reaches its interval. Damaged lists
// (an entry that is not a number, lists of different lengths) never stop the
// tick and are never read past their end:
// - TimerCountList is kept as long as TimerIntervalList (new entries "0"), so
//   a phrase added without a count still gets one;
// - an interval that is not a number, or a missing interval or phrase, skips
//   the entry (its count is left alone) and the next entry is looked at;
// - a count that is not a number counts again from 0.
void TextFilePlayer::SayTimedPhrases(TBotData &data) {
    auto &counts = data.TimerCountList;
    if (counts.size() < data.TimerIntervalList.size())
        counts.resize(data.TimerIntervalList.size(), "0");
    for (size_t i = 0; i < counts.size(); ++i) {
        if (i >= data.TimerIntervalList.size() || i >= data.TimerPhraseList.size())
            continue;
        const auto interval = ParseDecimal(data.TimerIntervalList[i]);
        if (!interval)
            continue;
        const int64_t count = ParseDecimal(counts[i]).value_or(0) + 1;
        if (*interval > count) {
            counts[i] = std::to_string(count);
            continue;
        }
        std::string phrase = ascii::CutBytes(data.TimerPhraseList[i], kMaxLine);
        if (phrase.empty())
            phrase = " ";
        if (phrase[0] != '/')
            phrase = ascii::CutBytes(host_.ExpandCodes(phrase, host_.SelectedUserName()), kMaxLine);
        host_.SendText(phrase + "\r");
        if (phrase.empty() || phrase[0] != '/')
            host_.WriteLine("<" + host_.BotName() + "> ", phrase, "",
                            data.ChatSettings.YourNameColor(), data.ChatSettings.TextColor(), 0);
        // The host calls above may have changed the lists (they never should,
        // but an index past the end must not be written).
        if (i < counts.size())
            counts[i] = "0";
    }
}

void TextFilePlayer::PlayNextLine(TBotData &data) {
    TickCount = 0;
    if (BatchIndex < 0 || static_cast<size_t>(BatchIndex) >= BatchLines.size()) {
        StopPlaying();
        BatchIndex = 0;
        host_.WriteLine("Text file: " + BatchFile + " done.", "", "", data.ChatSettings.InfoColor(),
                        0, 0);
        return;
    }
    std::string line = ascii::CutBytes(BatchLines[static_cast<size_t>(BatchIndex)], kMaxLine);
    if (StartsWithNoCase(line, "/repeat")) {
        BatchIndex = 0;
        return;
    }
    if (!BatchUser.empty())
        line = ascii::CutBytes("/w " + BatchUser + " " + line, kMaxLine);
    ++BatchIndex; // before the host calls, which may reload or reset the file
    if (StartsWithNoCase(line, "/char ")) {
        const int64_t n = ParseDecimal(std::string_view(line).substr(6)).value_or(0);
        host_.SendText(std::string(1, static_cast<char>(((n % 256) + 256) % 256)));
        return;
    }
    host_.SendText(line + "\r");
    if (line.empty())
        line = " ";
    if (line[0] != '/')
        host_.WriteLine("<" + host_.BotName() + "> ", line, "", data.ChatSettings.YourNameColor(),
                        data.ChatSettings.TextColor(), 0);
}

} // namespace velmo
