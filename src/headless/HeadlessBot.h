// The unattended bot: `velmochat --headless`.
//
// HeadlessBot drives the same TfrmChat the window drives, over a HeadlessView
// and a StandaloneLoop: it loads the chat file, connects, logs on, joins the
// bot's channel and leaves the rest (the bot, the timed phrases, the text-file
// player) to TfrmChat, as the window would. On top of what a window offers it
// keeps the bot on line: a failed connect, a lost connection or a refused
// log-on is tried again after a growing pause, and a stop request (a signal,
// an owner's "/close") ends the run in order, saving the owners' list edits.
//
// Window thread only.
#pragma once

#include "client/CommandLine.h"
#include "client/SessionHost.h"
#include "headless/HeadlessView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

class StandaloneLoop;
class TfrmChat;
class Timer;

// What the command line asks of a headless run, and the outcome of its parse.
using HeadlessOptions = CommandLineOptions;
using HeadlessArguments = ParsedCommandLine;

// args: the command line without the program name, read as the headless
// mode's (ParseCommandLine with the mode set; "--headless" is skipped
// wherever it stands). Bad arguments give exit code 2 and a message.
HeadlessArguments ParseHeadlessArguments(const std::vector<std::string> &args);

// The pauses before the next connect attempt: 1 s, then twice the last one,
// at most 60 s. Reset after a log-on the server accepted.
class ReconnectBackoff {
  public:
    static constexpr int kFirstDelayMs = 1000;
    static constexpr int kMaxDelayMs = 60000;

    int NextDelayMs();
    void Reset() { next_ = kFirstDelayMs; }

  private:
    int next_ = kFirstDelayMs;
};

// The headless mode's SessionHost: TfrmChat tells it of log-ons, channels
// and lost connections, and passes it the bot's "/close" and URL offers.
class HeadlessBot final : private SessionHost {
  public:
    // loop, form and view must outlive the bot; form draws on view.
    HeadlessBot(StandaloneLoop &loop, TfrmChat &form, HeadlessView &view, HeadlessOptions options);
    ~HeadlessBot();
    HeadlessBot(const HeadlessBot &) = delete;
    HeadlessBot &operator=(const HeadlessBot &) = delete;

    // Start, the loop until a stop, Finish. The program's exit status.
    int Run();

    // Loads the configuration as the window's first show does (the text-file
    // player's file from the settings file; the chat file named on the command
    // line, else the settings file's last one), applies the command line's
    // log-on data and queues the first connect attempt. false, with the reason
    // on the error stream, when a chat file was named and cannot be loaded: a
    // bot must not run, and later save, a configuration it did not read.
    bool Start();

    // Ends the run at the loop's next turn (a signal): an attempt under way is
    // cancelled, no further attempt is made. Loop thread.
    void RequestStop(const std::string &reason);

    // After the loop: disconnects, saves the chat file when the settings
    // changed and one is current (unless read-only), stops the player.
    // Returns 0, or 1 when the chat file could not be saved.
    int Finish();

    // --- state, for the tests ---
    int ConnectAttempts() const { return attempts_; }
    bool ReconnectPending() const;
    bool StopRequested() const { return stopRequested_; }
    bool CloseRequested() const { return closeRequested_; }
    // The channel the bot joins after each log-on ("" = none).
    const std::string &TargetChannel() const { return channel_; }

  private:
    class StoredLogonHost;

    // --- SessionHost ---
    // Ends the run as a stop request does, after closing the connection.
    void RequestClose(const std::string &owner) override;
    // Nobody can answer: the offer is reported as the engine reports an
    // address it does not offer, and nothing is opened.
    void OfferUrl(const std::string &user, const std::string &address) override;
    void LoggedOn(const std::string &uniqueName) override;
    void ChannelEntered(const std::string &channel) override;
    void Disconnected() override;
    void ConnectionLost() override;

    void Attempt();
    void ScheduleReconnect();
    void SendJoin(const std::string &enteredChannel);
    void Info(const std::string &text);

    StandaloneLoop &loop_;
    TfrmChat &form_;
    HeadlessView &view_;
    HeadlessOptions options_;
    std::unique_ptr<Timer> reconnectTimer_;
    std::shared_ptr<char> alive_ = std::make_shared<char>(); // for work posted to the loop
    ReconnectBackoff backoff_;

    // The chat file's log-on data: saved back unchanged whatever the command
    // line gave for this run.
    std::string storedName_, storedPassword_, storedServer_;
    std::string channel_;

    int attempts_ = 0;
    bool joinSent_ = false; // this connection has asked for channel_
    bool stopRequested_ = false;
    bool closeRequested_ = false; // an owner's "/close"
    bool finishing_ = false;
};

} // namespace velmo
