// Conversions between the settings' colour and font records and Qt's types.
#pragma once

#include "bot/ChatDefs.h"
#include "client/ChatView.h"

#include <QColor>
#include <QFont>

namespace velmo {

// A stored colour (0x00BBGGRR). Values with the high bit set are the old
// system colours (window, window text, button face, ...): they follow the
// desktop's palette.
QColor ToQColor(TColor color);
TColor FromQColor(const QColor &color);

// FontFromRecord: every field of the record into a font. Size (points) wins
// over Height (pixels when negative); an empty name keeps the base font's
// family. The record's colour is not part of a QFont: see the record itself.
QFont FontFromRecord(const TChatFont &record, const QFont &base);

// FontToRecord: the font and a colour into a record, at the screen's logical
// resolution.
TChatFont FontToRecord(const QFont &font, TColor color);

} // namespace velmo
