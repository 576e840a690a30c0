// Small byte-string helpers for the chat server. Case is ASCII only.
#pragma once

#include <string>
#include <string_view>

namespace chatserver {

inline char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

inline std::string lowerCase(std::string_view s) {
    std::string out(s);
    for (char &c : out)
        c = lowerAscii(c);
    return out;
}

inline bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

inline bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

inline std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Splits off the first word of `s` (after leading blanks); `s` keeps the rest
// with its leading blanks removed.
inline std::string_view takeWord(std::string_view &s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    std::size_t n = 0;
    while (n < s.size() && !isBlank(s[n]))
        ++n;
    std::string_view word = s.substr(0, n);
    s.remove_prefix(n);
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    return word;
}

// Cuts `s` to at most `limit` bytes. When the cut would split a UTF-8
// sequence, it moves back to the sequence's lead byte (Windows-1252 text,
// where no lead byte precedes, is cut at exactly `limit`).
inline std::string_view cutBytes(std::string_view s, std::size_t limit) {
    if (s.size() <= limit)
        return s;
    auto continuation = [](unsigned char c) { return (c & 0xC0) == 0x80; };
    if (!continuation(static_cast<unsigned char>(s[limit])))
        return s.substr(0, limit);
    for (std::size_t k = 1; k <= 3 && k <= limit; ++k) {
        const auto b = static_cast<unsigned char>(s[limit - k]);
        if (continuation(b))
            continue;
        const std::size_t length = (b & 0xE0) == 0xC0   ? 2
                                   : (b & 0xF0) == 0xE0 ? 3
                                   : (b & 0xF8) == 0xF0 ? 4
                                                        : 0;
        if (length > k) // the sequence that starts here runs past the limit
            return s.substr(0, limit - k);
        break;
    }
    return s.substr(0, limit);
}

} // namespace chatserver
