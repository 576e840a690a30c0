#include "ui/main/TextCodec.h"

#include <QByteArray>

#include <array>

namespace velmo {

namespace {

// Windows-1252 at 0x80..0x9F; the five unassigned bytes map to the C1 code
// points, as Windows itself decodes them. Everything else is Latin-1.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString DecodeCp1252(std::string_view bytes) {
    QString out(qsizetype(bytes.size()), Qt::Uninitialized);
    QChar *p = out.data();
    for (unsigned char b : bytes)
        *p++ = (b >= 0x80 && b <= 0x9F) ? QChar(kCp1252High[b - 0x80]) : QChar(char16_t(b));
    return out;
}

} // namespace

bool IsValidUtf8(std::string_view s) {
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false; // continuation byte, C0/C1 overlong lead, or F5..FF
        }
        if (n - i < len)
            return false;
        for (size_t k = 1; k < len; ++k) {
            const unsigned char cc = p[i + k];
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

TextEncoding DetectEncoding(std::string_view bytes) {
    return IsValidUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Cp1252;
}

namespace {

QString Decode(std::string_view bytes, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8 && IsValidUtf8(bytes))
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    return DecodeCp1252(bytes);
}

} // namespace

QString DecodeProtocolBytes(std::string_view bytes) {
    return Decode(bytes, DetectEncoding(bytes));
}

QString DecodeProtocolText(std::string_view bytes) {
    return DecodeProtocolText(bytes, DetectEncoding(bytes));
}

QString DecodeProtocolText(std::string_view bytes, TextEncoding encoding) {
    QString s = Decode(bytes, encoding);
    for (QChar &ch : s) {
        const char16_t u = ch.unicode();
        if (u < 0x20 && u != u'\t')
            ch = QChar(char16_t(0x2400 + u)); // the control-picture symbol
        else if (u == 0x7F)
            ch = QChar(char16_t(0x2421));
        else if (u == 0x2028 || u == 0x2029 || u == 0x85)
            ch = QLatin1Char(' '); // would break the line in the text document
    }
    return s;
}

std::string EncodeTypedText(const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), size_t(utf8.size()));
}

std::string EncodeTypedText(const QString &text, size_t maxBytes) {
    std::string out = EncodeTypedText(text);
    if (out.size() > maxBytes) {
        size_t cut = maxBytes;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
            --cut; // out[cut] is the first byte dropped: back up to a lead byte
        out.resize(cut);
    }
    return out;
}

QString OneLine(QString text) {
    for (QChar &ch : text)
        if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n') || ch == QChar::LineSeparator ||
            ch == QChar::ParagraphSeparator || ch == QChar(0x85))
            ch = QLatin1Char(' ');
    return text;
}

} // namespace velmo
