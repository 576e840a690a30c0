// What the configuration dialogs do to typed text before it is kept.
//
// Text is bytes. The window encodes what the user types as UTF-8, so a value
// that must fit a fixed-length stored string is cut without splitting a
// character; text read from older files (Windows-1252 bytes, not valid UTF-8)
// is cut at the byte. A list entry is one line of its list file, so an entry
// never keeps a line break.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmo {

// At most maxBytes bytes of text. When text is UTF-8 the cut never falls
// inside a character; other text is cut at the byte.
std::string CutText(std::string_view text, size_t maxBytes);

// text with every CR and LF replaced by a blank, so that it stays one line of
// a list file (and one line sent to the server).
std::string FlattenLine(std::string_view text);

// Both: one line, at most maxBytes bytes.
inline std::string FieldText(std::string_view text, size_t maxBytes) {
    return CutText(FlattenLine(text), maxBytes);
}

} // namespace velmo
