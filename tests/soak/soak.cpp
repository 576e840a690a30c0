// The soak run: the headless bot against the local chat server with its flood
// quota, 20 scripted users talking, joining and leaving at random, and the
// server killed and started again on the same port every 30 seconds; at the
// end SIGTERM. It prints its figures and checks, and exits 0 when every check
// holds.
//
//   soak [--seconds N] [--restart-every N] [--clients N] [--seed N]
//        [--rss-baseline N] [--phrase-gap MS] [--keep DIR] [--server PATH]
//        [--program PATH]
//
// How "every phrase received was answered exactly once" is decided: the
// bot's own output shows every channel line it received ("<Chatter07>
// soakping 12"); the answers are what the server relayed into the channel,
// as the owner "Boss" (always there, back first after a restart) sees them.
// An answer names the user it answers (<USER>), and a user says a phrase only
// while the bot is in the channel and none of its phrases waits for an
// answer, so every answer belongs to exactly one phrase. No phrase and no
// owner command is said in the last seconds before a kill (and before the
// end), and the kill waits until what was asked has been answered, so no
// answer is in flight when the server dies.
#include "SoakClient.h"
#include "SoakProcess.h"

#include "bot/ChatDefs.h"
#include "bot/ChatFiles.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>

namespace soak {
namespace {

// Drives one soak run from start to finish. Soak::run writes the bot's chat file and starts the
// server and the bot. loop() then fires each scripted user's timer, kills and restarts the server
// on schedule, and lets pollOnce pass socket lines to onUserLine and bot output lines to
// onBotLine. Those handlers share the per-user waiting state, the Restart records and the counters
// that finish() turns into checks after SIGTERM. Kills and the end wait in settledOrLate for
// outstanding answers, and quiet() stops new phrases and owner commands shortly before either.
// users_ must keep its size after prepare(), because byName_ holds pointers into it.
constexpr const char *kBotName = "SoakBot";
constexpr const char *kBossName = "Boss";
constexpr const char *kLounge = "Lounge";
// Both refusal texts are matched exactly against the text of a 1019 line to a scripted user, and
// found anywhere in a line of the bot's output. A refusal seen either way fails a check in
// finish().
constexpr const char *kQuotaRefusal = "Your message quota has been exceeded!";
constexpr const char *kLengthRefusal = "Your line length quota has been exceeded!";
// The bot's first pause before it connects again (1, 2, 4 ... 60 s).
constexpr int kFirstBackoffMs = 1000;
// What a loaded machine may add to the bot's back-off before it is back, and
// to its return before its first answer.
constexpr int kBackAllowanceMs = 10000;
constexpr int kAnswerAllowanceMs = 15000;
// How long a kill (or the end) waits for the answers still outstanding.
constexpr int kSettleCapMs = 30000;

// Command-line settings, filled by main(). main() also replaces a negative rssBaseline and an
// absent seed, and rejects a baseline that does not come before the end. The server and program
// paths default to build-time macros when those are defined.
struct Options {
    int seconds = 600;
    int restartEvery = 30;
    int clients = 20;
    // Seeds rng_, so the same seed gives the same sequence of random draws for delays and choices.
    // When seedGiven is false, main() takes a seed from std::random_device.
    unsigned seed = 0;
    bool seedGiven = false;
    int rssBaseline = -1; // the first minute, or the first third of a shorter run
    int phraseGap =
        3000; // milliseconds between two phrases of anybody, at least (twice after a long answer)
    std::string keep;
#ifdef VELMO_CHAT_SERVER
    std::string server = VELMO_CHAT_SERVER;
#else
    std::string server;
#endif
#ifdef VELMO_PROGRAM
    std::string program = VELMO_PROGRAM;
#else
    std::string program;
#endif
};

// Indexes said, answered, received_ and kPhrase. Ping is answered with a pong line and Mark with
// the long answer.
enum Kind { Ping = 0, Mark = 1 };
// The bot puts the asker's name in place of <USER>. onBotTalk recognises this answer by
// kLongAnswerStart and kLongAnswerEnd, the text on either side of <USER>, so those two must stay
// in step with this literal.
constexpr const char *kLongAnswer = "mark noted for <USER>: a long answer, so that the bot's "
                                    "pacing has lines of three units to space";
constexpr std::string_view kLongAnswerStart = "mark noted for ";
constexpr std::string_view kLongAnswerEnd =
    ": a long answer, so that the bot's pacing has lines of three units to space";
constexpr const char *kPhrase[2] = {"soakping", "soakmark"};

// The log-on data of the chat file we write, and what loading it gives back.
class FilesHost : public velmo::ChatFilesHost {
  public:
    std::string name = kBotName, password = "soak", address = "127.0.0.1";
    std::vector<std::string> messages;
    std::string UserName() const override { return name; }
    void SetUserName(const std::string &n) override { name = n; }
    std::string Password() const override { return password; }
    void SetPassword(const std::string &p) override { password = p; }
    std::string Address() const override { return address; }
    void SetAddress(const std::string &a) override { address = a; }
    void ApplyShowHints(bool) override {}
    void ShowToolBar(bool) override {}
    void ApplyColors(const velmo::TChatSettings &) override {}
    void ShowMessage(const std::string &text) override { messages.push_back(text); }
};

// One scripted connection's state. users_[0] is the owner: only it follows actBoss, and only its
// view of the channel drives botHere_, restart timing and answer matching.
struct User {
    std::string name;
    bool boss = false;
    LineConnection conn;
    // Offline until connect(), LoggingOn until the server's 2010 line, then whichever channel the
    // last 1007 line named.
    enum class Where { Offline, LoggingOn, Chat, Lounge } where = Where::Offline;
    // False only while a chatter is away after leaving of its own accord. restartServer reconnects
    // the owner and the users for whom this is true.
    bool wantOnline = true;
    Clock::time_point nextAction{};
    Clock::time_point connectedAt{};
    std::optional<Kind> waiting; // a phrase said, its answer not yet seen
    Clock::time_point waitingSince{};
    // Counted per Kind when the phrase is sent. finish() compares answered with what the bot's
    // output shows it received, not with said, because a phrase sent just before a kill may never
    // reach the bot.
    int said[2] = {0, 0};
    int answered[2] = {0, 0};
    int unexpected = 0; // answers with no phrase of this user waiting for one
    int lines = 0;      // lines sent after log-on
    int sessions = 0;
    int refusals = 0; // quota refusals of our own lines (the script's fault)
};

// One record per successful restart, pushed once the server is up again. The handlers fill backAt
// and answeredAt only on the last record, and only once each.
struct Restart {
    Clock::time_point killedAt, upAt;
    std::optional<Clock::time_point> backAt, answeredAt;
    int announcedMs = 0; // the bot's "Reconnecting in N seconds." pauses after the kill
    // Set when the owner sends its probe after the bot is back, so each restart gets one probe.
    bool probeSent = false;
};

struct Check {
    std::string what;
    bool ok;
    std::string detail;
};

// Accepts only a whole decimal string within [min, max]. Empty text, trailing characters such as
// "12s" and out-of-range values return false and leave out unchanged.
bool parseInt(const char *text, int min, int max, int &out) {
    char *end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < min || v > max)
        return false;
    out = static_cast<int>(v);
    return true;
}

// ASCII-only lower-casing, used for every name and phrase comparison, so "SoakBot" and "soakbot"
// match. Bytes outside A-Z are left as they are.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    return out;
}

// Nearest rank on a sorted copy, rounding p*(n-1). With five values, p 0.5 picks index 2 and p
// 0.95 picks index round(4.3) = 4, the largest. An empty vector prints "-". Values are
// milliseconds, printed as seconds.
std::string percentile(std::vector<int> v, double p) {
    if (v.empty())
        return "-";
    std::sort(v.begin(), v.end());
    const std::size_t i =
        std::min(v.size() - 1, static_cast<std::size_t>(p * double(v.size() - 1) + 0.5));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f s", v[i] / 1000.0);
    return buf;
}

class Soak {
  public:
    // rng_ is seeded from opt_ after the move. This works because opt_ is declared before rng_, so
    // it is initialised first.
    explicit Soak(Options o) : opt_(std::move(o)), rng_(opt_.seed) {}

    // Returns 2 when set-up fails, otherwise finish()'s result. start_ is taken twice: first so
    // that log timestamps during set-up have a base, then again once the server is up, so the
    // run's length, the kill schedule and the timestamps count from there.
    int run() {
        start_ = Clock::now();
        if (!prepare())
            return 2;
        log("seed %u, %d s, a restart every %d s, %d users, work directory %s", opt_.seed,
            opt_.seconds, opt_.restartEvery, opt_.clients, dir_.c_str());
        if (!startServer(0))
            return fail("the chat server did not start");
        start_ = Clock::now();
        endAt_ = start_ + std::chrono::seconds(opt_.seconds);
        nextKill_ = start_ + std::chrono::seconds(opt_.restartEvery);
        // A fifth of the restart period, kept between 2 and 5 s. A restart every 30 s gives 6000,
        // clamped to 5000 ms; every 15 s gives 3000 ms; every 5 s gives 1000, raised to 2000 ms.
        quietMs_ = std::clamp(opt_.restartEvery * 200, 2000, 5000);
        if (!bot_.start({opt_.program, "--headless", chatFile_, "--server",
                         "127.0.0.1:" + std::to_string(port_)},
                        dir_ + "/bot.err", dir_))
            return fail("the bot did not start");
        // onBotLine writes each line of the bot's output here with its millisecond offset.
        botOut_.open(dir_ + "/bot.out");
        for (User &u : users_) {
            // The owner acts at once so that it is in the channel first; the chatters start spread
            // over the first 3 s.
            u.nextAction = start_ + std::chrono::milliseconds(u.boss ? 0 : uniform(0, 3000));
        }
        loop();
        return finish();
    }

  private:
    // --- set-up --------------------------------------------------------------------------
    bool prepare() {
        // Both paths are required. Without them run() returns 2 before anything is started.
        if (opt_.server.empty() || opt_.program.empty()) {
            std::fprintf(stderr, "soak: give --server and --program\n");
            return false;
        }
        if (!opt_.keep.empty()) {
            std::filesystem::create_directories(opt_.keep);
            dir_ = std::filesystem::absolute(opt_.keep).string();
        } else {
            std::string pattern =
                (std::filesystem::temp_directory_path() / "velmo-soak-XXXXXX").string();
            // mkdtemp replaces the XXXXXX in place in pattern's buffer, which then names the
            // created folder.
            if (::mkdtemp(pattern.data()) == nullptr) {
                std::perror("soak: mkdtemp");
                return false;
            }
            dir_ = pattern;
        }
        // May be null; log() then writes nothing.
        logFile_ = std::fopen((dir_ + "/soak.log").c_str(), "w");
        chatFile_ = dir_ + "/soak.cht";

        velmo::TBotData data;
        velmo::TChatFont font;
        font.PixelsPerInch = 96;
        font.Height = -11;
        font.Name = "Arial";
        font.Size = 8;
        // Starts from the defaults and turns on only phrases, joins and the timer, turning the
        // other responses off. That keeps the bot's channel lines to the kinds onBotTalk
        // classifies.
        velmo::ResetToDefaults(data.ChatSettings, font);
        velmo::LoadDefaultChannels(data);
        velmo::TChatSettings &s = data.ChatSettings;
        s.SetDoResponse(true);
        s.SetRespondToPhrases(true);
        s.SetRespondToJoin(true);
        s.SetDoTimer(true);
        s.SetAutoBan(false);
        s.SetWhoisOnJoin(false);
        s.SetRespondToAtSigns(false);
        s.SetRespondToCaps(false);
        s.SetRespondToRepeats(false);
        s.SetRespondToWhispers(false);
        s.SetHomeChannel("Chat");
        data.OwnerList = {kBossName};
        // Two phrases; every answer names the user it answers.
        data.PhraseList = {kPhrase[Ping], kPhrase[Mark]};
        // An emote costs its text twice; the long answer three units of the
        // server's quota (one per started 40 bytes).
        data.PhraseResponses = {std::vector<std::string>{"pong1 <USER>", std::string(kLongAnswer)},
                                std::vector<std::string>{"pong2 <USER>", ""},
                                std::vector<std::string>{"/me pong3 <USER>", ""}};
        // Five of the users are greeted by name when they join.
        for (int i = 1; i <= 5; ++i)
            data.JoinUserList.push_back(userName(i));
        data.JoinResponses = {std::vector<std::string>(5, "welcome back <USER>"),
                              std::vector<std::string>(5, ""), std::vector<std::string>(5, "")};
        // onBotTalk counts the exact text "timed note" as the timer's line.
        data.TimerPhraseList = {"timed note"};
        data.TimerIntervalList = {"20"};
        FilesHost host;
        // Saved before the bot starts, so the bot loads this file. finish() loads it again to find
        // the owners that the /add commands added.
        if (!velmo::SaveChatFiles(data, chatFile_, host)) {
            std::fprintf(stderr, "soak: cannot write %s\n", chatFile_.c_str());
            return false;
        }

        // Index 0 is the owner and 1..clients are the chatters. byName_ keeps pointers into this
        // vector, so it must not be resized afterwards.
        users_ = std::vector<User>(static_cast<std::size_t>(opt_.clients) + 1);
        users_[0].name = kBossName;
        users_[0].boss = true;
        for (int i = 1; i <= opt_.clients; ++i)
            users_[static_cast<std::size_t>(i)].name = userName(i);
        for (User &u : users_)
            byName_[lower(u.name)] = &u;
        return true;
    }

    static std::string userName(int i) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "Chatter%02d", i);
        return buf;
    }

    // Port 0 the first time; the same port after that (a few tries: the old
    // server's port may take a moment to be free).
    bool startServer(std::uint16_t port) {
        const auto deadline = Clock::now() + std::chrono::seconds(15);
        for (;;) {
            server_ = std::make_unique<Child>();
            if (server_->start(
                    {opt_.server, "--port", std::to_string(port), "--quota", "--exit-on-stdin-eof"},
                    dir_ + "/server.err")) {
                const auto line = server_->firstLine(10000);
                if (line && !line->empty()) {
                    port_ = static_cast<std::uint16_t>(std::atoi(line->c_str()));
                    if (port_ != 0 && (port == 0 || port_ == port))
                        return true;
                }
            }
            server_->killNow();
            // With port 0 a failure is final: no particular port is needed, so there is nothing to
            // wait for.
            if (port == 0 || Clock::now() >= deadline)
                return false;
            log("the server could not listen on %u yet; trying again", unsigned(port));
            pollFor(200);
        }
    }

    // --- the run ---------------------------------------------------------------------------
    void loop() {
        // RSS sampling is due at once; after that it comes round every 2 s.
        Clock::time_point nextSample = start_;
        for (;;) {
            const auto now = Clock::now();
            // A kill, and the end, wait until what was asked has been answered
            // (at most kSettleCapMs): the bot's pacing may hold an answer back
            // for several seconds, longer on a busy machine.
            if (now >= endAt_ && settledOrLate(endAt_, now))
                break;
            if (!botAlive_) {
                log("the bot ended before the run did");
                break;
            }
            // No kill is started in the last 2 s before the end, and a kill that is due is put off
            // until settledOrLate allows it.
            if (now >= nextKill_ && nextKill_ < endAt_ - std::chrono::seconds(2) &&
                settledOrLate(nextKill_, now)) {
                restartServer();
                // On schedule; but a kill that waited long for answers is
                // followed by at least half a period of traffic.
                const auto period = std::chrono::seconds(opt_.restartEvery);
                // With a 30 s period, a kill due at 30 s but made at 42 s sets the next one to
                // max(60, 57) = 60 s. One made at 50 s sets it to max(60, 65) = 65 s.
                nextKill_ = std::max(nextKill_ + period, Clock::now() + period / 2);
                continue;
            }
            if (now >= nextSample) {
                // A zero or negative reading is dropped; samples are (ms since start_, KiB).
                const long kib = bot_.rssKiB();
                if (kib > 0)
                    rss_.push_back({msBetween(start_, now), kib});
                nextSample = now + std::chrono::seconds(2);
            }
            for (User &u : users_)
                if (now >= u.nextAction)
                    act(u, now);
            // Waiting at most 100 ms here keeps each user's timer within about that of its due
            // time.
            pollOnce(100);
        }
    }

    // Waits up to ms for the bot's output and the users' sockets, and handles
    // what came.
    void pollOnce(int ms) {
        // fds and owners are kept parallel; a null owner marks the bot's output pipe.
        std::vector<pollfd> fds;
        std::vector<User *> owners;
        if (bot_.outFd() >= 0) {
            fds.push_back({bot_.outFd(), POLLIN, 0});
            owners.push_back(nullptr);
        }
        for (User &u : users_)
            if (u.conn.isOpen()) {
                fds.push_back(
                    {u.conn.fd(), short(POLLIN | (u.conn.wantsToWrite() ? POLLOUT : 0)), 0});
                owners.push_back(&u);
            }
        // A timeout or an error handles nothing this round.
        if (::poll(fds.data(), fds.size(), ms) <= 0)
            return;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents == 0)
                continue;
            if (owners[i] == nullptr) {
                // botAlive_ only ever goes from true to false. Once readSome reports that the pipe
                // has ended, later reads cannot set it again.
                botAlive_ = bot_.readSome([&](const std::string &l) { onBotLine(l); }) && botAlive_;
                continue;
            }
            User &u = *owners[i];
            // Pending output is flushed first, for the POLLOUT case. A failed write or read drops
            // the connection through lost().
            bool ok = u.conn.flush();
            ok = ok && u.conn.readSome([&](std::string_view l) { onUserLine(u, l); });
            if (!ok)
                lost(u);
        }
    }

    void pollFor(int ms) {
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < until)
            pollOnce(std::max(1, msBetween(Clock::now(), until)));
    }

    // True when no phrase and no owner command waits for its answer, or when
    // they have waited kSettleCapMs past `due`.
    bool settledOrLate(Clock::time_point due, Clock::time_point now) {
        const bool settled =
            !addWaiting_ && std::none_of(users_.begin(), users_.end(),
                                         [](const User &u) { return u.waiting.has_value(); });
        if (settled)
            return true;
        if (now < due + std::chrono::milliseconds(kSettleCapMs))
            return false;
        log("going on with answers outstanding after %d s", kSettleCapMs / 1000);
        return true;
    }

    // True in the last quietMs_ before the next kill or the end. No phrase or owner /add is
    // started then, so that settledOrLate usually finds nothing waiting.
    bool quiet(Clock::time_point now) const {
        const auto q = std::chrono::milliseconds(quietMs_);
        return now >= nextKill_ - q || now >= endAt_ - q;
    }

    // The owner's view of the channel. It is set by the bot's presence lines and cleared when the
    // owner is lost or joins a channel, on a kill, and on the bot's departure line.
    bool botPresent() const { return botHere_; }

    // The line is counted even if the flush then fails; a failed flush drops the connection at
    // once.
    void send(User &u, const std::string &line) {
        u.conn.sendLine(line);
        ++u.lines;
        if (!u.conn.flush())
            lost(u);
    }

    // On success the user waits in LoggingOn for the server's 2010 line. A failed open sets the
    // next try 1 s away; restartServer then overrides that with its own delay.
    void connect(User &u, Clock::time_point now) {
        if (u.conn.open(port_, u.name)) {
            u.where = User::Where::LoggingOn;
            u.connectedAt = now;
            ++u.sessions;
            u.conn.flush();
        } else {
            u.where = User::Where::Offline;
            u.nextAction = now + std::chrono::seconds(1);
        }
    }

    // std::min keeps an earlier scheduled action and otherwise brings the next one within 500 ms,
    // so an offline user reconnects soon. Losing the owner leaves botHere_ false until the owner's
    // next listing.
    void lost(User &u) {
        u.conn.close();
        u.where = User::Where::Offline;
        if (u.boss)
            botHere_ = false;
        u.nextAction = std::min(u.nextAction, Clock::now() + std::chrono::milliseconds(500));
    }

    // One user's next step of its script.
    void act(User &u, Clock::time_point now) {
        using W = User::Where;
        if (u.boss) {
            actBoss(u, now);
            return;
        }
        // Every branch starts with the next step 3 to 9 s away; leaving overrides this with its
        // own away time.
        u.nextAction = now + std::chrono::milliseconds(uniform(3000, 9000));
        switch (u.where) {
        case W::Offline:
            if (!u.wantOnline) {
                u.wantOnline = true; // its time away is over
            }
            connect(u, now);
            return;
        case W::LoggingOn:
            // A log-on with no 2010 line within 15 s is dropped and tried again. This is checked
            // only when the user's timer comes round.
            if (now - u.connectedAt > std::chrono::seconds(15)) {
                log("%s: no log-on within 15 s; connecting again", u.name.c_str());
                lost(u);
            }
            return;
        case W::Lounge: {
            // In the Lounge: 35 % rejoin Chat, 35 % say a line, 30 % do nothing.
            const int r = uniform(0, 99);
            if (r < 35)
                send(u, "/join Chat");
            else if (r < 70)
                send(u, "quiet in here " + std::to_string(u.lines));
            return;
        }
        case W::Chat:
            break;
        }
        // In Chat, 0-24 says a phrase if mayAsk allows it and otherwise falls through to a chat
        // line. 25-49 is a chat line, 50-55 an emote, 56-61 the Lounge, 62-65 leaving, and 66-99
        // nothing.
        const int r = uniform(0, 99);
        if (r < 25 && mayAsk(u, now)) {
            // Mark one time in four, Ping otherwise.
            const Kind k = uniform(0, 3) == 0 ? Mark : Ping;
            u.waiting = k;
            u.waitingSince = now;
            ++u.said[k];
            // The long answer costs three units: the next phrase waits longer.
            nextPhrase_ =
                now + std::chrono::milliseconds(k == Mark ? 2 * opt_.phraseGap : opt_.phraseGap);
            // For example "anyone there? soakping 4". The phrase sits inside the line, and
            // onBotLine finds it by substring. The number counts this user's phrases of that kind.
            send(u, (k == Ping ? "anyone there? " : "") + std::string(kPhrase[k]) + " " +
                        std::to_string(u.said[k]));
        } else if (r < 50) {
            send(u, "just chatting, line " + std::to_string(u.lines));
        } else if (r < 56) {
            send(u, "/me looks around");
        } else if (r < 62) {
            send(u, std::string("/join ") + kLounge);
        } else if (r < 66) {
            // Leaves for a while.
            u.conn.close();
            u.where = W::Offline;
            u.wantOnline = false;
            u.nextAction = now + std::chrono::milliseconds(uniform(3000, 15000));
        }
    }

    // A phrase may be said while the bot is in the channel, no phrase of this
    // user waits for its answer, no kill (or the end) is near, and the last
    // phrase of anybody was a while ago (twice as long after one with the long
    // answer): the bot's answers stay well inside its budget of 4 units per
    // 5.5 s, so they never pile up.
    bool mayAsk(const User &u, Clock::time_point now) const {
        return botPresent() && !u.waiting && !quiet(now) && now >= nextPhrase_;
    }

    void actBoss(User &u, Clock::time_point now) {
        // The owner's tick is 250 ms. It does nothing more until it is in Chat and sees the bot.
        u.nextAction = now + std::chrono::milliseconds(250);
        if (u.where == User::Where::Offline) {
            connect(u, now);
            return;
        }
        if (u.where != User::Where::Chat || !botPresent())
            return;
        // Just back after a restart: is the bot answering again?
        if (!restarts_.empty() && !restarts_.back().probeSent && restarts_.back().backAt &&
            !u.waiting && nextKill_ - now > std::chrono::seconds(5)) {
            restarts_.back().probeSent = true;
            u.waiting = Ping;
            u.waitingSince = now;
            ++u.said[Ping];
            // The probe also holds the chatters' next phrase back by at least one gap, so the
            // bot's answers stay spaced.
            nextPhrase_ = std::max(nextPhrase_, now + std::chrono::milliseconds(opt_.phraseGap));
            // For example "soakping probe 3" after the third restart. The answer "pongN Boss" is
            // matched like any other ping answer, since the owner is in byName_.
            send(u, std::string(kPhrase[Ping]) + " probe " + std::to_string(restarts_.size()));
            return;
        }
        // An owner command that changes the chat file, about every 10 s.
        if (!addWaiting_ && !quiet(now) && now >= nextAdd_) {
            const std::string name = "soakowner" + std::to_string(++addsSent_);
            addWaiting_ = name;
            nextAdd_ = now + std::chrono::seconds(10);
            send(u, std::string("/msg ") + kBotName + " /add " + name);
        }
    }

    void restartServer() {
        Restart r;
        r.killedAt = Clock::now();
        // SIGKILL, then up to 10 s to reap the process, and killNow as a last resort.
        server_->signal(SIGKILL);
        server_->wait(10000);
        server_->killNow();
        // Every open connection goes Offline without lost(); users who had left stay away until
        // their own timer comes round.
        for (User &u : users_) {
            if (u.conn.isOpen()) {
                u.conn.close();
                u.where = User::Where::Offline;
            }
            // What was not answered before the kill will not be: the bot's
            // output tells whether it had the phrase at all.
            u.waiting.reset();
        }
        botHere_ = false;
        if (addWaiting_) {
            log("the /add %s was not acknowledged before the kill", addWaiting_->c_str());
            addWaiting_.reset();
        }
        // On failure the run ends at once. endAt_ becomes now, and with waiting and addWaiting_
        // already cleared, settledOrLate lets loop() stop. No Restart record is kept for this
        // kill.
        if (!startServer(port_)) {
            log("the chat server could not be started again on port %u", unsigned(port_));
            serverFailed_ = true;
            endAt_ = Clock::now();
            return;
        }
        r.upAt = Clock::now();
        restarts_.push_back(r);
        log("restart %zu: server killed and back in %d ms", restarts_.size(),
            msBetween(r.killedAt, r.upAt));
        // The owner first, then everybody who was on line.
        const auto now = Clock::now();
        // users_[0] is the owner, so it connects first. Chatters with wantOnline false are left to
        // their own timers.
        for (User &u : users_)
            if (u.boss || u.wantOnline) {
                connect(u, now);
                u.nextAction = now + std::chrono::milliseconds(u.boss ? 250 : uniform(3000, 9000));
            }
    }

    // --- what comes back ------------------------------------------------------------------
    void onUserLine(User &u, std::string_view line) {
        const ServerLine l = parseServerLine(line);
        // These codes are handled for every user; the lines after the switch matter only on the
        // owner's connection.
        switch (l.code) {
        case 2010:
            u.where = User::Where::Chat; // the server's channel follows
            return;
        case 1007:
            // The channel is the line's text; anything other than the Lounge counts as Chat.
            u.where = l.text == kLounge ? User::Where::Lounge : User::Where::Chat;
            if (u.boss)
                botHere_ = false; // the listing follows
            return;
        case 1019:
            // Only the two exact quota texts count; other 1019 lines are ignored.
            if (l.text == kQuotaRefusal || l.text == kLengthRefusal) {
                ++u.refusals;
                log("%s was refused by the quota: %s", u.name.c_str(), std::string(line).c_str());
            }
            return;
        default:
            break;
        }
        if (!u.boss)
            return;
        const bool aboutBot = lower(l.name) == lower(kBotName);
        // A 1001 or 1002 line naming the bot marks it present; the first one after a kill stamps
        // backAt.
        if ((l.code == 1001 || l.code == 1002) && aboutBot) {
            botHere_ = true;
            if (!restarts_.empty() && !restarts_.back().backAt)
                restarts_.back().backAt = Clock::now();
        } else if (l.code == 1003 && aboutBot) {
            botHere_ = false;
        } else if ((l.code == 1005 || l.code == 1023) && aboutBot) {
            onBotTalk(l.text);
        } else if (l.code == 1004 && aboutBot) {
            // Only the whisper for the /add now waiting counts; anything else the bot whispers is
            // logged.
            if (addWaiting_ && l.text == "<adding " + *addWaiting_ + ">") {
                addsAcked_.push_back(*addWaiting_);
                addWaiting_.reset();
            } else {
                log("an unexpected whisper from the bot: %s", std::string(line).c_str());
            }
        }
    }

    // A line the bot said in the channel, as the owner heard it.
    void onBotTalk(const std::string &text) {
        std::optional<Kind> kind;
        std::string who;
        // "pong2 Chatter07" gives Ping for Chatter07: "pong", one character, a space, then at
        // least one character of name.
        if (text.size() > 6 && text.compare(0, 4, "pong") == 0 && text[5] == ' ') {
            kind = Ping;
            who = text.substr(6);
        } else if (text.starts_with(kLongAnswerStart) && text.ends_with(kLongAnswerEnd)) {
            kind = Mark;
            // The name is whatever lies between the fixed start and end of the long answer.
            who = text.substr(kLongAnswerStart.size(),
                              text.size() - kLongAnswerStart.size() - kLongAnswerEnd.size());
        } else if (text.rfind("welcome back ", 0) == 0) {
            ++greetingsHeard_;
            return;
        } else if (text == "timed note") {
            ++timedHeard_;
            return;
        } else {
            log("the bot said something unexpected: %s", text.c_str());
            ++strangeBotLines_;
            return;
        }
        // Names are matched lower-cased, so the bot's casing of <USER> does not matter.
        const auto it = byName_.find(lower(who));
        if (it == byName_.end()) {
            log("an answer for nobody we know: %s", text.c_str());
            ++strangeBotLines_;
            return;
        }
        User &u = *it->second;
        // Counts as unexpected when nothing waits or the waiting phrase is of the other kind. The
        // waiting state is left as it is.
        if (u.waiting != kind) {
            ++u.unexpected;
            log("an answer no phrase of %s waited for: %s", u.name.c_str(), text.c_str());
            return;
        }
        u.waiting.reset();
        ++u.answered[*kind];
        // Delay in ms from saying the phrase to the owner hearing its answer.
        latencies_.push_back(msBetween(u.waitingSince, Clock::now()));
        // The first answer since the bot came back (the owner's probe, or any
        // user's phrase said after the return).
        if (!restarts_.empty() && restarts_.back().backAt && !restarts_.back().answeredAt &&
            u.waitingSince >= *restarts_.back().backAt)
            restarts_.back().answeredAt = Clock::now();
    }

    // A line of the bot's own output.
    void onBotLine(const std::string &line) {
        const auto now = Clock::now();
        // The whole output goes to bot.out with the ms since start_, before any matching.
        if (botOut_)
            botOut_ << msBetween(start_, now) << '\t' << line << '\n';
        if (line.find(kQuotaRefusal) != std::string::npos ||
            line.find(kLengthRefusal) != std::string::npos) {
            ++botRefusals_;
            log("the server refused a line of the bot: %s", line.c_str());
        }
        // Each such line is one lost connection; finish() compares their number with the number of
        // kills.
        if (line == "Connection closed by server.") {
            ++botLosses_;
            return;
        }
        int seconds = 0;
        // "Reconnecting in 2 seconds." adds 2000 ms to the last restart until the bot is back.
        // Pauses of 1 and 2 s after one kill give 3000 ms, which finish() allows plus
        // kBackAllowanceMs.
        if (std::sscanf(line.c_str(), "Reconnecting in %d second", &seconds) == 1) {
            if (!restarts_.empty() && !restarts_.back().backAt)
                restarts_.back().announcedMs += seconds * 1000;
            return;
        }
        // "<Chatter07> soakping 3": a channel line the bot received.
        if (line.size() > 2 && line[0] == '<') {
            const std::size_t close = line.find("> ");
            if (close == std::string::npos)
                return;
            // who is the lower-cased name between "<" and "> ", and the bot's own lines are
            // skipped. A line holding both phrases counts once for each.
            const std::string who = lower(line.substr(1, close - 1));
            if (who == lower(kBotName))
                return;
            const std::string said = lower(line.substr(close + 2));
            for (const Kind k : {Ping, Mark})
                if (said.find(kPhrase[k]) != std::string::npos)
                    ++received_[who][k];
            return;
        }
        // A whispered owner command the bot received.
        const std::size_t add = line.find("/add soakowner");
        // For "/add soakowner3" the rest of the line from the name on, skipping the five
        // characters "/add ", is stored lower-cased. The set keeps one entry per name however
        // often it came.
        if (line.rfind("[whisper] ", 0) == 0 && add != std::string::npos)
            addsReceived_.insert(lower(line.substr(add + 5)));
    }

    // --- the end ----------------------------------------------------------------------------
    int finish() {
        // Stop the script and the bot; read its output to the end.
        const long cpuTicks = botCpuTicks();
        for (User &u : users_)
            u.conn.close();
        std::optional<int> status;
        bot_.signal(SIGTERM);
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        // Output is drained until the bot closes its pipe or 30 s pass. wait() then gets whatever
        // is left of the same 30 s.
        while (bot_.outFd() >= 0 && Clock::now() < deadline)
            pollOnce(200);
        status = bot_.wait(std::max(0, msBetween(Clock::now(), deadline)));
        if (!status) {
            log("the bot did not exit within 30 s of SIGTERM");
            bot_.killNow();
        }
        server_->killNow();
        botOut_.close();
        const int ranMs = msBetween(start_, Clock::now());

        // The chat file the bot saved.
        velmo::TBotData saved;
        FilesHost host;
        // Loaded after the bot has exited, so the owners are those in the file the bot saved last.
        const bool loaded = velmo::LoadChatFiles(saved, chatFile_, host);
        std::set<std::string> owners;
        for (const std::string &o : saved.OwnerList)
            owners.insert(lower(o));

        std::vector<Check> checks;
        checks.push_back({"the bot exited 0 after SIGTERM", status && *status == 0,
                          status ? "exit status " + std::to_string(*status) : "still running"});
        checks.push_back({"the server was started again after every kill", !serverFailed_, ""});

        // Reconnects.
        std::vector<int> backMs, answerMs;
        // A run with no restart at all fails this check.
        bool allBack = !restarts_.empty();
        std::string backDetail;
        for (std::size_t i = 0; i < restarts_.size(); ++i) {
            const Restart &r = restarts_[i];
            // The announced pauses (at least kFirstBackoffMs) plus kBackAllowanceMs; 3000 ms
            // announced gives 13000 ms. A restart also fails when its first answer after the
            // return came more than kAnswerAllowanceMs after backAt, or never came.
            const int allowed = std::max(r.announcedMs, kFirstBackoffMs) + kBackAllowanceMs;
            const bool back = r.backAt && msBetween(r.killedAt, *r.backAt) <= allowed;
            const bool answering = r.backAt && r.answeredAt &&
                                   msBetween(*r.backAt, *r.answeredAt) <= kAnswerAllowanceMs;
            if (r.backAt)
                backMs.push_back(msBetween(r.killedAt, *r.backAt));
            if (r.answeredAt)
                answerMs.push_back(msBetween(r.killedAt, *r.answeredAt));
            if (!back || !answering) {
                allBack = false;
                backDetail +=
                    " restart " + std::to_string(i + 1) + ": " +
                    (r.backAt ? "back after " + std::to_string(msBetween(r.killedAt, *r.backAt)) +
                                    " ms (allowed " + std::to_string(allowed) + ")"
                              : std::string("never back")) +
                    (r.answeredAt ? "" : ", no answer since") + ";";
            }
        }
        checks.push_back({"the bot was back and answering after every restart, within its back-off",
                          allBack, backDetail});
        // The counts must be equal: one "Connection closed by server." per kill, no more and no
        // fewer.
        checks.push_back({"the bot lost its connection only when the server was killed",
                          botLosses_ == static_cast<int>(restarts_.size()),
                          std::to_string(botLosses_) + " losses, " +
                              std::to_string(restarts_.size()) + " kills"});

        // Phrases.
        int said = 0, received = 0, answered = 0, unexpected = 0;
        std::string phraseDetail;
        for (const User &u : users_) {
            const std::string key = lower(u.name);
            for (const Kind k : {Ping, Mark}) {
                // What the bot's output shows it received, per user and kind, must equal the
                // answers matched to that user. Each mismatch is named in the detail.
                const int got = received_.count(key) ? received_.at(key)[k] : 0;
                said += u.said[k];
                received += got;
                answered += u.answered[k];
                if (got != u.answered[k])
                    phraseDetail += " " + u.name + " " + kPhrase[k] + ": received " +
                                    std::to_string(got) + ", answered " +
                                    std::to_string(u.answered[k]) + ";";
            }
            unexpected += u.unexpected;
        }
        checks.push_back(
            {"every phrase the bot received was answered exactly once",
             received > 0 && received == answered && unexpected == 0 && phraseDetail.empty(),
             std::to_string(received) + " received, " + std::to_string(answered) + " answered, " +
                 std::to_string(unexpected) + " answers without a phrase;" + phraseDetail});
        checks.push_back({"no line of the bot was refused by the server's quota", botRefusals_ == 0,
                          std::to_string(botRefusals_) + " refusals"});

        // Memory.
        long base = 0, last = 0, peak = 0;
        // base is the first sample at or after rssBaseline s, and growth compares the last sample
        // with it: 10000 KiB then 10400 KiB is +4.00 % and passes. peak counts only from base on,
        // and no base fails the check.
        for (const auto &[ms, kib] : rss_) {
            if (base == 0 && ms >= opt_.rssBaseline * 1000)
                base = kib;
            if (base != 0)
                peak = std::max(peak, kib);
            last = kib;
        }
        const double growth = base > 0 ? 100.0 * double(last - base) / double(base) : 0.0;
        char rssText[160];
        std::snprintf(rssText, sizeof rssText,
                      "%ld KiB at %d s, %ld KiB at the end (%+.2f %%), peak %ld KiB", base,
                      opt_.rssBaseline, last, growth, peak);
        checks.push_back({"resident memory after the first " + std::to_string(opt_.rssBaseline) +
                              " s grew by less than 5 %",
                          base > 0 && growth < 5.0, rssText});

        // The owner's /add commands.
        std::string missing;
        // Each name acknowledged by whisper, and each name the bot's output shows it received,
        // must be in the saved owner list. The two sets must be the same size, with at least one
        // acknowledged.
        for (const std::string &a : addsAcked_)
            if (!owners.count(a))
                missing += " " + a;
        for (const std::string &a : addsReceived_)
            if (!owners.count(a))
                missing += " " + a + "(received)";
        checks.push_back({"the saved chat file loads and holds every owner /add",
                          loaded && !addsAcked_.empty() && missing.empty() &&
                              addsAcked_.size() == addsReceived_.size(),
                          std::to_string(addsAcked_.size()) + " acknowledged, " +
                              std::to_string(addsReceived_.size()) + " received, " +
                              std::to_string(saved.OwnerList.size()) + " owners in the file" +
                              (missing.empty() ? "" : "; missing:" + missing)});
        int scriptRefusals = 0;
        for (const User &u : users_)
            scriptRefusals += u.refusals;
        checks.push_back({"the scripted users kept to their own quota", scriptRefusals == 0,
                          std::to_string(scriptRefusals) + " refusals"});

        // Figures.
        int sessions = 0, lines = 0;
        for (const User &u : users_) {
            sessions += u.sessions;
            lines += u.lines;
        }
        std::printf("\nSoak run: %d s (%.1f s with start and stop), seed %u, %d users, port %u\n",
                    opt_.seconds, ranMs / 1000.0, opt_.seed, opt_.clients, unsigned(port_));
        std::printf("  server restarts:        %zu (every %d s, killed with SIGKILL)\n",
                    restarts_.size(), opt_.restartEvery);
        std::printf(
            "  back in the channel:    median %s, max %s after the kill (its back-off: %d s)\n",
            percentile(backMs, 0.5).c_str(), percentile(backMs, 1.0).c_str(),
            kFirstBackoffMs / 1000);
        std::printf("  first answer again:     median %s, max %s after the kill\n",
                    percentile(answerMs, 0.5).c_str(), percentile(answerMs, 1.0).c_str());
        std::printf("  user sessions:          %d; lines sent by users: %d\n", sessions, lines);
        std::printf("  phrases:                %d said, %d received by the bot, %d answered\n",
                    said, received, answered);
        std::printf("  answer delay:           median %s, 95th percentile %s, max %s\n",
                    percentile(latencies_, 0.5).c_str(), percentile(latencies_, 0.95).c_str(),
                    percentile(latencies_, 1.0).c_str());
        std::printf("  greetings / timed:      %d / %d heard\n", greetingsHeard_, timedHeard_);
        std::printf(
            "  owner /add:             %zu acknowledged, %zu in the saved file's owner list\n",
            addsAcked_.size(), owners.size());
        std::printf("  bot resident memory:    %s\n", rssText);
        std::printf("  bot CPU time:           %.2f s\n",
                    cpuTicks / double(::sysconf(_SC_CLK_TCK)));
        if (strangeBotLines_ > 0)
            std::printf("  unexpected bot lines:   %d (see soak.log)\n", strangeBotLines_);
        bool ok = true;
        std::printf("\n");
        for (const Check &c : checks) {
            std::printf("  [%s] %s%s%s\n", c.ok ? " ok " : "FAIL", c.what.c_str(),
                        c.detail.empty() ? "" : ": ", c.detail.c_str());
            ok = ok && c.ok;
        }
        std::fflush(stdout);
        if (logFile_)
            std::fclose(logFile_);
        logFile_ = nullptr;
        // The work folder is removed only after a passing run without --keep; otherwise its path
        // is printed.
        if (ok && opt_.keep.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
            std::printf("\nsoak: all checks passed\n");
        } else {
            std::printf("\nsoak: %s; the run's files are in %s\n",
                        ok ? "all checks passed" : "CHECKS FAILED", dir_.c_str());
        }
        return ok ? 0 : 1;
    }

    // Fields of /proc/<pid>/stat are counted after the last ')', which ends the command name,
    // since the name itself may contain spaces or parentheses. The first field after it is the
    // third, state, so the loop starts at 3. It sums utime (14) and stime (15), in clock ticks. An
    // unreadable file gives 0.
    long botCpuTicks() const {
        std::ifstream in("/proc/" + std::to_string(bot_.pid()) + "/stat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t paren = text.rfind(')');
        if (paren == std::string::npos)
            return 0;
        std::istringstream fields(text.substr(paren + 2));
        std::string f;
        long utime = 0, stime = 0;
        for (int i = 3; fields >> f; ++i) {
            if (i == 14)
                utime = std::atol(f.c_str());
            if (i == 15) {
                stime = std::atol(f.c_str());
                break;
            }
        }
        return utime + stime;
    }

    // Used once the work folder exists, so the message can point at it; returns the set-up failure
    // status 2.
    int fail(const char *why) {
        std::fprintf(stderr, "soak: %s (files in %s)\n", why, dir_.c_str());
        return 2;
    }

    // Each line starts with the seconds since start_ and is flushed at once, so soak.log holds
    // everything up to wherever the run stops.
    void log(const char *fmt, ...) __attribute__((format(printf, 2, 3))) {
        if (!logFile_)
            return;
        std::fprintf(logFile_, "%8.3f ", msBetween(start_, Clock::now()) / 1000.0);
        std::va_list args;
        va_start(args, fmt);
        std::vfprintf(logFile_, fmt, args);
        va_end(args);
        std::fputc('\n', logFile_);
        std::fflush(logFile_);
    }

    // Inclusive at both ends: uniform(0, 99) has 100 outcomes, so r < 25 is 25 %.
    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    Options opt_;
    std::mt19937 rng_;
    std::string dir_, chatFile_;
    std::FILE *logFile_ = nullptr;
    std::ofstream botOut_;
    std::unique_ptr<Child> server_;
    std::uint16_t port_ = 0;
    Child bot_;
    bool botAlive_ = true;
    bool serverFailed_ = false;
    // nextPhrase_ spaces the phrases of all chatters and the owner's probe; nextAdd_ spaces the
    // owner's /add commands.
    Clock::time_point start_, endAt_, nextKill_, nextPhrase_, nextAdd_;
    int quietMs_ = 5000;
    std::vector<User> users_;
    // Lower-cased name to its user in users_.
    std::map<std::string, User *> byName_;
    bool botHere_ = false; // as the owner sees the channel
    std::vector<Restart> restarts_;
    std::map<std::string, std::array<int, 2>> received_; // lower-cased user: phrases the bot had
    std::vector<int> latencies_;
    std::vector<std::pair<int, long>> rss_;
    int botLosses_ = 0, botRefusals_ = 0, greetingsHeard_ = 0, timedHeard_ = 0,
        strangeBotLines_ = 0;
    // The name of the /add sent and not yet acknowledged; settledOrLate counts it as outstanding.
    std::optional<std::string> addWaiting_;
    int addsSent_ = 0;
    // Names acknowledged on the owner's connection, in order; addsReceived_ holds those seen in
    // the bot's output.
    std::vector<std::string> addsAcked_;
    std::set<std::string> addsReceived_;
};

void usage(std::FILE *to) {
    std::fprintf(to, "usage: soak [--seconds N] [--restart-every N] [--clients N] [--seed N]\n"
                     "            [--rss-baseline N] [--phrase-gap MS] [--keep DIR]\n"
                     "            [--server PATH] [--program PATH]\n"
                     "Runs the headless bot against the local chat server (with --quota) and\n"
                     "scripted users (20) for N seconds (default 600), killing and restarting\n"
                     "the server every --restart-every seconds (default 30), and checks the run.\n"
                     "--rss-baseline N: the second whose resident memory the end is held to\n"
                     "  (60, or a third of a shorter run).\n"
                     "--phrase-gap MS: the least time between two phrases of anybody (3000; twice\n"
                     "  that after one with the long answer).\n"
                     "--keep DIR: write the run's files (chat file, the bot's output) to DIR and\n"
                     "  keep them; without it they go to a temporary folder, kept on a failure.\n"
                     "Exit status: 0 when every check holds, 1 when one fails, 2 when the run\n"
                     "could not be set up.\n");
}

} // namespace
} // namespace soak

int main(int argc, char **argv) {
    soak::Options o;
    // Every option but --help takes a value. An option given last without its value, an unknown
    // option or a value out of range prints the usage and exits 2.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasNext = i + 1 < argc;
        if (a == "--help" || a == "-h") {
            soak::usage(stdout);
            return 0;
        }
        bool ok = hasNext;
        if (ok && a == "--seconds")
            ok = soak::parseInt(argv[++i], 5, 24 * 3600, o.seconds);
        else if (ok && a == "--restart-every")
            ok = soak::parseInt(argv[++i], 5, 3600, o.restartEvery);
        else if (ok && a == "--clients")
            ok = soak::parseInt(argv[++i], 1, 200, o.clients);
        else if (ok && a == "--phrase-gap")
            ok = soak::parseInt(argv[++i], 0, 600000, o.phraseGap);
        else if (ok && a == "--rss-baseline")
            ok = soak::parseInt(argv[++i], 1, 24 * 3600, o.rssBaseline);
        else if (ok && a == "--seed") {
            int seed = 0;
            // Any value from 0 to 2147483647. When absent, a random seed is drawn below and shown
            // in the log and the summary.
            ok = soak::parseInt(argv[++i], 0, 2147483647, seed);
            o.seed = static_cast<unsigned>(seed);
            o.seedGiven = true;
        } else if (ok && a == "--keep")
            o.keep = argv[++i];
        else if (ok && a == "--server")
            o.server = argv[++i];
        else if (ok && a == "--program")
            o.program = argv[++i];
        else
            ok = false;
        if (!ok) {
            std::fprintf(stderr, "soak: bad argument '%s'\n", a.c_str());
            soak::usage(stderr);
            return 2;
        }
    }
    if (!o.seedGiven)
        o.seed = std::random_device{}();
    if (o.rssBaseline < 0)
        o.rssBaseline = std::min(60, o.seconds / 3);
    if (o.rssBaseline >= o.seconds) {
        std::fprintf(stderr, "soak: --rss-baseline must come before the end of the run\n");
        return 2;
    }
    // Ignored so that a write to a socket or pipe whose other end has closed, such as a user
    // connection across a kill, fails with an error instead of ending soak.
    std::signal(SIGPIPE, SIG_IGN);
    return soak::Soak(std::move(o)).run();
}
