// Macros: 26 phrases bound to Ctrl+Alt+A .. Ctrl+Alt+Z of the main window,
// which either say the phrase at once or put it into the entry line, after
// <USER>, <RANDOM> and <DRANDOM> have been expanded with the selected user;
// Alt+N puts the selected name into the entry line. TMacroEditor is what the
// macro dialog TfrmMacro does: it edits MacroList and MacroSendOnPress in
// place, as the user types.
//
// Window thread only.
#pragma once

#include "client/ChatView.h"

#include <string>

namespace velmo {

class TfrmChat;
struct TBotData;

class TMacros {
  public:
    explicit TMacros(TfrmChat &form) : form_(form) {}

    // The macro and name keys. selectedName is the name the main window's key
    // handler took before dispatching (lstDef's selection, replaced by
    // lstUser's). The key is never consumed: true only says it was one of them.
    bool KeyDown(const KeyPress &key, const std::string &selectedName);

  private:
    void RunMacro(int index, const std::string &user);
    void InsertSelectedName();

    TfrmChat &form_;
};

class TMacroEditor {
  public:
    static constexpr int kItemCount = 26;
    // Phrases typed in the dialog hold at most this many characters.
    static constexpr int kPhraseMaxLength = 255;

    explicit TMacroEditor(TfrmChat &form);

    // cmMacro's items: "Ctrl+Alt+A" .. "Ctrl+Alt+Z".
    static std::string ItemCaption(int item);

    // Opening the dialog: the first item is selected, and the settings count
    // as changed whether or not anything is edited.
    void FormShow();
    // cmMacro's selection changed.
    void cmMacroChange(int item);
    int ItemIndex() const { return item_; }
    // What edPhrase and cbSend show for the selected item.
    std::string Phrase() const;
    bool SendOnPress() const;
    // Every change of edPhrase and every click of cbSend is written at once.
    void edPhraseChange(const std::string &text);
    void cbSendClick(bool checked);

  private:
    TBotData &data_;
    TfrmChat &form_;
    int item_ = 0;
};

} // namespace velmo
