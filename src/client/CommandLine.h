// velmochat's command line, for the window and the headless mode alike.
//
// One table of options (CommandLine.cpp) drives the parse and writes --help:
// each row names the option, its value, the mode or modes it belongs to with
// a help text for each, and what it sets. A new option is one row there and,
// when it carries a value, one field in CommandLineOptions.
//
// "--headless" anywhere before "--" chooses the headless mode; the mode is
// known before the first option is looked at, so an option of the other mode
// is refused whatever its place. Arguments are read from left to right: the
// first bad one ends the parse (exit status 2), and so do --help and
// --version (status 0).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velmo {

enum class RunMode { Window, Headless };

// What the command line asks a run to do.
struct CommandLineOptions {
    RunMode Mode = RunMode::Window;
    std::optional<std::string> ChatFile; // else the last chat file of the settings file
    std::optional<std::string> Server;   // HOST or HOST:PORT
    std::optional<std::string> Name;     // headless: the account name for this run
    std::optional<std::string> Password; // headless: its password
    std::optional<std::string> Channel;  // headless: else HomeChannel when set
    bool ReadOnly = false;               // headless: never write the chat file
    std::optional<std::string> LogFile;  // headless: append the screen lines to this file
};

// The outcome of a parse: a run with Options, or an exit with ExitCode after
// Output (for stdout) and Error (for stderr) are written.
struct ParsedCommandLine {
    std::optional<CommandLineOptions> Options;
    int ExitCode = 0;
    std::string Output;
    std::string Error;
};

// args: the command line without the program's name. forcedMode, when given,
// takes the place of the mode that "--headless" would choose.
ParsedCommandLine ParseCommandLine(const std::vector<std::string> &args,
                                   std::optional<RunMode> forcedMode = std::nullopt);

// The text of --help for a mode.
std::string CommandLineHelp(RunMode mode);

// HOST, or HOST:PORT with PORT 1..65535; no blank, no control character.
bool ValidServerArgument(const std::string &server);

} // namespace velmo
