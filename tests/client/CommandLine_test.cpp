// The one command line of both modes: which mode the arguments choose, the
// window's options, options of the other mode, and the help the option table
// writes. (The headless options have their own cases in tests/headless.)
#include "client/CommandLine.h"
#include "platform/Version.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace velmo::test {
namespace {

std::string Show(const std::vector<std::string> &args) {
    std::string text;
    for (const std::string &a : args)
        text += "[" + a + "] ";
    return text;
}

std::string Show(const CommandLineOptions &o) {
    const auto show = [](const std::optional<std::string> &v) {
        return v ? "\"" + *v + "\"" : std::string("-");
    };
    return std::string(o.Mode == RunMode::Headless ? "headless" : "window") +
           " file=" + show(o.ChatFile) + " server=" + show(o.Server) + " name=" + show(o.Name) +
           (o.ReadOnly ? " read-only" : "") + (o.LogFile ? " log=\"" + *o.LogFile + "\"" : "");
}

TEST(CommandLine, ChoosesTheModeAndReadsTheOptions) {
    const struct {
        std::vector<std::string> args;
        std::string options;
    } cases[] = {
        {{}, "window file=- server=- name=-"},
        {{"bot.cht", "--server", "h:7"}, "window file=\"bot.cht\" server=\"h:7\" name=-"},
        {{"--server=chat.example.net"}, "window file=- server=\"chat.example.net\" name=-"},
        // --headless chooses the mode wherever it stands before "--" ...
        {{"bot.cht", "--read-only", "--headless"},
         "headless file=\"bot.cht\" server=- name=- read-only"},
        // ... but not after it, where it is a file name,
        {{"--", "--headless"}, "window file=\"--headless\" server=- name=-"},
        // ... nor as the value of the option before it.
        {{"--headless", "--name", "--headless"}, "headless file=- server=- name=\"--headless\""},
        {{"-"}, "window file=\"-\" server=- name=-"},
        // The headless bot's log file, in both spellings.
        {{"--headless", "--log-file", "bot.log"},
         "headless file=- server=- name=- log=\"bot.log\""},
        {{"--log-file=/var/log/my bot.log", "--headless", "b.cht"},
         "headless file=\"b.cht\" server=- name=- log=\"/var/log/my bot.log\""},
    };
    for (const auto &c : cases) {
        const ParsedCommandLine r = ParseCommandLine(c.args);
        ASSERT_TRUE(r.Options.has_value()) << Show(c.args) << r.Error;
        EXPECT_EQ(Show(*r.Options), c.options) << Show(c.args);
        EXPECT_EQ(r.Output + r.Error, "") << Show(c.args);
    }
}

TEST(CommandLine, RefusesOptionsOfTheOtherModeAndValuesOfFlags) {
    const struct {
        std::vector<std::string> args;
        std::string message;
        std::string hint;
    } cases[] = {
        {{"--name", "Bot"},
         "velmochat: --name works only with --headless\n",
         "Try 'velmochat --help'.\n"},
        {{"bot.cht", "--read-only"},
         "--read-only works only with --headless",
         "Try 'velmochat --help'."},
        {{"--channel=Town"}, "--channel works only with --headless", "Try 'velmochat --help'."},
        {{"--log-file", "w.log"},
         "--log-file works only with --headless",
         "Try 'velmochat --help'."},
        {{"--headless", "--log-file"},
         "--log-file needs a value",
         "Try 'velmochat --headless --help'."},
        {{"--headless", "--log-file="},
         "--log-file cannot be empty",
         "Try 'velmochat --headless --help'."},
        {{"--version=2"}, "--version takes no value", "Try 'velmochat --help'."},
        {{"--headless", "--read-only=yes"},
         "--read-only takes no value",
         "Try 'velmochat --headless --help'."},
        {{"--headless=1"}, "--headless takes no value", "Try 'velmochat --help'."},
        {{"--server", "host\r\n/quit"},
         "--server cannot hold a control character",
         "Try 'velmochat --help'."},
        // The first bad argument ends the parse, before a later --help.
        {{"--name", "x", "--help"}, "--name works only with --headless", ""},
    };
    for (const auto &c : cases) {
        const ParsedCommandLine r = ParseCommandLine(c.args);
        EXPECT_FALSE(r.Options.has_value()) << Show(c.args);
        EXPECT_EQ(r.ExitCode, 2) << Show(c.args);
        EXPECT_EQ(r.Output, "") << Show(c.args);
        EXPECT_NE(r.Error.find(c.message), std::string::npos) << Show(c.args) << r.Error;
        EXPECT_NE(r.Error.find(c.hint), std::string::npos) << Show(c.args) << r.Error;
    }
}

TEST(CommandLine, EachModeHelpListsItsOwnOptionsOnly) {
    const std::string window = ParseCommandLine({"-h"}).Output;
    const std::string headless = ParseCommandLine({"--help", "--headless"}).Output;
    EXPECT_EQ(window, CommandLineHelp(RunMode::Window));
    EXPECT_EQ(headless, CommandLineHelp(RunMode::Headless));
    for (const char *both :
         {"  --server HOST[:PORT]  ", "  CHATFILE  ", "  --help  ", "  --version  "}) {
        EXPECT_NE(window.find(both), std::string::npos) << both;
        EXPECT_NE(headless.find(both), std::string::npos) << both;
    }
    for (const char *only : {"--name NAME", "--password PASSWORD", "--channel CHANNEL",
                             "--read-only", "--log-file PATH", "velmochat-bot@NAME"}) {
        EXPECT_EQ(window.find(only), std::string::npos) << only;
        EXPECT_NE(headless.find(only), std::string::npos) << only;
    }
    EXPECT_NE(window.find("  --headless  "), std::string::npos);
    EXPECT_EQ(headless.find("  --headless  "), std::string::npos);
    // Written for an 80-column terminal.
    for (const std::string &help : {window, headless}) {
        std::istringstream lines(help);
        for (std::string line; std::getline(lines, line);)
            EXPECT_LE(line.size(), 80u) << line;
    }
}

TEST(CommandLine, VersionComesFromTheBuild) {
    const ParsedCommandLine r = ParseCommandLine({"bot.cht", "--version", "--bogus"});
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_FALSE(r.Options.has_value());
    EXPECT_EQ(r.Output, std::string("VelmoChat ") + kProgramVersion + "\n");
    EXPECT_STREQ(kProgramVersion, "4.00b");
    EXPECT_STREQ(kProgramName, "VelmoChat");
}

TEST(CommandLine, ServerArgument) {
    const struct {
        const char *server;
        bool valid;
    } cases[] = {
        {"host", true},
        {"host:1", true},
        {"host:65535", true},
        {"10.0.0.1:6112", true},
        {"", false},
        {"host:", false},
        {":6112", false},
        {"host:0", false},
        {"host:65536", false},
        {"host:61x2", false},
        {"ho st", false},
        {"host\t", false},
        {"host:000006112", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ValidServerArgument(c.server), c.valid) << "\"" << c.server << "\"";
}

} // namespace
} // namespace velmo::test
