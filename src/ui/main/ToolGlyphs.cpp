#include "ui/main/ToolGlyphs.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

#include <cmath>
#include <utility>

namespace velmo {

namespace {

// Theme names (freedesktop icon naming) per button, best first.
struct ThemeNames {
    const char *button;
    const char *names[3];
};
constexpr ThemeNames kThemeNames[] = {
    {"btnConnect", {"network-connect", "network-wired", nullptr}},
    {"btnLogon", {"dialog-password", "system-log-in", nullptr}},
    {"btnChannel", {"go-jump", nullptr, nullptr}},
    {"btnWho", {"system-users", "x-office-address-book", nullptr}},
    {"btnConfigure", {"preferences-system", "document-properties", nullptr}},
    {"btnText", {"text-x-generic", "document-open", nullptr}},
    {"btnAbout", {"help-about", nullptr, nullptr}},
    {"btnHelp", {"help-contents", "help-browser", nullptr}},
    {"btnLaunch", {"system-run", "applications-games", nullptr}},
    {"btnExit", {"application-exit", "system-shutdown", nullptr}},
    {"btnAway", {"user-away", nullptr, nullptr}},
    {"btnLock", {"changes-prevent", "system-lock-screen", nullptr}},
    {"btnMinimize", {"go-previous", nullptr, nullptr}},
    {"btnTools", {"applications-games", nullptr, nullptr}},
    {"btnChatUp", {"go-up", nullptr, nullptr}},
    {"btnChatDown", {"go-down", nullptr, nullptr}},
    {"btnWhisperUp", {"go-up", nullptr, nullptr}},
    {"btnWhisperDown", {"go-down", nullptr, nullptr}},
};

const QColor kInk(0x30, 0x30, 0x38);

// Draws on a 32 x 32 grid; the engine scales it to the requested size.
void DrawGlyph(QPainter &p, const QString &name) {
    const auto pen = [&](const QColor &c, double w) {
        p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    };
    if (name == QLatin1String("btnConnect")) {
        // a plug about to meet its socket
        pen(kInk, 2.2);
        p.setBrush(QColor(0x2e, 0x8b, 0x57));
        p.drawRoundedRect(QRectF(4, 10, 10, 12), 2, 2);
        p.drawLine(QPointF(14, 13), QPointF(19, 13));
        p.drawLine(QPointF(14, 19), QPointF(19, 19));
        p.setBrush(QColor(0xd0, 0xd0, 0xd8));
        p.drawRoundedRect(QRectF(21, 8, 8, 16), 2, 2);
        p.drawLine(QPointF(1, 16), QPointF(4, 16));
    } else if (name == QLatin1String("btnLogon")) {
        // a key
        pen(kInk, 2.2);
        p.setBrush(QColor(0xe8, 0xb8, 0x20));
        p.drawEllipse(QPointF(10, 16), 6, 6);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(10, 16), 2, 2);
        p.drawLine(QPointF(16, 16), QPointF(29, 16));
        p.drawLine(QPointF(25, 16), QPointF(25, 21));
        p.drawLine(QPointF(29, 16), QPointF(29, 20));
    } else if (name == QLatin1String("btnChannel")) {
        // an arrow into a room
        pen(kInk, 2.2);
        p.setBrush(QColor(0xdd, 0xe6, 0xf5));
        p.drawRect(QRectF(14, 5, 14, 22));
        pen(QColor(0x1f, 0x5f, 0xc8), 3);
        p.drawLine(QPointF(3, 16), QPointF(21, 16));
        p.drawLine(QPointF(16, 11), QPointF(21, 16));
        p.drawLine(QPointF(16, 21), QPointF(21, 16));
    } else if (name == QLatin1String("btnWho")) {
        // two people
        pen(kInk, 1.8);
        p.setBrush(QColor(0x8f, 0xa8, 0xd8));
        p.drawEllipse(QPointF(20, 10), 4.5, 4.5);
        p.drawChord(QRectF(12, 16, 16, 16), 0, 180 * 16);
        p.setBrush(QColor(0x3c, 0x6e, 0xc8));
        p.drawEllipse(QPointF(11, 12), 4.5, 4.5);
        p.drawChord(QRectF(3, 18, 16, 16), 0, 180 * 16);
    } else if (name == QLatin1String("btnConfigure")) {
        // a gear
        QPainterPath gear;
        const QPointF c(16, 16);
        for (int i = 0; i < 16; ++i) {
            const double r = (i % 2) ? 10.5 : 13.5;
            const double a0 = i * M_PI / 8 - M_PI / 16, a1 = i * M_PI / 8 + M_PI / 16;
            const QPointF p0(c.x() + r * std::cos(a0), c.y() + r * std::sin(a0));
            const QPointF p1(c.x() + r * std::cos(a1), c.y() + r * std::sin(a1));
            if (i == 0)
                gear.moveTo(p0);
            else
                gear.lineTo(p0);
            gear.lineTo(p1);
        }
        gear.closeSubpath();
        gear.addEllipse(c, 4.5, 4.5);
        pen(kInk, 1.6);
        p.setBrush(QColor(0x9a, 0xa0, 0xa8));
        p.drawPath(gear);
    } else if (name == QLatin1String("btnText")) {
        // a page of text
        pen(kInk, 1.8);
        p.setBrush(Qt::white);
        QPolygonF page;
        page << QPointF(7, 3) << QPointF(20, 3) << QPointF(26, 9) << QPointF(26, 29)
             << QPointF(7, 29);
        p.drawPolygon(page);
        p.drawPolyline(QPolygonF() << QPointF(20, 3) << QPointF(20, 9) << QPointF(26, 9));
        pen(QColor(0x50, 0x60, 0x80), 1.6);
        for (int i = 0; i < 5; ++i)
            p.drawLine(QPointF(10, 13 + 3.3 * i), QPointF(i == 4 ? 17 : 23, 13 + 3.3 * i));
    } else if (name == QLatin1String("btnAbout") || name == QLatin1String("btnHelp")) {
        const bool help = name == QLatin1String("btnHelp");
        pen(kInk, 1.6);
        p.setBrush(help ? QColor(0x2e, 0x8b, 0x57) : QColor(0x1f, 0x5f, 0xc8));
        p.drawEllipse(QPointF(16, 16), 13, 13);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(19);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter,
                   help ? QStringLiteral("?") : QStringLiteral("i"));
    } else if (name == QLatin1String("btnLaunch")) {
        // a play triangle: start a program
        pen(kInk, 1.8);
        p.setBrush(QColor(0xe0, 0x70, 0x20));
        p.drawEllipse(QPointF(16, 16), 13, 13);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF() << QPointF(12, 9) << QPointF(23, 16) << QPointF(12, 23));
    } else if (name == QLatin1String("btnExit")) {
        // the power symbol in red
        pen(QColor(0xc0, 0x20, 0x20), 3.2);
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(5, 6, 22, 22), 120 * 16, 300 * 16);
        p.drawLine(QPointF(16, 3), QPointF(16, 15));
    } else if (name == QLatin1String("btnAway")) {
        // a crescent moon
        QPainterPath moon;
        moon.addEllipse(QPointF(15, 16), 12, 12);
        QPainterPath bite;
        bite.addEllipse(QPointF(21, 11), 10, 10);
        pen(kInk, 1.6);
        p.setBrush(QColor(0xf0, 0xc8, 0x30));
        p.drawPath(moon.subtracted(bite));
    } else if (name == QLatin1String("btnLock")) {
        // a padlock
        pen(kInk, 2.6);
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(9, 3, 14, 16), 0, 180 * 16);
        p.drawLine(QPointF(9, 11), QPointF(9, 15));
        p.drawLine(QPointF(23, 11), QPointF(23, 15));
        pen(kInk, 1.6);
        p.setBrush(QColor(0xc8, 0x96, 0x28));
        p.drawRoundedRect(QRectF(6, 14, 20, 15), 2, 2);
        p.setBrush(kInk);
        p.drawEllipse(QPointF(16, 20.5), 1.8, 1.8);
        p.drawLine(QPointF(16, 21), QPointF(16, 25));
    } else if (name == QLatin1String("btnMinimize")) {
        pen(kInk, 3);
        p.drawLine(QPointF(20, 8), QPointF(12, 16));
        p.drawLine(QPointF(12, 16), QPointF(20, 24));
    } else if (name == QLatin1String("btnTools")) {
        // a game pad (the launch window's programs)
        pen(kInk, 1.6);
        p.setBrush(QColor(0x70, 0x70, 0x80));
        p.drawRoundedRect(QRectF(3, 10, 26, 14), 6, 6);
        pen(Qt::white, 2);
        p.drawLine(QPointF(9, 14), QPointF(9, 20));
        p.drawLine(QPointF(6, 17), QPointF(12, 17));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xff, 0x60, 0x60));
        p.drawEllipse(QPointF(21, 15), 1.8, 1.8);
        p.setBrush(QColor(0x60, 0xc0, 0xff));
        p.drawEllipse(QPointF(24.5, 19), 1.8, 1.8);
    } else if (name.endsWith(QLatin1String("Up")) || name.endsWith(QLatin1String("Down"))) {
        // the scroll-back strip: a triangle up or down
        const bool up = name.endsWith(QLatin1String("Up"));
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        if (up)
            p.drawPolygon(QPolygonF() << QPointF(16, 7) << QPointF(27, 24) << QPointF(5, 24));
        else
            p.drawPolygon(QPolygonF() << QPointF(16, 25) << QPointF(27, 8) << QPointF(5, 8));
    }
}

class DrawnIconEngine : public QIconEngine {
  public:
    explicit DrawnIconEngine(QString name) : name_(std::move(name)) {}
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setRenderHint(QPainter::TextAntialiasing, true);
        const double side = std::min(rect.width(), rect.height());
        painter->translate(rect.x() + (rect.width() - side) / 2.0,
                           rect.y() + (rect.height() - side) / 2.0);
        painter->scale(side / 32.0, side / 32.0);
        if (mode == QIcon::Disabled)
            painter->setOpacity(0.3);
        DrawGlyph(*painter, name_);
        painter->restore();
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }
    QIconEngine *clone() const override { return new DrawnIconEngine(name_); }
    QString key() const override { return QStringLiteral("velmo-drawn"); }

  private:
    QString name_;
};

} // namespace

QIcon DrawnToolIcon(const QString &buttonName) {
    return QIcon(new DrawnIconEngine(buttonName));
}

QIcon ToolIcon(const QString &buttonName) {
    for (const auto &entry : kThemeNames) {
        if (buttonName != QLatin1String(entry.button))
            continue;
        for (const char *theme : entry.names) {
            if (!theme)
                break;
            const QString n = QLatin1String(theme);
            if (QIcon::hasThemeIcon(n))
                return QIcon::fromTheme(n);
        }
        break;
    }
    return DrawnToolIcon(buttonName);
}

} // namespace velmo
