#include "ui/main/FontRecord.h"

#include "ui/main/TextCodec.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

#include <cmath>

namespace velmo {

namespace {

int LogicalDpi() {
    if (const QScreen *s = QGuiApplication::primaryScreen())
        return int(std::lround(s->logicalDotsPerInch()));
    return 96;
}

} // namespace

QColor ToQColor(TColor color) {
    const uint32_t c = uint32_t(color);
    if ((c & 0xFF000000u) == 0x80000000u) {
        // An old system colour: take the desktop palette's counterpart.
        const QPalette pal = QGuiApplication::palette();
        switch (c & 0xFFu) {
        case 5: // window
            return pal.color(QPalette::Base);
        case 13: // highlight
            return pal.color(QPalette::Highlight);
        case 14: // highlighted text
            return pal.color(QPalette::HighlightedText);
        case 15: // button face
            return pal.color(QPalette::Button);
        case 16: // button shadow
            return pal.color(QPalette::Dark);
        case 18: // button text
            return pal.color(QPalette::ButtonText);
        case 20: // button highlight
            return pal.color(QPalette::Light);
        case 23: // tool-tip text
            return pal.color(QPalette::ToolTipText);
        case 24: // tool-tip background
            return pal.color(QPalette::ToolTipBase);
        default:
            return pal.color(QPalette::WindowText);
        }
    }
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

TColor FromQColor(const QColor &color) {
    const QColor rgb = color.toRgb();
    return TColor(uint32_t(rgb.red()) | (uint32_t(rgb.green()) << 8) |
                  (uint32_t(rgb.blue()) << 16));
}

QFont FontFromRecord(const TChatFont &record, const QFont &base) {
    QFont font = base;
    const int ppi = record.PixelsPerInch > 0 ? record.PixelsPerInch : LogicalDpi();
    if (record.Height < 0 && record.Height > -1000)
        font.setPixelSize(-record.Height);
    else if (record.Height > 0 && record.Height < 1000)
        font.setPixelSize(record.Height); // cell height; close enough to the character height
    if (!record.Name.empty())
        font.setFamily(DecodeProtocolBytes(record.Name));
    if (record.Pitch == 2) {
        font.setFixedPitch(true);
        font.setStyleHint(QFont::TypeWriter);
    }
    // Size last: it wins over Height. A negative size is a cell height in
    // pixels at the record's resolution.
    if (record.Size > 0 && record.Size < 1000)
        font.setPointSize(record.Size);
    else if (record.Size < 0 && record.Size > -1000)
        font.setPixelSize(std::max(1, int(std::lround(-record.Size * double(ppi) / 72.0))));
    font.setBold((record.Style & 1) != 0);
    font.setItalic((record.Style & 2) != 0);
    font.setUnderline((record.Style & 4) != 0);
    font.setStrikeOut((record.Style & 8) != 0);
    return font;
}

TChatFont FontToRecord(const QFont &font, TColor color) {
    TChatFont r;
    r.PixelsPerInch = LogicalDpi();
    r.Color = color;
    double points = font.pointSizeF();
    if (points <= 0) // the font was set in pixels
        points = font.pixelSize() * 72.0 / r.PixelsPerInch;
    r.Size = int32_t(std::lround(points));
    r.Height = -int32_t(std::lround(points * r.PixelsPerInch / 72.0));
    r.Name = EncodeTypedText(font.family(), TChatFont::kNameMax);
    r.Pitch = font.fixedPitch() ? 2 : 0;
    r.Style = uint8_t((font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) | (font.underline() ? 4 : 0) |
                      (font.strikeOut() ? 8 : 0));
    return r;
}

TChatFont FontToRecord(const QFont &chosen, const QFont &shown, const TChatFont &record) {
    TChatFont r = record;
    const TChatFont fresh = FontToRecord(chosen, record.Color);
    if (chosen.family() != shown.family()) {
        r.Name = fresh.Name;
        r.Pitch = fresh.Pitch;
    }
    const bool sizeChanged =
        chosen.pointSizeF() != shown.pointSizeF() || chosen.pixelSize() != shown.pixelSize();
    if (sizeChanged) {
        r.PixelsPerInch = fresh.PixelsPerInch;
        r.Height = fresh.Height;
        r.Size = fresh.Size;
    }
    const uint8_t styleBits = 1 | 2 | 4 | 8;
    if (chosen.bold() != shown.bold() || chosen.italic() != shown.italic() ||
        chosen.underline() != shown.underline() || chosen.strikeOut() != shown.strikeOut())
        r.Style = uint8_t((record.Style & ~styleBits) | fresh.Style);
    return r;
}

} // namespace velmo
