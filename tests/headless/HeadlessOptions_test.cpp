// The headless command line and the pauses between connect attempts.
#include "headless/HeadlessBot.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace velmo::test {
namespace {

std::string Show(const std::optional<std::string> &value) {
    return value ? "\"" + *value + "\"" : "-";
}

std::string Show(const HeadlessOptions &o) {
    return "file=" + Show(o.ChatFile) + " server=" + Show(o.Server) + " name=" + Show(o.Name) +
           " password=" + Show(o.Password) + " channel=" + Show(o.Channel) +
           " read-only=" + (o.ReadOnly ? "yes" : "no");
}

std::string Show(const std::vector<std::string> &args) {
    std::string text;
    for (const std::string &a : args)
        text += "[" + a + "] ";
    return text;
}

struct Accepted {
    std::vector<std::string> args;
    std::string options; // Show() of the result
};

TEST(HeadlessArguments, AcceptedCommandLines) {
    const Accepted cases[] = {
        {{"--headless"}, "file=- server=- name=- password=- channel=- read-only=no"},
        {{"--headless", "bot.cht"},
         "file=\"bot.cht\" server=- name=- password=- channel=- read-only=no"},
        // Options before and after the file, both spellings of a value.
        {{"--server", "chat.example.net:6200", "--headless", "bots/My Bot.cht", "--name=Velmo",
          "--password", "se cret", "--channel=Town Square", "--read-only"},
         "file=\"bots/My Bot.cht\" server=\"chat.example.net:6200\" name=\"Velmo\" "
         "password=\"se cret\" channel=\"Town Square\" read-only=yes"},
        {{"--headless", "--server=127.0.0.1"},
         "file=- server=\"127.0.0.1\" name=- password=- channel=- read-only=no"},
        // The last of a repeated option counts; an empty password is a password.
        {{"--headless", "--name", "A", "--name", "B", "--password="},
         "file=- server=- name=\"B\" password=\"\" channel=- read-only=no"},
        // After "--" a name that looks like an option is the chat file.
        {{"--headless", "--", "--odd.cht"},
         "file=\"--odd.cht\" server=- name=- password=- channel=- read-only=no"},
        // A value is taken as it stands, even when it starts with "-".
        {{"--headless", "--name", "-dash-"},
         "file=- server=- name=\"-dash-\" password=- channel=- read-only=no"},
    };
    for (const Accepted &c : cases) {
        const HeadlessArguments r = ParseHeadlessArguments(c.args);
        ASSERT_TRUE(r.Options.has_value()) << Show(c.args) << "\n" << r.Error;
        EXPECT_EQ(Show(*r.Options), c.options) << Show(c.args);
        EXPECT_EQ(r.Error, "") << Show(c.args);
    }
}

struct Refused {
    std::vector<std::string> args;
    std::string message; // part of the error text
};

TEST(HeadlessArguments, BadCommandLinesExitWithStatus2) {
    const Refused cases[] = {
        {{"--headless", "--frobnicate"}, "unknown option --frobnicate"},
        {{"--headless", "-x"}, "unknown option -x"},
        {{"--headless", "--server"}, "--server needs a value"},
        {{"--headless", "--name"}, "--name needs a value"},
        {{"--headless", "--server", "host:0"}, "bad server \"host:0\""},
        {{"--headless", "--server", "host:65536"}, "bad server"},
        {{"--headless", "--server", "host:"}, "bad server"},
        {{"--headless", "--server", ":6112"}, "bad server"},
        {{"--headless", "--server", "host:61x2"}, "bad server"},
        {{"--headless", "--server="}, "bad server"},
        {{"--headless", "--name="}, "--name cannot be empty"},
        {{"--headless", "--channel", ""}, "--channel cannot be empty"},
        // A CR or LF would end the protocol line early and smuggle in a command.
        {{"--headless", "--name", "Bot\r/kick Ann"}, "--name cannot hold a control character"},
        {{"--headless", "--password", "pw\n"}, "--password cannot hold a control character"},
        {{"--headless", "--channel", "Room\r/ban x"}, "--channel cannot hold"},
        {{"--headless", "a.cht", "b.cht"}, "only one chat file may be given"},
        {{"--headless", ""}, "the chat file name is empty"},
    };
    for (const Refused &c : cases) {
        const HeadlessArguments r = ParseHeadlessArguments(c.args);
        EXPECT_FALSE(r.Options.has_value()) << Show(c.args);
        EXPECT_EQ(r.ExitCode, 2) << Show(c.args);
        EXPECT_NE(r.Error.find(c.message), std::string::npos)
            << Show(c.args) << "\nerror: " << r.Error;
        EXPECT_NE(r.Error.find("--help"), std::string::npos) << Show(c.args);
        EXPECT_EQ(r.Output, "") << Show(c.args);
    }
}

TEST(HeadlessArguments, HelpListsEveryOptionAndExitsWith0) {
    for (const char *help : {"--help", "-h"}) {
        const HeadlessArguments r = ParseHeadlessArguments({"--headless", "--bogus=1", help});
        // The first bad option wins over a later --help.
        EXPECT_EQ(r.ExitCode, 2) << help;
        const HeadlessArguments ok = ParseHeadlessArguments({"--headless", help, "--bogus"});
        EXPECT_FALSE(ok.Options.has_value());
        EXPECT_EQ(ok.ExitCode, 0);
        EXPECT_EQ(ok.Error, "");
        for (const char *option :
             {"CHATFILE", "--server HOST[:PORT]", "--name NAME", "--password PASSWORD",
              "--channel CHANNEL", "--read-only", "--help", "--version"})
            EXPECT_NE(ok.Output.find(option), std::string::npos) << option;
    }
    const HeadlessArguments version = ParseHeadlessArguments({"--headless", "--version"});
    EXPECT_EQ(version.ExitCode, 0);
    EXPECT_EQ(version.Output, "VelmoChat 4.00b\n");
}

TEST(ReconnectBackoff, DoublesUpTo60SecondsAndStartsOverAfterReset) {
    ReconnectBackoff backoff;
    std::vector<int> delays;
    for (int i = 0; i < 9; ++i)
        delays.push_back(backoff.NextDelayMs());
    EXPECT_EQ(delays,
              (std::vector<int>{1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000}));
    backoff.Reset();
    EXPECT_EQ(backoff.NextDelayMs(), 1000);
    EXPECT_EQ(backoff.NextDelayMs(), 2000);
}

} // namespace
} // namespace velmo::test
