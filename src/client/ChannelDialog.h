// The channel list dialog "Select Channel" without a toolkit: the list box
// lstChannel (a working copy of ChannelList), the field edChannel and the
// buttons, with every rule of the dialog. The Qt dialog TfrmChannel shows
// this state and hands the user's actions to it.
//
// Window thread only.
#pragma once

#include <string>
#include <vector>

namespace velmo {

class ConfigHost;

class ChannelDialogModel {
  public:
    // The longest channel name edChannel takes, in characters.
    static constexpr int kChannelMaxLength = 240;

    // Create and show: lstChannel filled from ChannelList; the entry equal to
    // channel (without regard to case) is selected, else the first entry; the
    // field shows the selected entry. With an empty list nothing is selected
    // and the field shows the starting channel.
    ChannelDialogModel(ConfigHost &host, const std::string &channel);

    const std::vector<std::string> &Items() const { return items_; }
    int Selected() const { return selected_; }
    const std::string &FieldText() const { return field_; }
    // The channel value: the starting channel, or the field's text after Ok.
    const std::string &Channel() const { return channel_; }
    bool Cancelled() const { return cancelled_; }
    bool Closed() const { return closed_; }

    // A click on entry index (out of range: nothing). The field shows it.
    void Click(int index);
    // The user typed into edChannel. A line break cannot enter the field.
    void SetFieldText(const std::string &text);
    // Ok (also Enter and a double-click): the field's text becomes the channel.
    void Ok();
    // Cancel (also Esc).
    void Cancel();
    // The window's close box: neither Ok nor Cancel; the channel stays the
    // starting one and the dialog counts as cancelled.
    void CloseBox();
    // Adds the field's text unless an entry equals it without regard to case;
    // the settings count as changed either way.
    void Add();
    // Asks "Delete channel <entry>?" and deletes the selected entry on Yes.
    void Delete();
    // With an entry selected: asks "Clear channel list?" and empties on Yes.
    void Clear();

    // Close, whatever closed the dialog: the list box goes back to ChannelList.
    // Returns whether the user confirmed (then channel receives the value).
    bool Finish(std::string &channel);

  private:
    ConfigHost &host_;
    std::vector<std::string> items_;
    int selected_ = -1;
    std::string field_;
    std::string channel_;
    bool cancelled_ = false;
    bool closed_ = false;
};

} // namespace velmo
