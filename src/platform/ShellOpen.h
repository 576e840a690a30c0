// Opening web addresses and starting programs, in place of the shell's "open".
#pragma once

#include <string>
#include <vector>

namespace velmo {

// Starts the desktop's opener (xdg-open, or $VELMO_OPENER when set, for tests)
// with the address as its single argument: no shell, nothing interpreted.
// Returns false when the opener could not be started. Never waits for it.
bool OpenInBrowser(const std::string &url);

// Starts argv[0] with the arguments argv[1..] directly (no shell): a name
// without "/" is looked up on PATH. Standard input is /dev/null. Returns false
// when the program could not be started. Never waits for it.
bool StartProgram(const std::vector<std::string> &argv);

// Whether name is an executable file in one of PATH's directories.
bool IsOnPath(const std::string &name);

// What the window starts through the desktop. The program uses SystemShell;
// tests hand in a recording stand-in.
class Shell {
  public:
    virtual ~Shell() = default;
    // A web address in the user's browser (OpenInBrowser).
    virtual bool OpenUrl(const std::string &url) = 0;
    // A program with its arguments (StartProgram).
    virtual bool Start(const std::vector<std::string> &argv) = 0;
    virtual bool OnPath(const std::string &name) const = 0;
    // Whether a file exists at path.
    virtual bool FileExists(const std::string &path) const = 0;
};

class SystemShell final : public Shell {
  public:
    bool OpenUrl(const std::string &url) override { return OpenInBrowser(url); }
    bool Start(const std::vector<std::string> &argv) override { return StartProgram(argv); }
    bool OnPath(const std::string &name) const override { return IsOnPath(name); }
    bool FileExists(const std::string &path) const override;
};

} // namespace velmo
