// The chat protocol interpreters.
//
// tBaseInterpreter binds an interpreter to one connection; TVantor speaks the
// Battle.net plain-text chat protocol: it builds the log-on line, turns every
// received line into one typed event, and sends outgoing text through a
// flood-control queue that lets one queued line out per timer tick, and only
// when its cost fits the server's flood quota (FloodQuota.h).
//
// Everything here runs on the window thread.
#pragma once

#include "protocol/FloodQuota.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace velmo {

class EventLoop;
class Timer;
class TChatInterface;

using tBaseEvent = std::function<void(const std::string &Mess)>;
using tUserEvent = std::function<void(const std::string &User)>;
using tTalkEvent = std::function<void(const std::string &User, const std::string &Mess)>;
using tUserFlagEvent = std::function<void(const std::string &User, const std::string &Flags)>;
using tUserTypeEvent = std::function<void(const std::string &User, const std::string &Flags,
                                          const std::string &UserType)>;

class tBaseInterpreter {
  public:
    virtual ~tBaseInterpreter() = default;
    tBaseInterpreter(const tBaseInterpreter &) = delete;
    tBaseInterpreter &operator=(const tBaseInterpreter &) = delete;

    // The connection the interpreter logs on and sends through; not owned, may be absent.
    TChatInterface *ChatInterface = nullptr;

    // Field extractors: each takes the whole received line and returns one field.
    virtual std::string GetUser(const std::string &line) const = 0;
    virtual std::string GetMessage(const std::string &line) const = 0;
    virtual std::string GetFlags(const std::string &line) const = 0;
    virtual std::string GetUserType(const std::string &line) const = 0;
    // Interprets one received line (without its terminator) and raises at most one event.
    virtual void ParseLine(const std::string &line) = 0;
    // Sends or queues one piece of text exactly as given (the caller adds the CR).
    virtual void SendText(const std::string &text) = 0;

  protected:
    tBaseInterpreter() = default;
};

class TVantor : public tBaseInterpreter {
  public:
    // The flood timer runs on this loop from construction to destruction.
    explicit TVantor(EventLoop &loop);
    ~TVantor() override;

    // Events; an empty one is not raised. Handlers may call SendText (the line
    // joins the queue) or ParseLine again; they must not destroy the interpreter.
    tTalkEvent OnTalk;          // 1005
    tTalkEvent OnWhisper;       // 1004
    tTalkEvent OnWhisperSent;   // 1010
    tUserTypeEvent OnShowUser;  // 1001
    tBaseEvent OnInfo;          // 1018
    tUserTypeEvent OnJoin;      // 1002
    tUserTypeEvent OnLeave;     // 1003
    tBaseEvent OnBroadcast;     // 1006
    tBaseEvent OnChannel;       // 1007
    tUserFlagEvent OnUserFlags; // 1009
    tBaseEvent OnChannelFull;   // 1013
    tBaseEvent OnChanNotExist;  // 1014
    tBaseEvent OnRestricted;    // 1015
    tBaseEvent OnError;         // 1019
    tTalkEvent OnEmote;         // 1023
    tUserEvent OnUniqueName;    // 2010
    tBaseEvent OnUnHandled;     // every code not listed, except 0 and 2000

    std::string UserName = "Guest";
    std::string Password;

    // The flood timer's interval in milliseconds, read and written straight through.
    int FloodInterval() const;
    void SetFloodInterval(int ms);

    // The quota model in front of each release: a line goes out (at once or at
    // a tick) only when its cost fits what the lines sent within the window
    // have left of the budget; a line that costs more than the whole budget
    // waits until the window is empty. The first line of a burst still goes
    // out at once when it fits, and never more than one line per tick.
    const TFloodQuota &FloodQuota() const { return quota_; }
    void SetFloodQuota(const TFloodQuota &quota);

    // The connection has gone: the lines waiting in the queue were meant for it
    // and are dropped now, and the next connection's first line goes out at
    // once. (The flood tick drops them too, but only when it comes round
    // before a reconnect; a quick reconnect would otherwise carry one
    // session's answers and commands into the next.)
    void ConnectionClosed();

    // Puts the log-on line into the connection's login script and sends it.
    // False without a connection, or when the connection's Login fails.
    bool Logon();

    void ParseLine(const std::string &line) override;
    void SendText(const std::string &text) override;

    std::string GetUser(const std::string &line) const override;
    std::string GetMessage(const std::string &line) const override;
    std::string GetFlags(const std::string &line) const override;
    std::string GetUserType(const std::string &line) const override;

    // The pure field extractors behind the above; they never read outside the line.
    // LineCode: the leading decimal number (leading blanks skipped, optional sign);
    // 0 when the line does not start with one. A number too large for an int is
    // clamped to INT_MAX / INT_MIN, which no event uses, so it never wraps onto a
    // known code.
    static int LineCode(std::string_view line);
    static std::string_view UserField(std::string_view line);
    static std::string_view MessageField(std::string_view line);
    static std::string_view FlagsField(std::string_view line);
    static std::string_view UserTypeField(std::string_view line);

    // Read-only view of the send queue, for the window's status and for tests.
    bool SendReady() const { return sendReady_; }
    std::size_t QueuedLines() const { return sendQueue_.size(); }

  private:
    void FloodTimerTick();
    // The quota lets text out now; if so, its cost is counted as sent.
    bool TakeFromBudget(const std::string &text);
    enum class Field { User, Message, Flags, UserType };
    // Raises event, if assigned, with the given fields of line as its arguments.
    template <Field... Fields, class Fn> void Raise(const Fn &event, const std::string &line);

    // The argument strings of the events being raised, one set per nesting
    // level of ParseLine (a handler may parse again, and the outer handler's
    // arguments must stay as they were). Reused, so that raising an event
    // allocates nothing once they have grown; deeper levels use fresh strings.
    static constexpr int kArgumentLevels = 4;
    std::string arguments_[kArgumentLevels][3];
    int parseDepth_ = 0;

    EventLoop &loop_;
    std::unique_ptr<Timer> floodTimer_;
    std::deque<std::string> sendQueue_;
    bool sendReady_ = true;
    TFloodQuota quota_;
    // What was released within the last window, oldest first: when and its cost.
    struct Released {
        int64_t at;
        int cost;
    };
    std::deque<Released> released_;
    int releasedUnits_ = 0;
};

} // namespace velmo
