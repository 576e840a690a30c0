#include "client/UserList.h"

#include "platform/AsciiText.h"

namespace velmo {

int TUserList::ProductIcon(const std::string &userType) {
    if (userType == "CHAT")
        return 1;
    if (userType == "DRTL")
        return 2;
    if (userType == "STAR")
        return 3;
    if (userType == "DSHR" || userType == "SSHR")
        return 5;
    if (userType == "SEXP")
        return 7;
    return kUnknownIcon;
}

bool TUserList::OperatorFlags(const std::string &flags) {
    return flags.size() >= 4 && flags[3] == '2';
}

std::optional<bool> TUserList::SquelchedFlags(const std::string &flags) {
    constexpr unsigned kSquelched = 0x20;
    if (flags.empty() || flags.size() > 8)
        return std::nullopt;
    unsigned value = 0;
    for (const char c : flags) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9')
            digit = unsigned(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = unsigned(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = unsigned(c - 'A' + 10);
        else
            return std::nullopt;
        value = value * 16 + digit;
    }
    return (value & kSquelched) != 0;
}

int TUserList::IndexOf(const std::string &name) const {
    return ascii::IndexOfText(items_, name);
}

size_t TUserList::Add(const std::string &name, int icon) {
    items_.push_back(name);
    icons_.push_back(icon);
    return items_.size() - 1;
}

int TUserList::Icon(size_t index) const {
    return index < icons_.size() ? icons_[index] : kUnknownIcon;
}

void TUserList::SetIcon(size_t index, int icon) {
    if (index < icons_.size())
        icons_[index] = icon;
}

void TUserList::Delete(size_t index) {
    if (index >= items_.size())
        return;
    items_.erase(items_.begin() + std::ptrdiff_t(index));
    icons_.erase(icons_.begin() + std::ptrdiff_t(index));
}

void TUserList::Clear() {
    items_.clear();
    icons_.clear();
}

} // namespace velmo
