// Whole-file reads and atomic replacement of files.
//
// A configuration file is never rewritten in place: the new content goes to a
// temporary file in the same directory, is flushed to disk, and is renamed
// over the old file. A full disk or a crash therefore leaves either the old
// file or the new one, never a truncated mixture.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

namespace velmo {

// Replaces the content of path with data (creating the file if needed).
// On failure the old file is untouched, the temporary file is removed,
// false is returned and *error (if given) says why.
// A symbolic link is followed: the file it points to is replaced.
// A new file gets mode 0666 less the umask; an existing file keeps its mode.
bool WriteFileAtomically(const std::string &path, std::string_view data,
                         std::string *error = nullptr);

enum class ReadResult {
    Ok,
    Missing,    // no such file
    Unreadable, // exists but cannot be opened or read, or is not a regular file
};

// Reads at most maxBytes bytes from the start of a regular file into out.
// Devices, pipes and directories are refused (Unreadable) so that a read can
// never block or run without end.
ReadResult ReadFileBytes(const std::string &path, std::string &out,
                         size_t maxBytes = std::numeric_limits<size_t>::max());

// Whether anything (file, directory, ...) exists at path (following links).
bool PathExists(const std::string &path);

} // namespace velmo
