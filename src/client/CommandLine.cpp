// The option table and the parse of velmochat's command line.
#include "client/CommandLine.h"

#include "platform/Version.h"

#include <algorithm>
#include <cstddef>

namespace velmo {

namespace {

constexpr const char *kProgram = "velmochat";

bool HasControlCharacter(const std::string &text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 || b == 0x7F;
    });
}

// What an option does besides setting a field: --help and --version end the
// parse with their text, --headless has chosen the mode before the parse.
enum class Ends { No, Help, Version };

// Takes an option's value into the options: "" when accepted, else why not.
using Setter = std::string (*)(CommandLineOptions &options, const std::string &value);

struct OptionRow {
    const char *Name;  // "--server"; nullptr for the chat file, the one argument without a name
    const char *Alias; // a second spelling ("-h"), or nullptr
    const char *Value; // the value's name in the help ("HOST[:PORT]"); nullptr: a flag
    const char *WindowHelp; // the help line(s) in the window's --help; nullptr: not a window option
    const char *HeadlessHelp; // the same for the headless mode; nullptr: not a headless option
    bool InSynopsis;          // shown on the "Usage:" line
    Ends End;
    Setter Set; // nullptr for --help, --version and --headless
};

std::string SetChatFile(CommandLineOptions &o, const std::string &value) {
    if (o.ChatFile)
        return "only one chat file may be given (\"" + *o.ChatFile + "\" and \"" + value + "\")";
    if (value.empty())
        return "the chat file name is empty";
    o.ChatFile = value;
    return {};
}

std::string SetServer(CommandLineOptions &o, const std::string &value) {
    if (!ValidServerArgument(value))
        return "bad server \"" + value + "\" (HOST or HOST:PORT, port 1-65535)";
    o.Server = value;
    return {};
}

std::string SetName(CommandLineOptions &o, const std::string &value) {
    if (value.empty())
        return "--name cannot be empty";
    o.Name = value;
    return {};
}

std::string SetPassword(CommandLineOptions &o, const std::string &value) {
    o.Password = value; // an empty password is a password
    return {};
}

std::string SetChannel(CommandLineOptions &o, const std::string &value) {
    if (value.empty())
        return "--channel cannot be empty";
    o.Channel = value;
    return {};
}

std::string SetLogFile(CommandLineOptions &o, const std::string &value) {
    if (value.empty())
        return "--log-file cannot be empty";
    o.LogFile = value;
    return {};
}

std::string SetReadOnly(CommandLineOptions &o, const std::string &) {
    o.ReadOnly = true;
    return {};
}

// Every option of both modes, in the order --help lists them. Help texts
// break their lines with "\n"; the list indents the continuation.
const OptionRow kOptions[] = {
    {"--server", nullptr, "HOST[:PORT]",
     "the chat server to connect to (port 6112 when none\n"
     "is given); overrides the chat file's server",
     "the chat server (port 6112 when none is given)", true, Ends::No, SetServer},
    {nullptr, nullptr, "CHATFILE", "a chat file (.cht) to load instead of the last one",
     "the chat file (.cht) to run; without one, the last chat\n"
     "file named in the settings file VelmoChat.ini",
     true, Ends::No, SetChatFile},
    {"--name", nullptr, "NAME", nullptr, "the account name to log on with", true, Ends::No,
     SetName},
    {"--password", nullptr, "PASSWORD", nullptr, "its password", true, Ends::No, SetPassword},
    {"--channel", nullptr, "CHANNEL", nullptr,
     "the channel to join after each log-on (else the chat\n"
     "file's home channel, when it has one)",
     true, Ends::No, SetChannel},
    {"--read-only", nullptr, nullptr, nullptr, "never write the chat file", true, Ends::No,
     SetReadOnly},
    {"--log-file", nullptr, "PATH", nullptr,
     "also append every screen line, after the date and\n"
     "time, to the file PATH (never truncated)",
     true, Ends::No, SetLogFile},
    {"--headless", nullptr, nullptr, "run the bot without a window (see --headless --help)",
     nullptr, false, Ends::No, nullptr},
    {"--help", "-h", nullptr, "show this help and exit", "show this help and exit", false,
     Ends::Help, nullptr},
    {"--version", nullptr, nullptr, "show the version and exit", "show the version and exit", false,
     Ends::Version, nullptr},
};

constexpr const char *kHeadlessSwitch = "--headless";

const char *HelpFor(const OptionRow &row, RunMode mode) {
    return mode == RunMode::Window ? row.WindowHelp : row.HeadlessHelp;
}

const OptionRow *FindOption(const std::string &name) {
    for (const OptionRow &row : kOptions)
        if (row.Name != nullptr && (name == row.Name || (row.Alias && name == row.Alias)))
            return &row;
    return nullptr;
}

const OptionRow &ChatFileRow() {
    for (const OptionRow &row : kOptions)
        if (row.Name == nullptr)
            return row;
    return kOptions[0]; // not reached: the table has the chat file's row
}

// The mode the arguments choose: "--headless" before "--", where it is not
// the value of the option before it.
RunMode ChosenMode(const std::vector<std::string> &args) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (arg == "--")
            break;
        if (arg == kHeadlessSwitch)
            return RunMode::Headless;
        const OptionRow *row = FindOption(arg);
        if (row != nullptr && row->Value != nullptr)
            ++i; // "--name --headless" names the account "--headless"
    }
    return RunMode::Window;
}

ParsedCommandLine Refuse(RunMode mode, const std::string &message) {
    ParsedCommandLine result;
    result.ExitCode = 2;
    result.Error = std::string(kProgram) + ": " + message + "\nTry '" + kProgram +
                   (mode == RunMode::Headless ? " --headless" : "") + " --help'.\n";
    return result;
}

std::string Left(const OptionRow &row) {
    if (row.Name == nullptr)
        return row.Value;
    return row.Value ? std::string(row.Name) + " " + row.Value : std::string(row.Name);
}

} // namespace

bool ValidServerArgument(const std::string &value) {
    if (value.empty() || HasControlCharacter(value) || value.find(' ') != std::string::npos)
        return false;
    const size_t colon = value.rfind(':');
    if (colon == std::string::npos)
        return true;
    if (colon == 0)
        return false;
    const std::string port = value.substr(colon + 1);
    if (port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long n = std::stol(port);
    return n >= 1 && n <= 65535;
}

std::string CommandLineHelp(RunMode mode) {
    const bool headless = mode == RunMode::Headless;
    // The synopsis: the options, then the chat file, wrapped at 80 columns.
    const std::string start =
        std::string("Usage: ") + kProgram + (headless ? std::string(" ") + kHeadlessSwitch : "");
    std::vector<std::string> words;
    for (const OptionRow &row : kOptions)
        if (row.InSynopsis && row.Name != nullptr && HelpFor(row, mode) != nullptr)
            words.push_back("[" + Left(row) + "]");
    if (HelpFor(ChatFileRow(), mode) != nullptr)
        words.push_back("[" + Left(ChatFileRow()) + "]");
    std::string text = start;
    size_t column = start.size();
    for (const std::string &word : words) {
        if (column + 1 + word.size() > 80) {
            text += "\n" + std::string(start.size(), ' ');
            column = start.size();
        }
        text += " " + word;
        column += 1 + word.size();
    }
    text += "\n";
    if (!headless)
        text += std::string("       ") + kProgram + " " + kHeadlessSwitch + " ...\n";

    text +=
        headless
            ? "\n"
              "Runs the chat bot without a window: it connects, logs on, joins its channel and\n"
              "answers, greets, bans and plays text files as the window would, and connects\n"
              "again (after 1, 2, 4 ... up to 60 seconds) when the connection is lost.\n"
              "\n"
            : "\n"
              "A chat client and chat bot for the Battle.net chat protocol.\n"
              "\n";

    // The options, their help in a column after the longest option.
    size_t width = 0;
    for (const OptionRow &row : kOptions)
        if (HelpFor(row, mode) != nullptr)
            width = std::max(width, Left(row).size());
    const std::string indent(2 + width + 2, ' ');
    for (const OptionRow &row : kOptions) {
        const char *help = HelpFor(row, mode);
        if (help == nullptr)
            continue;
        std::string left = Left(row);
        text += "  " + left + std::string(width + 2 - left.size(), ' ');
        for (const char *c = help; *c != '\0'; ++c) {
            text += *c;
            if (*c == '\n')
                text += indent;
        }
        text += "\n";
    }

    if (headless)
        text += "\n"
                "--server, --name and --password apply to this run only: the chat file keeps\n"
                "its own. The lines of the chat screen go to standard output, those of the\n"
                "whisper screen too, marked \"[whisper] \", in colour only on a terminal;\n"
                "messages go to standard error.\n"
                "SIGINT or SIGTERM stops the bot: it disconnects and, when the settings changed\n"
                "(an owner's /add, for one), saves the chat file. An owner's /close does\n"
                "the same.\n"
                "Exit status: 0 after a stop, 1 when the chat file cannot be loaded or saved\n"
                "or the log file cannot be opened, 2 for bad arguments.\n"
                "\n"
                "As a systemd user service, a bot runs ~/.config/VelmoChat/bots/NAME.cht:\n"
                "  systemctl --user enable --now velmochat-bot@NAME\n"
                "restarts it after a failure and stops it with SIGTERM; its lines go to the\n"
                "journal (journalctl --user -u velmochat-bot@NAME). See velmochat(1).\n";
    return text;
}

ParsedCommandLine ParseCommandLine(const std::vector<std::string> &args,
                                   std::optional<RunMode> forcedMode) {
    const RunMode mode = forcedMode.value_or(ChosenMode(args));
    CommandLineOptions options;
    options.Mode = mode;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            if (std::string why = ChatFileRow().Set(options, arg); !why.empty())
                return Refuse(mode, why);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // "--name NAME" or "--name=NAME".
        const size_t eq = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
        const std::string name = eq == std::string::npos ? arg : arg.substr(0, eq);
        const OptionRow *row = FindOption(name);
        if (row == nullptr)
            return Refuse(mode, "unknown option " + arg);
        if (row->Value == nullptr && eq != std::string::npos)
            return Refuse(mode, name + " takes no value");
        if (name == kHeadlessSwitch)
            continue; // it has chosen the mode already
        if (HelpFor(*row, mode) == nullptr)
            return Refuse(mode, name + (mode == RunMode::Window ? " works only with --headless"
                                                                : " works only in the window"));
        if (row->Value == nullptr) {
            ParsedCommandLine ended;
            if (row->End == Ends::Help) {
                ended.Output = CommandLineHelp(mode);
                return ended;
            }
            if (row->End == Ends::Version) {
                ended.Output = std::string(kProgramName) + " " + kProgramVersion + "\n";
                return ended;
            }
            if (row->Set != nullptr)
                row->Set(options, std::string());
            continue;
        }
        std::string value;
        if (eq != std::string::npos) {
            value = arg.substr(eq + 1);
        } else {
            if (i + 1 >= args.size())
                return Refuse(mode, name + " needs a value");
            value = args[++i];
        }
        // Every value goes out in a protocol line that a CR or LF would end early.
        if (HasControlCharacter(value))
            return Refuse(mode, name + " cannot hold a control character");
        if (std::string why = row->Set(options, value); !why.empty())
            return Refuse(mode, why);
    }
    ParsedCommandLine result;
    result.Options = std::move(options);
    return result;
}

} // namespace velmo
