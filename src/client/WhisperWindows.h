// WhisperWindows: the open whisper windows TfrmWhisper, oldest first, and what
// each window does. A window talks to one user, its PartnerName; while it is
// open, the whispers from and to that user are written into it instead of
// into WhisperScreen (FindWhisperWindow). Each window is known by the id of
// its screen; the view builds and shows the windows and hands their actions
// back here by that id.
//
// Window thread only.
#pragma once

#include "client/ChatView.h"

#include <optional>
#include <string>
#include <vector>

namespace velmo {

class TfrmChat;

struct TWhisperWindow {
    ScreenId Screen = ScreenId::FirstWhisperWindow;
    std::string PartnerName; // set once, before the window is first shown
    bool OnTop = true;       // chkTop
};

class TWhisperWindows {
  public:
    explicit TWhisperWindows(TfrmChat &form) : form_(form) {}

    // The open windows, oldest first.
    const std::vector<TWhisperWindow> &WhisperWindows() const { return windows_; }
    const TWhisperWindow *Window(ScreenId screen) const;

    // lstUser's "C&hat Window": shows the first open window whose partner is
    // name (any case), else opens a new one.
    ScreenId OpenWhisperWindow(const std::string &name);
    // lstDef's "C&hat Window": always a new window.
    ScreenId NewWhisperWindow(const std::string &name);
    // The screen of the last open window whose partner is name (any case).
    std::optional<ScreenId> FindWhisperWindow(const std::string &name) const;
    // Closes every open window (the main window is closing).
    void CloseAll();
    // Gives every open window the colours of the settings.
    void ApplyColors();

    // --- one window's controls, by its screen ---------------------------------------------
    void btnSendClick(ScreenId screen); // also Enter in edWenter
    void chkTopClick(ScreenId screen, bool checked);
    void Clear1Click(ScreenId screen);
    void SavetoFile1Click(ScreenId screen);
    // The window got the focus.
    void FormActivate(ScreenId screen);
    // The window is closing (btnExit, its close box): it leaves the list and
    // is hidden for good.
    void FormClose(ScreenId screen);

  private:
    ScreenId Create(const std::string &name);
    void Show(const TWhisperWindow &window);
    TWhisperColors Colors() const;
    int Find(ScreenId screen) const;

    TfrmChat &form_;
    std::vector<TWhisperWindow> windows_;
    int32_t nextScreen_ = int32_t(ScreenId::FirstWhisperWindow);
};

} // namespace velmo
