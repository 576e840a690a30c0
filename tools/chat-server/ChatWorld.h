// What the local chat server knows about its users and channels, and how it
// answers them: the log-on, the channels with their operators and bans, talk,
// emotes, whispers and the slash commands. It sees bytes in and lines out and
// knows nothing of sockets; ChatServer feeds it and carries its lines.
#pragma once

#include "Accounts.h"
#include "LineBuffer.h"
#include "Quota.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace chatserver {

using SessionId = std::uint64_t;

// Where the world's lines go. A line is handed over without its CR LF.
class Outbox {
  public:
    virtual ~Outbox() = default;
    virtual void deliver(SessionId id, std::string_view line) = 0;
};

struct WorldOptions {
    std::string defaultChannel = "Chat";
    std::optional<Accounts> accounts; // without: any name and password log on
    std::vector<std::string> banner;  // uncoded lines sent to every new connection
    QuotaRules quota;                 // the flood quota (off unless enabled)
    // The clock the quota reads; steady_clock when empty (tests set their own).
    std::function<Clock::time_point()> clock;
};

class ChatWorld {
  public:
    // An unterminated line longer than this drops the connection.
    static constexpr std::size_t MaxLine = 4096;
    // Lines from a logged-on user are cut to this many bytes.
    static constexpr std::size_t MaxTalk = 255;
    static constexpr std::size_t MaxNameLength = 32;
    static constexpr std::size_t MaxChannelNameLength = 31;
    // Squelch lists and ban lists hold at most this many names.
    static constexpr std::size_t MaxListEntries = 1000;
    static constexpr std::string_view VoidChannel = "The Void";

    ChatWorld(WorldOptions options, Outbox &out);
    ~ChatWorld();
    ChatWorld(const ChatWorld &) = delete;
    ChatWorld &operator=(const ChatWorld &) = delete;

    // A new connection.
    void open(SessionId id);
    // Bytes from a connection. Returns false when the connection must be
    // dropped (not the chat protocol, a line beyond MaxLine, or a flood beyond
    // the quota); what was sent to it before still goes out.
    bool receive(SessionId id, std::string_view bytes);
    // The connection is gone (or going): the user leaves. Unknown ids are ignored.
    void close(SessionId id);

    std::size_t sessionCount() const { return sessions_.size(); }
    // The unique name of a logged-on session, or "" (for log lines).
    std::string nameOf(SessionId id) const;

  private:
    struct Channel;
    enum class State { AwaitProtocol, AwaitEchoFlag, AwaitName, AwaitPassword, LoggedOn };

    struct Session {
        explicit Session(SessionId i) : id(i), lines(MaxLine) {}
        SessionId id;
        State state = State::AwaitProtocol;
        LineBuffer lines;
        std::string pendingName; // the name line, until the password line arrives
        std::string name;        // unique name once logged on (Ann, Ann#2 ...)
        std::string account;     // the account name behind it (Ann)
        int accountNumber = 0;
        Channel *channel = nullptr;
        std::string lastChannel; // the channel a kick or ban took the user out of
        bool away = false;
        std::string awayReason;
        std::vector<std::string> squelched; // lower-cased unique names
        QuotaWindow quota;
        bool hungUp = false; // the flood quota dropped it: nothing more is read
    };

    struct Channel {
        std::string name;
        bool isVoid = false;
        std::vector<Session *> members; // in order of joining
        Session *op = nullptr;
        Session *heir = nullptr;
        std::vector<std::string> bans; // lower-cased unique or account names
    };

    // --- log-on (ChatWorld.cpp)
    void handleLine(Session &s, std::string_view line);
    void handleName(Session &s, std::string_view line);
    void handlePassword(Session &s, std::string_view password);
    void logOn(Session &s, const std::string &account);
    std::string uniqueNameFor(const std::string &account) const;
    int accountNumberFor(const std::string &account);

    // --- membership (ChatWorld.cpp)
    Session *findOnline(std::string_view name) const;
    Channel *findChannel(std::string_view name) const;
    bool isBanned(const Channel &c, const Session &s) const;
    // Takes s out of its channel: LEAVE to the others, the operator passes on,
    // an emptied channel goes away.
    void leaveChannel(Session &s);
    // Puts s (in no channel) into the named channel: CHANNEL and USER lines to
    // s, JOIN to the others. An empty channel makes s its operator.
    void enterChannel(Session &s, std::string_view name);
    // /join and /rejoin: leave the current channel and enter `name`, unless banned.
    void moveTo(Session &s, std::string_view name, bool evenIfSame);
    // Takes a kicked or banned member out to the void.
    void throwOut(Session &victim, const std::string &victimText);
    void setOperator(Channel &c, Session *op);

    // --- output (ChatWorld.cpp)
    void send(const Session &s, std::string_view line);
    void info(const Session &s, std::string_view text);
    void error(const Session &s, std::string_view text);
    void infoToChannel(const Channel &c, std::string_view text);
    std::string flagsFor(const Session &viewer, const Session &subject) const;
    std::string userLine(std::string_view codeAndWord, const Session &viewer,
                         const Session &subject) const;
    std::string textLine(std::string_view codeAndWord, const Session &viewer,
                         const Session &subject, std::string_view text) const;
    static bool squelches(const Session &viewer, const Session &subject);
    static std::string awayText(const Session &s);

    // Charges a line (or an emote's text) to s's flood quota. False when it is
    // refused; the refusal is sent, and a flood beyond the quota hangs s up.
    bool chargeQuota(Session &s, std::string_view text);

    // --- talk and commands (ChatWorldCommands.cpp)
    void talk(Session &s, std::string_view text);
    void command(Session &s, std::string_view line);
    void cmdWhisper(Session &s, std::string_view args);
    void cmdEmote(Session &s, std::string_view text);
    void cmdJoin(Session &s, std::string_view args);
    void cmdRejoin(Session &s);
    void cmdWhois(Session &s, std::string_view args);
    void cmdSquelch(Session &s, std::string_view args);
    void cmdUnsquelch(Session &s, std::string_view args);
    void cmdAway(Session &s, std::string_view args);
    void cmdKick(Session &s, std::string_view args);
    void cmdBan(Session &s, std::string_view args);
    void cmdUnban(Session &s, std::string_view args);
    void cmdDesignate(Session &s, std::string_view args);
    void cmdResign(Session &s);
    void cmdUsers(Session &s);
    void cmdTime(Session &s);
    void cmdWho(Session &s, std::string_view args);
    void cmdHelp(Session &s);
    // Common checks of the operator commands; the target member or nullptr.
    Session *operatorTarget(Session &s, std::string_view name);

    WorldOptions options_;
    Outbox &out_;
    std::unordered_map<SessionId, std::unique_ptr<Session>> sessions_;
    std::unordered_map<std::string, Session *> online_;        // lower-cased unique name
    std::map<std::string, std::unique_ptr<Channel>> channels_; // lower-cased name
    Channel void_;
    std::unordered_map<std::string, int> accountNumbers_; // lower-cased account
    int nextAccountNumber_ = 1;
};

} // namespace chatserver
