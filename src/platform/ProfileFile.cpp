#include "platform/ProfileFile.h"

#include "platform/AsciiText.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"

#include <vector>

namespace velmo {

namespace {

// One line of the file: its text and its own line end ("\r\n", "\n", "\r" or
// "" for a last line without one), so that untouched lines are written back
// byte for byte.
struct Line {
    std::string text;
    std::string end;
};

std::vector<Line> SplitLines(const std::string &content) {
    std::vector<Line> lines;
    size_t start = 0;
    const size_t n = content.size();
    while (start < n) {
        size_t i = start;
        while (i < n && content[i] != '\r' && content[i] != '\n')
            ++i;
        Line line{content.substr(start, i - start), std::string()};
        if (i < n) {
            if (content[i] == '\r' && i + 1 < n && content[i + 1] == '\n') {
                line.end = "\r\n";
                i += 2;
            } else {
                line.end = std::string(1, content[i]);
                i += 1;
            }
        }
        lines.push_back(std::move(line));
        start = i;
    }
    return lines;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

enum class Kind { Other, Section, Key };

struct Parsed {
    Kind kind = Kind::Other;
    std::string_view name;  // section or key name
    std::string_view value; // raw value (trimmed, quotes kept)
};

// A UTF-8 byte-order mark at the start of the file is not part of the first line.
std::string_view WithoutBom(std::string_view text, bool first) {
    if (first && text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    return text;
}

Parsed ParseLine(std::string_view raw, bool first) {
    Parsed p;
    std::string_view t = Trim(WithoutBom(raw, first));
    if (t.empty() || t.front() == ';')
        return p;
    if (t.front() == '[') {
        t.remove_prefix(1);
        const size_t close = t.find(']');
        p.kind = Kind::Section;
        p.name = Trim(close == std::string_view::npos ? t : t.substr(0, close));
        return p;
    }
    const size_t eq = t.find('=');
    if (eq == std::string_view::npos)
        return p;
    p.kind = Kind::Key;
    p.name = Trim(t.substr(0, eq));
    p.value = Trim(t.substr(eq + 1));
    return p;
}

std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// Where a key stands: the index of its section's header (or npos), of the
// key's line (or npos), and of the section's last non-blank line.
struct Location {
    size_t section = std::string::npos;
    size_t key = std::string::npos;
    size_t lastInSection = std::string::npos;
};

Location Find(const std::vector<Line> &lines, std::string_view section, std::string_view key) {
    Location loc;
    bool inSection = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Parsed p = ParseLine(lines[i].text, i == 0);
        if (p.kind == Kind::Section) {
            if (inSection)
                break; // the first section of that name is the one used
            if (ascii::SameText(p.name, section)) {
                inSection = true;
                loc.section = i;
                loc.lastInSection = i;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (!Trim(lines[i].text).empty())
            loc.lastInSection = i;
        if (p.kind == Kind::Key && loc.key == std::string::npos && ascii::SameText(p.name, key))
            loc.key = i;
    }
    return loc;
}

std::vector<Line> ReadLines(const std::string &path) {
    std::string content;
    if (ReadFileBytes(path, content) != ReadResult::Ok)
        return {};
    return SplitLines(content);
}

bool HasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// Quotes a value that would not read back as itself: one with blanks at either
// end, or one enclosed in a pair of quotes. Windows strips the same quotes.
std::string StoredValue(std::string_view value) {
    const bool blanks = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()));
    if (blanks || Unquote(value).size() != value.size())
        return "\"" + std::string(value) + "\"";
    return std::string(value);
}

} // namespace

std::string ProfileFile::ReadString(std::string_view section, std::string_view key,
                                    std::string_view def) const {
    const std::vector<Line> lines = ReadLines(path_);
    const Location loc = Find(lines, section, key);
    if (loc.key == std::string::npos)
        return std::string(def);
    return std::string(Unquote(ParseLine(lines[loc.key].text, loc.key == 0).value));
}

std::optional<int32_t> ProfileFile::ParseInteger(std::string_view t) {
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        uint64_t v = 0;
        for (size_t i = 2; i < t.size(); ++i) {
            const char c = t[i];
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                return std::nullopt;
            v = v * 16 + uint64_t(d);
            if (v > 0xFFFFFFFFu)
                return std::nullopt;
        }
        return static_cast<int32_t>(static_cast<uint32_t>(v));
    }
    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        negative = t[i] == '-';
        ++i;
    }
    if (i == t.size())
        return std::nullopt;
    int64_t v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9')
            return std::nullopt;
        v = v * 10 + (t[i] - '0');
        if (v > int64_t(2147483648))
            return std::nullopt;
    }
    if (negative)
        v = -v;
    if (v > 2147483647)
        return std::nullopt;
    return int32_t(v);
}

int32_t ProfileFile::ReadInteger(std::string_view section, std::string_view key,
                                 int32_t def) const {
    const std::string text = ReadString(section, key, "");
    return ParseInteger(text).value_or(def);
}

bool ProfileFile::WriteString(std::string_view section, std::string_view key,
                              std::string_view value) {
    if (HasLineBreak(section) || section.find(']') != std::string_view::npos || HasLineBreak(key) ||
        key.find('=') != std::string_view::npos || Trim(key).empty() || HasLineBreak(value)) {
        lastError_ = "name or value cannot be stored in a profile file";
        return false;
    }
    const std::string keyName(Trim(key));

    std::string content;
    const ReadResult r = ReadFileBytes(path_, content);
    if (r == ReadResult::Unreadable) {
        // Rewriting a file we cannot read would lose its other lines.
        lastError_ = "cannot read the file";
        return false;
    }
    std::vector<Line> lines = SplitLines(content);

    // New lines take the file's own line end; a new file gets "\n".
    std::string eol = "\n";
    for (const Line &l : lines) {
        if (!l.end.empty()) {
            eol = l.end;
            break;
        }
    }
    auto terminateLast = [&](size_t i) {
        if (i < lines.size() && lines[i].end.empty())
            lines[i].end = eol;
    };

    const Location loc = Find(lines, section, keyName);
    const std::string stored = StoredValue(value);
    if (loc.key != std::string::npos) {
        const Parsed p = ParseLine(lines[loc.key].text, loc.key == 0);
        lines[loc.key].text = std::string(p.name) + "=" + stored;
    } else if (loc.section != std::string::npos) {
        terminateLast(loc.lastInSection);
        lines.insert(lines.begin() + std::ptrdiff_t(loc.lastInSection + 1),
                     Line{keyName + "=" + stored, eol});
    } else {
        if (!lines.empty())
            terminateLast(lines.size() - 1);
        lines.push_back(Line{"[" + std::string(Trim(section)) + "]", eol});
        lines.push_back(Line{keyName + "=" + stored, eol});
    }

    std::string out;
    out.reserve(content.size() + keyName.size() + stored.size() + section.size() + 8);
    for (const Line &l : lines) {
        out += l.text;
        out += l.end;
    }
    if (!MakeDirectories(DirectoryPart(path_))) {
        lastError_ = "cannot create the directory";
        return false;
    }
    return WriteFileAtomically(path_, out, &lastError_);
}

bool ProfileFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    return WriteString(section, key, std::to_string(value));
}

} // namespace velmo
