// TfrmChat: everything the main window does, without a toolkit.
//
// It owns the connection (ChatInterface), the interpreter (bcChat), the bot's
// data, the bot engine, the text-file player with Timer1 and the persistence
// flows, and shows everything through a ChatView. A front-end builds one
// TfrmChat over its view and calls the handlers below when the user acts.
//
// The implementation is split by concern:
//   ChatForm.cpp        start-up, WriteLine, connect, log on, send, keys,
//                       scroll-back, the connection's events
//   ChatFormEvents.cpp  the seventeen interpreter events
//   ChatFormUsers.cpp   the user lists, squelch list and selections
//   ChatFormHosts.cpp   what the engine, the player and persistence see
//   UserCommands.cpp    the list and screen commands, join, who, away
//   WhisperWindows.cpp  the whisper windows and their routing
//   Macros.cpp          the macro keys and the macro dialog's edits
//
// Window thread only.
#pragma once

#include "bot/BotEngine.h"
#include "bot/ChatDefs.h"
#include "client/ChatFormHosts.h"
#include "client/ChatView.h"
#include "client/GameLaunch.h"
#include "client/Macros.h"
#include "client/Persistence.h"
#include "client/TextFilePlayer.h"
#include "client/UserCommands.h"
#include "client/UserList.h"
#include "client/WhisperWindows.h"
#include "net/ChatInterface.h"
#include "platform/EventLoop.h"
#include "protocol/Interpreters.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

struct TfrmChatOptions {
    // The connection to own; null gives a real TChatInterface (tests pass a
    // stand-in).
    std::unique_ptr<TChatInterface> Connection;
    // The settings file; empty gives Persistence::DefaultSettingsFile().
    std::string SettingsFile;
    // What starts browsers and programs; null gives a SystemShell (tests pass
    // a recording stand-in). Must outlive the window.
    Shell *Desktop = nullptr;
};

class TfrmChat final : public UserListModel {
  public:
    static constexpr uint16_t kDefaultPort = 6112;

    // Runs FormCreate. view must outlive the window.
    TfrmChat(EventLoop &loop, ChatView &view, TfrmChatOptions options = {});
    ~TfrmChat() override;
    TfrmChat(const TfrmChat &) = delete;
    TfrmChat &operator=(const TfrmChat &) = delete;

    // --- owned parts ---------------------------------------------------------------
    TChatInterface &ChatInterface() { return *chatInterface_; }
    const TChatInterface &ChatInterface() const { return *chatInterface_; }
    TVantor &bcChat() { return bcChat_; }
    TBotData &BotData() { return botData_; }
    const TBotData &BotData() const { return botData_; }
    TChatSettings &ChatSettings() { return botData_.ChatSettings; }
    const TChatSettings &ChatSettings() const { return botData_.ChatSettings; }
    TBotEngine &Engine() { return engine_; }
    TextFilePlayer &Player() { return player_; }
    Persistence &Files() { return persistence_; }
    ChatView &View() { return view_; }
    // What this mode does its own way (see SessionHost): the window's answers
    // unless another has been set. host must outlive its use; nullptr puts
    // the window's back.
    SessionHost &Session() { return *session_; }
    void SetSessionHost(SessionHost *host) { session_ = host ? host : &windowSession_; }
    TUserCommands &Commands() { return commands_; }
    TWhisperWindows &Whispers() { return whispers_; }
    const TWhisperWindows &Whispers() const { return whispers_; }

    // --- run-time state (read by the other parts of the window) -------------------------
    std::string BotName;                  // own name in echo lines; the server's unique name
    std::string CurrentChannel;           // channel the client is in
    int UserCount = 0;                    // users listed for CurrentChannel
    std::vector<std::string> SquelchList; // names the server reported squelched
    bool AwayMode = false;
    const TUserList &lstUser() const { return lstUser_; }
    // The channel caption: CurrentChannel + " (" + UserCount + ")".
    std::string ChannelCaption() const;

    // Host and port of the server, "host" or "host:port" (port 6112 when none
    // is given), into the connection's Address and Port.
    void SetServer(const std::string &server);
    // The same the other way round: Address, with ":" + Port unless it is 6112.
    std::string Server() const;
    // A server given on the command line: this session connects there, but
    // the chat file's Server field keeps its own value (a save never writes
    // the override into it, and a chat file loaded later does not replace it).
    void SetSessionServer(const std::string &server);
    // The server the chat file holds: the value kept aside while a session
    // server is in force, else Server().
    std::string StoredServer() const;
    // A chat file's server arrives (loaded, New): under a session server it is
    // only kept aside.
    void SetStoredServer(const std::string &server);

    // --- window --------------------------------------------------------------------------
    // The window's first show: reads the settings file and the last chat file.
    void FormShow();
    // Reads the send queue's flood quota from the settings file's [Flood]
    // section (FormShow does; the headless bot calls it at its start).
    void LoadFloodSettings();
    // The window is asked to close (Exit, btnExit, Esc, the close box). false:
    // the user cancelled and the window stays open. true: the close has been
    // carried out (settings saved as asked) and the front-end may go away.
    bool FormCloseQuery();

    // One line of up to three texts, each in its own colour, on a screen, in
    // that screen's font and background.
    void WriteLine(ScreenId screen, const std::string &text1, const std::string &text2,
                   const std::string &text3, TColor color1, TColor color2, TColor color3);
    void WriteLine(ScreenId screen, const std::string &text1, TColor color1) {
        WriteLine(screen, text1, {}, {}, color1, 0, 0);
    }
    void FocusEntry() { view_.FocusEntry(); }
    // Gives the view the colours of ChatSettings.
    void ApplyColors();

    // --- buttons and menu items ------------------------------------------------------------
    void btnConnectClick(); // also Connect1 (F4)
    void btnLogonClick();   // also Logon1 (F5)
    void btnSendClick();    // also Enter in edEntry
    void btnWhisperClick();
    void btnEmoteClick();
    void btnExitClick(); // also Exit1
    void btnChatUpClick();
    void btnChatDownClick();
    void btnWhisperUpClick();
    void btnWhisperDownClick();
    void ClearChatScreen1Click();    // Ctrl+E
    void ClearWhisperScreen1Click(); // Ctrl+W

    // "&File": the chat file's New, Save, Save As and Open, and the text-file
    // player's Open, which loads a file without playing it.
    void New1Click();           // NewChatFile
    void SaveConfig1Click();    // F2, SaveChatFile
    void SaveAs1Click();        // Ctrl+F2, SaveChatFileAs
    void Open1Click();          // F3, OpenChatFile
    void OpenBatchFile1Click(); // Ctrl+F3, BatchOpenDialog then LoadTextFile

    // Connecting dialog.
    void btnCancelClick();
    // Whether the dialog may close now (the allow-close flag).
    bool ConnectingCloseAllowed() const { return allowClose_; }

    // Keys: FormKeyDown sees every key first; edEntryKeyDown then sees the keys
    // typed into edEntry and returns true for those it swallows.
    void FormKeyDown(const KeyPress &key);
    bool edEntryKeyDown(const KeyPress &key);

    // --- the connection's events -----------------------------------------------------------
    void ChatInterfaceConnect();
    void ChatInterfaceDisconnect();
    void ChatInterfaceLogin();
    void ChatInterfaceSendError();
    void ChatInterfaceDataReceived(const std::string &DataString);
    void ChatInterfaceConnectionLost();

    // --- the interpreter's events ----------------------------------------------------------
    void bcChatTalk(const std::string &User, const std::string &Mess);
    void bcChatWhisper(const std::string &User, const std::string &Mess);
    void bcChatWhisperSent(const std::string &User, const std::string &Mess);
    void bcChatShowUser(const std::string &User, const std::string &Flags,
                        const std::string &UserType);
    void bcChatInfo(const std::string &Mess);
    void bcChatJoin(const std::string &User, const std::string &Flags, const std::string &UserType);
    void bcChatLeave(const std::string &User, const std::string &Flags,
                     const std::string &UserType);
    void bcChatBroadcast(const std::string &Mess);
    void bcChatChannel(const std::string &Mess);
    void bcChatUserFlags(const std::string &User, const std::string &Flags);
    void bcChatChannelFull(const std::string &Mess);
    void bcChatChanNotExist(const std::string &Mess);
    void bcChatRestricted(const std::string &Mess);
    void bcChatError(const std::string &Mess);
    void bcChatEmote(const std::string &User, const std::string &Mess);
    void bcChatUniqueName(const std::string &User);
    void bcChatUnHandled(const std::string &Mess);

    // --- whisper routing and selections -------------------------------------------------------
    // The screen of the last open whisper window whose partner is name (any
    // case); none while no window is open.
    std::optional<ScreenId> FindWhisperWindow(const std::string &name) const;
    // The selected lstUser entry, else the selected lstDef entry, else "".
    std::string SelectedUserName() const;
    // The selected lstDef entry, else the selected lstUser entry, else "" (the
    // commands that act on "the selected user").
    std::string SelectedName() const;
    // The custom user list (lstDef) was replaced.
    void CustomUserListChanged() { view_.CustomListReset(); }

    // --- UserListModel (the view paints lstUser and lstDef from this) ----------------------
    const std::vector<std::string> &UserItems() const override { return lstUser_.Items(); }
    int UserIcon(size_t index) const override;
    bool ChatIcons() const override;
    const std::vector<std::string> &CustomItems() const override { return botData_.CustomUserList; }

    // The settings changed (account logging, editors): SettingsChanged of the
    // persistence flows.
    void SetSettingsChanged() { persistence_.SettingsChanged = true; }

    // --- the web, the launch window, help and about (ChatFormWeb.cpp) -----------------------
    void SendURL1Click(); // mnuUser: the send dialog for the selected lstUser entry
    void SendURL2Click(); // mnuUserDef: the same for the selected lstDef entry
    // The send dialog's Ok: sends the peer URL line to target and reports it.
    // Returns why the address was refused (nothing sent), empty when sent.
    std::string SendUrl(const std::string &target, const std::string &typed);
    void btnLaunchClick();
    void btnToolsClick();    // shows the tool strip
    void btnMinimizeClick(); // minimises it
    // Shows or minimises the tool strip and keeps the choice in ShowToolBar
    // (saved with the chat file, but not a change that asks to be saved); the
    // buttons then give the entry line the focus, a loaded chat file does not.
    void ShowToolStrip(bool show);
    void Image1Click();   // also Label1: the service's web site
    void btnHelpClick();  // also Help1 (F1)
    void btnAboutClick(); // also About1
    // The launch window's pictures.
    GameLauncher &Launcher() { return launcher_; }
    Shell &Desktop() { return *desktop_; }

  private:
    // The chat file's server while a session server is in force.
    std::optional<std::string> storedServer_;
    friend class TfrmChatBotHost;
    friend class TfrmChatWindowSession;
    friend class TfrmChatPlayerHost;
    friend class TfrmChatFilesHost;
    friend class TfrmChatPersistenceHost;

    void FormCreate();
    void BindEvents();
    TChatFont FallbackFont() const;
    TChatFont DefaultFont() const;
    // The connect button's action while connected: disconnect and show it.
    void DisconnectAction();
    // A log-on the server refused: the message box, then disconnect.
    void LogonRefused();
    // Rejoin CurrentChannel after this client was kicked.
    void RejoinAfterKick();
    bool IsKickOfBot(const std::string &Mess) const;
    void AccountReport(const std::string &Mess);
    void ShowChannelCaption();
    void ClearUserList();
    // The squelch flag of a 1001 or 1009 line decides whether User is in SquelchList.
    void SquelchFromFlags(const std::string &User, const std::string &Flags);
    // The macro and name keys (Ctrl+Alt+A..Z, Alt+N); selectedName as taken
    // by FormKeyDown.
    void MacroKeys(const KeyPress &key, const std::string &selectedName);
    void MoveSelection(int step);
    int ListCount(ListId list) const;
    void ShowHistory(ScreenId screen);
    void HideHistory(ScreenId screen);

    EventLoop &loop_;
    ChatView &view_;
    // Declared in this order so that each part is destroyed before what it uses.
    std::unique_ptr<TChatInterface> chatInterface_;
    TVantor bcChat_;
    TBotData botData_;
    TfrmChatBotHost botHost_;
    TfrmChatWindowSession windowSession_;
    SessionHost *session_ = &windowSession_;
    TfrmChatPlayerHost playerHost_;
    TfrmChatPersistenceHost persistenceHost_;
    TBotEngine engine_;
    TextFilePlayer player_;
    Persistence persistence_;
    TUserCommands commands_{*this};
    TWhisperWindows whispers_{*this};
    TMacros macros_{*this};
    std::unique_ptr<Shell> ownDesktop_;
    Shell *desktop_;
    GameLauncher launcher_;

    TUserList lstUser_;
    bool allowClose_ = false;
    // Set by the server's 2010 line; until then an uncoded "Login failed." is a
    // refused log-on.
    bool uniqueNameSeen_ = false;
    bool refusingLogon_ = false;
};

} // namespace velmo
