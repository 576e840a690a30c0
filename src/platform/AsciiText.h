// Byte-string helpers shared by the core. Text is 8-bit; only the ASCII
// letters change case, every other byte is left as it is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmo::ascii {

inline char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

inline char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

inline std::string UpperCase(std::string_view s) {
    std::string out(s);
    for (char &c : out)
        c = Upper(c);
    return out;
}

inline std::string LowerCase(std::string_view s) {
    std::string out(s);
    for (char &c : out)
        c = Lower(c);
    return out;
}

// Equal without regard to (ASCII) case.
inline bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

// s begins with prefix, without regard to case. A shorter s never matches.
inline bool StartsWithText(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

// Position of the first entry of list equal to s without regard to case, or -1.
template <class List> int IndexOfText(const List &list, std::string_view s) {
    int i = 0;
    for (const auto &item : list) {
        if (SameText(item, s))
            return i;
        ++i;
    }
    return -1;
}

// Text from its n-th character (1-based) to the end; "" when it is shorter.
inline std::string FromChar(std::string_view text, size_t n) {
    return n - 1 <= text.size() ? std::string(text.substr(n - 1)) : std::string();
}

// Cuts text to at most max bytes. A UTF-8 character that the cut would split
// is left out whole, so the view never gets half a character; bytes that are
// not UTF-8 (Windows-1252 text) are cut exactly at max.
inline std::string CutBytes(std::string text, size_t max) {
    if (text.size() <= max)
        return text;
    size_t cut = max;
    // Walk back over at most three continuation bytes to the lead byte of the
    // character that straddles the cut.
    size_t lead = cut;
    while (lead > 0 && cut - lead < 3 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80)
        --lead;
    if (lead < cut) {
        const auto b = static_cast<unsigned char>(text[lead]);
        const size_t len = b >= 0xF0 && b < 0xF5   ? 4
                           : b >= 0xE0 && b < 0xF0 ? 3
                           : b >= 0xC2 && b < 0xE0 ? 2
                                                   : 0;
        bool whole = len > cut - lead && lead + len <= text.size();
        for (size_t k = 1; whole && k < len; ++k)
            whole = (static_cast<unsigned char>(text[lead + k]) & 0xC0) == 0x80;
        if (whole)
            cut = lead;
    }
    text.resize(cut);
    return text;
}

} // namespace velmo::ascii
