// Byte-string helpers of the bot engine. Text is 8-bit; only the ASCII letters
// change case, every other byte is left as it is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmo::enginetext {

inline char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

inline char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

inline std::string UpperCopy(std::string_view s) {
    std::string out(s);
    for (char &c : out)
        c = Upper(c);
    return out;
}

inline std::string LowerCopy(std::string_view s) {
    std::string out(s);
    for (char &c : out)
        c = Lower(c);
    return out;
}

// Whole strings equal without regard to (ASCII) case.
inline bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

// The first prefix.size() characters of text, lower-cased, equal prefix (which
// is given in lower case). A text shorter than the prefix never matches.
inline bool StartsWithLower(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// Text from its n-th character (1-based) to the end; "" when it is shorter.
inline std::string FromChar(std::string_view text, size_t n) {
    return n - 1 <= text.size() ? std::string(text.substr(n - 1)) : std::string();
}

} // namespace velmo::enginetext
