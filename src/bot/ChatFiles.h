// The bot's data on disk: defaults, the chat file and its list files.
//
// A chat file ("*.cht") is the 8200-byte settings record. Its lists lie
// beside it in plain text files whose names start with the data-file prefix
// (see DataFilePrefix): for /home/ann/bots/Mybot.cht the phrases are in
// /home/ann/bots/MYBOTphrase.txt.
//
// The response engine and the owner commands are TBotEngine (bot/BotEngine.h).
#pragma once

#include "bot/ChatDefs.h"
#include "platform/Paths.h" // ProgramDirectory: directory of the running executable, with "/"

#include <string>
#include <string_view>
#include <vector>

namespace velmo {

inline constexpr const char *kUnableToSaveChatFiles = "Unable to save Chat files";
inline constexpr const char *kUnableToOpenChatFiles = "Unable to open Chat files";

// What loading and saving touch outside the bot's data: the chat component's
// log-on data, the connection's address, and a few things of the main window.
// Implemented by the main window (and by the headless runner). Window thread.
class ChatFilesHost {
  public:
    virtual ~ChatFilesHost() = default;
    // The chat component's (interpreter's) user name and password.
    virtual std::string UserName() const = 0;
    virtual void SetUserName(const std::string &name) = 0;
    virtual std::string Password() const = 0;
    virtual void SetPassword(const std::string &password) = 0;
    // The connection's server address.
    virtual std::string Address() const = 0;
    virtual void SetAddress(const std::string &address) = 0;
    // Turns the main window's pop-up hints on or off.
    virtual void ApplyShowHints(bool show) = 0;
    // Shows the tool strip (true, as btnTools does) or minimises it (false, as btnMinimize).
    virtual void ShowToolBar(bool show) = 0;
    // Applies the colour fields to the main window and every open whisper window.
    virtual void ApplyColors(const TChatSettings &settings) = 0;
    // A modal message box with a fixed text.
    virtual void ShowMessage(const std::string &text) = 0;
};

// Fills the record with the defaults; both screen fonts become defaultFont
// (the front-end passes its button font). The reserved area at 0x110E is
// zeroed; the reserved bytes at 0x921 and 0x1010 and AwayReason are left as
// they are. Touches no list.
void ResetToDefaults(TChatSettings &settings, const TChatFont &defaultFont);

// Replaces ChannelList by the 19 default channels.
void LoadDefaultChannels(TBotData &data);
const std::vector<std::string> &DefaultChannels();

// The data-file prefix of a chat file: its directory unchanged, then its file
// name with every "*" removed, cut before the name's first ".", upper-cased
// (ASCII). Both "/" and "\" end the directory part, so a Windows-style path
// gives the format's names too: "C:\Bots\Mybot.cht" -> "C:\Bots\MYBOT".
std::string DataFilePrefix(const std::string &chatFilePath);

// Writes the list files and then the chat file (each replaced atomically).
// Copies the host's user name, password and address into the record and sets
// Version first. On failure shows "Unable to save Chat files" and returns
// false; the files written before the failure stay written.
bool SaveChatFiles(TBotData &data, const std::string &chatFilePath, ChatFilesHost &host);

// Reads the chat file and the list files that exist (each found by its exact
// name, else by its name without regard to case). On failure shows "Unable
// to open Chat files" and returns false, keeping whatever was read before.
// ApplyColors runs last in both cases.
bool LoadChatFiles(TBotData &data, const std::string &chatFilePath, ChatFilesHost &host);

// --- pieces of the above, for the tests and the fuzz target ---

// The lines of a list file: CR LF, a lone CR and a lone LF each end a line;
// a last line without an ending counts; an empty text gives no lines.
std::vector<std::string> SplitListText(std::string_view text);
// A list file's text: every entry followed by CR LF.
std::string JoinListText(const std::vector<std::string> &lines);

// Compares two stored strings as length-prefixed strings: byte by byte
// (unsigned), a proper prefix being smaller.
bool ShortStringLess(std::string_view a, std::string_view b);

// Brings a record written by an older version up to date (by its Version).
void UpgradeSettings(TChatSettings &settings);

// The path of an existing list file: prefix + name if that exists, else the
// first file in the same directory whose name matches without regard to
// case; "" when there is none.
std::string FindListFile(const std::string &prefix, const std::string &name);

} // namespace velmo
