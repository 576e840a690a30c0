// The program itself, `velmochat --headless`, against the local chat server,
// with scripted users: answers through the flood queue, an owner's command, a
// join greeting, auto-ban, a server restart, SIGTERM and "/close" saving the
// owners' edits, and the command line's errors. No display is set.
#include "headless/HeadlessTestSupport.h"
#include "support/LineClient.h"
#include "support/RefusingPort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <concepts>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#if defined(VELMO_PROGRAM) && defined(VELMO_CHAT_SERVER)

// environ is this process's environment; the constructor copies it without the display variables,
// so the child cannot reach a display server.
extern char **environ;

namespace velmo::test {
namespace {

using Clock = std::chrono::steady_clock;

// velmochat as a child process: standard output read line by line (bounded
// waits, every line kept), standard error into a file, no display in its
// environment. Killed when the test process dies or the object goes.
class BotProcess {
  public:
    // cwd: the working directory to run in ("" = ours).
    BotProcess(const std::vector<std::string> &args, std::string errFile, std::string cwd = {})
        : errFile_(std::move(errFile)) {
        // argv[0] is the program's full path, which execve needs because it does no PATH search.
        std::vector<std::string> argStrings{VELMO_PROGRAM};
        argStrings.insert(argStrings.end(), args.begin(), args.end());
        // argv points into argStrings' buffers, so argStrings must stay alive until execve; both
        // live in this constructor's frame, and the forked child has its own copy of them.
        std::vector<char *> argv;
        for (std::string &a : argStrings)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> envStrings;
        for (char **e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            // Matched by prefix at position 0: "DISPLAY=:0" is dropped, while "XDISPLAY=1" is
            // kept.
            if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0)
                continue;
            envStrings.push_back(entry);
        }
        std::vector<char *> envp;
        for (std::string &e : envStrings)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        int out[2];
        // With O_CLOEXEC, neither pipe end leaks into the program image; dup2 onto fd 1 clears the
        // flag on that copy only. If pipe2 fails, pid_ and fd_ stay -1, so started() is false.
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        // Taken before fork so the child can compare it after setting PDEATHSIG. If the parent has
        // already died, the death signal would never come, so the child exits with 127 instead.
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only async-signal-safe calls between fork and exec.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent || (!cwd.empty() && ::chdir(cwd.c_str()) != 0))
                ::_exit(127);
            // Truncated on open, so errText() shows only this run, even when runs share one file
            // name.
            const int err = ::open(errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // Standard input comes from /dev/null, so any read by the program sees end of input at
            // once.
            const int in = ::open("/dev/null", O_RDONLY);
            if (err < 0 || in < 0 || ::dup2(out[1], 1) < 0 || ::dup2(err, 2) < 0 ||
                ::dup2(in, 0) < 0)
                ::_exit(127);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(out[1]);
        // The parent closes the write end first, so the child is the only writer and read()
        // returns 0 once it ends. If fork failed, the read end is closed too and fd_ stays -1.
        if (pid_ < 0)
            ::close(out[0]);
        else
            fd_ = out[0];
    }
    // Kills a child that is still running and reaps it, waiting up to 5 s, so no zombie outlives
    // the test.
    ~BotProcess() {
        if (running()) {
            ::kill(pid_, SIGKILL);
            wait(5000);
        }
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Copies are deleted because two objects would kill, reap and close the same pid and
    // descriptor twice.
    BotProcess(const BotProcess &) = delete;
    BotProcess &operator=(const BotProcess &) = delete;

    // Both fork and the pipe must have worked; an execve failure still counts as started and shows
    // up as exit status 127.
    bool started() const { return pid_ > 0 && fd_ >= 0; }

    // Reads output lines until one satisfies pred; nullopt when none comes in time.
    template <class Pred>
    requires std::predicate<Pred &, const std::string &> std::optional<std::string>
    waitForLine(Pred pred, int timeoutMs = 10000) {
        // checked_ is the first line no earlier call has consumed, so each line matches at most
        // once across calls. For lines "a","b","a", two calls of waitForLine("a") return index 0
        // and then index 2.
        for (size_t i = checked_; i < lines_.size(); ++i)
            if (pred(lines_[i])) {
                checked_ = i + 1;
                return lines_[i];
            }
        // Lines scanned here without a match are consumed as well, so a later call with another
        // predicate never sees them.
        checked_ = lines_.size();
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        // readSome is false on time-out and also at end of output, so a child that has exited ends
        // the wait before the deadline.
        while (readSome(deadline)) {
            for (; checked_ < lines_.size(); ++checked_)
                if (pred(lines_[checked_]))
                    return lines_[checked_++];
        }
        return std::nullopt;
    }
    std::optional<std::string> waitForLine(const std::string &line, int timeoutMs = 10000) {
        // The whole line must match exactly, with no prefix or substring match.
        return waitForLine([&](const std::string &l) { return l == line; }, timeoutMs);
    }

    // Returns false once the child has been reaped, so no signal goes to a pid that may have been
    // reused.
    bool signal(int number) { return running() && ::kill(pid_, number) == 0; }

    // The exit status (128 + signal when one ended it), or nullopt while it runs.
    std::optional<int> wait(int timeoutMs = 10000) {
        // Polls waitpid with WNOHANG every 5 ms. With timeoutMs 0, one check is made and then the
        // loop breaks.
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!status_ && pid_ > 0) {
            int status = 0;
            const pid_t r = ::waitpid(pid_, &status, WNOHANG);
            // For example, exit(2) gives 2 and SIGKILL (9) gives 137. status_ keeps the result
            // because a second waitpid on a reaped pid would fail.
            if (r == pid_)
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            else if (r < 0 && errno != EINTR)
                status_ = -1;
            else if (Clock::now() >= deadline)
                break;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Whatever it wrote before it ended.
        if (status_)
            while (readSome(Clock::now())) {
            }
        return status_;
    }
    bool running() {
        // Not running if the child was never started or was already reaped; otherwise wait(0)
        // checks once and may reap the child, setting status_.
        if (pid_ <= 0 || status_)
            return false;
        return !wait(0);
    }

    const std::vector<std::string> &lines() const { return lines_; }
    // Rereads the file on each call. Every line, the last one too, ends in "\n", and an empty file
    // gives "".
    std::string errText() const {
        std::vector<std::string> l = FileLines(errFile_);
        std::string text;
        for (const std::string &s : l)
            text += s + "\n";
        return text;
    }
    // Used as the message of failed assertions, showing both streams in full.
    std::string transcript() const {
        std::string text = "--- velmochat stdout:\n";
        for (const std::string &l : lines_)
            text += "  " + l + "\n";
        return text + "--- stderr:\n" + errText() + "---";
    }

  private:
    // Reads what is there, waiting until deadline; false on time-out or end.
    bool readSome(Clock::time_point deadline) {
        // After end of output, every later call returns false at once, without polling.
        if (fd_ < 0 || eof_)
            return false;
        for (;;) {
            // Can be negative once the deadline has passed; it is clamped to 0, so poll only
            // checks whether data is ready.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                    .count();
            pollfd p{fd_, POLLIN, 0};
            const int r = ::poll(&p, 1, int(std::max<long long>(0, left)));
            if (r < 0 && errno == EINTR)
                continue;
            // r == 0 is a time-out. An error other than EINTR also ends the read as a time-out.
            if (r <= 0)
                return false;
            char buf[4096];
            // Reads one chunk per call and returns true even if no full line arrived, so callers
            // loop until their own condition or deadline.
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            // Zero bytes is end of output, and a failed read is treated the same way.
            if (n <= 0) {
                eof_ = true;
                // Text after the last newline becomes the final line, so output without a trailing
                // newline is not lost.
                if (!partial_.empty())
                    lines_.push_back(std::exchange(partial_, {}));
                return false;
            }
            partial_.append(buf, size_t(n));
            // For partial_ "ab\ncd", "ab" becomes a line and "cd" waits for its newline.
            for (size_t nl; (nl = partial_.find('\n')) != std::string::npos;) {
                lines_.push_back(partial_.substr(0, nl));
                partial_.erase(0, nl + 1);
            }
            return true;
        }
    }

    std::string errFile_;
    pid_t pid_ = -1;
    int fd_ = -1;
    bool eof_ = false;
    // Bytes received after the last newline.
    std::string partial_;
    std::vector<std::string> lines_;
    // Index into lines_ used by waitForLine.
    size_t checked_ = 0;
    // Set once the child is reaped; from then on running() is false.
    std::optional<int> status_;
};

// The text of a TALK line from user ("" when the line is something else).
std::string TalkFrom(const std::string &line, const std::string &user) {
    // The space after the user name makes "Bot" not match "Bot2". "1005 TALK Bot 0002 \"hi\""
    // gives "hi": the text between the first quote and the final quote character.
    const std::string head = "1005 TALK " + user + " ";
    if (line.rfind(head, 0) != 0)
        return {};
    const size_t quote = line.find('"');
    if (quote == std::string::npos || line.back() != '"')
        return {};
    return line.substr(quote + 1, line.size() - quote - 2);
}

class HeadlessEndToEnd : public ::testing::Test {
  protected:
    // Each test gets a fresh temp dir holding the chat file; the bot runs there, so its text files
    // (BOTowner.txt, BOTban.txt) are written there as well.
    void SetUp() override {
        ASSERT_TRUE(dir.ok());
        chatFile = dir / "Bot.cht";
        ASSERT_TRUE(WriteChatFile(
            chatFile, BotConfiguration([](TBotData &d) {
                TChatSettings &s = d.ChatSettings;
                s.SetDoResponse(true);
                s.SetRespondToPhrases(true);
                s.SetRespondToJoin(true);
                s.SetAutoBan(true);
                // Olga is the only owner, and only Olga and Ann are kept from auto-ban; any other
                // user who joins is banned.
                d.OwnerList = {"Olga"};
                d.NoBanList = {"Olga", "Ann"};
                d.PhraseList = {"ping one", "ping two", "ping three"};
                // "<USER>" comes out as the speaker's name, as in the "pong one Ann" lines the
                // tests expect.
                d.PhraseResponses[0] = {"pong one <USER>", "pong two <USER>", "pong three <USER>"};
                d.JoinUserList = {"Ann"};
                d.JoinResponses[0] = {"Welcome back <USER>"};
            })));
    }

    // The bot in the temp dir, on chat file file (default chatFile).
    std::unique_ptr<BotProcess> StartBot(uint16_t port, std::vector<std::string> extra = {},
                                         std::string file = {}) {
        // The chat file is the argument right after --headless; file overrides it for tests that
        // need other settings.
        std::vector<std::string> args{"--headless", file.empty() ? chatFile : file,
                                      "--server",   "127.0.0.1:" + std::to_string(port),
                                      "--channel",  "BotHome"};
        args.insert(args.end(), extra.begin(), extra.end());
        // The stderr file is numbered per run, so a second bot in the same test does not overwrite
        // the first one's errors.
        return std::make_unique<BotProcess>(args, dir / ("stderr" + std::to_string(++runs)),
                                            dir.path());
    }

    // A user in BotHome once the bot is there.
    LineClient JoinBotHome(uint16_t port, const std::string &name) {
        // Returns only after the bot shows up in the channel's user list, so the caller talks with
        // the bot present. EXPECT is used because ASSERT cannot return from a function that
        // returns a value.
        LineClient c(port);
        EXPECT_TRUE(c.logOn(name)) << c.transcriptText();
        EXPECT_TRUE(c.sendLine("/join BotHome"));
        EXPECT_TRUE(c.waitFor("1001 USER Bot ")) << c.transcriptText();
        return c;
    }

    TempDir dir;
    std::string chatFile;
    int runs = 0;
};

TEST_F(HeadlessEndToEnd, AnswersObeysGreetsAndBans) {
    // The server's channel is Lobby, so the bot lands there first and must move to BotHome.
    ChatServerProcess server({"--channel", "Lobby"});
    ASSERT_TRUE(server.started()) << server.error();
    LineClient olga(server.port());
    ASSERT_TRUE(olga.logOn("Olga")) << olga.transcriptText();
    auto bot = StartBot(server.port());
    ASSERT_TRUE(bot->started());
    // The bot comes to the server's channel and goes on to its own.
    ASSERT_TRUE(olga.waitFor("1002 JOIN Bot ", 15000))
        << olga.transcriptText() << bot->transcript();
    ASSERT_TRUE(olga.waitFor("1003 LEAVE Bot ")) << olga.transcriptText() << bot->transcript();
    ASSERT_TRUE(bot->waitForLine("In channel BotHome.")) << bot->transcript();
    ASSERT_TRUE(olga.sendLine("/join BotHome"));
    // First in its channel, the bot is its operator.
    ASSERT_TRUE(olga.waitFor("1001 USER Bot 0002")) << olga.transcriptText();

    // A join greeted by name.
    LineClient ann = JoinBotHome(server.port(), "Ann");
    ASSERT_TRUE(ann.waitFor([](const std::string &l) {
        return TalkFrom(l, "Bot") == "Welcome back Ann";
    })) << ann.transcriptText()
        << bot->transcript();

    // Three phrases at once: three answers, one per flood tick, in order.
    for (const char *text : {"ping one", "ping two", "ping three"})
        ASSERT_TRUE(ann.sendLine(text));
    // readUntil returns every line up to and including the match, so any extra or reordered answer
    // from the bot would show in the comparison below.
    const auto answered = ann.readUntil(
        [](const std::string &l) { return TalkFrom(l, "Bot") == "pong three Ann"; }, 15000);
    ASSERT_TRUE(answered) << ann.transcriptText() << bot->transcript();
    std::vector<std::string> answers;
    for (const std::string &l : *answered)
        if (!TalkFrom(l, "Bot").empty())
            answers.push_back(TalkFrom(l, "Bot"));
    EXPECT_EQ(answers,
              (std::vector<std::string>{"pong one Ann", "pong two Ann", "pong three Ann"}));

    // An owner's command: said in the channel, acknowledged by whisper.
    ASSERT_TRUE(olga.sendLine("/msg Bot /say Hello from the owner"));
    // The command line arrives as a whisper, and the acknowledgement comes back as a whisper as
    // well.
    ASSERT_TRUE(olga.waitFor("1004 WHISPER Bot 0002 \"<saying Hello from the owner>\""))
        << olga.transcriptText() << bot->transcript();
    ASSERT_TRUE(ann.waitFor("1005 TALK Bot 0002 \"Hello from the owner\"")) << ann.transcriptText();
    // A non-owner's command is ignored.
    ASSERT_TRUE(ann.sendLine("/msg Bot /say I am not the owner"));

    // Auto-ban: a user not on the "Do Not Ban" list is banned as it joins.
    LineClient mallory(server.port());
    ASSERT_TRUE(mallory.logOn("Mallory"));
    ASSERT_TRUE(mallory.sendLine("/join BotHome"));
    // Both the banned user and the channel's operator get notice of the ban.
    ASSERT_TRUE(mallory.waitFor("Bot banned you from the channel!")) << mallory.transcriptText();
    ASSERT_TRUE(olga.waitFor("Mallory has been banned by Bot.")) << olga.transcriptText();

    // What the operator saw, in order, one line each, plain (not a terminal).
    for (const char *line :
         {"<Ann> ping one", "<Bot> pong one Ann", "<Ann> ping two", "<Ann> ping three",
          "[whisper] <FROM: Olga> /say Hello from the owner", "<Bot> Hello from the owner",
          "[whisper] <TO: Olga> <saying Hello from the owner>",
          "[whisper] <FROM: Ann> /say I am not the owner"})
        ASSERT_TRUE(bot->waitForLine(line)) << line << "\n" << bot->transcript();

    ASSERT_TRUE(bot->signal(SIGTERM));
    EXPECT_EQ(bot->wait(), 0) << bot->transcript();
    for (const std::string &l : bot->lines())
        EXPECT_EQ(l.find('\x1b'), std::string::npos) << l;
    // Counted after the wait, when all output has been read, so a late echo of the ignored command
    // would also be caught.
    EXPECT_EQ(std::count(bot->lines().begin(), bot->lines().end(), "<Bot> I am not the owner"), 0);
    EXPECT_NE(bot->errText().find("velmochat: stopping (SIGTERM)"), std::string::npos)
        << bot->transcript();
    // The final output line has to be the disconnect, so nothing came after shutdown began.
    EXPECT_EQ(bot->lines().back(), "Disconnected.") << bot->transcript();
    // Nothing changed, nothing written.
    EXPECT_EQ(bot->errText().find("saved"), std::string::npos) << bot->transcript();
}

TEST_F(HeadlessEndToEnd, ReconnectsAndRejoinsAfterTheServerRestarts) {
    auto server = std::make_unique<ChatServerProcess>(std::vector<std::string>{});
    ASSERT_TRUE(server->started()) << server->error();
    // Kept so that the new server can listen on the same port the bot retries.
    const uint16_t port = server->port();
    auto bot = StartBot(port);
    ASSERT_TRUE(bot->waitForLine("In channel BotHome.", 15000)) << bot->transcript();

    server->stop();
    ASSERT_TRUE(bot->waitForLine("Connection closed by server.")) << bot->transcript();
    server = std::make_unique<ChatServerProcess>(
        std::vector<std::string>{"--port", std::to_string(port)});
    ASSERT_TRUE(server->started()) << server->error();
    // A retry that started before the server was back waits out the
    // connection's time-out (about 11 s) before the next one.
    ASSERT_TRUE(bot->waitForLine("In channel BotHome.", 45000)) << bot->transcript();
    LineClient ann = JoinBotHome(port, "Ann");
    ASSERT_TRUE(ann.waitFor([](const std::string &l) {
        return TalkFrom(l, "Bot") == "Welcome back Ann";
    })) << ann.transcriptText();
    const std::vector<std::string> &lines = bot->lines();
    const auto lost = std::find(lines.begin(), lines.end(), "Connection closed by server.");
    // If the line was never seen, lost is end() and this fails before anything is dereferenced.
    ASSERT_LE(lost + 3, lines.end());
    EXPECT_EQ(*(lost + 1), "Disconnected.");
    EXPECT_EQ(*(lost + 2), "Reconnecting in 1 second.") << bot->transcript();

    ASSERT_TRUE(bot->signal(SIGINT));
    EXPECT_EQ(bot->wait(), 0) << bot->transcript();
}

TEST_F(HeadlessEndToEnd, SigtermSavesAnOwnersAddUnlessReadOnly) {
    // The same temp dir is used in both rounds, so the read-write round has to put the owner file
    // back before the read-only one.
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "--read-only" : "read-write");
        ChatServerProcess server;
        ASSERT_TRUE(server.started()) << server.error();
        auto bot = StartBot(server.port(), readOnly ? std::vector<std::string>{"--read-only"}
                                                    : std::vector<std::string>{});
        ASSERT_TRUE(bot->waitForLine("In channel BotHome.", 15000)) << bot->transcript();
        LineClient olga(server.port());
        ASSERT_TRUE(olga.logOn("Olga"));
        ASSERT_TRUE(olga.sendLine("/msg Bot /add Zed"));
        // The bot lower-cases names given in commands: "Zed" is stored as "zed".
        ASSERT_TRUE(olga.waitFor("\"<adding zed>\"")) << olga.transcriptText() << bot->transcript();

        ASSERT_TRUE(bot->signal(SIGTERM));
        EXPECT_EQ(bot->wait(), 0) << bot->transcript();
        const std::vector<std::string> owners = FileLines(dir / "BOTowner.txt");
        if (readOnly) {
            EXPECT_EQ(owners, std::vector<std::string>{"Olga"});
            EXPECT_NE(bot->errText().find("read-only: the changed settings are not saved"),
                      std::string::npos)
                << bot->transcript();
        } else {
            EXPECT_EQ(owners, (std::vector<std::string>{"Olga", "zed"}));
            EXPECT_NE(bot->errText().find("velmochat: saved " + chatFile), std::string::npos)
                << bot->transcript();
            // Back to one owner for the read-only round.
            ASSERT_TRUE(WriteTextFile(dir / "BOTowner.txt", "Olga\r\n"));
        }
    }
}

TEST_F(HeadlessEndToEnd, AnOwnersCloseEndsTheProgramAndKeepsItsEdits) {
    ChatServerProcess server;
    ASSERT_TRUE(server.started()) << server.error();
    auto bot = StartBot(server.port());
    ASSERT_TRUE(bot->waitForLine("In channel BotHome.", 15000)) << bot->transcript();
    LineClient olga(server.port());
    ASSERT_TRUE(olga.logOn("Olga"));
    ASSERT_TRUE(olga.sendLine("/msg Bot /addban Trudy"));
    ASSERT_TRUE(olga.waitFor("\"<adding trudy>\"")) << olga.transcriptText();
    ASSERT_TRUE(olga.sendLine("/msg Bot /close"));
    EXPECT_EQ(bot->wait(), 0) << bot->transcript();
    // The file holds the two names set up in SetUp, followed by the lower-cased name added by
    // /addban.
    EXPECT_EQ(FileLines(dir / "BOTban.txt"), (std::vector<std::string>{"Olga", "Ann", "trudy"}));
    EXPECT_NE(bot->errText().find("velmochat: stopping (/close from Olga)"), std::string::npos)
        << bot->transcript();
    // A /close exit must not be treated as a lost connection that calls for a retry.
    EXPECT_EQ(std::count(bot->lines().begin(), bot->lines().end(), "Reconnecting in 1 second."), 0)
        << bot->transcript();
}

TEST_F(HeadlessEndToEnd, TimedPhrasesAndAnOwnersTextFilePlay) {
    const std::string timerFile = dir / "Timer.cht";
    ASSERT_TRUE(WriteChatFile(timerFile, BotConfiguration([](TBotData &d) {
                                  TChatSettings &s = d.ChatSettings;
                                  s.SetDoResponse(true);
                                  s.SetDoTimer(true);
                                  s.SetTextFileDelay(1);
                                  d.OwnerList = {"Olga"};
                                  d.TimerPhraseList = {"timed hello"};
                                  d.TimerIntervalList = {"2"};
                              })));
    // "/exec" takes its argument from the lower-cased whisper: a relative,
    // lower-case name in the bot's working directory.
    ASSERT_TRUE(WriteTextFile(dir / "story.txt", "Once upon a time\r\nThe End\r\n"));
    ChatServerProcess server;
    ASSERT_TRUE(server.started()) << server.error();
    LineClient olga(server.port());
    ASSERT_TRUE(olga.logOn("Olga"));
    ASSERT_TRUE(olga.sendLine("/join BotHome"));
    // Olga is in BotHome before the bot joins, unlike in the first test, so here the bot's TALK
    // lines carry 0010.
    auto bot = StartBot(server.port(), {}, timerFile);
    ASSERT_TRUE(olga.waitFor("1005 TALK Bot 0010 \"timed hello\"", 15000))
        << olga.transcriptText() << bot->transcript();
    ASSERT_TRUE(olga.sendLine("/msg Bot /exec story.txt"));
    ASSERT_TRUE(olga.waitFor("\"Executing: story.txt\"")) << olga.transcriptText();
    ASSERT_TRUE(olga.waitFor("1005 TALK Bot 0010 \"Once upon a time\"")) << olga.transcriptText();
    ASSERT_TRUE(olga.waitFor("1005 TALK Bot 0010 \"The End\"")) << olga.transcriptText();
    ASSERT_TRUE(bot->waitForLine("Text file: story.txt done.")) << bot->transcript();
    ASSERT_TRUE(bot->signal(SIGTERM));
    EXPECT_EQ(bot->wait(), 0) << bot->transcript();
    // At least one, because the timer can fire more than once before the shutdown.
    EXPECT_GE(std::count(bot->lines().begin(), bot->lines().end(), "<Bot> timed hello"), 1);
}

// --log-file: the screen lines, stamped, appended to what the file held; a
// log that cannot be written (/dev/full) is reported once and the bot goes on.
TEST_F(HeadlessEndToEnd, LogFileAppendsStampedLinesAndAFullDiskDoesNotStopTheBot) {
    ChatServerProcess server;
    ASSERT_TRUE(server.started()) << server.error();
    const std::string logPath = dir / "bot.log";
    // This line must still be the first one after the run, which shows the log is appended to and
    // not truncated.
    ASSERT_TRUE(WriteTextFile(logPath, "2026-01-01 00:00:00 an earlier run\n"));

    // Both runs use the same server; /dev/full accepts the open, but every write to it fails.
    for (const std::string &log : {logPath, std::string("/dev/full")}) {
        SCOPED_TRACE(log);
        auto bot = StartBot(server.port(), {"--log-file", log});
        ASSERT_TRUE(bot->started());
        ASSERT_TRUE(bot->waitForLine("In channel BotHome.", 15000)) << bot->transcript();
        LineClient ann = JoinBotHome(server.port(), "Ann");
        ASSERT_TRUE(ann.sendLine("ping one"));
        ASSERT_TRUE(bot->waitForLine("<Bot> pong one Ann")) << bot->transcript();
        ASSERT_TRUE(bot->signal(SIGTERM));
        EXPECT_EQ(bot->wait(), 0) << bot->transcript();
        const std::string err = bot->errText();
        const std::string report = "velmochat: cannot write to the log file /dev/full";
        if (log == "/dev/full") {
            EXPECT_NE(err.find(report), std::string::npos) << bot->transcript();
            // find and rfind agree only when the report occurs exactly once.
            EXPECT_EQ(err.find(report), err.rfind(report)) << "reported more than once\n" << err;
            continue;
        }
        EXPECT_EQ(err.find(report), std::string::npos) << err;

        // The earlier run's line, then each screen line as stdout had it,
        // after a "YYYY-MM-DD HH:MM:SS " stamp.
        const std::vector<std::string> logged = FileLines(logPath);
        ASSERT_FALSE(logged.empty());
        EXPECT_EQ(logged.front(), "2026-01-01 00:00:00 an earlier run");
        std::vector<std::string> unstamped;
        for (size_t i = 1; i < logged.size(); ++i) {
            const std::string &l = logged[i];
            // Checks the separator positions and that the year is digits. Lines shorter than 20
            // characters fail.
            const bool stamped = l.size() >= 20 && l[4] == '-' && l[7] == '-' && l[10] == ' ' &&
                                 l[13] == ':' && l[16] == ':' && l[19] == ' ' &&
                                 std::all_of(l.begin(), l.begin() + 4, ::isdigit);
            EXPECT_TRUE(stamped) << l;
            // min keeps substr from throwing on a short line that already failed the stamp check.
            unstamped.push_back(l.substr(std::min<size_t>(20, l.size())));
        }
        // Once the stamps are removed, the log holds exactly the stdout lines, in the same order.
        EXPECT_EQ(unstamped, bot->lines());
    }
}

TEST_F(HeadlessEndToEnd, CommandLineErrorsHelpAndAnUnreadableChatFile) {
    // The runs end before they connect; were one to connect, nothing listens.
    const RefusingPort refusing;
    // A port where connections are refused, so a run that got as far as connecting fails quickly.
    const std::string nowhere = refusing.address();
    struct Case {
        std::vector<std::string> args;
        int status;
        const char *out; // in standard output
        const char *err; // in standard error
    } cases[] = {
        {{"--headless", "--bogus"}, 2, "", "velmochat: unknown option --bogus"},
        {{"--headless", "--server", "host:70000"}, 2, "", "bad server \"host:70000\""},
        {{"--headless", "--help"}, 0, "--read-only", ""},
        {{"--headless", "--version"}, 0, "VelmoChat 4.00b", ""},
        {{"--headless", (dir / "missing.cht"), "--server", nowhere},
         1,
         "",
         "cannot load the chat file"},
        {{"--headless", chatFile, "--server", nowhere, "--log-file", dir / "no/such/b.log"},
         1,
         "",
         "velmochat: cannot open the log file"},
        {{"--headless", "--log-file="}, 2, "", "--log-file cannot be empty"},
    };
    // All cases share one stderr file, which each child truncates, so errText() sees only the
    // current case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args[1]);
        BotProcess run(c.args, dir / "stderr");
        ASSERT_TRUE(run.started());
        EXPECT_EQ(run.wait(), c.status) << run.transcript();
        std::string out;
        for (const std::string &l : run.lines())
            out += l + "\n";
        // An empty expectation means that stream has to be completely empty, not merely free of
        // some text.
        if (*c.out)
            EXPECT_NE(out.find(c.out), std::string::npos) << run.transcript();
        else
            EXPECT_EQ(out, "");
        if (*c.err)
            EXPECT_NE(run.errText().find(c.err), std::string::npos) << run.transcript();
        else
            EXPECT_EQ(run.errText(), "");
    }
}

} // namespace
} // namespace velmo::test

#endif
