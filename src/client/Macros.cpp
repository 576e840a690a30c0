// The macro keys and the macro dialog's edits.
#include "client/Macros.h"

#include "client/ChatForm.h"

namespace velmo {

bool TMacros::KeyDown(const KeyPress &key, const std::string &selectedName) {
    if (key.key != Key::Letter || key.Letter < 'A' || key.Letter > 'Z')
        return false;
    // Shift does not matter.
    if (key.Ctrl && key.Alt) {
        RunMacro(key.Letter - 'A', selectedName);
        return true;
    }
    if (key.Alt && key.Letter == 'N') {
        InsertSelectedName();
        return true;
    }
    return false;
}

void TMacros::RunMacro(int index, const std::string &user) {
    TBotData &data = form_.BotData();
    const TChatSettings &s = data.ChatSettings;
    // A slot missing from a short macro file is an empty phrase.
    std::string text =
        form_.Engine().ExpandCodes(TBotData::At(data.MacroList, size_t(index)), user);
    if (text.empty())
        text = " ";
    if (s.MacroSendOnPress(index)) {
        form_.bcChat().SendText(text + "\r");
        // Commands to the server are not echoed.
        if (text[0] != '/')
            form_.WriteLine(ScreenId::ChatScreen, "<" + form_.BotName + "> ", text, {},
                            s.YourNameColor(), s.TextColor(), 0);
        form_.FocusEntry();
    } else {
        // The focus stays where it is.
        form_.View().InsertEntryText(text);
    }
}

void TMacros::InsertSelectedName() {
    std::string name;
    TUserCommands &commands = form_.Commands();
    if (commands.ListSelection(ListId::lstUser, name))
        form_.View().InsertEntryText(name);
    if (commands.ListSelection(ListId::lstDef, name))
        form_.View().InsertEntryText(name);
}

TMacroEditor::TMacroEditor(TfrmChat &form) : data_(form.BotData()), form_(form) {}

std::string TMacroEditor::ItemCaption(int item) {
    return std::string("Ctrl+Alt+") + char('A' + item);
}

void TMacroEditor::FormShow() {
    cmMacroChange(0);
    form_.SetSettingsChanged();
}

void TMacroEditor::cmMacroChange(int item) {
    if (item < 0 || item >= kItemCount)
        return;
    item_ = item;
    // Shown values are written back unchanged; a short list grows to its 26 slots.
    if (data_.MacroList.size() < size_t(kItemCount))
        data_.MacroList.resize(size_t(kItemCount));
}

std::string TMacroEditor::Phrase() const {
    return TBotData::At(data_.MacroList, size_t(item_));
}

bool TMacroEditor::SendOnPress() const {
    return data_.ChatSettings.MacroSendOnPress(item_);
}

void TMacroEditor::edPhraseChange(const std::string &text) {
    if (data_.MacroList.size() < size_t(kItemCount))
        data_.MacroList.resize(size_t(kItemCount));
    data_.MacroList[size_t(item_)] = text;
}

void TMacroEditor::cbSendClick(bool checked) {
    data_.ChatSettings.SetMacroSendOnPress(item_, checked);
}

} // namespace velmo
