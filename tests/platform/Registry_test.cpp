// The registry stand-in: values found, and the silent and the failing
// outcomes of a missing or unreadable file, key or value.
#include "platform/Registry.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace velmo {
namespace {

const char *const kKey = "SOFTWARE\\Blizzard Entertainment\\Starcraft\\";

class RegistryTest : public ::testing::Test {
  protected:
    std::string Path() const { return dir / "registry.ini"; }
    void Write(const std::string &content) const {
        std::ofstream(Path(), std::ios::binary) << content;
    }
    RegistryValue Read(const std::string &key = kKey, const std::string &value = "Program") const {
        return RegistryFile(Path()).ReadString(key, value);
    }
    testing::TempDir dir;
};

TEST_F(RegistryTest, AValueIsReadFromTheKeysSection) {
    Write("; games under Wine\r\n"
          "[SOFTWARE\\Blizzard Entertainment\\Starcraft\\]\r\n"
          "Program=/home/ann/.wine/drive_c/StarCraft/StarCraft.exe\r\n"
          "[SOFTWARE\\Blizzard Entertainment\\archives\\]\r\n"
          "DiabloInstall = \"/games/Diablo/\"\r\n");
    RegistryValue v = Read();
    EXPECT_EQ(v.Result, RegistryResult::Ok);
    EXPECT_EQ(v.Text, "/home/ann/.wine/drive_c/StarCraft/StarCraft.exe");
    // Key and value names are compared without regard to case, as the registry does.
    v = Read("software\\blizzard entertainment\\ARCHIVES\\", "diabloinstall");
    EXPECT_EQ(v.Result, RegistryResult::Ok);
    EXPECT_EQ(v.Text, "/games/Diablo/");
}

TEST_F(RegistryTest, TheKeysTrailingBackslashMayBeLeftOut) {
    Write("[SOFTWARE\\Blizzard Entertainment\\Starcraft]\nProgram=/sc/StarCraft.exe\n");
    const RegistryValue v = Read();
    EXPECT_EQ(v.Result, RegistryResult::Ok);
    EXPECT_EQ(v.Text, "/sc/StarCraft.exe");
}

TEST_F(RegistryTest, MissingFileKeyOrValueGiveAnEmptyTextWithoutError) {
    RegistryValue v = Read(); // no file
    EXPECT_EQ(v.Result, RegistryResult::Empty);
    EXPECT_EQ(v.Text, "");

    Write("[SOFTWARE\\Other]\nProgram=/x\n"); // no such key
    v = Read();
    EXPECT_EQ(v.Result, RegistryResult::Empty);
    EXPECT_EQ(v.Text, "");

    Write(std::string("[") + kKey + "]\nOther=/x\n"); // no such value
    v = Read();
    EXPECT_EQ(v.Result, RegistryResult::Empty);
    EXPECT_EQ(v.Text, "");

    Write(std::string("[") + kKey + "]\nProgram=\n"); // an empty value
    v = Read();
    EXPECT_EQ(v.Result, RegistryResult::Ok);
    EXPECT_EQ(v.Text, "");
}

TEST_F(RegistryTest, AFileThatCannotBeReadIsAnError) {
    ASSERT_EQ(::mkdir(Path().c_str(), 0700), 0); // a directory in its place
    const RegistryValue v = Read();
    EXPECT_EQ(v.Result, RegistryResult::Error);
    EXPECT_EQ(v.Text, "");
}

TEST_F(RegistryTest, TheFileSitsBesideTheSettingsFile) {
    EXPECT_EQ(RegistryFile::BesideSettings("/home/ann/.config/VelmoChat/VelmoChat.ini").Path(),
              "/home/ann/.config/VelmoChat/registry.ini");
    EXPECT_EQ(RegistryFile::BesideSettings("VelmoChat.ini").Path(), "registry.ini");
}

} // namespace
} // namespace velmo
