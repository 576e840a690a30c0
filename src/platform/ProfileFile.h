// Profile (ini) files, compatible with the Windows profile-string functions:
// "[Section]" lines, "key=value" lines, section and key names compared
// without regard to case (ASCII), values kept as text.
//
// Every call reads the file afresh and every write replaces it atomically,
// as the Windows functions do, so two programs (or two runs) never work on a
// stale copy. A write changes or adds exactly one line: comments, unknown
// sections and keys, blank lines, their order and their line ends stay as
// they were.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

class ProfileFile {
  public:
    explicit ProfileFile(std::string path) : path_(std::move(path)) {}

    const std::string &Path() const { return path_; }

    // The value of key in section: the text after the first "=", without the
    // blanks around it and without one pair of enclosing quotes ("..." or
    // '...'). def when the file, the section or the key is missing.
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view def) const;

    // The value as a 32-bit integer: decimal with an optional sign, or "0x"/"0X"
    // followed by hexadecimal digits (up to 0xFFFFFFFF, taken as 32 bits).
    // def when the key is missing or its value is not such a number.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;

    // Sets key in section (adding the section or the key at need). The
    // directory is created when it does not exist. False when the file cannot
    // be written, or when a name or the value cannot be stored in a profile
    // file (a line break in any of them, "=" in the key, "]" in the section,
    // an empty key); the file is then unchanged.
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    // Writes the integer in decimal.
    bool WriteInteger(std::string_view section, std::string_view key, int32_t value);

    // The integer rule of ReadInteger on one value.
    static std::optional<int32_t> ParseInteger(std::string_view text);

    // Why the last write failed (for diagnostics).
    const std::string &LastError() const { return lastError_; }

  private:
    std::string path_;
    std::string lastError_;
};

} // namespace velmo
