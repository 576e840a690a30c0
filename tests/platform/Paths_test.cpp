// Where the program's files are.
#include "platform/Paths.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

using testing::TempDir;

TEST(Paths, ProgramDirectoryHoldsThisProgram) {
    const std::string dir = ProgramDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    struct stat st {};
    EXPECT_EQ(::stat((dir + program_invocation_short_name).c_str(), &st), 0) << dir;
}

TEST(Paths, DirectoryAndFileNameParts) {
    EXPECT_EQ(DirectoryPart("/a/b/c.cht"), "/a/b/");
    EXPECT_EQ(FileNamePart("/a/b/c.cht"), "c.cht");
    EXPECT_EQ(DirectoryPart("c.cht"), "");
    EXPECT_EQ(FileNamePart("c.cht"), "c.cht");
    EXPECT_EQ(DirectoryPart("/"), "/");
}

TEST(Paths, SettingsFileLocationRule) {
    TempDir dir;
    const std::string exeDir = dir.path() + "/";
    // A writable program directory: beside the program.
    EXPECT_EQ(SettingsFilePathFor(exeDir, "/xdg", "/home/ann"), exeDir + "VelmoChat.ini");
    // Otherwise the user's configuration directory.
    const std::string missing = dir / "not-there/";
    EXPECT_EQ(SettingsFilePathFor(missing, "/xdg", "/home/ann"), "/xdg/VelmoChat/VelmoChat.ini");
    EXPECT_EQ(SettingsFilePathFor(missing, "/xdg/", "/home/ann"), "/xdg/VelmoChat/VelmoChat.ini");
    EXPECT_EQ(SettingsFilePathFor(missing, "", "/home/ann"),
              "/home/ann/.config/VelmoChat/VelmoChat.ini");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules say.
    EXPECT_EQ(SettingsFilePathFor(missing, "rel", "/home/ann"),
              "/home/ann/.config/VelmoChat/VelmoChat.ini");
    if (::geteuid() != 0) {
        ASSERT_EQ(::mkdir((dir / "ro").c_str(), 0500), 0);
        EXPECT_EQ(SettingsFilePathFor(dir / "ro/", "/xdg", "/h"), "/xdg/VelmoChat/VelmoChat.ini");
    }
    EXPECT_FALSE(SettingsFilePath().empty());
}

// An installed program keeps its settings in the user's folder, also when
// root runs it and could write beside it: never a VelmoChat.ini in /usr/bin.
TEST(Paths, InstalledProgramKeepsSettingsWithTheUser) {
    for (const char *dir : {"/usr/bin/", "/usr/local/bin/", "/usr/games/", "/bin/", "/sbin/"}) {
        EXPECT_TRUE(SystemProgramDirectory(dir)) << dir;
        EXPECT_EQ(SettingsFilePathFor(dir, "/xdg", "/home/ann"), "/xdg/VelmoChat/VelmoChat.ini")
            << dir;
        EXPECT_EQ(SettingsFilePathFor(dir, "", "/root"), "/root/.config/VelmoChat/VelmoChat.ini")
            << dir;
    }
    for (const char *dir : {"/usr2/bin/", "/opt/velmochat/", "/home/ann/velmochat/", "/binaries/"})
        EXPECT_FALSE(SystemProgramDirectory(dir)) << dir;
}

TEST(Paths, MakeDirectoriesCreatesParentsAndRefusesFiles) {
    TempDir dir;
    EXPECT_TRUE(MakeDirectories(dir / "a/b/c/"));
    EXPECT_TRUE(DirectoryWritable(dir / "a/b/c"));
    testing::WriteBytes(dir / "file", "x");
    EXPECT_FALSE(MakeDirectories(dir / "file"));
    EXPECT_FALSE(MakeDirectories(dir / "file/sub"));
}

} // namespace
} // namespace velmo
