// The colour dialog "Color Selection" and the two screen-font commands
// without a toolkit. The Qt side shows the list and the colour panel, runs
// Qt's colour and font dialogs, and hands the results to these rules.
//
// Colours and fonts reach the screens for the lines written afterwards: the
// main window builds every line from the record (WriteLine), and ApplyColors
// recolours only the controls' own backgrounds and text.
//
// Window thread only.
#pragma once

#include "bot/ChatDefs.h"

#include <array>
#include <cstdint>
#include <functional>

namespace velmo {

class ConfigHost;

// One item of lstItem: its caption and the record's field.
struct TColorItem {
    const char *Caption;
    int32_t (TChatSettings::*Get)() const;
    void (TChatSettings::*Set)(int32_t);
};

class ColorDialogModel {
  public:
    // The fifteen items, in the order the list shows them.
    static const std::array<TColorItem, 15> kItems;

    // Opening selects item 0; it counts as a change whether or not a colour
    // is then changed.
    explicit ColorDialogModel(ConfigHost &host);

    int Selected() const { return selected_; }
    // pnlColor: the selected item's colour.
    int32_t PanelColor() const { return panel_; }
    void Select(int index);
    // A click on pnlColor: chooseColor is preset with the panel's colour and
    // returns true when the user confirmed a colour (then in its argument).
    // The controls are recoloured afterwards in every case.
    void PanelClick(const std::function<bool(int32_t &color)> &chooseColor);

  private:
    ConfigHost &host_;
    int selected_ = 0;
    int32_t panel_ = 0;
};

// The two font records of the screens.
enum class TScreenFont { Chat, Whisper };

// "Chat Screen &Font" and "&Whisper Screen Font": marks the settings as
// changed, hands the record to chooseFont and keeps what it returns when the
// user confirmed (true); otherwise the record stays as it was.
void EditScreenFont(ConfigHost &host, TScreenFont which,
                    const std::function<bool(TChatFont &font)> &chooseFont);

} // namespace velmo
