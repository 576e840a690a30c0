// Which help text the help window shows for a topic, how the setup dialog's
// pages map to topics, and the about box's version line.
#include "client/HelpTopics.h"

#include <gtest/gtest.h>

namespace velmo::test {
namespace {

TEST(HelpTopics, EachTopicHasItsHeadingAndALineOfDashes) {
    const char *headings[] = {
        "Main Screen Help",
        "Setup Screen (connection) Help",
        "Setup Screen (general options) Help",
        "Setup Screen (responses) Help",
        "Setup Screen (special case/user join) Help",
        "Setup Screen (Channel op) Help",
        "Setup Screen (Timers) Help",
    };
    for (int topic = 1; topic <= 7; ++topic) {
        const std::string heading = headings[topic - 1];
        EXPECT_EQ(HelpHeading(topic), heading);
        const std::string &text = HelpText(topic);
        ASSERT_EQ(text.rfind(heading + "\n" + std::string(heading.size(), '-') + "\n", 0), 0u)
            << text;
    }
    for (int topic : {0, -1, 8, 100}) {
        EXPECT_EQ(HelpText(topic), "") << topic;
        EXPECT_EQ(HelpHeading(topic), "") << topic;
    }
}

TEST(HelpTopics, TheSetupPagesOpenTheirOwnTopics) {
    const std::pair<int, int> byIndex[] = {{0, 2}, {1, 3}, {2, 4},  {3, 5},
                                           {4, 6}, {5, 7}, {-1, 1}, {6, 1}};
    for (const auto &[page, topic] : byIndex)
        EXPECT_EQ(SetupPageHelpTopic(page), topic) << page;

    EXPECT_EQ(SetupPageHelpTopic("&Connection"), 2);
    EXPECT_EQ(SetupPageHelpTopic("&General Options"), 3);
    EXPECT_EQ(SetupPageHelpTopic("&Responses"), 4);
    EXPECT_EQ(SetupPageHelpTopic("&User Join/Special"), 5);
    EXPECT_EQ(SetupPageHelpTopic("C&hannel Op"), 6);
    EXPECT_EQ(HelpHeading(SetupPageHelpTopic("C&hannel Op")), "Setup Screen (Channel op) Help");
    EXPECT_EQ(SetupPageHelpTopic("&Timers"), 7);
    EXPECT_EQ(SetupPageHelpTopic("Channel Op"), kMainScreenHelp); // not a page's caption
}

TEST(HelpTopics, TheConnectionHelpListsTheOwnerCommandsInOrder) {
    const std::string &text = HelpText(2);
    // In the help's own words: /caps and /join where the bot takes /cap and /joinres.
    const char *commands[] = {
        "/say <message>",
        "/squelch <user>",
        "/unsquelch <user>",
        "/ban <user>",
        "/unban <user>",
        "/kick <user>",
        "/close",
        "/ban on, /ban off",
        "/at on, /at off",
        "/repeat on, /repeat off",
        "/caps on, /caps off",
        "/response on, /response off",
        "/join on, /join off",
        "/add <user>",
        "/delete <user>",
        "/addban",
        "/deleteban",
        "/exec [filename]",
        "/setuser [name]",
        "/clearuser",
        "/stop",
    };
    size_t at = 0;
    for (const char *c : commands) {
        const size_t found = text.find(c, at);
        ASSERT_NE(found, std::string::npos) << c;
        at = found + 1;
    }
}

TEST(HelpTopics, TheVersionLineIsCutTo18Characters) {
    EXPECT_EQ(AboutVersionLine("4.00b"), "Version 4.00b");
    EXPECT_EQ(AboutVersionLine("1234567890"), "Version 1234567890");
    EXPECT_EQ(AboutVersionLine("1234567890abc"), "Version 1234567890");
    EXPECT_EQ(AboutVersionLine(""), "Version ");
}

} // namespace
} // namespace velmo::test
