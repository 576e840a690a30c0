// The help window's seven topics and texts, and the about box's version line.
// The texts live here, in one place; the help window only shows them.
#pragma once

#include <string>
#include <string_view>

namespace velmo {

// Topic numbers: 1 the main window, 2..7 the setup dialog's pages.
inline constexpr int kMainScreenHelp = 1;
inline constexpr int kFirstSetupHelp = 2;
inline constexpr int kHelpTopicCount = 7;

// The setup dialog's pages, in tab order; page i has topic i + 2.
inline constexpr std::string_view kSetupPageCaptions[] = {
    "&Connection", "&General Options", "&Responses", "&User Join/Special", "C&hannel Op", "&Timers",
};

// The topic of the setup dialog's page on show, by its index in tab order;
// the main window's topic when the index names no page.
int SetupPageHelpTopic(int pageIndex);
// The same by the page's caption (with its "&").
int SetupPageHelpTopic(std::string_view pageCaption);

// The text of a topic (1..7): a heading, a line of dashes, then the help.
// Empty for any other number.
const std::string &HelpText(int topic);
// The heading alone (the text's first line).
std::string HelpHeading(int topic);

// The about box's Label4: "Version " and the version, at most 18 characters.
std::string AboutVersionLine(const std::string &version);

} // namespace velmo
