// The receiving side of the URL exchange.
#include "bot/UrlExchange.h"

#include "bot/BotEngine.h"
#include "bot/BotHost.h"
#include "bot/ChatDefs.h"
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

void TBotEngine::UrlOfferCheck(const std::string &user, const std::string &text) {
    if (!StartsWithText(text, "/url "))
        return;
    const std::string address = FromChar(text, 6);
    const TChatSettings &s = data_.ChatSettings;
    // Only web addresses are ever offered: the opener would start whatever else a
    // remote user sends (a local file, a program). Other addresses are reported.
    // The question's modal loop goes on handling whispers; without this a burst of
    // addresses would stack one question inside the other.
    if (s.AcceptUrls() && IsOpenableUrl(address) && !offerOpen_) {
        struct Open {
            bool &flag;
            explicit Open(bool &f) : flag(f) { flag = true; }
            ~Open() { flag = false; }
        } open(offerOpen_);
        if (host_.AskYesNo(user + " has sent the following URL:\r" + address + "\rGo to URL?"))
            host_.OpenUrl(address);
        return;
    }
    host_.WriteScreenLine(BotScreen::WhisperScreen,
                          user + " has sent the following URL: " + address, s.InfoColor(),
                          std::string(), 0, std::string(), 0);
}

} // namespace velmo
