// The main window's persistent state: the settings file "VelmoChat.ini"
// (window layout, the text-file player's file and user, the last chat file),
// the File menu's New / Open / Save / Save As, the question before unsaved
// changes are lost, and the close sequence.
//
// The settings file is read once, at the main window's first show
// (LoadWindowSettings), and written once, as the last step of closing
// (SaveWindowSettings). Every other setting lives in the chat file and its list
// files (bot/ChatFiles.h).
//
// Everything outside this object (the window's sizes, the status bar, message
// boxes, questions, file dialogs, the whisper windows) goes through
// PersistenceHost, which TfrmChat implements; tests use a fake.
//
// Window thread only.
#pragma once

#include "client/ChatView.h"
#include "client/TextFilePlayer.h"

#include <string>

namespace velmo {

struct TBotData;     // bot/ChatDefs.h
struct TChatFont;    // bot/ChatDefs.h
class ChatFilesHost; // bot/ChatFiles.h

// SaveDialog (asks before overwriting, the folder must exist) and OpenDialog
// (existing files only).
inline constexpr FileDialogSpec kChatFileDialog{"Chat Files (*.cht)|*.cht", "cht"};

// What the persistence flows need from the main window.
class PersistenceHost {
  public:
    virtual ~PersistenceHost() = default;
    // The bot's data, and what LoadChatFiles / SaveChatFiles touch outside it.
    virtual TBotData &BotData() = 0;
    virtual ChatFilesHost &FilesHost() = 0;
    // The font ResetToDefaults gives both screens (btnConnect's font).
    virtual TChatFont DefaultFont() const = 0;
    // The window's bounds, the whisper screen's and lstDef's heights and
    // pnlUser's width, as the view has them now (the view may adjust a value
    // it is given, so LoadWindowSettings reads them back).
    virtual TWindowLayout WindowLayout() const = 0;
    virtual void SetWindowLayout(const TWindowLayout &layout) = 0;
    // StatusBar1: panel 1 shows the current chat file.
    virtual void SetStatusText(int panel, const std::string &text) = 0;
    virtual void ShowMessage(const std::string &text) = 0;
    virtual TAnswer AskYesNoCancel(const std::string &text) = 0;
    // false when cancelled; path holds the chosen file.
    virtual bool OpenFileDialog(const FileDialogSpec &dialog, std::string &path) = 0;
    virtual bool SaveFileDialog(const FileDialogSpec &dialog, std::string &path) = 0;
    // New: bcChat.UserName, bcChat.Password and ChatInterface.Address.
    virtual void SetLogonData(const std::string &userName, const std::string &password,
                              const std::string &address) = 0;
    // CustomUserList (the items of lstDef) was replaced.
    virtual void CustomUserListChanged() = 0;
    // Closes every open whisper window (each removes itself from the list).
    virtual void CloseWhisperWindows() = 0;
    // Seeds the engine's random generator from the clock (once, at first show).
    virtual void SeedRandom() = 0;
};

class Persistence {
  public:
    // The literal LastFile holds when there is no current chat file.
    static constexpr const char *kNoFile = "ERROR";

    // host and player must outlive this object. settingsFile: the path of the
    // settings file; empty = DefaultSettingsFile().
    Persistence(PersistenceHost &host, TextFilePlayer &player, std::string settingsFile = {});

    // Where "VelmoChat.ini" lives: beside the executable when that directory
    // can be written, else $XDG_CONFIG_HOME/VelmoChat/VelmoChat.ini.
    static std::string DefaultSettingsFile();
    const std::string &SettingsFile() const { return settingsFile_; }

    // Full path of the current chat file, or "ERROR" for none ("" before the
    // first show).
    std::string LastFile;
    // The configuration in memory differs from the current chat file (or there
    // is none). Every editor of the configuration sets it.
    bool SettingsChanged = false;
    // LastFile names a chat file (is neither "ERROR" nor empty).
    bool HasChatFile() const;
    // A chat file for the first show to open instead of the one the settings
    // file names (the command line's). Set it before the first show.
    std::string StartChatFile;

    // The main window's first show: applies the layout, then LoadSession with
    // StartChatFile (when set) and the lenient rule. Runs once; later calls do
    // nothing.
    void LoadWindowSettings();

    // What LoadSession does when the chat file cannot be loaded.
    enum class ChatFileRule {
        // The window: the message has been shown and the session goes on with
        // what was read (F2 then writes the configuration in memory).
        Lenient,
        // The headless bot: the session does not start. A bot must not run,
        // and later save, a configuration it did not read.
        Required,
    };
    enum class SessionLoad { Loaded, NoChatFile, Failed };
    // The start of a session, for the window's first show and the headless
    // start alike: reads the text-file player's file (loaded, not played) and
    // the last chat file's name from the settings file, loads chatFile
    // instead of the last one when given (a failure leaves no current chat
    // file, as a failed Open does), clears LastRandomName and seeds the bot
    // engine. Without any chat file the defaults stay and count as changed.
    // With ChatFileRule::Required a failed load returns Failed at once.
    SessionLoad LoadSession(const std::string &chatFile, ChatFileRule rule);
    // The last step of closing. Shows "Unable to write to " + path and returns
    // false when the file cannot be written.
    bool SaveWindowSettings();

    // "Save changes to Chat file?" while SettingsChanged, else No without asking.
    TAnswer AskToSaveChanges();
    void NewChatFile();    // New1
    void OpenChatFile();   // Open1 (F3)
    void SaveChatFile();   // SaveConfig1 (F2)
    void SaveChatFileAs(); // SaveAs1 (Ctrl+F2)
    // What Open does once a file has been chosen: loads the chat file at path;
    // on success LastFile = path and SettingsChanged false, on failure (the
    // message has been shown) LastFile "ERROR" and SettingsChanged true. lstDef
    // is refreshed, and panel 1 shows LastFile when there is a chat file.
    // Returns whether the file was loaded.
    bool OpenChatFilePath(const std::string &path);
    // OpenBatchFile1 (Ctrl+F3): BatchOpenDialog, then LoadTextFile; does not play.
    void OpenTextFile();

    // Closing the main window (Exit, btnExit, Escape, the close box). Returns
    // false when the user cancelled (the window stays open, nothing changed);
    // true when the close has been carried out: the chat file saved if asked,
    // the player stopped, the whisper windows closed and the settings file
    // written (a write failure is reported and the close still completes).
    bool CloseMainWindow();

  private:
    // OpenChatFilePath without the status panel.
    bool LoadChatFile(const std::string &path);

    PersistenceHost &host_;
    TextFilePlayer &player_;
    std::string settingsFile_;
    bool settingsLoaded_ = false; // LoadWindowSettings ran
    bool closed_ = false;         // CloseMainWindow completed
};

} // namespace velmo
