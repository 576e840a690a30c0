// Atomic replacement of files and bounded whole-file reads.
#include "platform/AtomicFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

mode_t ModeOf(const std::string &path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

TEST(AtomicFile, CreatesAndReplacesAndLeavesNoTemporaryFile) {
    TempDir dir;
    const std::string p = dir / "f.txt";
    ASSERT_TRUE(WriteFileAtomically(p, std::string("one\0two", 7)));
    EXPECT_EQ(ReadBytes(p), std::string("one\0two", 7));
    ASSERT_TRUE(WriteFileAtomically(p, ""));
    EXPECT_EQ(ReadBytes(p), "");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"f.txt"});
}

TEST(AtomicFile, KeepsTheModeOfTheFileItReplaces) {
    TempDir dir;
    const std::string p = dir / "f.txt";
    WriteBytes(p, "old");
    ASSERT_EQ(::chmod(p.c_str(), 0640), 0);
    ASSERT_TRUE(WriteFileAtomically(p, "new"));
    EXPECT_EQ(ModeOf(p), mode_t(0640));
}

TEST(AtomicFile, ReplacesTheTargetOfASymbolicLink) {
    TempDir dir;
    WriteBytes(dir / "real.txt", "old");
    ASSERT_EQ(::symlink((dir / "real.txt").c_str(), (dir / "link.txt").c_str()), 0);
    ASSERT_TRUE(WriteFileAtomically(dir / "link.txt", "new"));
    EXPECT_EQ(ReadBytes(dir / "real.txt"), "new");
    struct stat st {};
    ASSERT_EQ(::lstat((dir / "link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(AtomicFile, FailuresLeaveTheOldContentAndNoTemporaryFile) {
    TempDir dir;
    std::string error;
    ASSERT_EQ(::mkdir((dir / "d").c_str(), 0700), 0);
    EXPECT_FALSE(WriteFileAtomically(dir / "d", "x", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(WriteFileAtomically(dir / "missing/f.txt", "x"));
    EXPECT_FALSE(WriteFileAtomically("", "x"));
    if (::geteuid() != 0) {
        ASSERT_EQ(::mkdir((dir / "ro").c_str(), 0700), 0);
        WriteBytes(dir / "ro/f.txt", "old");
        ASSERT_EQ(::chmod((dir / "ro").c_str(), 0500), 0);
        EXPECT_FALSE(WriteFileAtomically(dir / "ro/f.txt", "new"));
        ::chmod((dir / "ro").c_str(), 0700);
        EXPECT_EQ(ReadBytes(dir / "ro/f.txt"), "old");
    }
    for (const std::string &n : dir.Names())
        EXPECT_EQ(n.find(".tmp"), std::string::npos) << n;
}

TEST(ReadFileBytes, ReadsWholeOrBoundedAndRefusesWhatIsNotAFile) {
    TempDir dir;
    WriteBytes(dir / "f", "0123456789");
    std::string out;
    EXPECT_EQ(ReadFileBytes(dir / "f", out), ReadResult::Ok);
    EXPECT_EQ(out, "0123456789");
    EXPECT_EQ(ReadFileBytes(dir / "f", out, 4), ReadResult::Ok);
    EXPECT_EQ(out, "0123");
    EXPECT_EQ(ReadFileBytes(dir / "none", out), ReadResult::Missing);
    EXPECT_EQ(ReadFileBytes(dir.path(), out), ReadResult::Unreadable);
    // A pipe without a writer must neither block nor count as a file.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(ReadFileBytes(dir / "fifo", out), ReadResult::Unreadable);
    EXPECT_EQ(ReadFileBytes("/dev/zero", out, 100), ReadResult::Unreadable);
}

} // namespace
} // namespace velmo
