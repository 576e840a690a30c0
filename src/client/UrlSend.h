// The sending side of the URL exchange: what the send dialog TfrmUrl starts
// with, which addresses it refuses, and the peer URL line it sends.
#pragma once

#include <string>

namespace velmo {

// The address field's first text. There is no portable way to ask a running
// browser for its page, so the user copies the address first: the clipboard's
// text when it is one http:// or https:// address (blanks and line ends around
// it dropped), else empty.
std::string UrlFieldFromClipboard(const std::string &clipboard);

// Why the typed address cannot be sent; empty when it can. An address with a
// blank or a control character could not arrive as one address, and a CR
// would end the whisper early and send the rest as a command line of its own.
std::string UrlRefusal(const std::string &typed);

inline constexpr const char *kUrlRefusedText =
    "A web address cannot contain blanks or control characters.";

// The address as sent: "http://" in front unless it already starts with
// "http://" or "https://" (any case). An empty field gives "http://".
std::string PeerUrlAddress(const std::string &typed);

// "/msg " + target + " /url " + PeerUrlAddress(typed) + CR.
std::string PeerUrlLine(const std::string &target, const std::string &typed);

} // namespace velmo
