#include "ui/help/About.h"

#include "client/HelpTopics.h"
#include "ui/main/TextCodec.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>

namespace velmo {

namespace {

const QColor kTeal(0, 0x80, 0x80);
const QColor kNavy(0, 0, 0x80);
const QColor kAqua(0, 0xFF, 0xFF);
const QColor kLime(0, 0xFF, 0);
// 0x006F6F00 in the window's colour layout (blue, green, red): a dark teal.
const QColor kShadow(0, 0x6F, 0x6F);

QFont Arial(int points, bool bold, bool italic = false) {
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

// The title: drawn twice, the dark copy 4 pixels to the left and 3 down.
class TitleLabel : public QWidget {
  public:
    explicit TitleLabel(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("lblTitle"));
        setFont(Arial(36, true, true));
    }

  protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setFont(font());
        const QString title = QStringLiteral("VelmoChat");
        const QRect r = rect().adjusted(4, 0, 0, -3);
        p.setPen(kShadow);
        p.drawText(r.translated(-4, 3), Qt::AlignLeft | Qt::AlignVCenter, title);
        p.setPen(kAqua);
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, title);
    }
};

// The logo: a speech bubble with three dots, drawn here.
class Logo : public QWidget {
  public:
    explicit Logo(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("imgLogo")); }

  protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        const QRectF r = QRectF(rect()).adjusted(8, 10, -8, -22);
        QPainterPath bubble;
        bubble.addRoundedRect(r, 12, 12);
        QPolygonF tail;
        tail << QPointF(r.left() + 16, r.bottom() - 2) << QPointF(r.left() + 12, r.bottom() + 16)
             << QPointF(r.left() + 34, r.bottom() - 2);
        bubble.addPolygon(tail);
        bubble.setFillRule(Qt::WindingFill);
        p.setPen(QPen(kAqua, 2));
        p.setBrush(kTeal);
        p.drawPath(bubble.simplified());
        p.setPen(Qt::NoPen);
        p.setBrush(kLime);
        const qreal y = r.center().y();
        for (int i = -1; i <= 1; ++i)
            p.drawEllipse(QPointF(r.center().x() + i * 16, y), 5, 5);
    }
};

QFrame *Rule(QWidget *parent, int x, int y, int w) {
    auto *rule = new QFrame(parent);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setGeometry(x, y, w, 2);
    return rule;
}

QLabel *Text(QWidget *parent, const QString &text, const QFont &font, const QColor &color) {
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    return l;
}

} // namespace

TfrmAbout::TfrmAbout(const std::string &version, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About VelmoChat"));
    setFixedSize(492, 317);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kTeal);
    setPalette(pal);

    auto *pnlLogo = new QFrame(this);
    pnlLogo->setObjectName(QStringLiteral("pnlLogo"));
    pnlLogo->setFrameShape(QFrame::Panel);
    pnlLogo->setFrameShadow(QFrame::Sunken);
    pnlLogo->setLineWidth(2);
    pnlLogo->setAutoFillBackground(true);
    QPalette navy = pnlLogo->palette();
    navy.setColor(QPalette::Window, kNavy);
    pnlLogo->setPalette(navy);
    pnlLogo->setGeometry(12, 12, 108, 108);
    auto *logo = new Logo(pnlLogo);
    logo->setGeometry(2, 2, 104, 104);

    const int textLeft = 136, textWidth = width() - textLeft - 12;
    auto *title = new TitleLabel(this);
    title->setGeometry(textLeft, 8, textWidth, 72);
    Rule(this, textLeft, 84, textWidth);
    QLabel *what = Text(this, QStringLiteral("Battle.net chat interface"), Arial(12, true), kLime);
    what->setObjectName(QStringLiteral("Label3"));
    what->setGeometry(textLeft, 92, textWidth, 26);
    Rule(this, textLeft, 122, textWidth);
    Label4 = Text(this, DecodeProtocolBytes(AboutVersionLine(version)), Arial(12, true), kLime);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setGeometry(textLeft, 130, textWidth, 26);

    const QString credits[] = {
        QStringLiteral("A chat client and bot for the Battle.net chat service,"),
        QStringLiteral("for the desktop and for servers without a display."),
        QStringLiteral("Built with Qt 6 Widgets."),
    };
    int y = 176;
    for (const QString &line : credits) {
        QLabel *l = Text(this, line, Arial(9, false), Qt::white);
        l->setGeometry(12, y, width() - 24, 20);
        y += 22;
    }

    auto *pnlDone = new QFrame(this);
    pnlDone->setObjectName(QStringLiteral("pnlDone"));
    pnlDone->setAutoFillBackground(true);
    pnlDone->setPalette(navy);
    pnlDone->setFrameShape(QFrame::Panel);
    pnlDone->setFrameShadow(QFrame::Raised);
    pnlDone->setGeometry(width() - 12 - 96, height() - 12 - 36, 96, 36);
    btnDone = new QPushButton(QStringLiteral("&Exit"), pnlDone);
    btnDone->setObjectName(QStringLiteral("btnDone"));
    btnDone->setFlat(true);
    btnDone->setFont(Arial(10, true, true));
    btnDone->setStyleSheet(QStringLiteral("QPushButton { color: #00FFFF; background: #000080; "
                                          "border: none; }"));
    btnDone->setGeometry(2, 2, 92, 32);
    btnDone->setDefault(true);
    connect(btnDone, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmAbout::showEvent(QShowEvent *event) {
    if (QScreen *screen =
            parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

} // namespace velmo
