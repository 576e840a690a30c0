#include "client/ChannelDialog.h"

#include "bot/ChatDefs.h"
#include "client/ConfigHost.h"
#include "client/DialogText.h"
#include "platform/AsciiText.h"

namespace velmo {

ChannelDialogModel::ChannelDialogModel(ConfigHost &host, const std::string &channel)
    : host_(host), items_(host.BotData().ChannelList), channel_(channel) {
    if (items_.empty()) {
        // Nothing to select: the field offers the starting channel.
        field_ = FlattenLine(channel);
        return;
    }
    const int found = ascii::IndexOfText(items_, channel);
    Click(found >= 0 ? found : 0);
}

void ChannelDialogModel::Click(int index) {
    if (index < 0 || size_t(index) >= items_.size())
        return;
    selected_ = index;
    field_ = items_[size_t(index)];
}

void ChannelDialogModel::SetFieldText(const std::string &text) {
    field_ = FlattenLine(text);
}

void ChannelDialogModel::Ok() {
    cancelled_ = false;
    channel_ = field_;
    closed_ = true;
}

void ChannelDialogModel::Cancel() {
    cancelled_ = true;
    closed_ = true;
}

void ChannelDialogModel::CloseBox() {
    cancelled_ = true;
    closed_ = true;
}

void ChannelDialogModel::Add() {
    host_.SetSettingsChanged();
    if (ascii::IndexOfText(items_, field_) < 0)
        items_.push_back(field_);
}

void ChannelDialogModel::Delete() {
    if (selected_ < 0 || size_t(selected_) >= items_.size())
        return;
    if (!host_.AskYesNo("Delete channel " + items_[size_t(selected_)] + "?"))
        return;
    host_.SetSettingsChanged();
    items_.erase(items_.begin() + selected_);
    selected_ = -1;
}

void ChannelDialogModel::Clear() {
    if (selected_ < 0)
        return;
    if (!host_.AskYesNo("Clear channel list?"))
        return;
    host_.SetSettingsChanged();
    items_.clear();
    selected_ = -1;
}

bool ChannelDialogModel::Finish(std::string &channel) {
    host_.BotData().ChannelList = items_;
    if (cancelled_ || !closed_)
        return false;
    channel = channel_;
    return true;
}

} // namespace velmo
