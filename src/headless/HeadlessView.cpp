#include "headless/HeadlessView.h"

#include "bot/ChatDefs.h"
#include "headless/HeadlessLog.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace velmo {

namespace {

constexpr const char *kProgram = "velmochat: ";

// Windows-1252 at 0x80..0x9F; 0 where the code page defines no character.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string &out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// The length of the valid UTF-8 sequence at bytes[i] and its code point;
// 0 when none starts there (overlong forms, surrogates and values above
// U+10FFFF are not valid).
size_t Utf8Sequence(std::string_view bytes, size_t i, char32_t &cp) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    size_t len = 0;
    char32_t min = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > bytes.size())
        return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(bytes[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

// A message box's text on one line: its line breaks become blanks.
std::string OneLine(const std::string &text) {
    std::string line;
    line.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            line += ' ';
        } else {
            line += c;
        }
    }
    return line;
}

} // namespace

std::string TerminalText(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        char32_t cp = 0;
        if (b < 0x80) {
            cp = b;
            ++i;
        } else if (const size_t len = Utf8Sequence(bytes, i, cp); len != 0) {
            i += len;
        } else {
            cp = b < 0xA0 ? kCp1252High[b - 0x80] : char32_t(b);
            if (cp == 0)
                cp = kReplacement;
            ++i;
        }
        if (cp == '\t') {
            out += '\t';
        } else if (cp < 0x20) {
            out += '^';
            out += char(cp + 0x40);
        } else if (cp == 0x7F) {
            out += "^?";
        } else if (cp >= 0x80 && cp < 0xA0) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, cp);
        }
    }
    return out;
}

std::string AnsiColorParameters(TColor color, bool background) {
    const auto value = static_cast<uint32_t>(color);
    if (value >> 24 != 0)
        return {};
    return std::string(background ? "48;2;" : "38;2;") + std::to_string(value & 0xFF) + ";" +
           std::to_string((value >> 8) & 0xFF) + ";" + std::to_string((value >> 16) & 0xFF);
}

HeadlessView::HeadlessView(std::FILE *out, std::FILE *err, bool color)
    : out_(out), err_(err), color_(color) {}

bool HeadlessView::ColorWanted(std::FILE *stream) {
    if (stream == nullptr || ::isatty(::fileno(stream)) != 1)
        return false;
    const char *noColor = std::getenv("NO_COLOR");
    if (noColor != nullptr && noColor[0] != '\0')
        return false;
    const char *term = std::getenv("TERM");
    return term == nullptr || std::strcmp(term, "dumb") != 0;
}

void HeadlessView::Put(std::FILE *stream, const std::string &line) {
    if (stream == nullptr)
        return;
    // A closed pipe or a full disk must not stop the bot: the output is lost,
    // the bot goes on.
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

void HeadlessView::Log(const std::string &text) {
    Put(err_, kProgram + TerminalText(OneLine(text)));
}

std::string HeadlessView::FormatLine(ScreenId screen, const std::string &text1,
                                     const std::string &text2, const std::string &text3,
                                     TColor color1, TColor color2, TColor color3,
                                     const TChatFont &font, TColor background) const {
    return Format(color_, screen, text1, text2, text3, color1, color2, color3, font, background);
}

std::string HeadlessView::Format(bool colored, ScreenId screen, const std::string &text1,
                                 const std::string &text2, const std::string &text3, TColor color1,
                                 TColor color2, TColor color3, const TChatFont &font,
                                 TColor background) const {
    std::string line;
    if (screen != ScreenId::ChatScreen)
        line += kWhisperPrefix;
    if (!colored)
        return line + TerminalText(text1) + TerminalText(text2) + TerminalText(text3);

    // The screen's font style and background for the whole line, then each
    // text in its own colour; everything is reset before the line ends.
    std::string start = "\x1b[0";
    if (font.Style & 1)
        start += ";1";
    if (font.Style & 2)
        start += ";3";
    if (font.Style & 4)
        start += ";4";
    if (font.Style & 8)
        start += ";9";
    if (const std::string bg = AnsiColorParameters(background, true); !bg.empty())
        start += ";" + bg;
    line += start + "m";
    const std::pair<const std::string &, TColor> parts[] = {
        {text1, color1}, {text2, color2}, {text3, color3}};
    for (const auto &[text, color] : parts) {
        if (text.empty())
            continue;
        if (const std::string fg = AnsiColorParameters(color, false); !fg.empty())
            line += "\x1b[" + fg + "m";
        line += TerminalText(text);
    }
    return line + "\x1b[0m";
}

void HeadlessView::WriteLine(ScreenId screen, const std::string &text1, const std::string &text2,
                             const std::string &text3, TColor color1, TColor color2, TColor color3,
                             const TChatFont &font, TColor background) {
    Put(out_, FormatLine(screen, text1, text2, text3, color1, color2, color3, font, background));
    if (log_ != nullptr)
        log_->Write(
            Format(false, screen, text1, text2, text3, color1, color2, color3, font, background));
}

void HeadlessView::SetDown(Control control, bool down) {
    if (down)
        down_.insert(control);
    else
        down_.erase(control);
}

void HeadlessView::ShowMessage(const std::string &text) {
    Put(err_, TerminalText(OneLine(text)));
}

bool HeadlessView::AskYesNo(const std::string &text) {
    if (OnQuestion)
        return OnQuestion(text);
    Put(err_, TerminalText(OneLine(text)) + " (answered No)");
    return false;
}

TAnswer HeadlessView::AskYesNoCancel(const std::string &text) {
    Put(err_, TerminalText(OneLine(text)) + " (answered Cancel)");
    return TAnswer::Cancel;
}

void HeadlessView::CloseWindow() {
    if (OnCloseWindow)
        OnCloseWindow();
}

} // namespace velmo
