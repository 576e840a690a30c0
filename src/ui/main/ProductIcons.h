// The user list's ImageList: eight 28 x 14 product icons, drawn here.
//   0 unknown product   1 CHAT   2 DRTL (Diablo)   3 STAR (StarCraft)
//   4 channel operator  5 DSHR / SSHR (shareware)  6 squelched   7 SEXP (Brood War)
#pragma once

#include <QPixmap>

class QPainter;

namespace velmo {

constexpr int kProductIconWidth = 28;
constexpr int kProductIconHeight = 14;
constexpr int kProductIconCount = 8;

// Draws icon index (out of range: 0) into the 28 x 14 rectangle at (x, y),
// in logical pixels, so it is sharp at any scale.
void DrawProductIcon(QPainter &painter, int index, int x, int y);

// The icon as a pixmap for a device pixel ratio.
QPixmap ProductIcon(int index, qreal devicePixelRatio = 1.0);

} // namespace velmo
