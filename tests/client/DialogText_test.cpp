// Cutting typed text to a stored length and keeping list entries on one line.
#include "client/DialogText.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

struct CutCase {
    const char *name;
    std::string text;
    size_t max;
    std::string expected;
};

class Cut : public ::testing::TestWithParam<CutCase> {};

TEST_P(Cut, NeverSplitsACharacter) {
    const CutCase &c = GetParam();
    EXPECT_EQ(CutText(c.text, c.max), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Cut,
    ::testing::Values(CutCase{"Short", "abc", 5, "abc"}, CutCase{"Exact", "abcde", 5, "abcde"},
                      CutCase{"Ascii", "abcdef", 5, "abcde"},
                      // "é" is C3 A9: a cut after C3 drops the whole character.
                      CutCase{"TwoByte", "abcd\xC3\xA9", 5, "abcd"},
                      CutCase{"TwoByteFits", "abc\xC3\xA9x", 5, "abc\xC3\xA9"},
                      // "€" is E2 82 AC.
                      CutCase{"ThreeByte", "ab\xE2\x82\xAC", 4, "ab"},
                      CutCase{"FourByte", "a\xF0\x9F\x98\x80", 4, "a"},
                      // Not UTF-8 (Windows-1252 "é" is E9): cut at the byte.
                      CutCase{"Cp1252", "abcd\xE9\xE9", 5, "abcd\xE9"},
                      CutCase{"Zero", "\xC3\xA9", 0, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CutText, TwoHundredFiftyFiveBytesOfTwoByteCharacters) {
    std::string s;
    for (int i = 0; i < 200; ++i)
        s += "\xC3\xA9";
    const std::string cut = CutText(s, 255);
    EXPECT_EQ(cut.size(), 254u);
    EXPECT_EQ(cut, s.substr(0, 254));
}

TEST(FlattenLine, LineBreaksBecomeBlanks) {
    EXPECT_EQ(FlattenLine("a\rb\nc\r\nd"), "a b c  d");
    EXPECT_EQ(FlattenLine("plain"), "plain");
    EXPECT_EQ(FieldText("\xC3\xA9\r\xC3\xA9", 4), "\xC3\xA9 ");
}

} // namespace
} // namespace velmo
