// What the window and the headless bot each do in their own way.
//
// TfrmChat calls a SessionHost at fixed points: for the bot engine's two
// requests (an owner's "/close", a peer's URL offer) and after it has handled
// the session's events itself. Its own SessionHost answers as the window
// does; the headless bot installs one of its own (TfrmChat::SetSessionHost)
// that keeps the bot on line, stops the run on "/close" and reports URL
// offers, which nobody is there to answer. Window thread.
#pragma once

#include <string>

namespace velmo {

class SessionHost {
  public:
    virtual ~SessionHost() = default;

    // --- the bot engine's requests (see BotHost) -------------------------------------------
    // An owner whispered "/close".
    virtual void RequestClose(const std::string &owner) = 0;
    // user offers a web address the bot may open.
    virtual void OfferUrl(const std::string &user, const std::string &address) = 0;

    // --- the session's events, after TfrmChat's own handling -------------------------------
    // The server took the log-on: its unique-name line named this client.
    virtual void LoggedOn(const std::string &uniqueName) { (void)uniqueName; }
    // The client is now in channel.
    virtual void ChannelEntered(const std::string &channel) { (void)channel; }
    // The connection was closed, from either side.
    virtual void Disconnected() {}
    // The server closed the connection; TfrmChat has closed its side too.
    virtual void ConnectionLost() {}
};

} // namespace velmo
