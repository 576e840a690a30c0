#include "protocol/Interpreters.h"

#include "net/ChatInterface.h"
#include "platform/EventLoop.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace velmo {

namespace {

constexpr int kDefaultFloodInterval = 1500;

// Up to count characters from 1-based position pos. Fields sit at fixed
// positions counted from the end of the line, so on a short line the position
// can fall before the start: it is then taken as position 1. Anything past the
// end is simply not there.
std::string_view CopyAt(std::string_view s, std::ptrdiff_t pos, std::ptrdiff_t count) {
    if (pos < 1)
        pos = 1;
    const auto len = static_cast<std::ptrdiff_t>(s.size());
    if (count <= 0 || pos > len)
        return {};
    if (count > len - pos + 1)
        count = len - pos + 1;
    return s.substr(static_cast<std::size_t>(pos - 1), static_cast<std::size_t>(count));
}

// Calls a copy of the handler, so that a handler which reassigns its own event
// does not destroy the callable it is running in.
template <class Fn, class... Args> void Raise(const Fn &event, const Args &...args) {
    if (!event)
        return;
    Fn handler = event;
    handler(args...);
}

} // namespace

TVantor::TVantor(EventLoop &loop)
    : floodTimer_(loop.createTimer(
          kDefaultFloodInterval, [this] { FloodTimerTick(); }, true)) {}

TVantor::~TVantor() = default;

int TVantor::FloodInterval() const {
    return floodTimer_->interval();
}

void TVantor::SetFloodInterval(int ms) {
    floodTimer_->setInterval(ms);
}

bool TVantor::Logon() {
    if (!ChatInterface)
        return false;
    // One script line; the connection's Login adds the final CR, so the wire sees
    // 03 04 name CR password CR CR. Nothing is escaped: the server takes it raw.
    std::string line = "\x03\x04";
    line += UserName;
    line += '\r';
    line += Password;
    line += '\r';
    ChatInterface->SetLoginScript({std::move(line)});
    return ChatInterface->Login();
}

// --- field extraction -------------------------------------------------------------

int TVantor::LineCode(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && line[i] == ' ')
        ++i;
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) {
        negative = line[i] == '-';
        ++i;
    }
    long long value = 0;
    bool huge = false;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        if (!huge) {
            value = value * 10 + (line[i] - '0');
            huge = value > static_cast<long long>(INT_MAX) + 1;
        }
    }
    if (negative)
        value = -value;
    if (huge || value > INT_MAX)
        return negative ? INT_MIN : INT_MAX;
    return static_cast<int>(value);
}

std::string_view TVantor::UserField(std::string_view line) {
    // After the 4-digit code and its blank: the word, a blank, then the name up
    // to the next blank or the end of the line.
    const std::string_view rest = line.substr(std::min<std::size_t>(5, line.size()));
    const std::size_t first = rest.find(' ');
    if (first == std::string_view::npos)
        return {};
    const std::size_t start = first + 1;
    const std::size_t end = rest.find(' ', start);
    return rest.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

std::string_view TVantor::MessageField(std::string_view line) {
    // Everything after the first quote except the line's last character, which is
    // normally the closing quote; a quote inside the text therefore stays.
    const std::size_t quote = line.find('"');
    if (quote == std::string_view::npos || quote + 2 > line.size())
        return {};
    return line.substr(quote + 1, line.size() - quote - 2);
}

std::string_view TVantor::FlagsField(std::string_view line) {
    const auto len = static_cast<std::ptrdiff_t>(line.size());
    if (!line.empty() && line.back() == ']')
        return CopyAt(line, len - 10, 4); // flags, a blank, then "[CHAT]"
    return CopyAt(line, len - 3, 4);      // the line ends with the flags
}

std::string_view TVantor::UserTypeField(std::string_view line) {
    return CopyAt(line, static_cast<std::ptrdiff_t>(line.size()) - 4, 4); // inside "[CHAT]"
}

std::string TVantor::GetUser(const std::string &line) const {
    return std::string(UserField(line));
}

std::string TVantor::GetMessage(const std::string &line) const {
    return std::string(MessageField(line));
}

std::string TVantor::GetFlags(const std::string &line) const {
    return std::string(FlagsField(line));
}

std::string TVantor::GetUserType(const std::string &line) const {
    return std::string(UserTypeField(line));
}

// --- events -----------------------------------------------------------------------

void TVantor::ParseLine(const std::string &line) {
    // Fields are taken only for an event that is assigned; the extractors are
    // pure, so this is the same as taking all four first.
    switch (LineCode(line)) {
    case 0:    // no code: a banner or a piece of a line
    case 2000: // the server's keep-alive
        return;
    case 1001:
        if (OnShowUser)
            Raise(OnShowUser, GetUser(line), GetFlags(line), GetUserType(line));
        return;
    case 1002:
        if (OnJoin)
            Raise(OnJoin, GetUser(line), GetFlags(line), GetUserType(line));
        return;
    case 1003:
        if (OnLeave)
            Raise(OnLeave, GetUser(line), GetFlags(line), GetUserType(line));
        return;
    case 1004:
        if (OnWhisper)
            Raise(OnWhisper, GetUser(line), GetMessage(line));
        return;
    case 1005:
        if (OnTalk)
            Raise(OnTalk, GetUser(line), GetMessage(line));
        return;
    case 1006:
        if (OnBroadcast)
            Raise(OnBroadcast, GetMessage(line));
        return;
    case 1007:
        if (OnChannel)
            Raise(OnChannel, GetMessage(line));
        return;
    case 1009:
        if (OnUserFlags)
            Raise(OnUserFlags, GetUser(line), GetFlags(line));
        return;
    case 1010:
        if (OnWhisperSent)
            Raise(OnWhisperSent, GetUser(line), GetMessage(line));
        return;
    case 1013:
        if (OnChannelFull)
            Raise(OnChannelFull, GetMessage(line));
        return;
    case 1014:
        if (OnChanNotExist)
            Raise(OnChanNotExist, GetMessage(line));
        return;
    case 1015:
        if (OnRestricted)
            Raise(OnRestricted, GetMessage(line));
        return;
    case 1018:
        if (OnInfo)
            Raise(OnInfo, GetMessage(line));
        return;
    case 1019:
        if (OnError)
            Raise(OnError, GetMessage(line));
        return;
    case 1023:
        if (OnEmote)
            Raise(OnEmote, GetUser(line), GetMessage(line));
        return;
    case 2010:
        if (OnUniqueName)
            Raise(OnUniqueName, GetUser(line));
        return;
    default:
        if (OnUnHandled)
            Raise(OnUnHandled, GetMessage(line));
        return;
    }
}

// --- sending ----------------------------------------------------------------------

void TVantor::SendText(const std::string &text) {
    if (!ChatInterface)
        return;
    if (sendReady_ && sendQueue_.empty()) {
        // Clear the flag before sending: a send error handler that sends again
        // must queue its line, not slip it out beside this one.
        sendReady_ = false;
        ChatInterface->Send(text);
        return;
    }
    sendQueue_.push_back(text);
}

void TVantor::FloodTimerTick() {
    if (!ChatInterface)
        return;
    if (!ChatInterface->Connected())
        sendQueue_.clear();
    if (sendQueue_.empty()) {
        sendReady_ = true;
        return;
    }
    // Take the line out before sending: it leaves the queue whether or not the
    // send succeeds, and a handler run by the send may queue more lines.
    std::string line = std::move(sendQueue_.front());
    sendQueue_.pop_front();
    ChatInterface->Send(line);
}

} // namespace velmo
