// The main window frmChat in Qt: its widget tree
// (tool strip, chat and whisper screens with their scroll-back strips, the
// user lists, the entry bar, the status bar, the main menu and the popups)
// and the ChatView that TfrmChat drives. The window decides nothing itself:
// user actions go to TfrmChat's handlers.
//
// The construction is in MainWindow.cpp, the ChatView in MainWindowView.cpp,
// the keys and the wiring to TfrmChat in MainWindowInput.cpp.
#pragma once

#include "client/ChatView.h"
#include "client/ColorDialog.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QString>

#include <optional>

class QAbstractButton;
class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QToolButton;

namespace velmo {

class ChatScreenWidget;
class TfrmChat;
class TfrmConnect;
class TfrmMacro;
class TfrmText;
class TfrmWhisper;
class TfrmToolBar;
class UserListDelegate;

class MainWindow : public QMainWindow, public ChatView {
    Q_OBJECT

  public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Connects the widgets to the window's handlers. Call once, after the
    // TfrmChat over this view has been built; form must outlive the window's use.
    void SetForm(TfrmChat *form);
    TfrmChat *Form() const { return form_; }

    // Items without a handler stay disabled whatever TfrmChat asks (a menu
    // item that does nothing must not look usable); SetAvailable(name, true)
    // releases one once its handler is wired.
    void SetAvailable(const QString &objectName, bool available);
    bool IsAvailable(const QString &objectName) const { return !unavailable_.contains(objectName); }
    QStringList UnavailableItems() const;

    QAction *Action(const QString &objectName) const { return actions_.value(objectName); }
    QWidget *ControlWidget(Control control) const;
    QAction *ControlAction(Control control) const;
    QMenu *mnuUser = nullptr;
    QMenu *mnuUserDef = nullptr;
    QMenu *mnuChat = nullptr;

    // The window's controls, by the names TfrmChat's Control enum uses.
    QFrame *pnlButtons = nullptr;
    QWidget *pnlTool = nullptr;
    QToolButton *btnConnect = nullptr, *btnLogon = nullptr, *btnChannel = nullptr,
                *btnWho = nullptr, *btnConfigure = nullptr, *btnText = nullptr, *btnAbout = nullptr,
                *btnHelp = nullptr, *btnLaunch = nullptr, *btnExit = nullptr, *btnAway = nullptr,
                *btnLock = nullptr, *btnMinimize = nullptr, *btnTools = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Image1 = nullptr;
    QSplitter *Splitter1 = nullptr; // screens | pnlUser
    QSplitter *Splitter2 = nullptr; // ChatScreen / WhisperScreen
    QSplitter *Splitter3 = nullptr; // lstUser / lstDef
    QWidget *pnlChat = nullptr;
    QWidget *pnlWhisper = nullptr;
    QStackedWidget *stkChat = nullptr, *stkWhisper = nullptr;
    ChatScreenWidget *ChatScreen = nullptr;
    ChatScreenWidget *WhisperScreen = nullptr;
    ChatScreenWidget *ChatHistory = nullptr;
    ChatScreenWidget *WhisperHistory = nullptr;
    QToolButton *btnChatUp = nullptr, *btnChatDown = nullptr, *btnWhisperUp = nullptr,
                *btnWhisperDown = nullptr;
    QWidget *pnlUser = nullptr;
    QLineEdit *edChannel = nullptr;
    QListWidget *lstUser = nullptr;
    QListWidget *lstDef = nullptr;
    QFrame *pnlEntry = nullptr;
    QPushButton *btnSend = nullptr;
    QLineEdit *edEntry = nullptr;
    QPushButton *btnEmote = nullptr;
    QPushButton *btnWhisper = nullptr;
    QLabel *statusPanel0 = nullptr;
    QLabel *statusPanel1 = nullptr;
    QPointer<TfrmConnect> frmConnect;
    // The text-file dialog while it is open.
    QPointer<TfrmText> frmText;

    // btnText and "&Text File..." (F10): the text-file dialog TfrmText, modal,
    // over TfrmChat's player.
    void btnTextClick();
    // "Setup &Macros" (F9): the macro dialog TfrmMacro, modal.
    void SetupMacros1Click();
    QPointer<TfrmMacro> frmMacro;
    // An open whisper window by its screen, or null.
    TfrmWhisper *WhisperWindow(ScreenId screen) const;
    // btnConfigure and "Chat C&onfiguration" (F8): the setup dialog TfrmSetup.
    void btnConfigureClick();
    // "&Colors" (Ctrl+F1): the colour dialog TfrmColor.
    void Colors1Click();
    // "Chat Screen &Font" (Shift+F2) and "&Whisper Screen Font" (Shift+F3).
    void ScreenFontClick(TScreenFont which);

    static constexpr int kEntryMaxLength = 254;

    // --- ChatView ------------------------------------------------------------------------
    void AttachUserList(const UserListModel &model) override;
    void WriteLine(ScreenId screen, const std::string &text1, const std::string &text2,
                   const std::string &text3, TColor color1, TColor color2, TColor color3,
                   const TChatFont &font, TColor background) override;
    void ClearScreen(ScreenId screen) override;
    std::vector<std::string> ScreenLines(ScreenId screen) const override;
    void ShowHistory(ScreenId screen, const std::vector<std::string> &lines, const TChatFont &font,
                     TColor background, TColor textColor) override;
    void HideHistory(ScreenId screen) override;
    void SetEnabled(Control control, bool enabled) override;
    void SetDown(Control control, bool down) override;
    bool IsDown(Control control) const override;
    void SetVisible(Control control, bool visible) override;
    void SetWindowEnabled(bool enabled) override;
    void SetCaption(const std::string &caption) override;
    void SetStatusText(int panel, const std::string &text) override;
    void SetShowHints(bool show) override;
    void ApplyColors(const TWindowColors &colors) override;
    TWindowLayout Layout() const override;
    void SetLayout(const TWindowLayout &layout) override;
    void GetButtonFont(TChatFont &font) const override;
    void SetChannelText(const std::string &text) override;
    void UserListInserted(size_t index) override;
    void UserListRemoved(size_t index) override;
    void UserListReset() override;
    void UserListRedraw() override;
    void CustomListReset() override;
    int Selection(ListId list) const override;
    void SetSelection(ListId list, int index) override;
    std::string EntryText() const override;
    void SetEntryText(const std::string &text) override;
    void InsertEntryText(const std::string &text) override;
    void FocusEntry() override;
    void ShowMessage(const std::string &text) override;
    bool AskYesNo(const std::string &text) override;
    TAnswer AskYesNoCancel(const std::string &text) override;
    bool InputQuery(const std::string &caption, const std::string &prompt,
                    std::string &value) override;
    bool OpenFileDialog(const std::string &filter, const std::string &defaultExt,
                        std::string &path) override;
    bool SaveFileDialog(const std::string &filter, const std::string &defaultExt,
                        std::string &path) override;
    bool SelectChannel(std::string &channel) override;
    void ShowConnecting(const std::string &text) override;
    void AllowConnectingClose() override;
    void CloseConnecting() override;
    void CloseWindow() override;
    void CreateWhisperWindow(ScreenId screen) override;
    void ShowWhisperWindow(ScreenId screen, const std::string &caption, const std::string &status,
                           const TWhisperColors &colors) override;
    void ApplyWhisperColors(ScreenId screen, const TWhisperColors &colors) override;
    void SetWhisperOnTop(ScreenId screen, bool onTop) override;
    void CloseWhisperWindow(ScreenId screen) override;
    std::string WhisperEntryText(ScreenId screen) const override;
    void SetWhisperEntryText(ScreenId screen, const std::string &text) override;
    void FocusWhisperEntry(ScreenId screen) override;
    // The web side, help and about (MainWindowWeb.cpp).
    void ShowToolBar(bool show) override;
    void OpenSendUrlDialog(const std::string &target) override;
    void ShowLaunchWindow() override;
    void ShowHelp(int topic) override;
    void ShowAbout() override;
    // The launch window, created with the main window and only shown and hidden.
    TfrmToolBar *frmToolBar = nullptr;

    // The screen a ScreenId names; null for a whisper window that is not open.
    ChatScreenWidget *Screen(ScreenId screen) const;
    // A modal file dialog in front of parent with a filter such as
    // "Chat Files (*.cht)|*.cht" and a default extension without the dot: an
    // open dialog takes existing files only, a save dialog asks before
    // overwriting. path (file system bytes) is preselected and receives the
    // choice; false when cancelled.
    static bool RunFileDialog(QWidget *parent, bool save, const std::string &filter,
                              const std::string &defaultExt, std::string &path);
    // Converts a key event to the window's key record; nullopt for keys that
    // carry nothing TfrmChat looks at (modifier keys alone).
    // text is what the key types: a key that types a character other than its
    // own letter while Ctrl and Alt seem held is AltGr (some X11 setups report
    // AltGr as Ctrl+Alt) and is passed on as a plain character key.
    static std::optional<KeyPress> ToKeyPress(int qtKey, Qt::KeyboardModifiers modifiers,
                                              const QString &text = QString());

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

  private:
    void BuildToolStrip();
    void BuildScreens(QWidget *left);
    void BuildUserPanel();
    void BuildEntryBar();
    void BuildStatusBar();
    void BuildMenus();
    // Wires the setup, channel, colour and font dialogs (MainWindowDialogs.cpp).
    void ConnectConfigDialogs();
    QToolButton *ToolButton(const char *name, const char *hint, bool toggle = false);
    void SetHint(QWidget *widget, const QString &hint);
    void ApplyControlState(const QString &name);
    void ApplyPendingLayout();
    bool HandleKey(QObject *watched, class QKeyEvent *event);
    bool IsMenuShortcut(const class QKeyEvent *event) const;
    void ShowPopup(QMenu *menu, QWidget *source, const QPoint &pos);
    // The popups, the list and screen commands, join, who, away, macros
    // (MainWindowCommands.cpp).
    void BindCommands();
    // Runs a handler of TfrmChat, only while the window takes input.
    void Invoke(void (TfrmChat::*handler)());

    TfrmChat *form_ = nullptr;
    const UserListModel *model_ = nullptr;
    UserListDelegate *userDelegate_ = nullptr;
    UserListDelegate *defDelegate_ = nullptr;
    QHash<QString, QAction *> actions_;
    QHash<QWidget *, QString> hints_;
    bool showHints_ = true;
    // What TfrmChat asked for each control, applied unless unavailable.
    QHash<QString, bool> wantEnabled_;
    QSet<QString> unavailable_;
    bool windowEnabled_ = true;
    bool shownOnce_ = false;
    bool closing_ = false;
    bool activeBeforeConnecting_ = false;
    bool passingOnKey_ = false; // a key handled already, on its way to its control
    std::optional<TWindowLayout> pendingLayout_;
    QHash<int, QPointer<TfrmWhisper>> whisperWindows_;
};

} // namespace velmo
