// A recording ChatView for the tests of the main window: no toolkit, every
// call is kept so that a test can look at what the window showed, and the
// answers of dialogs are scripted beforehand.
#pragma once

#include "bot/ChatDefs.h"
#include "client/ChatView.h"

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velmo::test {

inline const char *ControlName(Control c) {
    switch (c) {
#define VELMO_CONTROL_NAME(n)                                                                      \
    case Control::n:                                                                               \
        return #n;
        VELMO_CONTROL_NAME(btnConnect)
        VELMO_CONTROL_NAME(btnLogon)
        VELMO_CONTROL_NAME(btnChannel)
        VELMO_CONTROL_NAME(btnWho)
        VELMO_CONTROL_NAME(btnConfigure)
        VELMO_CONTROL_NAME(btnText)
        VELMO_CONTROL_NAME(btnAbout)
        VELMO_CONTROL_NAME(btnHelp)
        VELMO_CONTROL_NAME(btnLaunch)
        VELMO_CONTROL_NAME(btnExit)
        VELMO_CONTROL_NAME(btnAway)
        VELMO_CONTROL_NAME(btnLock)
        VELMO_CONTROL_NAME(btnMinimize)
        VELMO_CONTROL_NAME(btnTools)
        VELMO_CONTROL_NAME(Image1)
        VELMO_CONTROL_NAME(Label1)
        VELMO_CONTROL_NAME(btnChatUp)
        VELMO_CONTROL_NAME(btnChatDown)
        VELMO_CONTROL_NAME(btnWhisperUp)
        VELMO_CONTROL_NAME(btnWhisperDown)
        VELMO_CONTROL_NAME(btnSend)
        VELMO_CONTROL_NAME(btnEmote)
        VELMO_CONTROL_NAME(btnWhisper)
        VELMO_CONTROL_NAME(New1)
        VELMO_CONTROL_NAME(SaveConfig1)
        VELMO_CONTROL_NAME(SaveAs1)
        VELMO_CONTROL_NAME(Open1)
        VELMO_CONTROL_NAME(OpenBatchFile1)
        VELMO_CONTROL_NAME(Exit1)
        VELMO_CONTROL_NAME(Connect1)
        VELMO_CONTROL_NAME(Logon1)
        VELMO_CONTROL_NAME(Join1)
        VELMO_CONTROL_NAME(ListUsersinChannel1)
        VELMO_CONTROL_NAME(ChatConfiguration1)
        VELMO_CONTROL_NAME(SetupMacros1)
        VELMO_CONTROL_NAME(ClearChatScreen1)
        VELMO_CONTROL_NAME(ClearWhisperScreen1)
        VELMO_CONTROL_NAME(TextFile1)
        VELMO_CONTROL_NAME(Colors1)
        VELMO_CONTROL_NAME(ChatScreenFont1)
        VELMO_CONTROL_NAME(WhisperScreenFont1)
        VELMO_CONTROL_NAME(Help1)
        VELMO_CONTROL_NAME(About1)
#undef VELMO_CONTROL_NAME
    }
    return "?";
}

inline std::string ScreenName(ScreenId s) {
    switch (s) {
    case ScreenId::ChatScreen:
        return "Chat";
    case ScreenId::WhisperScreen:
        return "Whisper";
    default:
        return "Window" + std::to_string(int(s));
    }
}

// One WriteLine call.
struct WrittenLine {
    ScreenId screen = ScreenId::ChatScreen;
    std::string text1, text2, text3;
    TColor color1 = 0, color2 = 0, color3 = 0;
    TChatFont font;
    TColor background = 0;

    std::string Text() const { return text1 + text2 + text3; }
};

class FakeView : public ChatView {
  public:
    // --- what was shown --------------------------------------------------------------------
    const UserListModel *model = nullptr;
    std::vector<WrittenLine> written;                     // every line, in order, never cleared
    std::map<ScreenId, std::vector<WrittenLine>> screens; // what each screen holds now
    // Everything in order, readable ("line Chat: Connected.", "enable btnLogon 1",
    // "status 0: Not Connected", "message: ..."), for tests of the order of things.
    std::vector<std::string> log;

    std::map<Control, bool> enabled, down, visible;
    bool windowEnabled = true;
    std::string caption;
    std::map<int, std::string> status;
    bool showHints = false;
    std::optional<bool> toolBarShown;
    TWindowColors colors;
    TWindowLayout layout;
    std::optional<TChatFont> buttonFont; // what GetButtonFont gives; none leaves the fallback

    std::string channelText;
    std::vector<std::string> channelTexts; // every SetChannelText, in order
    int userListResets = 0, userListRedraws = 0, customListResets = 0;
    std::vector<size_t> userInserted, userRemoved;
    std::map<ListId, int> selection{{ListId::lstUser, -1}, {ListId::lstDef, -1}};

    std::string entry;
    int focusCount = 0;

    std::vector<std::string> messages;                   // message boxes
    std::vector<std::string> questions;                  // Yes/No and Yes/No/Cancel questions
    std::deque<bool> yesNoAnswers;                       // scripted; No when empty
    std::deque<TAnswer> yesNoCancelAnswers;              // scripted; Cancel when empty
    std::deque<std::optional<std::string>> inputAnswers; // nullopt = cancelled
    std::vector<std::string> inputPrompts;
    // File dialogs: the filter and extension asked for, and scripted answers.
    std::vector<std::string> fileDialogs; // "open <filter> <ext>" / "save ..."
    std::deque<std::optional<std::string>> openAnswers, saveAnswers;

    // Connecting dialog.
    bool connectingShown = false;
    std::string connectingText;
    bool connectingAllowClose = false;
    int connectingCloses = 0;

    int closeRequests = 0;
    // Whisper windows by screen: what the view was told.
    struct WhisperWindowState {
        bool shown = false;
        bool closed = false;
        bool onTop = false;
        int shows = 0;  // ShowWhisperWindow calls (created or brought to the front)
        int closes = 0; // CloseWhisperWindow calls
        int focus = 0;  // FocusWhisperEntry calls
        std::string caption, status, entry;
        TWhisperColors colors;
    };
    std::map<ScreenId, WhisperWindowState> whisperWindows;
    std::vector<ScreenId> whisperWindowsCreated; // in order
    // Windows of their own: the send dialog's targets, launch window shows,
    // help topics, about boxes.
    std::vector<std::string> sendUrlDialogs;
    int launchWindowShows = 0;
    std::vector<int> helpTopics;
    int aboutBoxes = 0;
    std::map<ScreenId, std::vector<std::string>> history; // shown scroll-back views
    std::map<ScreenId, TColor> historyTextColor;

    // Runs inside ShowMessage, as a modal box's own event loop would run other work.
    std::function<void(const std::string &)> whileMessageShown;

    // --- helpers for tests -----------------------------------------------------------------
    std::vector<std::string> Texts(ScreenId s) const {
        std::vector<std::string> r;
        auto it = screens.find(s);
        if (it != screens.end())
            for (const WrittenLine &l : it->second)
                r.push_back(l.Text());
        return r;
    }
    bool IsEnabled(Control c) const {
        auto it = enabled.find(c);
        return it == enabled.end() || it->second; // controls start enabled
    }
    bool IsVisible(Control c) const {
        auto it = visible.find(c);
        return it == visible.end() || it->second;
    }
    bool Down(Control c) const {
        auto it = down.find(c);
        return it != down.end() && it->second;
    }
    size_t LogIndex(const std::string &entry_) const {
        for (size_t i = 0; i < log.size(); ++i)
            if (log[i] == entry_)
                return i;
        return size_t(-1);
    }

    // --- ChatView ---------------------------------------------------------------------------
    void AttachUserList(const UserListModel &m) override { model = &m; }

    void WriteLine(ScreenId screen, const std::string &text1, const std::string &text2,
                   const std::string &text3, TColor color1, TColor color2, TColor color3,
                   const TChatFont &font, TColor background) override {
        WrittenLine l{screen, text1, text2, text3, color1, color2, color3, font, background};
        written.push_back(l);
        screens[screen].push_back(l);
        log.push_back("line " + ScreenName(screen) + ": " + l.Text());
    }
    void ClearScreen(ScreenId screen) override {
        screens[screen].clear();
        log.push_back("clear " + ScreenName(screen));
    }
    std::vector<std::string> ScreenLines(ScreenId screen) const override { return Texts(screen); }
    void ShowHistory(ScreenId screen, const std::vector<std::string> &lines, const TChatFont &,
                     TColor, TColor textColor) override {
        history[screen] = lines;
        historyTextColor[screen] = textColor;
    }
    void HideHistory(ScreenId screen) override { history.erase(screen); }

    void SetEnabled(Control c, bool e) override {
        enabled[c] = e;
        log.push_back(std::string("enable ") + ControlName(c) + (e ? " 1" : " 0"));
    }
    void SetDown(Control c, bool d) override {
        down[c] = d;
        log.push_back(std::string("down ") + ControlName(c) + (d ? " 1" : " 0"));
    }
    bool IsDown(Control c) const override { return Down(c); }
    void SetVisible(Control c, bool v) override { visible[c] = v; }
    void SetWindowEnabled(bool e) override {
        windowEnabled = e;
        log.push_back(e ? "window enabled" : "window disabled");
    }
    void SetCaption(const std::string &c) override { caption = c; }
    void SetStatusText(int panel, const std::string &text) override {
        status[panel] = text;
        log.push_back("status " + std::to_string(panel) + ": " + text);
    }
    void SetShowHints(bool show) override { showHints = show; }
    void ShowToolBar(bool show) override { toolBarShown = show; }
    void ApplyColors(const TWindowColors &c) override { colors = c; }
    TWindowLayout Layout() const override { return layout; }
    void SetLayout(const TWindowLayout &l) override { layout = l; }
    void GetButtonFont(TChatFont &font) const override {
        if (buttonFont)
            font = *buttonFont;
    }

    void SetChannelText(const std::string &text) override {
        channelText = text;
        channelTexts.push_back(text);
    }
    void UserListInserted(size_t index) override { userInserted.push_back(index); }
    void UserListRemoved(size_t index) override {
        userRemoved.push_back(index);
        // A list box moves or drops its selection with the entry.
        int &sel = selection[ListId::lstUser];
        if (sel == int(index))
            sel = -1;
        else if (sel > int(index))
            --sel;
    }
    void UserListReset() override {
        ++userListResets;
        selection[ListId::lstUser] = -1;
    }
    void UserListRedraw() override { ++userListRedraws; }
    void CustomListReset() override { ++customListResets; }
    int Selection(ListId list) const override { return selection.at(list); }
    void SetSelection(ListId list, int index) override { selection[list] = index; }

    std::string EntryText() const override { return entry; }
    void SetEntryText(const std::string &text) override { entry = text; }
    void InsertEntryText(const std::string &text) override { entry += text; }
    void FocusEntry() override {
        ++focusCount;
        log.push_back("focus");
    }

    void OpenSendUrlDialog(const std::string &target) override { sendUrlDialogs.push_back(target); }
    void ShowLaunchWindow() override { ++launchWindowShows; }
    void ShowHelp(int topic) override { helpTopics.push_back(topic); }
    void ShowAbout() override { ++aboutBoxes; }

    void ShowMessage(const std::string &text) override {
        messages.push_back(text);
        log.push_back("message: " + text);
        if (whileMessageShown)
            whileMessageShown(text);
    }
    bool AskYesNo(const std::string &text) override {
        questions.push_back(text);
        if (yesNoAnswers.empty())
            return false;
        const bool a = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return a;
    }
    TAnswer AskYesNoCancel(const std::string &text) override {
        questions.push_back(text);
        if (yesNoCancelAnswers.empty())
            return TAnswer::Cancel;
        const TAnswer a = yesNoCancelAnswers.front();
        yesNoCancelAnswers.pop_front();
        return a;
    }
    bool InputQuery(const std::string &caption_, const std::string &prompt,
                    std::string &value) override {
        inputPrompts.push_back(caption_ + ": " + prompt);
        if (inputAnswers.empty() || !inputAnswers.front()) {
            if (!inputAnswers.empty())
                inputAnswers.pop_front();
            return false;
        }
        value = *inputAnswers.front();
        inputAnswers.pop_front();
        return true;
    }
    bool OpenFileDialog(const std::string &filter, const std::string &ext,
                        std::string &path) override {
        fileDialogs.push_back("open " + filter + " " + ext);
        return Answer(openAnswers, path);
    }
    bool SaveFileDialog(const std::string &filter, const std::string &ext,
                        std::string &path) override {
        fileDialogs.push_back("save " + filter + " " + ext);
        return Answer(saveAnswers, path);
    }

    // SelectChannel: the starting values asked with, and scripted answers
    // (nullopt = not confirmed).
    std::vector<std::string> channelDialogs;
    std::deque<std::optional<std::string>> channelAnswers;
    bool SelectChannel(std::string &channel) override {
        channelDialogs.push_back(channel);
        log.push_back("select channel: " + channel);
        return Answer(channelAnswers, channel);
    }

    void ShowConnecting(const std::string &text) override {
        connectingShown = true;
        connectingText = text;
        connectingAllowClose = false;
        log.push_back("connecting: " + text);
    }
    void AllowConnectingClose() override { connectingAllowClose = true; }
    void CloseConnecting() override {
        // A dialog that may not close yet stays open.
        if (!connectingAllowClose)
            return;
        connectingShown = false;
        ++connectingCloses;
    }

    void CloseWindow() override {
        ++closeRequests;
        log.push_back("close window");
    }

    void CreateWhisperWindow(ScreenId screen) override {
        whisperWindowsCreated.push_back(screen);
        WhisperWindowState &w = whisperWindows[screen];
        w.onTop = true;
        log.push_back("create " + ScreenName(screen));
    }
    void ShowWhisperWindow(ScreenId screen, const std::string &caption_, const std::string &status_,
                           const TWhisperColors &c) override {
        WhisperWindowState &w = whisperWindows[screen];
        w.shown = true;
        ++w.shows;
        w.caption = caption_;
        w.status = status_;
        w.colors = c;
        log.push_back("show " + ScreenName(screen) + ": " + caption_);
    }
    void ApplyWhisperColors(ScreenId screen, const TWhisperColors &c) override {
        whisperWindows[screen].colors = c;
    }
    void SetWhisperOnTop(ScreenId screen, bool onTop) override {
        whisperWindows[screen].onTop = onTop;
    }
    void CloseWhisperWindow(ScreenId screen) override {
        WhisperWindowState &w = whisperWindows[screen];
        w.shown = false;
        w.closed = true;
        ++w.closes;
        log.push_back("close " + ScreenName(screen));
    }
    std::string WhisperEntryText(ScreenId screen) const override {
        auto it = whisperWindows.find(screen);
        return it == whisperWindows.end() ? std::string() : it->second.entry;
    }
    void SetWhisperEntryText(ScreenId screen, const std::string &text) override {
        whisperWindows[screen].entry = text;
    }
    void FocusWhisperEntry(ScreenId screen) override { ++whisperWindows[screen].focus; }

  private:
    static bool Answer(std::deque<std::optional<std::string>> &answers, std::string &path) {
        if (answers.empty())
            return false;
        std::optional<std::string> a = answers.front();
        answers.pop_front();
        if (!a)
            return false;
        path = *a;
        return true;
    }
};

} // namespace velmo::test
