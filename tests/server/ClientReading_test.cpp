// What the client makes of the local server's lines: a session's lines run
// through the client's own interpreter give the events the client relies on.
#include "ServerFixture.h"

#include "platform/StandaloneLoop.h"
#include "protocol/Interpreters.h"

using namespace servertest;

namespace {

// Every event TVantor raises for the given lines, one readable string each.
std::vector<std::string> eventsFor(const std::vector<std::string> &lines) {
    // The loop uses a manual clock and exists only so that TVantor can be built; each handler
    // below appends one formatted string to events, which this function returns.
    velmo::StandaloneLoop loop(velmo::StandaloneLoop::ClockKind::Manual);
    velmo::TVantor vantor(loop);
    std::vector<std::string> events;
    // Each three-string handler writes its kind, then the user, flags and product, e.g. Join with
    // "Bob", "0010", "CHAT" becomes "Join Bob 0010 CHAT"; the handlers hold events by reference,
    // so they must not outlive this call.
    auto user3 = [&](const char *what) {
        return [&events, what](const std::string &u, const std::string &f, const std::string &t) {
            events.push_back(std::string(what) + " " + u + " " + f + " " + t);
        };
    };
    // Two-string handlers put a colon after the user, e.g. "Talk Bob: hi Ann".
    auto talk = [&](const char *what) {
        return [&events, what](const std::string &u, const std::string &m) {
            events.push_back(std::string(what) + " " + u + ": " + m);
        };
    };
    auto text = [&](const char *what) {
        return [&events, what](const std::string &m) {
            events.push_back(std::string(what) + " " + m);
        };
    };
    vantor.OnShowUser = user3("ShowUser");
    vantor.OnJoin = user3("Join");
    vantor.OnLeave = user3("Leave");
    vantor.OnTalk = talk("Talk");
    vantor.OnWhisper = talk("Whisper");
    vantor.OnWhisperSent = talk("WhisperSent");
    vantor.OnEmote = talk("Emote");
    vantor.OnUserFlags = [&](const std::string &u, const std::string &f) {
        events.push_back("UserFlags " + u + " " + f);
    };
    vantor.OnUniqueName = text("UniqueName");
    vantor.OnChannel = text("Channel");
    vantor.OnInfo = text("Info");
    vantor.OnError = text("Error");
    vantor.OnUnHandled = text("UnHandled");
    vantor.OnBroadcast = text("Broadcast");
    // Lines are parsed in the order given, so the events keep the server's order.
    for (const std::string &line : lines)
        vantor.ParseLine(line);
    return events;
}

} // namespace

TEST_F(ServerTest, ASessionReadsAsTheClientExpects) {
    User ann = logOn(server, "Ann");
    User bob = logOn(server, "Bob");
    ASSERT_TRUE(bob.client.sendLine("hi Ann"));
    ASSERT_TRUE(bob.client.sendLine("/me waves"));
    ASSERT_TRUE(bob.client.sendLine("/w Ann psst"));
    // Waiting for Bob's /time answer first makes his talk, emote and whisper reach Ann before
    // anything she sends, which keeps the wanted order fixed.
    ASSERT_TRUE(bob.client.sync());
    ASSERT_TRUE(ann.client.sendLine("/w Bob back \"quoted\""));
    ASSERT_TRUE(ann.client.sendLine("/squelch Bob"));
    ASSERT_TRUE(ann.client.sendLine("/kick Bob"));
    ASSERT_TRUE(ann.client.sendLine("/away brb"));
    ASSERT_TRUE(ann.client.sendLine("/whois Nobody"));
    ASSERT_TRUE(ann.client.sync());

    // Ann's transcript starts at her log-on, so the first four events come from that log-on and
    // its sync.
    const std::vector<std::string> want{
        "UniqueName Ann",
        "Channel Chat",
        "ShowUser Ann 0002 CHAT",
        "Info Server time: ...",
        "Join Bob 0010 CHAT",
        "Talk Bob: hi Ann",
        "Emote Bob: waves",
        "Whisper Bob: psst",
        "WhisperSent Bob: back \"quoted\"",
        "Info Bob has been squelched.",
        "UserFlags Bob 0020",
        "Leave Bob 0020 CHAT",
        "Info Bob has been kicked by Ann.",
        "Info You are now marked as being away.",
        "Error That user is not logged on.",
    };
    std::vector<std::string> got = eventsFor(ann.client.transcript());
    // Ann's transcript holds two time answers, one from logOn's sync and one from the sync above;
    // the last is dropped and the first is made run-independent below.
    got.pop_back(); // the answer to the last sync
    // The server's time differs on each run, so only its prefix is compared.
    for (std::string &e : got)
        if (e.starts_with("Info Server time: "))
            e = "Info Server time: ...";
    EXPECT_EQ(got, want) << show(got);

    // The kicked user's client reads the kick as information and then its new channel.
    auto bobLines = bob.client.readUntil("1001 USER Bob");
    ASSERT_TRUE(bobLines) << bob.client.transcriptText();
    const std::vector<std::string> bobEvents = eventsFor(*bobLines);
    const std::vector<std::string> wantBob{"Whisper Ann: back \"quoted\"",
                                           "Info Ann kicked you out of the channel!",
                                           "Channel The Void", "ShowUser Bob 0010 CHAT"};
    EXPECT_EQ(bobEvents, wantBob) << show(bobEvents);
}

TEST(ChatServerClientReading, RefusedLogOnIsAnUnhandledLoginIncorrect) {
    // With this accounts file, Ann's log-on with password "pw" is refused.
    ChatServerProcess server({"--accounts", "/dev/null"});
    ASSERT_TRUE(server.started()) << server.error();
    LineClient c(server.port());
    ASSERT_TRUE(c.login("Ann", "pw"));
    auto line = c.readLine();
    ASSERT_TRUE(line) << c.transcriptText();
    // Only the server's answer is parsed; the interpreter has no specific handler for it and
    // reports it as unhandled.
    const std::vector<std::string> events = eventsFor({*line});
    ASSERT_EQ(events.size(), 1u) << show(events);
    EXPECT_TRUE(events[0].starts_with("UnHandled LOGIN INCORRECT")) << events[0];
}
