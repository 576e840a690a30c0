// The headless runner in this process: start-up from the chat file or the
// settings file, the pauses between connect attempts on the loop's manual
// clock, reconnecting and rejoining after the server went away, an owner's
// "/close", the save at the end, URL offers, and the stop signals.
#include "client/ChatForm.h"
#include "headless/HeadlessBot.h"
#include "headless/HeadlessSignals.h"
#include "headless/HeadlessTestSupport.h"
#include "headless/HeadlessView.h"
#include "platform/StandaloneLoop.h"
#include "support/LineClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <memory>
#include <optional>

namespace velmo::test {
namespace {

using Clock = std::chrono::steady_clock;

size_t Count(const std::vector<std::string> &lines, const std::string &line) {
    return size_t(std::count(lines.begin(), lines.end(), line));
}

std::string Joined(const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &l : lines)
        text += "  " + l + "\n";
    return text;
}

class HeadlessBotTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.ok()); }

    // The bot over a manual clock; settings file in the temp dir.
    void Make(HeadlessOptions options) {
        view = std::make_unique<HeadlessView>(out.file(), err.file(), false);
        TfrmChatOptions formOptions;
        formOptions.SettingsFile = dir / "VelmoChat.ini";
        form = std::make_unique<TfrmChat>(loop, *view, std::move(formOptions));
        bot = std::make_unique<HeadlessBot>(loop, *form, *view, std::move(options));
    }
    ~HeadlessBotTest() override {
        loop.onIdle = nullptr;
        bot.reset();
        form.reset();
    }

    // Runs the loop (without moving the manual clock) until pred holds or
    // timeoutMs of real time have passed.
    template <class Pred> bool PumpUntil(Pred pred, int timeoutMs = 5000) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!pred()) {
            if (Clock::now() >= deadline)
                return false;
            loop.processPending(20);
        }
        return true;
    }
    // A connect attempt that hangs is cancelled after 10 s of real time; with
    // refuseConnects every attempt fails at once, as if the server refused it
    // (a refused connect is only noticed by the connection's time-out).
    void Watchdog() {
        loop.onIdle = [this] {
            if (!form || !form->ChatInterface().Connecting()) {
                connectStarted.reset();
                return;
            }
            if (!connectStarted)
                connectStarted = Clock::now();
            if (refuseConnects || Clock::now() - *connectStarted > std::chrono::seconds(10))
                form->btnCancelClick();
        };
    }
    std::string Output() { return "stdout:\n" + Joined(out.lines()) + "stderr:\n" + err.text(); }

    TempDir dir;
    StandaloneLoop loop{StandaloneLoop::ClockKind::Manual};
    MemoryStream out, err;
    std::unique_ptr<HeadlessView> view;
    std::unique_ptr<TfrmChat> form;
    std::unique_ptr<HeadlessBot> bot;
    bool refuseConnects = false;
    std::optional<Clock::time_point> connectStarted;
};

TEST_F(HeadlessBotTest, FailedConnectsAreRetriedAfter1_2_4UpTo60Seconds) {
    // A name that never resolves fails at once; a refused connect would wait
    // out the connection's own time-out on the (manual) clock.
    HeadlessOptions options;
    options.Server = "no-such-host.invalid:6200";
    Make(options);
    Watchdog();
    ASSERT_TRUE(bot->Start()) << Output();
    loop.drain();
    ASSERT_EQ(bot->ConnectAttempts(), 1) << Output();
    EXPECT_TRUE(bot->ReconnectPending());

    // Attempt n+1 comes exactly one pause after attempt n, never earlier.
    const int64_t pauses[] = {1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000};
    int attempts = 1;
    for (const int64_t pause : pauses) {
        const int64_t due = loop.nowMs() + pause;
        loop.advance(due - 1 - loop.nowMs());
        EXPECT_EQ(bot->ConnectAttempts(), attempts) << "early, before t=" << due;
        loop.advance(1);
        ++attempts;
        ASSERT_EQ(bot->ConnectAttempts(), attempts) << "not at t=" << due << "\n" << Output();
        EXPECT_FALSE(form->ChatInterface().Connected());
    }
    const std::vector<std::string> lines = out.lines();
    EXPECT_EQ(Count(lines, "Failed to connect."), 10u) << Output();
    EXPECT_EQ(Count(lines, "Reconnecting in 1 second."), 1u);
    EXPECT_EQ(Count(lines, "Reconnecting in 32 seconds."), 1u);
    EXPECT_EQ(Count(lines, "Reconnecting in 60 seconds."), 4u);
    EXPECT_EQ(Count(lines, "Connecting to no-such-host.invalid:6200..."), 10u);

    // A stop ends the retries.
    bot->RequestStop("test");
    EXPECT_FALSE(bot->ReconnectPending());
    loop.advance(120000);
    EXPECT_EQ(bot->ConnectAttempts(), attempts);
    EXPECT_EQ(bot->Finish(), 0);
}

#ifdef VELMO_CHAT_SERVER

TEST_F(HeadlessBotTest, ReconnectsAndRejoinsWhenTheServerComesBack) {
    auto server = std::make_unique<ChatServerProcess>(std::vector<std::string>{});
    ASSERT_TRUE(server->started()) << server->error();
    const std::string port = std::to_string(server->port());
    HeadlessOptions options;
    options.Server = "127.0.0.1:" + port;
    options.Name = "Bot";
    options.Channel = "BotHome";
    Make(options);
    Watchdog();
    ASSERT_TRUE(bot->Start());
    const auto inBotHome = [&](size_t n) {
        return [this, n] { return Count(out.lines(), "In channel BotHome.") >= n; };
    };
    loop.drain();
    ASSERT_TRUE(PumpUntil(inBotHome(1))) << Output();
    EXPECT_EQ(form->CurrentChannel, "BotHome");
    EXPECT_EQ(bot->ConnectAttempts(), 1);

    // The server goes away: the first retry comes after one second and fails.
    server.reset();
    refuseConnects = true;
    ASSERT_TRUE(PumpUntil([&] { return bot->ReconnectPending(); })) << Output();
    EXPECT_FALSE(form->ChatInterface().Connected());
    loop.advance(999);
    EXPECT_EQ(bot->ConnectAttempts(), 1);
    loop.advance(1);
    EXPECT_EQ(bot->ConnectAttempts(), 2);
    EXPECT_FALSE(form->ChatInterface().Connected()) << Output();

    // Back on the same port: the next try, two seconds later, logs on and rejoins.
    server = std::make_unique<ChatServerProcess>(std::vector<std::string>{"--port", port});
    ASSERT_TRUE(server->started()) << server->error();
    refuseConnects = false;
    loop.advance(1999);
    EXPECT_EQ(bot->ConnectAttempts(), 2);
    loop.advance(1);
    EXPECT_EQ(bot->ConnectAttempts(), 3);
    ASSERT_TRUE(PumpUntil(inBotHome(2))) << Output();
    LineClient ann(server->port());
    ASSERT_TRUE(ann.logOn("Ann")) << ann.transcriptText();
    ASSERT_TRUE(ann.sendLine("/join BotHome"));
    ASSERT_TRUE(ann.waitFor("1001 USER Bot")) << ann.transcriptText();

    // Logged on again, so a new loss starts with a one-second pause again.
    server->stop();
    refuseConnects = true;
    ASSERT_TRUE(PumpUntil([&] { return bot->ReconnectPending(); })) << Output();
    loop.advance(999);
    EXPECT_EQ(bot->ConnectAttempts(), 3);
    loop.advance(1);
    EXPECT_EQ(bot->ConnectAttempts(), 4);

    const std::vector<std::string> lines = out.lines();
    EXPECT_EQ(Count(lines, "Connection closed by server."), 2u) << Output();
    EXPECT_EQ(Count(lines, "Reconnecting in 1 second."), 2u) << Output();
    EXPECT_EQ(Count(lines, "Reconnecting in 2 seconds."), 2u) << Output();
    // The pause is announced after the disconnect has been shown.
    const auto lost = std::find(lines.begin(), lines.end(), "Connection closed by server.");
    ASSERT_LE(lost + 3, lines.end());
    EXPECT_EQ(*(lost + 1), "Disconnected.");
    EXPECT_EQ(*(lost + 2), "Reconnecting in 1 second.");
    bot->RequestStop("test");
    EXPECT_EQ(bot->Finish(), 0);
}

TEST_F(HeadlessBotTest, AnOwnersCloseEndsTheRunWithoutReconnecting) {
    ChatServerProcess server;
    ASSERT_TRUE(server.started()) << server.error();
    const std::string chatFile = dir / "Bot.cht";
    ASSERT_TRUE(
        WriteChatFile(chatFile, BotConfiguration([](TBotData &d) { d.OwnerList = {"Olga"}; })));
    HeadlessOptions options;
    options.ChatFile = chatFile;
    options.Server = "127.0.0.1:" + std::to_string(server.port());
    Make(options);
    Watchdog();
    ASSERT_TRUE(bot->Start()) << Output();
    loop.drain();
    ASSERT_TRUE(PumpUntil([&] { return Count(out.lines(), "In channel Chat.") == 1; })) << Output();

    // A non-owner's /close is ignored.
    LineClient mallory(server.port());
    ASSERT_TRUE(mallory.logOn("Mallory"));
    ASSERT_TRUE(mallory.sendLine("/msg Bot /close"));
    ASSERT_TRUE(mallory.sync());
    LineClient olga(server.port());
    ASSERT_TRUE(olga.logOn("Olga"));
    ASSERT_TRUE(olga.sendLine("/msg Bot /close"));
    ASSERT_TRUE(PumpUntil([&] { return bot->CloseRequested(); })) << Output();
    EXPECT_TRUE(loop.quitRequested());
    EXPECT_FALSE(form->ChatInterface().Connected());
    EXPECT_FALSE(bot->ReconnectPending());
    EXPECT_FALSE(bot->StopRequested());
    const std::vector<std::string> lines = out.lines();
    EXPECT_EQ(Count(lines, "[whisper] <FROM: Mallory> /close"), 1u) << Output();
    EXPECT_EQ(Count(lines, "[whisper] <FROM: Olga> /close"), 1u) << Output();
    EXPECT_EQ(Count(lines, "Disconnected."), 1u) << Output();
    EXPECT_NE(err.text().find("velmochat: stopping (/close from Olga)"), std::string::npos)
        << Output();
    loop.advance(120000);
    EXPECT_EQ(bot->ConnectAttempts(), 1);
    EXPECT_EQ(bot->Finish(), 0);
}

TEST_F(HeadlessBotTest, ARefusedLogOnIsRetriedWithGrowingPauses) {
    ASSERT_TRUE(WriteTextFile(dir / "accounts", "Bot right\n"));
    ChatServerProcess server({"--accounts", dir / "accounts"});
    ASSERT_TRUE(server.started()) << server.error();
    HeadlessOptions options;
    options.Server = "127.0.0.1:" + std::to_string(server.port());
    options.Name = "Bot";
    options.Password = "wrong";
    Make(options);
    Watchdog();
    ASSERT_TRUE(bot->Start());
    loop.drain();
    ASSERT_TRUE(PumpUntil([&] { return bot->ReconnectPending(); })) << Output();
    EXPECT_EQ(bot->ConnectAttempts(), 1);
    // The server never took the log-on, so the pauses keep growing.
    loop.advance(1000);
    EXPECT_EQ(bot->ConnectAttempts(), 2);
    ASSERT_TRUE(PumpUntil([&] { return bot->ReconnectPending(); })) << Output();
    loop.advance(1999);
    EXPECT_EQ(bot->ConnectAttempts(), 2);
    loop.advance(1);
    EXPECT_EQ(bot->ConnectAttempts(), 3);
    EXPECT_EQ(Count(out.lines(), "Reconnecting in 2 seconds."), 1u) << Output();
    EXPECT_NE(err.text().find("Log on failed.  Please check your name and password and be sure"),
              std::string::npos)
        << Output();
    bot->RequestStop("test");
    EXPECT_EQ(bot->Finish(), 0);
}

#endif // VELMO_CHAT_SERVER

TEST_F(HeadlessBotTest, AStopWhileConnectingCancelsTheAttemptAndEndsTheRetries) {
    // An address that takes the connection's whole time-out to fail.
    HeadlessOptions options;
    options.Server = "999.1.1.1";
    Make(options);
    ASSERT_TRUE(bot->Start());
    loop.onIdle = [this] {
        if (form->ChatInterface().Connecting())
            bot->RequestStop("SIGTERM");
    };
    loop.drain();
    loop.onIdle = nullptr;
    EXPECT_EQ(bot->ConnectAttempts(), 1);
    EXPECT_TRUE(bot->StopRequested());
    EXPECT_TRUE(loop.quitRequested());
    EXPECT_FALSE(form->ChatInterface().Connecting());
    EXPECT_FALSE(bot->ReconnectPending());
    EXPECT_EQ(Count(out.lines(), "Failed to connect."), 1u) << Output();
    EXPECT_NE(err.text().find("velmochat: stopping (SIGTERM)"), std::string::npos);
    loop.advance(120000);
    EXPECT_EQ(bot->ConnectAttempts(), 1);
    EXPECT_EQ(bot->Finish(), 0);
}

TEST_F(HeadlessBotTest, WithoutAChatFileTheSettingsFilesLastOneIsLoaded) {
    const std::string chatFile = dir / "Keeper.cht";
    ASSERT_TRUE(WriteChatFile(chatFile, BotConfiguration([](TBotData &d) {
                                  d.OwnerList = {"olga", "ivan"};
                                  d.ChatSettings.SetHomeChannel("Home Room");
                              })));
    ASSERT_TRUE(WriteTextFile(dir / "story.txt", "line one\r\nline two\r\n"));
    ASSERT_TRUE(WriteTextFile(dir / "VelmoChat.ini",
                              "[Last File]\r\nLast File=" + chatFile +
                                  "\r\n[Batch File]\r\nBatch File=" + (dir / "story.txt") +
                                  "\r\nBatch User=olga\r\n"));
    Make({});
    ASSERT_TRUE(bot->Start()) << Output();
    EXPECT_EQ(form->BotData().OwnerList, (std::vector<std::string>{"olga", "ivan"}));
    EXPECT_EQ(form->Files().LastFile, chatFile);
    EXPECT_FALSE(form->Files().SettingsChanged);
    EXPECT_EQ(bot->TargetChannel(), "Home Room");
    // The text file is loaded, not played.
    EXPECT_EQ(form->Player().BatchLines, (std::vector<std::string>{"line one", "line two"}));
    EXPECT_EQ(form->Player().BatchUser, "olga");
    EXPECT_FALSE(form->Player().BatchPlaying);
    EXPECT_EQ(err.text(), "");
    // No [Flood] section: the send queue keeps the default quota.
    EXPECT_EQ(form->bcChat().FloodQuota(), TFloodQuota{});
}

TEST_F(HeadlessBotTest, TheSettingsFilesFloodSectionShapesTheSendQueue) {
    ASSERT_TRUE(WriteTextFile(dir / "VelmoChat.ini", "[Flood]\nUnits=8\nWindow=6000\n"));
    Make({});
    ASSERT_TRUE(bot->Start()) << Output();
    EXPECT_EQ(form->bcChat().FloodQuota(), (TFloodQuota{8, 6000, 40}));
}

TEST_F(HeadlessBotTest, TheCommandLinesChatFileAndChannelWinOverTheSettingsFile) {
    const std::string named = dir / "Named.cht";
    const std::string last = dir / "Last.cht";
    ASSERT_TRUE(WriteChatFile(named, BotConfiguration([](TBotData &d) { d.OwnerList = {"n"}; })));
    ASSERT_TRUE(WriteChatFile(last, BotConfiguration([](TBotData &d) { d.OwnerList = {"l"}; })));
    ASSERT_TRUE(WriteTextFile(dir / "VelmoChat.ini", "[Last File]\nLast File=" + last + "\n"));
    HeadlessOptions options;
    options.ChatFile = named;
    options.Channel = "Elsewhere";
    Make(options);
    ASSERT_TRUE(bot->Start()) << Output();
    EXPECT_EQ(form->BotData().OwnerList, std::vector<std::string>{"n"});
    EXPECT_EQ(form->Files().LastFile, named);
    EXPECT_EQ(bot->TargetChannel(), "Elsewhere");
}

TEST_F(HeadlessBotTest, AChatFileThatCannotBeLoadedStopsTheBot) {
    // A bot that went on with the defaults would, at its next save, write them
    // over a chat file it merely failed to read.
    for (const bool fromSettings : {false, true}) {
        SCOPED_TRACE(fromSettings ? "last file of the settings file" : "named on the command line");
        const std::string missing = dir / "Missing.cht";
        HeadlessOptions options;
        if (fromSettings)
            ASSERT_TRUE(
                WriteTextFile(dir / "VelmoChat.ini", "[Last File]\nLast File=" + missing + "\n"));
        else
            options.ChatFile = missing;
        bot.reset();
        form.reset();
        Make(options);
        const size_t errBefore = err.text().size();
        EXPECT_EQ(bot->Run(), 1);
        EXPECT_EQ(bot->ConnectAttempts(), 0);
        EXPECT_NE(err.text().substr(errBefore).find(
                      "Unable to open Chat files\nvelmochat: cannot load the chat file " + missing +
                      "\n"),
                  std::string::npos)
            << Output();
        EXPECT_FALSE(std::filesystem::exists(missing));
    }
}

TEST_F(HeadlessBotTest, FinishSavesListEditsWithTheChatFilesOwnLogonData) {
    const std::string chatFile = dir / "Bot.cht";
    SimpleFilesHost stored;
    stored.name = "filebot";
    stored.password = "filepw";
    stored.address = "chat.example.net";
    ASSERT_TRUE(WriteChatFile(
        chatFile, BotConfiguration([](TBotData &d) { d.OwnerList = {"olga"}; }), stored));
    HeadlessOptions options;
    options.ChatFile = chatFile;
    options.Name = "runbot";
    options.Password = "runpw";
    options.Server = "127.0.0.1:7000";
    Make(options);
    ASSERT_TRUE(bot->Start()) << Output();
    EXPECT_EQ(form->bcChat().UserName, "runbot");
    EXPECT_EQ(form->bcChat().Password, "runpw");
    EXPECT_EQ(form->Server(), "127.0.0.1:7000");

    // An owner's "/add" as the owner commands make it.
    form->BotData().OwnerList.push_back("zed");
    form->SetSettingsChanged();
    EXPECT_EQ(bot->Finish(), 0) << Output();
    EXPECT_FALSE(form->Files().SettingsChanged);
    EXPECT_EQ(FileLines(dir / "BOTowner.txt"), (std::vector<std::string>{"olga", "zed"}));
    EXPECT_NE(err.text().find("velmochat: saved " + chatFile), std::string::npos) << Output();

    // The run's log-on data stayed out of the file.
    SimpleFilesHost loaded;
    TBotData data = BotConfiguration();
    ASSERT_TRUE(LoadChatFiles(data, chatFile, loaded));
    EXPECT_EQ(loaded.name, "filebot");
    EXPECT_EQ(loaded.password, "filepw");
    EXPECT_EQ(loaded.address, "chat.example.net");
}

TEST_F(HeadlessBotTest, FinishSavesNothingReadOnlyUnchangedOrWithoutAChatFile) {
    const std::string chatFile = dir / "Bot.cht";
    ASSERT_TRUE(
        WriteChatFile(chatFile, BotConfiguration([](TBotData &d) { d.OwnerList = {"olga"}; })));
    const auto before = std::filesystem::last_write_time(chatFile);
    struct Case {
        const char *name;
        bool readOnly;
        bool changed;
        bool withFile;
        const char *log; // on stderr at the end, "" for nothing
    } cases[] = {
        {"read-only", true, true, true, "velmochat: read-only: the changed settings are not saved"},
        {"unchanged", false, false, true, ""},
        {"no chat file", false, true, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessOptions options;
        options.ReadOnly = c.readOnly;
        if (c.withFile)
            options.ChatFile = chatFile;
        bot.reset();
        form.reset();
        Make(options);
        ASSERT_TRUE(bot->Start());
        const size_t errBefore = err.text().size();
        if (c.changed) {
            form->BotData().OwnerList.push_back("zed");
            form->SetSettingsChanged();
        }
        EXPECT_EQ(bot->Finish(), 0);
        EXPECT_EQ(FileLines(dir / "BOTowner.txt"), std::vector<std::string>{"olga"});
        EXPECT_EQ(std::filesystem::last_write_time(chatFile), before);
        const std::string log = err.text().substr(errBefore);
        if (*c.log)
            EXPECT_NE(log.find(c.log), std::string::npos) << log;
        else
            EXPECT_EQ(log, "");
    }
}

TEST_F(HeadlessBotTest, AFailedSaveIsReportedWithStatus1) {
    TempDir gone;
    const std::string chatFile = gone / "Bot.cht";
    ASSERT_TRUE(WriteChatFile(chatFile, BotConfiguration()));
    HeadlessOptions options;
    options.ChatFile = chatFile;
    Make(options);
    ASSERT_TRUE(bot->Start());
    std::filesystem::remove_all(gone.path());
    form->BotData().OwnerList.push_back("zed");
    form->SetSettingsChanged();
    EXPECT_EQ(bot->Finish(), 1);
    EXPECT_NE(
        err.text().find("Unable to save Chat files\nvelmochat: the changed settings could not "
                        "be saved to " +
                        chatFile),
        std::string::npos)
        << Output();
}

TEST_F(HeadlessBotTest, UrlOffersAreReportedOnTheWhisperScreenAndAnsweredNo) {
    Make({});
    ASSERT_TRUE(bot->Start());
    ASSERT_TRUE(form->ChatSettings().AcceptUrls());
    // Offered (a web address, AcceptUrls on) and reported (another scheme) alike.
    form->bcChat().ParseLine("1004 WHISPER Ann 0010 \"/url https://example.com/a?b=c\"");
    form->bcChat().ParseLine("1004 WHISPER Bob 0010 \"/url file:///etc/passwd\"");
    EXPECT_EQ(out.lines(),
              (std::vector<std::string>{
                  "[whisper] Ann has sent the following URL: https://example.com/a?b=c",
                  "[whisper] Bob has sent the following URL: file:///etc/passwd"}))
        << Output();
    EXPECT_EQ(err.text().find("answered"), std::string::npos) << Output();
}

class SignalWatcherTest : public ::testing::Test {
  protected:
    template <class Pred> bool PumpUntil(Pred pred, int timeoutMs = 5000) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!pred()) {
            if (Clock::now() >= deadline)
                return false;
            loop.processPending(20);
        }
        return true;
    }
    StandaloneLoop loop{StandaloneLoop::ClockKind::Real};
};

TEST_F(SignalWatcherTest, StopSignalsReachTheLoopThreadAndHandlersAreRestored) {
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &before), 0);
    {
        std::vector<int> received;
        SignalWatcher watcher(loop, [&](int number) { received.push_back(number); });
        ASSERT_TRUE(watcher.Active()) << watcher.Error();
        // One watcher at a time: a second one refuses and installs nothing.
        SignalWatcher second(loop, [](int) {});
        EXPECT_FALSE(second.Active());

        ASSERT_EQ(::raise(SIGTERM), 0);
        ASSERT_EQ(::raise(SIGHUP), 0);
        ASSERT_EQ(::raise(SIGINT), 0);
        ASSERT_TRUE(PumpUntil([&] { return received.size() == 3; }));
        EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGHUP, SIGINT}));
    }
    struct sigaction after {};
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    EXPECT_EQ(SignalWatcher::Name(SIGTERM), "SIGTERM");
    EXPECT_EQ(SignalWatcher::Name(SIGINT), "SIGINT");
}

} // namespace
} // namespace velmo::test
