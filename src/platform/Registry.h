// The registry stand-in: the few values the program would read from the
// Windows registry under HKEY_LOCAL_MACHINE (where installed games are), kept
// in a profile file instead, "registry.ini" beside the settings file. Each key
// is a section named as the key, for example
//
//   [SOFTWARE\Blizzard Entertainment\Starcraft\]
//   Program=/home/ann/.wine/drive_c/StarCraft/StarCraft.exe
//
// The trailing backslash of a key may be left out. Nothing is ever written.
#pragma once

#include <string>

namespace velmo {

inline constexpr const char *kRegistryFileName = "registry.ini";

enum class RegistryResult {
    Ok,    // the value is in Text (possibly empty)
    Empty, // no file, no such key or no such value: an empty text, no error
    Error, // the value is there but cannot be read (the file cannot be read)
};

struct RegistryValue {
    RegistryResult Result = RegistryResult::Empty;
    std::string Text;
};

class RegistryFile {
  public:
    explicit RegistryFile(std::string path) : path_(std::move(path)) {}

    // The file beside the settings file settingsFile.
    static RegistryFile BesideSettings(const std::string &settingsFile);

    const std::string &Path() const { return path_; }

    // Reads one string value of key.
    RegistryValue ReadString(const std::string &key, const std::string &value) const;

  private:
    std::string path_;
};

} // namespace velmo
