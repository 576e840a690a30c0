#include "client/UrlSend.h"

#include "bot/UrlExchange.h"
#include "platform/AsciiText.h"

#include <algorithm>

namespace velmo {

namespace {

bool IsBlankOrControl(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b <= 0x20 || b == 0x7F;
}

} // namespace

std::string UrlFieldFromClipboard(const std::string &clipboard) {
    size_t first = 0, last = clipboard.size();
    while (first < last && IsBlankOrControl(clipboard[first]))
        ++first;
    while (last > first && IsBlankOrControl(clipboard[last - 1]))
        --last;
    std::string text = clipboard.substr(first, last - first);
    // IsOpenableUrl also refuses an address with a blank or control character
    // inside: two addresses, or an address and more text, are not one address.
    return IsOpenableUrl(text) ? text : std::string();
}

std::string UrlRefusal(const std::string &typed) {
    if (std::any_of(typed.begin(), typed.end(), IsBlankOrControl))
        return kUrlRefusedText;
    return {};
}

std::string PeerUrlAddress(const std::string &typed) {
    // Sending "https://..." with "http://" in front would give the peer an
    // address no browser can open.
    if (ascii::StartsWithText(typed, "http://") || ascii::StartsWithText(typed, "https://"))
        return typed;
    return "http://" + typed;
}

std::string PeerUrlLine(const std::string &target, const std::string &typed) {
    return "/msg " + target + " /url " + PeerUrlAddress(typed) + "\r";
}

} // namespace velmo
