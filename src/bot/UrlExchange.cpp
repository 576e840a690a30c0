// The URL exchange: the whisper filters and the rule for openable addresses.
#include "bot/UrlExchange.h"

#include "platform/AsciiText.h"

#include <algorithm>

namespace velmo {

using namespace ascii;

bool IsHiddenWhisper(const std::string &text) {
    return SameText(text, "/omeqnqe0") || StartsWithText(text, "/url");
}

bool IsHiddenWhisperEcho(const std::string &text) {
    return StartsWithText(text, "/url");
}

bool IsOpenableUrl(const std::string &address) {
    if (!StartsWithText(address, "http://") && !StartsWithText(address, "https://"))
        return false;
    // A web address holds no blanks or control characters; one that does is not
    // something to hand to a browser.
    return std::none_of(address.begin(), address.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b <= 0x20 || b == 0x7F;
    });
}

std::string UrlOfferQuestion(const std::string &user, const std::string &address) {
    return user + " has sent the following URL:\r" + address + "\rGo to URL?";
}

std::string UrlReportLine(const std::string &user, const std::string &address) {
    return user + " has sent the following URL: " + address;
}

} // namespace velmo
