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

// The font dialog's answer into the record it was opened with: shown is what
// FontFromRecord made of record, chosen what the user confirmed. Only what
// the user changed is taken (face, size, style); every other field, the
// record's colour and resolution included, stays as it was, so a record the
// user did not change keeps its exact bytes.
TChatFont FontToRecord(const QFont &chosen, const QFont &shown, const TChatFont &record);

} // namespace velmo
