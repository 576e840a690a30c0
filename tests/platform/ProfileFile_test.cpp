// Profile (ini) files: reads as the Windows profile functions give them, and
// writes that change one line and keep every other line of the file.
#include "platform/ProfileFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

const char *const kSample = "; written by hand\r\n"
                            "[Screen]\r\n"
                            "Top=10\r\n"
                            "  Left =  0x20  \r\n"
                            "Width=0X1f\r\n"
                            "Height=abc\r\n"
                            "Chat Height=\r\n"
                            "User Height=  -5\r\n"
                            "Chat Width=99999999999\r\n"
                            "Extra=12abc\r\n"
                            "Neg=-2147483648\r\n"
                            "AllBits=0xFFFFFFFF\r\n"
                            "Plus=+7\r\n"
                            "JustX=0x\r\n"
                            "\r\n"
                            "[ batch FILE ]\r\n"
                            "Batch File = \"  spaced  \"\r\n"
                            "Batch User='x'\r\n"
                            "Half=\"open\r\n"
                            "[Last File]\r\n"
                            "last file=C:\\Bots\\My.cht\r\n"
                            "Eq=a=b\r\n"
                            "[Screen]\r\n"
                            "Top=999\r\n";

TEST(ProfileFile, ReadTable) {
    TempDir dir;
    WriteBytes(dir / "a.ini", kSample);
    ProfileFile ini(dir / "a.ini");
    struct IntCase {
        const char *section, *key;
        int32_t def, expected;
    } ints[] = {
        {"Screen", "Top", 50, 10}, // the first section of a name counts
        {"screen", "TOP", 50, 10}, // names without regard to case
        {"Screen", "Left", 50, 32},        {"Screen", "Width", 640, 31},
        {"Screen", "Height", 480, 480},                                        // not a number
        {"Screen", "Chat Height", 82, 82},                                     // empty
        {"Screen", "User Height", 82, -5}, {"Screen", "Chat Width", 151, 151}, // out of range
        {"Screen", "Extra", 1, 1},                                             // trailing garbage
        {"Screen", "Neg", 0, INT32_MIN},   {"Screen", "AllBits", 0, -1},
        {"Screen", "Plus", 0, 7},          {"Screen", "JustX", 3, 3},
        {"Screen", "Missing", 77, 77},     {"Nowhere", "Top", 66, 66},
    };
    for (const IntCase &c : ints)
        EXPECT_EQ(ini.ReadInteger(c.section, c.key, c.def), c.expected)
            << "[" << c.section << "] " << c.key;

    struct StrCase {
        const char *section, *key, *def, *expected;
    } strs[] = {
        {"Batch File", "Batch File", "", "  spaced  "}, // quotes kept what the blanks hid
        {"batch file", "batch user", "", "x"},
        {"Batch File", "Half", "", "\"open"},
        {"Last File", "Last File", "ERROR", "C:\\Bots\\My.cht"},
        {"Last File", "Eq", "", "a=b"},
        {"Last File", "Nope", "ERROR", "ERROR"},
        {"Screen", "Left", "", "0x20"},
        {"; written by hand", "x", "d", "d"},
    };
    for (const StrCase &c : strs)
        EXPECT_EQ(ini.ReadString(c.section, c.key, c.def), c.expected)
            << "[" << c.section << "] " << c.key;
}

TEST(ProfileFile, AMissingFileReadsAsDefaults) {
    TempDir dir;
    ProfileFile ini(dir / "none.ini");
    EXPECT_EQ(ini.ReadInteger("Screen", "Top", 50), 50);
    EXPECT_EQ(ini.ReadString("Last File", "Last File", "ERROR"), "ERROR");
    ProfileFile isDir(dir.path());
    EXPECT_EQ(isDir.ReadInteger("Screen", "Top", 50), 50);
}

TEST(ProfileFile, LineEndingsAndAByteOrderMark) {
    TempDir dir;
    WriteBytes(dir / "lf.ini", "\xEF\xBB\xBF[Screen]\nTop=1\rLeft=2\r\nWidth=3");
    ProfileFile ini(dir / "lf.ini");
    EXPECT_EQ(ini.ReadInteger("Screen", "Top", 0), 1);
    EXPECT_EQ(ini.ReadInteger("Screen", "Left", 0), 2);
    EXPECT_EQ(ini.ReadInteger("Screen", "Width", 0), 3);
}

TEST(ProfileFile, WritingAKeyKeepsEveryOtherLine) {
    TempDir dir;
    WriteBytes(dir / "a.ini", kSample);
    ProfileFile ini(dir / "a.ini");

    // An existing key: only its line changes, its own spelling kept.
    ASSERT_TRUE(ini.WriteInteger("SCREEN", "top", 640));
    std::string expected = kSample;
    expected.replace(expected.find("Top=10"), 6, "Top=640");
    EXPECT_EQ(ReadBytes(dir / "a.ini"), expected);

    // A new key goes at the end of its section, before the blank line.
    ASSERT_TRUE(ini.WriteString("Screen", "New Key", "v"));
    expected.replace(expected.find("JustX=0x\r\n") + 10, 0, "New Key=v\r\n");
    EXPECT_EQ(ReadBytes(dir / "a.ini"), expected);

    // A new section is appended.
    ASSERT_TRUE(ini.WriteString("Batch Extra", "K", ""));
    expected += "[Batch Extra]\r\nK=\r\n";
    EXPECT_EQ(ReadBytes(dir / "a.ini"), expected);

    EXPECT_EQ(ini.ReadInteger("Screen", "Top", 0), 640);
    EXPECT_EQ(ini.ReadString("Screen", "New Key", ""), "v");
    EXPECT_EQ(ini.ReadString("Batch Extra", "K", "d"), "");
    // No temporary files left.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.ini"});
}

TEST(ProfileFile, ALastLineWithoutEndingGetsOneBeforeANewLine) {
    TempDir dir;
    WriteBytes(dir / "a.ini", "[Screen]\nTop=1");
    ProfileFile ini(dir / "a.ini");
    ASSERT_TRUE(ini.WriteInteger("Screen", "Left", 2));
    EXPECT_EQ(ReadBytes(dir / "a.ini"), "[Screen]\nTop=1\nLeft=2\n");
    ASSERT_TRUE(ini.WriteString("Last File", "Last File", "/x.cht"));
    EXPECT_EQ(ReadBytes(dir / "a.ini"), "[Screen]\nTop=1\nLeft=2\n[Last File]\nLast File=/x.cht\n");
}

TEST(ProfileFile, ValuesReadBackAsWritten) {
    TempDir dir;
    ProfileFile ini(dir / "a.ini");
    for (const char *v : {"", "plain", "  lead", "trail  ", "\"quoted\"", "'q'", "a=b", "\"half",
                          "C:\\Bots\\My Bot.cht", "caf\xc3\xa9"}) {
        ASSERT_TRUE(ini.WriteString("Batch File", "Batch File", v)) << v;
        EXPECT_EQ(ini.ReadString("Batch File", "Batch File", "default"), v);
    }
    for (int32_t v : {0, -1, 50, INT32_MAX, INT32_MIN}) {
        ASSERT_TRUE(ini.WriteInteger("Screen", "Top", v));
        EXPECT_EQ(ini.ReadInteger("Screen", "Top", 12345), v);
    }
}

TEST(ProfileFile, NamesAndValuesThatCannotBeStoredAreRefusedAndChangeNothing) {
    TempDir dir;
    WriteBytes(dir / "a.ini", "[S]\nk=v\n");
    ProfileFile ini(dir / "a.ini");
    EXPECT_FALSE(ini.WriteString("S", "k", "two\nlines"));
    EXPECT_FALSE(ini.WriteString("S", "k", "cr\r"));
    EXPECT_FALSE(ini.WriteString("S", "a=b", "v"));
    EXPECT_FALSE(ini.WriteString("S", "", "v"));
    EXPECT_FALSE(ini.WriteString("S]x", "k", "v"));
    EXPECT_EQ(ReadBytes(dir / "a.ini"), "[S]\nk=v\n");
}

TEST(ProfileFile, FirstWriteCreatesTheDirectory) {
    TempDir dir;
    ProfileFile ini(dir / "config/VelmoChat/VelmoChat.ini");
    ASSERT_TRUE(ini.WriteInteger("Screen", "Top", 5));
    EXPECT_EQ(ReadBytes(dir / "config/VelmoChat/VelmoChat.ini"), "[Screen]\nTop=5\n");
}

TEST(ProfileFile, AFailedWriteReturnsFalse) {
    TempDir dir;
    WriteBytes(dir / "file", "x");
    ProfileFile underFile(dir / "file/VelmoChat.ini");
    EXPECT_FALSE(underFile.WriteInteger("Screen", "Top", 1));
    EXPECT_FALSE(underFile.LastError().empty());

    ASSERT_EQ(::mkdir((dir / "isdir.ini").c_str(), 0700), 0);
    ProfileFile isDir(dir / "isdir.ini");
    EXPECT_FALSE(isDir.WriteInteger("Screen", "Top", 1));

    if (::geteuid() != 0) { // permissions do not stop root
        ASSERT_EQ(::mkdir((dir / "ro").c_str(), 0500), 0);
        ProfileFile ro(dir / "ro/VelmoChat.ini");
        EXPECT_FALSE(ro.WriteInteger("Screen", "Top", 1));
    }
}

} // namespace
} // namespace velmo
