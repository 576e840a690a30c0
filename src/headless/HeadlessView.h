// The main window's view for a terminal: the headless bot's console.
//
// Every line TfrmChat writes to a screen becomes one line on the output
// stream (lines of the whisper screen, and of any other screen, marked with
// "[whisper] "), flushed at once so that a log or a pipe sees it as it
// happens. With colour on, each text gets its colour as an ANSI 24-bit escape
// over the screen's background; without it the lines are plain text.
//
// Message boxes go to the error stream. Nobody is at the keyboard: questions
// get the safe answer (No, Cancel), text inputs and file dialogs are
// cancelled, and the window's controls only keep the little state TfrmChat
// reads back (the toggle buttons, the layout).
//
// Text from the network is bytes: it is shown as UTF-8 where it is valid
// UTF-8 and as Windows-1252 otherwise, and control characters are made
// visible, so that no remote user can move the cursor, clear the screen or
// split one line into two on the operator's terminal.
//
// Window thread only.
#pragma once

#include "client/ChatView.h"

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

// Protocol bytes as terminal text (UTF-8): valid UTF-8 sequences are kept,
// every other byte is read as Windows-1252. C0 controls other than the tab
// and DEL are shown in caret notation ("^[", "^M", "^?"); C1 controls and
// bytes that Windows-1252 leaves undefined become U+FFFD.
std::string TerminalText(std::string_view bytes);

// The SGR parameters of a colour 0x00BBGGRR: "38;2;R;G;B" for the text,
// "48;2;R;G;B" for the background. Empty for a value with its high byte set
// (a system colour or "none", not a colour of its own).
std::string AnsiColorParameters(TColor color, bool background);

class HeadlessLog;

class HeadlessView final : public ChatView {
  public:
    // Lines go to out, messages to err. color: write ANSI colour escapes.
    HeadlessView(std::FILE *out, std::FILE *err, bool color);

    // Whether to colour a stream: it is a terminal, NO_COLOR is not set and
    // TERM is not "dumb".
    static bool ColorWanted(std::FILE *stream);

    // Marks the lines of every screen but ChatScreen.
    static constexpr const char *kWhisperPrefix = "[whisper] ";

    // Asked a Yes/No question; returns the answer. Unassigned: the question is
    // reported on err and answered No.
    std::function<bool(const std::string &question)> OnQuestion;
    // TfrmChat asks the window to close (Exit, Escape).
    std::function<void()> OnCloseWindow;

    // Every screen line also goes to log, without colour (null: no log).
    void SetLog(HeadlessLog *log) { log_ = log; }

    // A line of the program's own (not a window's) on err: "velmochat: " + text.
    void Log(const std::string &text);

    // The line WriteLine writes, without its line end.
    std::string FormatLine(ScreenId screen, const std::string &text1, const std::string &text2,
                           const std::string &text3, TColor color1, TColor color2, TColor color3,
                           const TChatFont &font, TColor background) const;

    // --- ChatView -----------------------------------------------------------------------
    // The lists are not shown.
    void AttachUserList(const UserListModel &) override {}
    void WriteLine(ScreenId screen, const std::string &text1, const std::string &text2,
                   const std::string &text3, TColor color1, TColor color2, TColor color3,
                   const TChatFont &font, TColor background) override;
    void ClearScreen(ScreenId) override {}
    // A bot runs for months: the lines are not kept.
    std::vector<std::string> ScreenLines(ScreenId) const override { return {}; }
    void ShowHistory(ScreenId, const std::vector<std::string> &, const TChatFont &, TColor,
                     TColor) override {}
    void HideHistory(ScreenId) override {}

    void SetEnabled(Control, bool) override {}
    void SetDown(Control control, bool down) override;
    bool IsDown(Control control) const override { return down_.count(control) != 0; }
    void SetVisible(Control, bool) override {}
    void SetWindowEnabled(bool) override {}
    void SetCaption(const std::string &) override {}
    void SetStatusText(int, const std::string &) override {}
    void SetShowHints(bool) override {}
    void ApplyColors(const TWindowColors &) override {}
    TWindowLayout Layout() const override { return layout_; }
    void SetLayout(const TWindowLayout &layout) override { layout_ = layout; }

    void SetChannelText(const std::string &) override {}
    void UserListInserted(size_t) override {}
    void UserListRemoved(size_t) override {}
    void UserListReset() override {}
    void UserListRedraw() override {}
    void CustomListReset() override {}
    int Selection(ListId) const override { return -1; }
    void SetSelection(ListId, int) override {}

    std::string EntryText() const override { return {}; }
    void SetEntryText(const std::string &) override {}
    void InsertEntryText(const std::string &) override {}
    void FocusEntry() override {}

    void ShowMessage(const std::string &text) override;
    bool AskYesNo(const std::string &text) override;
    TAnswer AskYesNoCancel(const std::string &text) override;
    bool InputQuery(const std::string &, const std::string &, std::string &) override {
        return false;
    }
    bool OpenFileDialog(const std::string &, const std::string &, std::string &) override {
        return false;
    }
    bool SaveFileDialog(const std::string &, const std::string &, std::string &) override {
        return false;
    }
    bool SelectChannel(std::string &) override { return false; }

    void ShowConnecting(const std::string &) override {}
    void AllowConnectingClose() override {}
    void CloseConnecting() override {}
    void CloseWindow() override;
    // No whisper windows without a window: nothing opens them.
    void CreateWhisperWindow(ScreenId) override {}
    void ShowWhisperWindow(ScreenId, const std::string &, const std::string &,
                           const TWhisperColors &) override {}
    void ApplyWhisperColors(ScreenId, const TWhisperColors &) override {}
    void SetWhisperOnTop(ScreenId, bool) override {}
    void CloseWhisperWindow(ScreenId) override {}
    std::string WhisperEntryText(ScreenId) const override { return {}; }
    void SetWhisperEntryText(ScreenId, const std::string &) override {}
    void FocusWhisperEntry(ScreenId) override {}

  private:
    void Put(std::FILE *stream, const std::string &line);
    std::string Format(bool colored, ScreenId screen, const std::string &text1,
                       const std::string &text2, const std::string &text3, TColor color1,
                       TColor color2, TColor color3, const TChatFont &font,
                       TColor background) const;

    std::FILE *out_;
    std::FILE *err_;
    bool color_;
    HeadlessLog *log_ = nullptr;
    std::set<Control> down_;
    TWindowLayout layout_;
};

} // namespace velmo
