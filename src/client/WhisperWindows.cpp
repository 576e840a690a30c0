// The whisper windows' list and their actions.
#include "client/WhisperWindows.h"

#include "client/ChatForm.h"
#include "platform/AsciiText.h"

namespace velmo {

int TWhisperWindows::Find(ScreenId screen) const {
    for (size_t i = 0; i < windows_.size(); ++i)
        if (windows_[i].Screen == screen)
            return int(i);
    return -1;
}

const TWhisperWindow *TWhisperWindows::Window(ScreenId screen) const {
    const int i = Find(screen);
    return i < 0 ? nullptr : &windows_[size_t(i)];
}

TWhisperColors TWhisperWindows::Colors() const {
    const TChatSettings &s = form_.ChatSettings();
    return TWhisperColors{s.WhisperBackground(), s.EntryBackground(), s.EntryColor()};
}

void TWhisperWindows::Show(const TWhisperWindow &window) {
    form_.View().ShowWhisperWindow(window.Screen, "Whispers to " + window.PartnerName,
                                   window.PartnerName, Colors());
}

ScreenId TWhisperWindows::Create(const std::string &name) {
    TWhisperWindow window;
    window.Screen = ScreenId(nextScreen_++);
    window.PartnerName = name;
    window.OnTop = true;
    windows_.push_back(window);
    form_.View().CreateWhisperWindow(window.Screen);
    Show(window);
    return window.Screen;
}

ScreenId TWhisperWindows::OpenWhisperWindow(const std::string &name) {
    for (const TWhisperWindow &w : windows_) {
        if (ascii::SameText(w.PartnerName, name)) {
            Show(w);
            return w.Screen;
        }
    }
    return Create(name);
}

ScreenId TWhisperWindows::NewWhisperWindow(const std::string &name) {
    return Create(name);
}

std::optional<ScreenId> TWhisperWindows::FindWhisperWindow(const std::string &name) const {
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
        if (ascii::SameText(it->PartnerName, name))
            return it->Screen;
    return std::nullopt;
}

void TWhisperWindows::CloseAll() {
    // Each window is closed once: the list is emptied first, so a window's
    // own close that follows finds nothing left to do.
    const std::vector<TWhisperWindow> open = std::move(windows_);
    windows_.clear();
    for (const TWhisperWindow &w : open)
        form_.View().CloseWhisperWindow(w.Screen);
}

void TWhisperWindows::ApplyColors() {
    const TWhisperColors colors = Colors();
    for (const TWhisperWindow &w : windows_)
        form_.View().ApplyWhisperColors(w.Screen, colors);
}

void TWhisperWindows::btnSendClick(ScreenId screen) {
    const TWhisperWindow *w = Window(screen);
    if (!w)
        return;
    ChatView &view = form_.View();
    // Also with an empty text. Nothing is written here: the server's echo
    // comes back as a sent whisper and is routed into this window.
    form_.bcChat().SendText("/msg " + w->PartnerName + " " + view.WhisperEntryText(screen) + "\r");
    view.SetWhisperEntryText(screen, {});
    view.FocusWhisperEntry(screen);
}

void TWhisperWindows::chkTopClick(ScreenId screen, bool checked) {
    const int i = Find(screen);
    if (i < 0)
        return;
    windows_[size_t(i)].OnTop = checked;
    form_.View().SetWhisperOnTop(screen, checked);
}

void TWhisperWindows::Clear1Click(ScreenId screen) {
    if (Window(screen))
        form_.View().ClearScreen(screen);
}

void TWhisperWindows::SavetoFile1Click(ScreenId screen) {
    if (Window(screen))
        form_.Commands().SaveScreen(screen);
}

void TWhisperWindows::FormActivate(ScreenId screen) {
    if (Window(screen))
        form_.View().FocusWhisperEntry(screen);
}

void TWhisperWindows::FormClose(ScreenId screen) {
    // The window that closes leaves the list itself. (Taking out the first
    // window with the same partner instead would, with two windows for one
    // user, leave the closed one listed: the user's whispers would go on
    // being written into a hidden window.)
    const int i = Find(screen);
    if (i < 0)
        return;
    windows_.erase(windows_.begin() + i);
    form_.View().CloseWhisperWindow(screen);
}

} // namespace velmo
