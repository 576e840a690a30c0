// The send side of the URL exchange: the peer URL line byte by byte, the
// addresses the dialog refuses, and what the address field starts with.
#include "client/UrlSend.h"

#include <gtest/gtest.h>

namespace velmo::test {
namespace {

struct LineCase {
    const char *typed;
    const char *line;
};

TEST(UrlSend, ThePeerUrlLineByteByByte) {
    const LineCase cases[] = {
        {"example.com", "/msg Bob /url http://example.com\r"},
        {"http://example.com/a?b=c", "/msg Bob /url http://example.com/a?b=c\r"},
        {"HtTp://Example.com", "/msg Bob /url HtTp://Example.com\r"},
        // An https address goes as it is, in any case.
        {"https://example.com/x", "/msg Bob /url https://example.com/x\r"},
        {"HTTPS://EXAMPLE.COM", "/msg Bob /url HTTPS://EXAMPLE.COM\r"},
        // Any other scheme, or a near miss, gets "http://" in front of it all.
        {"ftp://example.com", "/msg Bob /url http://ftp://example.com\r"},
        {"http:/example.com", "/msg Bob /url http://http:/example.com\r"},
        {"https:example.com", "/msg Bob /url http://https:example.com\r"},
        {"www.example.com", "/msg Bob /url http://www.example.com\r"},
        // An empty field still sends the bare scheme.
        {"", "/msg Bob /url http://\r"},
    };
    for (const LineCase &c : cases)
        EXPECT_EQ(PeerUrlLine("Bob", c.typed), c.line) << "typed: " << c.typed;

    // One CR at the end, never CR LF; the fields in their order.
    const std::string line = PeerUrlLine("Ann#2", "a.b");
    const std::string expected("/msg Ann#2 /url http://a.b\x0D", 27);
    EXPECT_EQ(line, expected);
    EXPECT_EQ(line.back(), '\x0D');
    EXPECT_EQ(line.find('\n'), std::string::npos);
}

TEST(UrlSend, BlanksAndControlCharactersAreRefused) {
    const std::string refused[] = {
        "http://a b.com",               // a blank
        " http://a.com",                // a leading blank
        "http://a.com\r/quit",          // a CR would end the whisper early
        "http://a.com\n",               // a line feed
        "http://a.com\t",               // a tab
        std::string("http://a\0b", 10), // a NUL
        "http://a.com\x7F",             // DEL
        "http://a.com\x1B[2J",          // an escape sequence
    };
    for (const std::string &typed : refused)
        EXPECT_EQ(UrlRefusal(typed), kUrlRefusedText) << typed;

    for (const char *typed : {"", "example.com", "https://a.com/%20x?q=1#f",
                              "http://b\xC3\xBC"
                              "cher.example/"})
        EXPECT_EQ(UrlRefusal(typed), "") << typed;
}

TEST(UrlSend, TheFieldStartsWithOneWebAddressFromTheClipboard) {
    const std::pair<const char *, const char *> cases[] = {
        {"http://example.com/", "http://example.com/"},
        {"HTTPS://example.com/a", "HTTPS://example.com/a"},
        {"  https://example.com/\r\n", "https://example.com/"}, // copied with its line end
        {"", ""},
        {"example.com", ""},                  // no scheme
        {"ftp://example.com", ""},            // another scheme
        {"file:///etc/passwd", ""},           // a local file
        {"http://a.com http://b.com", ""},    // two addresses
        {"http://a.com\nsome more text", ""}, // an address and more
        {"see http://a.com", ""},             // text around it
    };
    for (const auto &[clipboard, field] : cases)
        EXPECT_EQ(UrlFieldFromClipboard(clipboard), field) << clipboard;
}

} // namespace
} // namespace velmo::test
