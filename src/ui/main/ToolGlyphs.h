// Glyphs of the tool buttons: the desktop's icon theme where it has a fitting
// icon, else our own, drawn as vectors so they are sharp at any scale.
#pragma once

#include <QIcon>
#include <QString>

namespace velmo {

// The glyph for a button by its name ("btnConnect", "btnChatUp", ...).
QIcon ToolIcon(const QString &buttonName);

// Our own drawing only (the fallback), for buttons without a theme icon.
QIcon DrawnToolIcon(const QString &buttonName);

} // namespace velmo
