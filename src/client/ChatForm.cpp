// TfrmChat: start-up, WriteLine, connecting, logging on, sending, the keys,
// the scroll-back views and the connection's events.
#include "client/ChatForm.h"

#include "bot/ChatFiles.h"
#include "platform/ProfileFile.h"
#include "platform/Version.h"
#include "protocol/FloodQuota.h"

#include <charconv>

namespace velmo {

namespace {

constexpr const char *kCR = "\r";

} // namespace

TfrmChat::TfrmChat(EventLoop &loop, ChatView &view, TfrmChatOptions options)
    : loop_(loop), view_(view),
      chatInterface_(options.Connection ? std::move(options.Connection)
                                        : std::make_unique<TChatInterface>(loop)),
      bcChat_(loop), botHost_(*this), windowSession_(*this), playerHost_(*this),
      persistenceHost_(*this), engine_(botData_, botHost_), player_(loop, playerHost_),
      persistence_(persistenceHost_, player_, std::move(options.SettingsFile)),
      ownDesktop_(options.Desktop ? nullptr : std::make_unique<SystemShell>()),
      desktop_(options.Desktop ? options.Desktop : ownDesktop_.get()),
      launcher_(
          *desktop_,
          [this] { return RegistryFile::BesideSettings(persistence_.SettingsFile()).Path(); },
          [this](const std::string &text) { view_.ShowMessage(text); }) {
    BindEvents();
    view_.AttachUserList(*this);
    FormCreate();
}

TfrmChat::~TfrmChat() {
    // Nothing may call back into a window that is going away.
    TChatInterface &ci = *chatInterface_;
    ci.OnConnect = nullptr;
    ci.OnDisconnect = nullptr;
    ci.OnLogin = nullptr;
    ci.OnSendError = nullptr;
    ci.OnDataReceived = nullptr;
    ci.OnConnectionLost = nullptr;
    ci.ShowMessage = nullptr;
    bcChat_.ChatInterface = nullptr;
}

void TfrmChat::BindEvents() {
    TChatInterface &ci = *chatInterface_;
    ci.NoLineFeed = true;
    ci.NoReturn = true;
    ci.Port = kDefaultPort;
    ci.OnConnect = [this] { ChatInterfaceConnect(); };
    ci.OnDisconnect = [this] { ChatInterfaceDisconnect(); };
    ci.OnLogin = [this] { ChatInterfaceLogin(); };
    ci.OnSendError = [this] { ChatInterfaceSendError(); };
    ci.OnDataReceived = [this](const std::string &s) { ChatInterfaceDataReceived(s); };
    ci.OnConnectionLost = [this] { ChatInterfaceConnectionLost(); };
    ci.ShowMessage = [this](const std::string &text) { view_.ShowMessage(text); };

    bcChat_.ChatInterface = &ci;
    bcChat_.SetFloodInterval(1500);
    bcChat_.UserName = "Guest";
    bcChat_.OnTalk = [this](const std::string &u, const std::string &m) { bcChatTalk(u, m); };
    bcChat_.OnWhisper = [this](const std::string &u, const std::string &m) { bcChatWhisper(u, m); };
    bcChat_.OnWhisperSent = [this](const std::string &u, const std::string &m) {
        bcChatWhisperSent(u, m);
    };
    bcChat_.OnShowUser = [this](const std::string &u, const std::string &f, const std::string &t) {
        bcChatShowUser(u, f, t);
    };
    bcChat_.OnInfo = [this](const std::string &m) { bcChatInfo(m); };
    bcChat_.OnJoin = [this](const std::string &u, const std::string &f, const std::string &t) {
        bcChatJoin(u, f, t);
    };
    bcChat_.OnLeave = [this](const std::string &u, const std::string &f, const std::string &t) {
        bcChatLeave(u, f, t);
    };
    bcChat_.OnBroadcast = [this](const std::string &m) { bcChatBroadcast(m); };
    bcChat_.OnChannel = [this](const std::string &m) { bcChatChannel(m); };
    bcChat_.OnUserFlags = [this](const std::string &u, const std::string &f) {
        bcChatUserFlags(u, f);
    };
    bcChat_.OnChannelFull = [this](const std::string &m) { bcChatChannelFull(m); };
    bcChat_.OnChanNotExist = [this](const std::string &m) { bcChatChanNotExist(m); };
    bcChat_.OnRestricted = [this](const std::string &m) { bcChatRestricted(m); };
    bcChat_.OnError = [this](const std::string &m) { bcChatError(m); };
    bcChat_.OnEmote = [this](const std::string &u, const std::string &m) { bcChatEmote(u, m); };
    bcChat_.OnUniqueName = [this](const std::string &u) { bcChatUniqueName(u); };
    bcChat_.OnUnHandled = [this](const std::string &m) { bcChatUnHandled(m); };
}

TChatFont TfrmChat::FallbackFont() const {
    TChatFont font;
    font.PixelsPerInch = 96;
    font.Height = -11;
    font.Name = "MS Sans Serif";
    font.Size = 8;
    return font;
}

TChatFont TfrmChat::DefaultFont() const {
    TChatFont font = FallbackFont();
    view_.GetButtonFont(font);
    return font;
}

void TfrmChat::FormCreate() {
    // The text-file player starts empty and stopped; away mode is off.
    player_.BatchUser.clear();
    player_.BatchFile.clear();
    player_.BatchIndex = 0;
    player_.TickCount = 0;
    player_.BatchPlaying = false;
    player_.BatchLines.clear();
    AwayMode = false;

    // The configuration's defaults, until a chat file is loaded.
    ResetToDefaults(botData_.ChatSettings, DefaultFont());

    // Hints as the defaults say, the caption with the version, no users yet
    // and "Not Connected" in the status bar.
    view_.SetShowHints(ChatSettings().ShowHints());
    view_.SetCaption(std::string(kProgramName) + " Version " + kProgramVersion);
    UserCount = 0;
    view_.SetStatusText(0, "Not Connected");

    // The controls that need a connection or a log-on start disabled.
    for (Control c :
         {Control::btnLogon, Control::btnChannel, Control::btnWho, Control::btnText,
          Control::btnAway, Control::btnSend, Control::btnEmote, Control::btnWhisper,
          Control::Logon1, Control::Join1, Control::ListUsersinChannel1, Control::TextFile1})
        view_.SetEnabled(c, false);
    view_.SetVisible(Control::Image1, false);
    view_.SetVisible(Control::Label1, false);
    view_.SetVisible(Control::btnChatDown, false);
    view_.SetVisible(Control::btnWhisperDown, false);

    // The lists: squelch and icon lists empty, the bot's lists empty with
    // 26 macro slots, the default channels.
    SquelchList.clear();
    lstUser_.Clear();
    botData_.MacroList.assign(TBotData::kMacroCount, std::string());
    LoadDefaultChannels(botData_);

    // No channel yet; until the server names this client, its own name in
    // echo lines is the log-on name.
    CurrentChannel.clear();
    BotName = bcChat_.UserName;

    // Where a fresh configuration connects to; a chat file or --server replace it.
    SetServer(ChatSettings().Server());
    ApplyColors();
}

void TfrmChat::SetServer(const std::string &server) {
    std::string host = server;
    uint16_t port = kDefaultPort;
    const size_t colon = server.rfind(':');
    if (colon != std::string::npos) {
        unsigned value = 0;
        const char *first = server.data() + colon + 1;
        const char *last = server.data() + server.size();
        const auto [ptr, ec] = std::from_chars(first, last, value);
        if (ec == std::errc() && ptr == last && first != last && value >= 1 && value <= 65535) {
            host = server.substr(0, colon);
            port = static_cast<uint16_t>(value);
        }
    }
    chatInterface_->Address = host;
    chatInterface_->Port = port;
}

void TfrmChat::SetSessionServer(const std::string &server) {
    if (!storedServer_)
        storedServer_ = Server();
    SetServer(server);
}

std::string TfrmChat::StoredServer() const {
    return storedServer_ ? *storedServer_ : Server();
}

void TfrmChat::SetStoredServer(const std::string &server) {
    if (storedServer_)
        *storedServer_ = server;
    else
        SetServer(server);
}

std::string TfrmChat::Server() const {
    const TChatInterface &ci = *chatInterface_;
    if (ci.Port == kDefaultPort)
        return ci.Address;
    return ci.Address + ":" + std::to_string(ci.Port);
}

void TfrmChat::FormShow() {
    LoadFloodSettings();
    persistence_.LoadWindowSettings();
}

void TfrmChat::LoadFloodSettings() {
    bcChat_.SetFloodQuota(ReadFloodQuota(ProfileFile(persistence_.SettingsFile())));
}

bool TfrmChat::FormCloseQuery() {
    return persistence_.CloseMainWindow();
}

void TfrmChat::WriteLine(ScreenId screen, const std::string &text1, const std::string &text2,
                         const std::string &text3, TColor color1, TColor color2, TColor color3) {
    const TChatSettings &s = ChatSettings();
    const bool chat = screen == ScreenId::ChatScreen;
    const TChatFont font = chat ? s.ChatFont() : s.WhisperFont();
    const TColor background = chat ? s.ChatBackground() : s.WhisperBackground();
    view_.WriteLine(screen, text1, text2, text3, color1, color2, color3, font, background);
}

void TfrmChat::ApplyColors() {
    const TChatSettings &s = ChatSettings();
    TWindowColors colors;
    colors.UserListColor = s.UserListColor();
    colors.UserListBackground = s.UserListBackground();
    colors.CustomUserColor = s.CustomUserColor();
    colors.CustomUserBackground = s.CustomUserBackground();
    colors.EntryColor = s.EntryColor();
    colors.EntryBackground = s.EntryBackground();
    colors.ChatBackground = s.ChatBackground();
    colors.WhisperBackground = s.WhisperBackground();
    view_.ApplyColors(colors);
    whispers_.ApplyColors();
}

// --- connecting -----------------------------------------------------------------------

void TfrmChat::btnConnectClick() {
    TChatInterface &ci = *chatInterface_;
    if (ci.Connecting())
        return;
    if (ci.Connected()) {
        DisconnectAction();
        return;
    }
    view_.ShowConnecting("(" + ci.Address + ")");
    allowClose_ = false;
    view_.SetWindowEnabled(false);
    const bool ok = ci.Connect();
    if (ok) {
        view_.SetWindowEnabled(true);
        view_.SetDown(Control::btnConnect, true);
        WriteLine(ScreenId::ChatScreen, "Connected.", ChatSettings().InfoColor());
        view_.SetStatusText(0, "VelmoChat Connected");
    } else {
        view_.SetDown(Control::btnConnect, false);
        WriteLine(ScreenId::ChatScreen, "Failed to connect.", ChatSettings().InfoColor());
    }
    view_.SetWindowEnabled(true);
    allowClose_ = true;
    view_.AllowConnectingClose();
    view_.CloseConnecting();
}

void TfrmChat::DisconnectAction() {
    chatInterface_->Disconnect(); // raises OnDisconnect
    view_.SetDown(Control::btnConnect, false);
    WriteLine(ScreenId::ChatScreen, "Disconnected.", ChatSettings().InfoColor());
    view_.SetStatusText(0, "Not Connected");
    ClearUserList();
    view_.SetChannelText({});
}

void TfrmChat::btnCancelClick() {
    chatInterface_->CancelConnect();
    allowClose_ = true;
    view_.AllowConnectingClose();
    view_.CloseConnecting();
}

// --- logging on -----------------------------------------------------------------------

void TfrmChat::btnLogonClick() {
    TChatInterface &ci = *chatInterface_;
    const TColor info = ChatSettings().InfoColor();
    if (!ci.Connected()) {
        WriteLine(ScreenId::ChatScreen, "Not connected, connect before logging on.", info);
        return;
    }
    if (ci.LoggedIn()) {
        WriteLine(ScreenId::ChatScreen, "Already logged on.", info);
        FocusEntry();
        return;
    }
    if (bcChat_.Logon()) {
        view_.SetStatusText(0, "VelmoChat Logged On");
        FocusEntry();
    } else {
        WriteLine(ScreenId::ChatScreen, "Log on failed", info);
    }
}

// --- the connection's events -------------------------------------------------------------

void TfrmChat::ChatInterfaceConnect() {
    // A new connection: the server has not named us yet.
    uniqueNameSeen_ = false;
    view_.SetEnabled(Control::btnLogon, true);
    view_.SetEnabled(Control::Logon1, true);
}

void TfrmChat::ChatInterfaceDisconnect() {
    // Whatever still waits to be sent belonged to this connection.
    bcChat_.ConnectionClosed();
    view_.SetEnabled(Control::btnLogon, false);
    view_.SetDown(Control::btnConnect, false);
    view_.SetDown(Control::btnAway, false);
    AwayMode = false;
    player_.StopPlaying();
    for (Control c : {Control::btnAway, Control::Logon1, Control::btnChannel, Control::btnEmote,
                      Control::btnWho, Control::btnSend, Control::btnWhisper, Control::btnText,
                      Control::Join1, Control::ListUsersinChannel1, Control::TextFile1})
        view_.SetEnabled(c, false);
    view_.SetVisible(Control::Image1, false);
    view_.SetVisible(Control::Label1, false);
    session_->Disconnected();
}

void TfrmChat::ChatInterfaceLogin() {
    for (Control c : {Control::btnChannel, Control::btnAway, Control::btnWho, Control::btnSend,
                      Control::btnWhisper, Control::Join1, Control::ListUsersinChannel1,
                      Control::TextFile1, Control::btnText, Control::btnEmote})
        view_.SetEnabled(c, true);
    view_.SetVisible(Control::Image1, true);
    view_.SetVisible(Control::Label1, true);
    WriteLine(ScreenId::ChatScreen, "Logging on may take up to 30 seconds or more, so be patient.",
              ChatSettings().InfoColor());
}

void TfrmChat::ChatInterfaceSendError() {
    WriteLine(ScreenId::ChatScreen, "Send error:  Server may not be responding",
              ChatSettings().ErrorColor());
}

void TfrmChat::ChatInterfaceDataReceived(const std::string &DataString) {
    // Servers of today refuse a log-on with the uncoded line "Login failed."
    // (then a new "Username: " prompt) instead of a "LOGIN INCORRECT" line; the
    // interpreter drops uncoded lines, so it is caught here, before the server
    // has named us with its 2010 line.
    if (!uniqueNameSeen_ && DataString == "Login failed.") {
        LogonRefused();
        return;
    }
    bcChat_.ParseLine(DataString);
}

void TfrmChat::ChatInterfaceConnectionLost() {
    WriteLine(ScreenId::ChatScreen, "Connection closed by server.", ChatSettings().ErrorColor());
    if (chatInterface_->Connected())
        DisconnectAction();
    session_->ConnectionLost();
}

void TfrmChat::LogonRefused() {
    // The message box is modal: lines that arrive meanwhile must not open a
    // second one.
    if (refusingLogon_)
        return;
    refusingLogon_ = true;
    view_.ShowMessage("Log on failed.  Please check your name and password\r"
                      "and be sure you are using a name and password\r"
                      "you have already set up with Diablo or Starcraft");
    refusingLogon_ = false;
    // The connect button's action; a connection lost while the box was open
    // has already been shown, and a new attempt must not start from here.
    if (chatInterface_->Connected())
        DisconnectAction();
}

// --- sending --------------------------------------------------------------------------------

void TfrmChat::btnSendClick() {
    if (!chatInterface_->LoggedIn())
        return;
    if (view_.IsDown(Control::btnLock)) {
        btnWhisperClick();
        return;
    }
    const std::string text = view_.EntryText();
    if (text.empty()) {
        FocusEntry();
        return;
    }
    bcChat_.SendText(text + kCR);
    // Lines that begin with '/' are commands to the server and are not echoed.
    if (text[0] != '/') {
        const TChatSettings &s = ChatSettings();
        WriteLine(ScreenId::ChatScreen, "<" + BotName + "> ", text, {}, s.YourNameColor(),
                  s.TextColor(), 0);
    }
    view_.SetEntryText({});
    FocusEntry();
}

void TfrmChat::btnWhisperClick() {
    if (view_.Selection(ListId::lstDef) < 0 && view_.Selection(ListId::lstUser) < 0) {
        WriteLine(ScreenId::WhisperScreen, "No User Selected.", ChatSettings().InfoColor());
        FocusEntry();
        return;
    }
    bcChat_.SendText("/msg " + SelectedName() + " " + view_.EntryText() + kCR);
    view_.SetEntryText({});
    FocusEntry();
}

void TfrmChat::btnEmoteClick() {
    bcChat_.SendText("/me " + view_.EntryText() + kCR);
    view_.SetEntryText({});
    FocusEntry();
}

void TfrmChat::btnExitClick() {
    view_.CloseWindow();
}

void TfrmChat::ClearChatScreen1Click() {
    view_.ClearScreen(ScreenId::ChatScreen);
    FocusEntry();
}

void TfrmChat::ClearWhisperScreen1Click() {
    view_.ClearScreen(ScreenId::WhisperScreen);
    FocusEntry();
}

// --- the File menu ----------------------------------------------------------------------------

void TfrmChat::New1Click() {
    persistence_.NewChatFile();
}

void TfrmChat::SaveConfig1Click() {
    persistence_.SaveChatFile();
}

void TfrmChat::SaveAs1Click() {
    persistence_.SaveChatFileAs();
}

void TfrmChat::Open1Click() {
    persistence_.OpenChatFile();
}

void TfrmChat::OpenBatchFile1Click() {
    persistence_.OpenTextFile();
}

// --- keys -----------------------------------------------------------------------------------

void TfrmChat::FormKeyDown(const KeyPress &key) {
    // The selected name, for the macro keys: lstDef's, replaced by lstUser's.
    std::string selected;
    const int def = view_.Selection(ListId::lstDef);
    const int user = view_.Selection(ListId::lstUser);
    if (def >= 0)
        selected = TBotData::At(botData_.CustomUserList, size_t(def));
    if (user >= 0)
        selected = TBotData::At(lstUser_.Items(), size_t(user));

    switch (key.key) {
    case Key::Escape:
        view_.CloseWindow();
        break;
    case Key::PageUp:
    case Key::PageDown:
        if (def >= 0) {
            view_.SetSelection(ListId::lstDef, -1);
            view_.SetSelection(ListId::lstUser, ListCount(ListId::lstUser) > 0 ? 0 : -1);
        } else if (user >= 0) {
            view_.SetSelection(ListId::lstUser, -1);
            view_.SetSelection(ListId::lstDef, ListCount(ListId::lstDef) > 0 ? 0 : -1);
        }
        break;
    case Key::Up:
        MoveSelection(-1);
        break;
    case Key::Down:
        MoveSelection(+1);
        break;
    default:
        break;
    }
    MacroKeys(key, selected);
}

void TfrmChat::MoveSelection(int step) {
    for (ListId list : {ListId::lstDef, ListId::lstUser}) {
        const int index = view_.Selection(list);
        if (index < 0)
            continue;
        const int count = ListCount(list);
        if (count <= 0)
            return;
        int next = index + step;
        if (next < 0)
            next = count - 1;
        else if (next >= count)
            next = 0;
        view_.SetSelection(list, next);
        return;
    }
}

int TfrmChat::ListCount(ListId list) const {
    const size_t n = list == ListId::lstUser ? lstUser_.Count() : botData_.CustomUserList.size();
    return static_cast<int>(n);
}

void TfrmChat::MacroKeys(const KeyPress &key, const std::string &selectedName) {
    macros_.KeyDown(key, selectedName);
}

bool TfrmChat::edEntryKeyDown(const KeyPress &key) {
    switch (key.key) {
    case Key::Enter:
        btnSendClick();
        return true;
    case Key::Up:
    case Key::Down:
        return true;
    default:
        return false;
    }
}

// --- scroll-back views -------------------------------------------------------------------------

void TfrmChat::ShowHistory(ScreenId screen) {
    const bool chat = screen == ScreenId::ChatScreen;
    view_.SetVisible(chat ? Control::btnChatUp : Control::btnWhisperUp, false);
    view_.SetVisible(chat ? Control::btnChatDown : Control::btnWhisperDown, true);
    std::vector<std::string> lines = view_.ScreenLines(screen);
    lines.emplace_back();
    const TChatSettings &s = ChatSettings();
    if (chat)
        view_.ShowHistory(screen, lines, s.ChatFont(), s.ChatBackground(), s.TextColor());
    else
        view_.ShowHistory(screen, lines, s.WhisperFont(), s.WhisperBackground(), s.WhisperColor());
}

void TfrmChat::HideHistory(ScreenId screen) {
    const bool chat = screen == ScreenId::ChatScreen;
    view_.SetVisible(chat ? Control::btnChatUp : Control::btnWhisperUp, true);
    view_.SetVisible(chat ? Control::btnChatDown : Control::btnWhisperDown, false);
    view_.HideHistory(screen);
    FocusEntry();
}

void TfrmChat::btnChatUpClick() {
    ShowHistory(ScreenId::ChatScreen);
}
void TfrmChat::btnChatDownClick() {
    HideHistory(ScreenId::ChatScreen);
}
void TfrmChat::btnWhisperUpClick() {
    ShowHistory(ScreenId::WhisperScreen);
}
void TfrmChat::btnWhisperDownClick() {
    HideHistory(ScreenId::WhisperScreen);
}

} // namespace velmo
