#include "ui/web/ToolBar.h"

#include "client/GameLaunch.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <cmath>

namespace velmo {

namespace {

constexpr int kPanelWidth = 109;
constexpr int kPanelHeight = 57;
constexpr int kPictureWidth = 100;
constexpr int kPictureHeight = 50;
const QColor kNavy(0, 0, 0x80);

QFont PictureFont(int pixelSize, bool bold = true, bool italic = false) {
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

void Stars(QPainter &p, int seed) {
    for (int i = 0; i < 28; ++i) {
        const int x = (i * 37 + seed * 11) % kPictureWidth;
        const int y = (i * 23 + seed * 7) % kPictureHeight;
        p.setPen(QColor(255, 255, 255, 90 + (i * 41) % 160));
        p.drawPoint(x, y);
    }
}

// The four pictures, drawn here: 0 StarCraft, 1 Diablo, 2 the maker, 3 the service.
QPixmap PictureImage(int index, qreal dpr) {
    QPixmap pm(int(kPictureWidth * dpr), int(kPictureHeight * dpr));
    pm.setDevicePixelRatio(dpr);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QRect r(0, 0, kPictureWidth, kPictureHeight);
    switch (index) {
    case 0: { // a planet in a starfield
        p.fillRect(r, QColor(4, 8, 24));
        Stars(p, 1);
        QRadialGradient g(QPointF(20, 44), 30);
        g.setColorAt(0, QColor(120, 160, 220));
        g.setColorAt(1, QColor(20, 40, 90));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(QPointF(14, 52), 30, 22);
        p.setFont(PictureFont(17, true));
        p.setPen(QColor(200, 220, 255));
        p.drawText(r.adjusted(0, 0, -4, -16), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("STAR"));
        p.drawText(r.adjusted(0, 16, -4, 0), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("CRAFT"));
        break;
    }
    case 1: { // embers on black
        p.fillRect(r, Qt::black);
        QRadialGradient g(QPointF(50, 52), 46);
        g.setColorAt(0, QColor(170, 30, 0));
        g.setColorAt(1, QColor(0, 0, 0));
        p.fillRect(r, g);
        p.setFont(PictureFont(21, true));
        p.setPen(QColor(60, 0, 0));
        p.drawText(r.translated(1, 2), Qt::AlignCenter, QStringLiteral("DIABLO"));
        p.setPen(QColor(235, 70, 20));
        p.drawText(r, Qt::AlignCenter, QStringLiteral("DIABLO"));
        break;
    }
    case 2: { // the maker's name on steel blue
        QLinearGradient g(0, 0, 0, kPictureHeight);
        g.setColorAt(0, QColor(30, 70, 140));
        g.setColorAt(1, QColor(5, 20, 60));
        p.fillRect(r, g);
        p.setFont(PictureFont(15, true, true));
        p.setPen(QColor(210, 230, 255));
        p.drawText(r, Qt::AlignCenter, QStringLiteral("BLIZZARD"));
        p.setPen(QPen(QColor(120, 170, 240), 1));
        p.drawLine(12, 38, 88, 38);
        break;
    }
    default: { // a globe with the service's name
        p.fillRect(r, QColor(0, 20, 60));
        p.setPen(QPen(QColor(90, 170, 255), 1.2));
        p.setBrush(QColor(20, 80, 170));
        p.drawEllipse(QPointF(22, 25), 17, 17);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(190, 225, 255), 0.9));
        p.drawEllipse(QPointF(22, 25), 7, 17);
        p.drawLine(QPointF(5, 25), QPointF(39, 25));
        p.drawLine(QPointF(22, 8), QPointF(22, 42));
        p.setFont(PictureFont(13, true));
        p.setPen(QColor(230, 240, 255));
        p.drawText(QRect(42, 0, 58, kPictureHeight), Qt::AlignCenter,
                   QStringLiteral("Battle\n.net"));
        break;
    }
    }
    return pm;
}

} // namespace

TfrmToolBar::TfrmToolBar(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint) {
    setObjectName(QStringLiteral("frmToolBar"));
    setWindowTitle(QStringLiteral("Launch"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kNavy);
    setPalette(pal);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 1);
    row->setSpacing(0);
    imgSC = Picture("imgSC", 0);
    imgDiablo = Picture("imgDiablo", 1);
    imgBlizzard = Picture("imgBlizzard", 2);
    imgBattlenet = Picture("imgBattlenet", 3);
    for (QLabel *img : {imgSC, imgDiablo, imgBlizzard, imgBattlenet})
        row->addWidget(img->parentWidget());
    setFixedSize(4 * kPanelWidth, kPanelHeight + 1);
}

QLabel *TfrmToolBar::Picture(const char *name, int index) {
    auto *panel = new QFrame(this);
    panel->setObjectName(QString::fromLatin1(name).replace(0, 3, QStringLiteral("pnl")));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setLineWidth(2);
    panel->setFixedSize(kPanelWidth, kPanelHeight);
    auto *img = new QLabel(panel);
    img->setObjectName(QString::fromLatin1(name));
    img->setFixedSize(kPictureWidth, kPictureHeight);
    img->setScaledContents(true);
    img->setPixmap(PictureImage(index, devicePixelRatioF()));
    img->setCursor(Qt::PointingHandCursor);
    img->move((kPanelWidth - kPictureWidth) / 2, (kPanelHeight - kPictureHeight) / 2);
    img->installEventFilter(this);
    return img;
}

bool TfrmToolBar::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        auto *img = qobject_cast<QLabel *>(watched);
        if (img && img->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
            if (img == imgSC)
                imgSCClick();
            else if (img == imgDiablo)
                imgDiabloClick();
            else if (img == imgBlizzard)
                imgBlizzardClick();
            else if (img == imgBattlenet)
                imgBattlenetClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmToolBar::Act(void (GameLauncher::*action)()) {
    hide();
    if (launcher_)
        (launcher_->*action)();
}

void TfrmToolBar::imgSCClick() {
    Act(&GameLauncher::imgSCClick);
}

void TfrmToolBar::imgDiabloClick() {
    Act(&GameLauncher::imgDiabloClick);
}

void TfrmToolBar::imgBlizzardClick() {
    Act(&GameLauncher::imgBlizzardClick);
}

void TfrmToolBar::imgBattlenetClick() {
    Act(&GameLauncher::imgBattlenetClick);
}

void TfrmToolBar::showEvent(QShowEvent *event) {
    // Centred on the screen.
    if (QScreen *screen =
            parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QWidget::showEvent(event);
}

} // namespace velmo
