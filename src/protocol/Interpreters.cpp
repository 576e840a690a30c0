#include "protocol/Interpreters.h"

#include "net/ChatInterface.h"
#include "platform/EventLoop.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <typeinfo>
#include <utility>

namespace velmo {

namespace {

constexpr int kDefaultFloodInterval = 1500;

// The first c in [p, end), or end. Fields are short but of every length, so
// a byte loop would mispredict its end on nearly every line; eight bytes at a
// time it seldom loops. XOR turns a c into a zero byte, which the classic "has
// a zero byte" test finds; its lowest hit is always a true one, and on a
// little-endian machine the lowest byte is the first in memory. The last few
// bytes are taken as the range's final eight, less those already searched
// (which hold no c, so they cannot make a false hit either).
const char *Find(const char *p, const char *const end, char c) {
    if constexpr (std::endian::native == std::endian::little) {
        if (end - p >= 8) {
            constexpr std::uint64_t ones = 0x0101010101010101ull;
            constexpr std::uint64_t highs = 0x8080808080808080ull;
            const std::uint64_t pattern = ones * static_cast<unsigned char>(c);
            auto hits = [&](const char *at) {
                std::uint64_t w;
                std::memcpy(&w, at, sizeof w);
                const std::uint64_t x = w ^ pattern;
                return (x - ones) & ~x & highs;
            };
            for (; end - p >= 8; p += 8)
                if (const std::uint64_t h = hits(p))
                    return p + (std::countr_zero(h) >> 3);
            if (p == end)
                return end;
            const auto searched = static_cast<unsigned>(8 - (end - p));
            const std::uint64_t h = hits(end - 8) & (~std::uint64_t{0} << (8 * searched));
            return h != 0 ? end - 8 + (std::countr_zero(h) >> 3) : end;
        }
    }
    while (p != end && *p != c)
        ++p;
    return p;
}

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

} // namespace

TVantor::TVantor(EventLoop &loop)
    : loop_(loop), floodTimer_(loop.createTimer(
                       kDefaultFloodInterval, [this] { FloodTimerTick(); }, true)) {}

TVantor::~TVantor() = default;

int TVantor::FloodInterval() const {
    return floodTimer_->interval();
}

void TVantor::SetFloodInterval(int ms) {
    floodTimer_->setInterval(ms);
}

void TVantor::SetFloodQuota(const TFloodQuota &quota) {
    quota_ = quota;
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
    const char *p = line.data();
    const char *const end = p + line.size();
    // Nearly every line starts with a four-digit code and a blank.
    if (line.size() >= 5) {
        const auto digit = [p](int i) { return static_cast<unsigned>(p[i] - '0'); };
        if (digit(0) < 10 && digit(1) < 10 && digit(2) < 10 && digit(3) < 10 && digit(4) >= 10)
            return static_cast<int>(digit(0) * 1000 + digit(1) * 100 + digit(2) * 10 + digit(3));
    }
    while (p != end && *p == ' ')
        ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // Digits past INT_MAX + 1 only make the number larger: it stops growing
    // there, which is enough to clamp it.
    constexpr long long limit = static_cast<long long>(INT_MAX) + 1;
    long long value = 0;
    for (; p != end && *p >= '0' && *p <= '9'; ++p)
        if (value <= limit)
            value = value * 10 + (*p - '0');
    if (negative)
        return value > limit ? INT_MIN : static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

std::string_view TVantor::UserField(std::string_view line) {
    // After the 4-digit code and its blank: the word, a blank, then the name up
    // to the next blank or the end of the line.
    if (line.size() <= 5)
        return {};
    const char *const end = line.data() + line.size();
    const char *const blank = Find(line.data() + 5, end, ' ');
    if (blank == end)
        return {};
    const char *const start = blank + 1;
    return {start, static_cast<std::size_t>(Find(start, end, ' ') - start)};
}

std::string_view TVantor::MessageField(std::string_view line) {
    // Everything after the first quote except the line's last character, which is
    // normally the closing quote; a quote inside the text therefore stays.
    const char *const end = line.data() + line.size();
    const auto quote = static_cast<std::size_t>(Find(line.data(), end, '"') - line.data());
    if (quote + 2 > line.size()) // no quote, or nothing after it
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

template <TVantor::Field... Fields, class Fn>
void TVantor::Raise(const Fn &event, const std::string &line) {
    static_assert(sizeof...(Fields) >= 1 && sizeof...(Fields) <= 3);
    if (!event)
        return;
    // A copy, so that a handler which reassigns its own event does not destroy
    // the callable it is running in.
    const Fn handler = event;
    auto call = [&](std::string *args) {
        // A class derived from this one may have extractors of its own; they
        // are called as they always were. This one's are pure and copy straight
        // into the argument strings.
        std::size_t i = 0;
        if (typeid(*this) == typeid(TVantor)) {
            auto view = [&line](Field f) {
                switch (f) {
                case Field::User:
                    return UserField(line);
                case Field::Message:
                    return MessageField(line);
                case Field::Flags:
                    return FlagsField(line);
                case Field::UserType:
                    break;
                }
                return UserTypeField(line);
            };
            (args[i++].assign(view(Fields)), ...);
        } else {
            auto get = [this, &line](Field f) {
                switch (f) {
                case Field::User:
                    return GetUser(line);
                case Field::Message:
                    return GetMessage(line);
                case Field::Flags:
                    return GetFlags(line);
                case Field::UserType:
                    break;
                }
                return GetUserType(line);
            };
            ((args[i++] = get(Fields)), ...);
        }
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            handler(std::as_const(args[I])...);
        }
        (std::make_index_sequence<sizeof...(Fields)>{});
    };
    if (parseDepth_ >= kArgumentLevels) {
        std::string fresh[sizeof...(Fields)];
        call(fresh);
        return;
    }
    // This level's strings belong to the handler until it returns; a
    // ParseLine inside it fills the next level's.
    struct Level {
        int &depth;
        explicit Level(int &d) : depth(d) { ++depth; }
        ~Level() { --depth; }
        Level(const Level &) = delete;
        Level &operator=(const Level &) = delete;
    } level(parseDepth_);
    call(arguments_[level.depth - 1]);
}

void TVantor::ParseLine(const std::string &line) {
    // Fields are taken only for an event that is assigned; the extractors are
    // pure, so this is the same as taking all four first.
    constexpr Field User = Field::User, Message = Field::Message, Flags = Field::Flags,
                    UserType = Field::UserType;
    switch (LineCode(line)) {
    case 0:    // no code: a banner or a piece of a line
    case 2000: // the server's keep-alive
        return;
    case 1001:
        return Raise<User, Flags, UserType>(OnShowUser, line);
    case 1002:
        return Raise<User, Flags, UserType>(OnJoin, line);
    case 1003:
        return Raise<User, Flags, UserType>(OnLeave, line);
    case 1004:
        return Raise<User, Message>(OnWhisper, line);
    case 1005:
        return Raise<User, Message>(OnTalk, line);
    case 1006:
        return Raise<Message>(OnBroadcast, line);
    case 1007:
        return Raise<Message>(OnChannel, line);
    case 1009:
        return Raise<User, Flags>(OnUserFlags, line);
    case 1010:
        return Raise<User, Message>(OnWhisperSent, line);
    case 1013:
        return Raise<Message>(OnChannelFull, line);
    case 1014:
        return Raise<Message>(OnChanNotExist, line);
    case 1015:
        return Raise<Message>(OnRestricted, line);
    case 1018:
        return Raise<Message>(OnInfo, line);
    case 1019:
        return Raise<Message>(OnError, line);
    case 1023:
        return Raise<User, Message>(OnEmote, line);
    case 2010:
        return Raise<User>(OnUniqueName, line);
    default:
        return Raise<Message>(OnUnHandled, line);
    }
}

// --- sending ----------------------------------------------------------------------

void TVantor::SendText(const std::string &text) {
    if (!ChatInterface)
        return;
    if (sendReady_ && sendQueue_.empty()) {
        // Clear the flag before sending: a send error handler that sends again
        // must queue its line, not slip it out beside this one. A line the
        // quota holds back takes the flag as well, so once it has gone the next
        // line still waits for a tick of its own.
        sendReady_ = false;
        if (TakeFromBudget(text)) {
            ChatInterface->Send(text);
            return;
        }
    }
    sendQueue_.push_back(text);
}

bool TVantor::TakeFromBudget(const std::string &text) {
    if (!quota_.Enabled())
        return true;
    const int64_t now = loop_.nowMs();
    while (!released_.empty() && now - released_.front().at >= quota_.WindowMs) {
        releasedUnits_ -= released_.front().cost;
        released_.pop_front();
    }
    const int cost = FloodCost(text, quota_.BytesPerUnit);
    // A line dearer than the whole budget goes out once nothing else counts.
    if (!released_.empty() && releasedUnits_ + cost > quota_.Units)
        return false;
    released_.push_back({now, cost});
    releasedUnits_ += cost;
    return true;
}

void TVantor::ConnectionClosed() {
    sendQueue_.clear();
    sendReady_ = true;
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
    if (!TakeFromBudget(sendQueue_.front()))
        return; // the front line waits for the quota; the lines behind it wait too
    // Take the line out before sending: it leaves the queue whether or not the
    // send succeeds, and a handler run by the send may queue more lines.
    std::string line = std::move(sendQueue_.front());
    sendQueue_.pop_front();
    ChatInterface->Send(line);
}

} // namespace velmo
