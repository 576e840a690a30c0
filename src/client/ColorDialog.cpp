#include "client/ColorDialog.h"

#include "client/ConfigHost.h"

namespace velmo {

const std::array<TColorItem, 15> ColorDialogModel::kItems = {{
    {"Info Color", &TChatSettings::InfoColor, &TChatSettings::SetInfoColor},
    {"Text Color", &TChatSettings::TextColor, &TChatSettings::SetTextColor},
    {"Emote Color", &TChatSettings::EmoteColor, &TChatSettings::SetEmoteColor},
    {"Error Color", &TChatSettings::ErrorColor, &TChatSettings::SetErrorColor},
    {"Whisper Color", &TChatSettings::WhisperColor, &TChatSettings::SetWhisperColor},
    {"User List Color", &TChatSettings::UserListColor, &TChatSettings::SetUserListColor},
    {"Custom User Color", &TChatSettings::CustomUserColor, &TChatSettings::SetCustomUserColor},
    {"Entry Color", &TChatSettings::EntryColor, &TChatSettings::SetEntryColor},
    {"Name Color", &TChatSettings::NameColor, &TChatSettings::SetNameColor},
    {"Chat Background", &TChatSettings::ChatBackground, &TChatSettings::SetChatBackground},
    {"Whisper Background", &TChatSettings::WhisperBackground, &TChatSettings::SetWhisperBackground},
    {"Entry Background", &TChatSettings::EntryBackground, &TChatSettings::SetEntryBackground},
    {"User List Background", &TChatSettings::UserListBackground,
     &TChatSettings::SetUserListBackground},
    {"Custom User Background", &TChatSettings::CustomUserBackground,
     &TChatSettings::SetCustomUserBackground},
    {"Your Name Color", &TChatSettings::YourNameColor, &TChatSettings::SetYourNameColor},
}};

ColorDialogModel::ColorDialogModel(ConfigHost &host) : host_(host) {
    Select(0);
    host_.SetSettingsChanged();
}

void ColorDialogModel::Select(int index) {
    if (index < 0 || size_t(index) >= kItems.size())
        return;
    selected_ = index;
    panel_ = (host_.BotData().ChatSettings.*kItems[size_t(index)].Get)();
}

void ColorDialogModel::PanelClick(const std::function<bool(int32_t &color)> &chooseColor) {
    int32_t color = panel_;
    if (chooseColor && chooseColor(color)) {
        panel_ = color;
        (host_.BotData().ChatSettings.*kItems[size_t(selected_)].Set)(color);
    }
    host_.ApplyColors();
}

void EditScreenFont(ConfigHost &host, TScreenFont which,
                    const std::function<bool(TChatFont &font)> &chooseFont) {
    host.SetSettingsChanged();
    TChatSettings &s = host.BotData().ChatSettings;
    TChatFont font = which == TScreenFont::Chat ? s.ChatFont() : s.WhisperFont();
    if (!chooseFont || !chooseFont(font))
        return;
    if (which == TScreenFont::Chat)
        s.SetChatFont(font);
    else
        s.SetWhisperFont(font);
}

} // namespace velmo
