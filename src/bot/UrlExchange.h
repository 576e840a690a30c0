// The receiving side of the URL exchange: which whispers the window keeps off
// its screens, and which addresses may be handed to the browser.
#pragma once

#include <string>

namespace velmo {

// The whisper display filter: a received whisper that is exactly "/omeqnqe0" or
// begins with "/url" (any case) is not written to any screen.
bool IsHiddenWhisper(const std::string &text);

// The sent-whisper echo filter: the server's echo of a whisper this user sent is
// not shown when it begins with "/url" (any case), our own peer URL line.
bool IsHiddenWhisperEcho(const std::string &text);

// An address that may be opened in the browser: it begins with "http://" or
// "https://" (any case). Anything else a remote user sends (file:, a local path,
// a program's name) is only reported, never opened.
bool IsOpenableUrl(const std::string &address);

// The window's question about an offered address: "USER has sent the
// following URL:\rADDRESS\rGo to URL?".
std::string UrlOfferQuestion(const std::string &user, const std::string &address);
// The whisper-screen line that reports an address instead of offering it:
// "USER has sent the following URL: ADDRESS".
std::string UrlReportLine(const std::string &user, const std::string &address);

} // namespace velmo
