// Receiving web addresses: which whispers are hidden, which addresses are
// offered to the browser, and what is only reported.
#include "FakeBotHost.h"

#include "bot/UrlExchange.h"

#include <gtest/gtest.h>

namespace velmo::testing {
namespace {

TEST(UrlFilters, WhichWhispersAreKeptOffTheScreens) {
    struct Case {
        std::string Text;
        bool Hidden;     // received whisper
        bool EchoHidden; // echo of a whisper we sent
    };
    const std::vector<Case> cases = {
        {"/omeqnqe0", true, false},
        {"/OMEQNQE0", true, false},
        {"/omeqnqe0 ", false, false},
        {"x/omeqnqe0", false, false},
        {"/url http://example.com", true, true},
        {"/URL http://example.com", true, true},
        {"/url", true, true},
        {"/urlx", true, true},
        {"/Url", true, true},
        {"/ur", false, false},
        {"/ur l", false, false},
        {" /url x", false, false},
        {"hello /url", false, false},
        {"", false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(IsHiddenWhisper(c.Text), c.Hidden) << "\"" << c.Text << "\"";
        EXPECT_EQ(IsHiddenWhisperEcho(c.Text), c.EchoHidden) << "\"" << c.Text << "\"";
    }
}

TEST(UrlFilters, OnlyWebAddressesMayBeOpened) {
    struct Case {
        std::string Address;
        bool Openable;
    };
    const std::vector<Case> cases = {
        {"http://example.com", true},
        {"HTTP://EXAMPLE.COM/Path?q=1", true},
        {"https://example.com", true},
        {"hTTpS://example.com", true},
        {"http://", true},
        {"", false},
        {"example.com", false},
        {"www.example.com", false},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com", false},
        {"mailto:a@b.c", false},
        {"http:/example.com", false},
        {"httpx://example.com", false},
        {" http://example.com", false},
        {"-http://example.com", false},
        {"http://exa mple.com", false},
        {"http://example.com\t--option", false},
        {"http://example.com\x1b[2J", false},
        {"http://example.com\x7f", false},
        {"http://b\xC3\xBC"
         "cher.example",
         true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsOpenableUrl(c.Address), c.Openable) << "\"" << Visible(c.Address) << "\"";
}

struct OfferCase {
    const char *Name;
    bool AcceptUrls;
    bool Answer;
    std::string Sender, Text;
    // Expected:
    std::string Question;            // "" when none is asked
    std::vector<std::string> Opened; // what reaches the opener
    std::string Reported;            // the whisper-screen line, "" when none
};

void PrintTo(const OfferCase &c, std::ostream *os) {
    *os << c.Name;
}

class UrlOffer : public ::testing::TestWithParam<OfferCase> {};

TEST_P(UrlOffer, OfferedReportedOrIgnored) {
    const OfferCase &c = GetParam();
    EngineFixture f;
    f.Data.OwnerList = {"Boss"};
    f.S().SetAcceptUrls(c.AcceptUrls);
    f.Host.Answer = c.Answer;

    f.Engine.HandleOwnerCommand(c.Sender, c.Text);

    EXPECT_EQ(f.Host.Questions, c.Question.empty() ? std::vector<std::string>{}
                                                   : std::vector<std::string>{c.Question});
    EXPECT_EQ(f.Host.Opened, c.Opened);
    if (c.Reported.empty()) {
        EXPECT_TRUE(f.Host.Lines.empty());
    } else {
        EXPECT_EQ(f.Host.Lines, (std::vector<ScreenLine>{{BotScreen::WhisperScreen, c.Reported, "",
                                                          "", f.S().InfoColor(), 0, 0}}));
    }
    // Nothing is ever whispered back or sent for an address.
    EXPECT_TRUE(f.Host.Sent.empty()) << Visible(f.Host.Sent);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UrlOffer,
    ::testing::Values(
        OfferCase{"OfferedAndOpened",
                  true,
                  true,
                  "Ann",
                  "/url http://example.com/a?b=c",
                  "Ann has sent the following URL:\rhttp://example.com/a?b=c\rGo to URL?",
                  {"http://example.com/a?b=c"},
                  ""},
        OfferCase{"OfferedAndDeclined",
                  true,
                  false,
                  "Ann",
                  "/url https://example.com",
                  "Ann has sent the following URL:\rhttps://example.com\rGo to URL?",
                  {},
                  ""},
        OfferCase{"CapitalsAndCaseOfAddressKept",
                  true,
                  true,
                  "Ann",
                  "/URL HTTPS://Example.COM/X",
                  "Ann has sent the following URL:\rHTTPS://Example.COM/X\rGo to URL?",
                  {"HTTPS://Example.COM/X"},
                  ""},
        OfferCase{"FromAnOwnerToo",
                  true,
                  true,
                  "Boss",
                  "/url http://example.com",
                  "Boss has sent the following URL:\rhttp://example.com\rGo to URL?",
                  {"http://example.com"},
                  ""},
        OfferCase{"LocalFileOnlyReported",
                  true,
                  true,
                  "Ann",
                  "/url file:///etc/passwd",
                  "",
                  {},
                  "Ann has sent the following URL: file:///etc/passwd"},
        OfferCase{"ProgramOnlyReported",
                  true,
                  true,
                  "Ann",
                  "/url /usr/bin/xterm",
                  "",
                  {},
                  "Ann has sent the following URL: /usr/bin/xterm"},
        OfferCase{"NoSchemeOnlyReported",
                  true,
                  true,
                  "Ann",
                  "/url www.example.com",
                  "",
                  {},
                  "Ann has sent the following URL: www.example.com"},
        OfferCase{"EmptyAddressOnlyReported",
                  true,
                  true,
                  "Ann",
                  "/url ",
                  "",
                  {},
                  "Ann has sent the following URL: "},
        OfferCase{"AddressWithBlankOnlyReported",
                  true,
                  true,
                  "Ann",
                  "/url http://a.b --new",
                  "",
                  {},
                  "Ann has sent the following URL: http://a.b --new"},
        OfferCase{"AcceptUrlsOff",
                  false,
                  true,
                  "Ann",
                  "/url http://example.com",
                  "",
                  {},
                  "Ann has sent the following URL: http://example.com"},
        OfferCase{"NoBlankNoOffer", true, true, "Ann", "/url", "", {}, ""},
        OfferCase{"LetterAfterUrlNoOffer", true, true, "Ann", "/urlhttp://example.com", "", {}, ""},
        OfferCase{"HiddenCodeTriggersNothing", true, true, "Ann", "/OMEQNQE0", "", {}, ""},
        OfferCase{"OrdinaryWhisper", true, true, "Ann", "see http://example.com", "", {}, ""}),
    [](const auto &info) { return std::string(info.param.Name); });

// A second address arriving while the first question is open is reported, not
// asked inside it; once the question is answered the next one is asked again.
TEST(UrlOfferTest, OneQuestionAtATime) {
    EngineFixture f;
    f.Host.Answer = true;
    f.Host.WhileAsking = [&] { f.Engine.HandleOwnerCommand("Bob", "/url http://second.example"); };
    f.Engine.HandleOwnerCommand("Ann", "/url http://first.example");
    EXPECT_EQ(f.Host.Questions.size(), 1u);
    EXPECT_EQ(f.Host.Opened, std::vector<std::string>{"http://first.example"});
    EXPECT_EQ(f.Host.Lines,
              (std::vector<ScreenLine>{{BotScreen::WhisperScreen,
                                        "Bob has sent the following URL: http://second.example", "",
                                        "", f.S().InfoColor(), 0, 0}}));
    f.Engine.HandleOwnerCommand("Bob", "/url http://third.example");
    EXPECT_EQ(f.Host.Questions.size(), 2u);
}

// The offer does not stop the rest of the whisper's handling.
TEST(UrlOfferTest, VersionRequestStillAnswered) {
    EngineFixture f;
    f.Engine.HandleOwnerCommand("Ann", "/version");
    EXPECT_EQ(f.Host.Sent, std::vector<std::string>{"/msg Ann VelmoChat version 4.00b\r"});
}

} // namespace
} // namespace velmo::testing
