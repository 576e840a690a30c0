#include "ui/main/ProductIcons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>

namespace velmo {

namespace {

// A rounded badge filling the icon, in the product's colour.
void Badge(QPainter &p, const QColor &fill, const QColor &edge) {
    p.setPen(QPen(edge, 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(0.5, 0.5, kProductIconWidth - 1, kProductIconHeight - 1), 3, 3);
}

void Label(QPainter &p, const QRectF &box, const QString &text, const QColor &color,
           int pixelSize = 10) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixelSize);
    f.setBold(true);
    p.setFont(f);
    p.setPen(color);
    p.drawText(box, Qt::AlignCenter, text);
}

QPolygonF Star(QPointF c, double outer, double inner) {
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        const double r = (i % 2) ? inner : outer;
        const double a = -M_PI / 2 + i * M_PI / 5;
        star << QPointF(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
    }
    return star;
}

} // namespace

void DrawProductIcon(QPainter &painter, int index, int x, int y) {
    QPainter &p = painter;
    p.save();
    p.translate(x, y);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QRectF whole(0, 0, kProductIconWidth, kProductIconHeight);
    switch (index) {
    case 1: { // CHAT: a white speech bubble on blue
        Badge(p, QColor(0x1f, 0x5f, 0xc8), QColor(0x9c, 0xc4, 0xff));
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(7, 2.5, 14, 7.5), 3, 3);
        QPolygonF tail;
        tail << QPointF(10, 9) << QPointF(9, 12.5) << QPointF(14, 9.5);
        bubble.addPolygon(tail);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPath(bubble.simplified());
        p.setBrush(QColor(0x1f, 0x5f, 0xc8));
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(10.5 + 3.5 * i, 6.25), 1.0, 1.0);
        break;
    }
    case 2: // DRTL: a gold D on dark red
        Badge(p, QColor(0x8a, 0x10, 0x10), QColor(0xff, 0x70, 0x40));
        Label(p, whole, QStringLiteral("D"), QColor(0xff, 0xd0, 0x40), 11);
        break;
    case 3: // STAR: a yellow star on navy
        Badge(p, QColor(0x10, 0x20, 0x60), QColor(0x60, 0x90, 0xff));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xff, 0xe0, 0x30));
        p.drawPolygon(Star(QPointF(14, 7.4), 6.2, 2.6));
        break;
    case 4: { // channel operator: a gold crown on black
        Badge(p, QColor(0x20, 0x20, 0x20), QColor(0xff, 0xd7, 0x00));
        QPolygonF crown;
        crown << QPointF(7, 11) << QPointF(7, 4) << QPointF(10.5, 7.5) << QPointF(14, 2.5)
              << QPointF(17.5, 7.5) << QPointF(21, 4) << QPointF(21, 11);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xff, 0xd7, 0x00));
        p.drawPolygon(crown);
        break;
    }
    case 5: // DSHR / SSHR: "SW" on grey-green, shareware
        Badge(p, QColor(0x3c, 0x5a, 0x46), QColor(0xa0, 0xd0, 0xb0));
        Label(p, whole, QStringLiteral("SW"), QColor(0xe0, 0xff, 0xe8), 9);
        break;
    case 6: { // squelched: a red no-entry sign on black
        Badge(p, QColor(0x10, 0x10, 0x10), QColor(0xff, 0x30, 0x30));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0xff, 0x30, 0x30), 1.8));
        const QPointF c(14, 7);
        p.drawEllipse(c, 4.6, 4.6);
        p.drawLine(QPointF(c.x() - 3.2, c.y() + 3.2), QPointF(c.x() + 3.2, c.y() - 3.2));
        break;
    }
    case 7: { // SEXP: a silver star and an X on purple (the expansion)
        Badge(p, QColor(0x4b, 0x16, 0x6e), QColor(0xc8, 0x8c, 0xff));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xe8, 0xe8, 0xf0));
        p.drawPolygon(Star(QPointF(9, 7.4), 5.4, 2.3));
        Label(p, QRectF(15, 0, 12, kProductIconHeight), QStringLiteral("X"),
              QColor(0xff, 0xe0, 0x30), 10);
        break;
    }
    default: // unknown product: a question mark on grey
        Badge(p, QColor(0x50, 0x50, 0x50), QColor(0xa0, 0xa0, 0xa0));
        Label(p, whole, QStringLiteral("?"), QColor(0xe0, 0xe0, 0xe0), 11);
        break;
    }
    p.restore();
}

QPixmap ProductIcon(int index, qreal devicePixelRatio) {
    if (index < 0 || index >= kProductIconCount)
        index = 0;
    QPixmap pm(int(std::ceil(kProductIconWidth * devicePixelRatio)),
               int(std::ceil(kProductIconHeight * devicePixelRatio)));
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        DrawProductIcon(p, index, 0, 0);
    }
    return pm;
}

} // namespace velmo
