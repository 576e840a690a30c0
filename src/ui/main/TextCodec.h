// Protocol text is bytes; the window shows and takes QStrings. These are the
// only two conversions between them.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace velmo {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF, no cut-off sequence).
bool IsValidUtf8(std::string_view bytes);

enum class TextEncoding { Utf8, Cp1252 };

// How a received line is read: UTF-8 when the whole line is valid UTF-8, else
// Windows-1252 (the old clients' code page).
TextEncoding DetectEncoding(std::string_view bytes);

// One received line (or a part of one, with the line's encoding) for display.
// Line and paragraph breaks and other control characters cannot split or
// garble the line: they are shown as visible symbols (U+2400 block) or blanks.
QString DecodeProtocolText(std::string_view bytes, TextEncoding encoding);
QString DecodeProtocolText(std::string_view bytes);

// The same decoding without the display clean-up (for captions, names in
// dialogs and the like, where Qt shows control characters harmlessly).
QString DecodeProtocolBytes(std::string_view bytes);

// A typed line as one line: line and paragraph breaks (pasted text) become
// blanks, so that what is sent can never start a second line at the server.
QString OneLine(QString text);

// What the user typed, as bytes to send: UTF-8.
std::string EncodeTypedText(const QString &text);
// The same, cut to at most maxBytes without splitting a character.
std::string EncodeTypedText(const QString &text, size_t maxBytes);

} // namespace velmo
