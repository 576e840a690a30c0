// --log-file: screen lines appended with a time stamp, the file never
// truncated, a failed write reported once while the bot goes on.
#include "headless/HeadlessLog.h"

#include "bot/ChatDefs.h"
#include "headless/HeadlessTestSupport.h"
#include "headless/HeadlessView.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/stat.h>

namespace velmo::test {
namespace {

using std::chrono::system_clock;

std::string FileText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stamps are local time: the tests fix the zone.
class HeadlessLogTest : public testing::Test {
  protected:
    void SetUp() override {
        if (const char *tz = std::getenv("TZ"))
            savedTz_ = tz;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        ASSERT_TRUE(dir_.ok());
    }
    void TearDown() override {
        if (savedTz_)
            ::setenv("TZ", savedTz_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

    // 2026-12-12 20:35:49 UTC, one second later at each call.
    HeadlessLog::Clock Ticking() {
        return [this] {
            return system_clock::from_time_t(1797107749) + std::chrono::seconds(ticks_++);
        };
    }

    TempDir dir_;
    int ticks_ = 0;
    std::optional<std::string> savedTz_;
};

TEST_F(HeadlessLogTest, StampIsLocalDateAndTime) {
    EXPECT_EQ(HeadlessLog::Stamp(system_clock::from_time_t(1797107749)), "2026-12-12 20:35:49");
    ::setenv("TZ", "CET-1", 1);
    ::tzset();
    EXPECT_EQ(HeadlessLog::Stamp(system_clock::from_time_t(1797107749)), "2026-12-12 21:35:49");
}

TEST_F(HeadlessLogTest, AppendsAndNeverTruncates) {
    const std::string path = dir_ / "bot.log";
    ASSERT_TRUE(WriteTextFile(path, "2026-12-11 10:00:00 an earlier run\n"));
    MemoryStream err;
    {
        HeadlessLog log(err.file(), Ticking());
        std::string error;
        ASSERT_TRUE(log.Open(path, error)) << error;
        log.Write("<Ann> hello");
        log.Write("[whisper] <From: Bob> psst");
    }
    {
        // A restarted bot goes on at the end.
        HeadlessLog log(err.file(), Ticking());
        std::string error;
        ASSERT_TRUE(log.Open(path, error)) << error;
        log.Write("");
    }
    EXPECT_EQ(FileText(path), "2026-12-11 10:00:00 an earlier run\n"
                              "2026-12-12 20:35:49 <Ann> hello\n"
                              "2026-12-12 20:35:50 [whisper] <From: Bob> psst\n"
                              "2026-12-12 20:35:51 \n");
    EXPECT_EQ(err.text(), "");
}

TEST_F(HeadlessLogTest, NewFileIsPrivate) {
    const std::string path = dir_ / "new.log";
    HeadlessLog log(nullptr, Ticking());
    std::string error;
    ASSERT_TRUE(log.Open(path, error)) << error;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(HeadlessLogTest, OpenFailuresSayWhy) {
    const std::string missingDir = dir_ / "no/such/dir/bot.log";
    struct Case {
        std::string path;
        std::string says;
    } cases[] = {
        {"", "the log file name is empty"},
        {missingDir, "cannot open the log file " + missingDir + ": No such file or directory"},
        {dir_.path(), "cannot open the log file " + dir_.path() + ": Is a directory"},
    };
    for (const Case &c : cases) {
        HeadlessLog log(nullptr, Ticking());
        std::string error;
        EXPECT_FALSE(log.Open(c.path, error)) << c.path;
        EXPECT_EQ(error, c.says);
        EXPECT_FALSE(log.IsOpen());
        log.Write("goes nowhere, harmlessly");
    }
}

// /dev/full takes the open and refuses every write, as a full disk does.
TEST_F(HeadlessLogTest, FailedWriteIsReportedOnceAndTheViewGoesOn) {
    MemoryStream out, err;
    HeadlessLog log(err.file(), Ticking());
    std::string error;
    ASSERT_TRUE(log.Open("/dev/full", error)) << error;
    HeadlessView view(out.file(), err.file(), false);
    view.SetLog(&log);
    const TChatFont font;
    for (const char *text : {"one", "two", "three"})
        view.WriteLine(ScreenId::ChatScreen, "<Ann> ", text, "", 0, 0, 0, font, 0);
    EXPECT_EQ(out.lines(), (std::vector<std::string>{"<Ann> one", "<Ann> two", "<Ann> three"}));
    EXPECT_EQ(err.lines(), (std::vector<std::string>{
                               "velmochat: cannot write to the log file /dev/full: No space left "
                               "on device (the bot goes on; further failures are not reported)"}));
    EXPECT_TRUE(log.Failed());
}

// The terminal gets colours; the log gets the same line in plain text.
TEST_F(HeadlessLogTest, ViewLogsPlainLinesOfEveryScreen) {
    const std::string path = dir_ / "view.log";
    MemoryStream out, err;
    HeadlessLog log(err.file(), Ticking());
    std::string error;
    ASSERT_TRUE(log.Open(path, error)) << error;
    HeadlessView view(out.file(), err.file(), true);
    view.SetLog(&log);
    TChatFont font;
    font.Style = 1;
    view.WriteLine(ScreenId::ChatScreen, "<Ann> ", "caf\xE9 \x1b[2J", "", 0x0000FF, 0xFFFFFF, 0,
                   font, 0);
    view.WriteLine(ScreenId::WhisperScreen, "<From: Bob> ", "hi", "", 0x00FF00, 0xFFFFFF, 0, font,
                   0);
    view.ShowMessage("Failed to connect."); // a message box, not a screen line
    EXPECT_NE(out.text().find('\x1b'), std::string::npos);
    EXPECT_EQ(FileText(path), "2026-12-12 20:35:49 <Ann> caf\xC3\xA9 ^[[2J\n"
                              "2026-12-12 20:35:50 [whisper] <From: Bob> hi\n");
}

} // namespace
} // namespace velmo::test
