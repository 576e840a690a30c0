// Where the program and its files are.
#pragma once

#include <string>

namespace velmo {

// Directory of the running executable, with its trailing "/"; empty when it
// cannot be found (then file names are taken relative to the working directory).
std::string ProgramDirectory();

// The part of path up to and including its last "/" (empty when there is none).
std::string DirectoryPart(const std::string &path);
// The part of path after its last "/".
std::string FileNamePart(const std::string &path);

// Whether files can be created in dir (an empty dir means the working directory).
bool DirectoryWritable(const std::string &dir);

// Creates dir and its missing parents (mode 0700 for those created).
// True when dir exists as a directory afterwards.
bool MakeDirectories(const std::string &dir);

inline constexpr const char *kSettingsFileName = "VelmoChat.ini";

// Whether dir is one of the system's program folders (below /usr, /bin or
// /sbin), where an installed program lives: its settings are its user's, even
// when the user (root) could write there.
bool SystemProgramDirectory(const std::string &dir);

// The settings file: "VelmoChat.ini" beside the executable when that directory
// is writable and not a system program folder (a portable copy), otherwise
// $XDG_CONFIG_HOME/VelmoChat/VelmoChat.ini (default ~/.config/VelmoChat/).
// The directory is not created here; ProfileFile creates it on first write.
std::string SettingsFilePath();

// The same rule with its inputs given (for tests): programDir as returned by
// ProgramDirectory, and the values of XDG_CONFIG_HOME and HOME (empty = unset).
std::string SettingsFilePathFor(const std::string &programDir, const std::string &xdgConfigHome,
                                const std::string &home);

} // namespace velmo
