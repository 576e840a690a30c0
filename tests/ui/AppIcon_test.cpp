// The program icon: built in at every hicolor size, given to the application
// with the desktop entry's name; the tool glyphs drawn at the screen's scale.
#include "ui/main/AppIcon.h"
#include "ui/main/ToolGlyphs.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTest>

using namespace velmo;

namespace {

// The pixels alone, whatever scale the image was made for.
QImage Pixels(const QImage &image) {
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(1.0);
    return out;
}

} // namespace

class AppIconTest : public QObject {
    Q_OBJECT

  private slots:
    void everySizeIsBuiltIn() {
        for (const int size : ProgramIconSizes()) {
            const QString file =
                QStringLiteral(":/velmochat/icons/hicolor/%1x%1/apps/velmochat.png").arg(size);
            QImage image(file);
            QVERIFY2(!image.isNull(), qPrintable(file));
            QCOMPARE(image.size(), QSize(size, size));
            // The tile covers the middle; the corners are rounded off.
            QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
            QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        }
        QCOMPARE(ProgramIconSizes().front(), 16);
        QCOMPARE(ProgramIconSizes().back(), 256);
    }

    // A 200 % screen gets the double-size bitmap, not the small one enlarged.
    void doubleScaleTakesTheLargerBitmap() {
        const QIcon icon = ProgramIcon();
        const QPixmap at2 = icon.pixmap(QSize(32, 32), 2.0);
        QCOMPARE(at2.size(), QSize(64, 64));
        QCOMPARE(at2.devicePixelRatio(), 2.0);
        const QImage expected(QStringLiteral(":/velmochat/icons/hicolor/64x64/apps/velmochat.png"));
        QCOMPARE(Pixels(at2.toImage()), Pixels(expected));
    }

    void applicationGetsIconAndDesktopName() {
        SetApplicationIdentity();
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("velmochat"));
        QVERIFY(!QApplication::windowIcon().isNull());
        QCOMPARE(QApplication::windowIcon().availableSizes().size(), ProgramIconSizes().size());
        // The name is the installed entry's.
        const QString entry = QFINDTESTDATA("../../data/velmochat.desktop");
        QVERIFY2(!entry.isEmpty(), "data/velmochat.desktop");
        QFile f(entry);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("\nIcon=velmochat\n"));
    }

    // The tool glyphs are drawn at the device pixel size: at 200 % a 24-pixel
    // button gets 48 drawn pixels, the same as a 48-pixel glyph at 100 %.
    void toolGlyphsAreDrawnAtDeviceResolution() {
        for (const char *name : {"btnConnect", "btnConfigure", "btnChatUp"}) {
            const QIcon icon = DrawnToolIcon(QString::fromLatin1(name));
            const QPixmap at2 = icon.pixmap(QSize(24, 24), 2.0);
            QCOMPARE(at2.size(), QSize(48, 48));
            QCOMPARE(at2.devicePixelRatio(), 2.0);
            const QPixmap native = icon.pixmap(QSize(48, 48), 1.0);
            QCOMPARE(Pixels(at2.toImage()), Pixels(native.toImage()));
        }
    }
};

QTEST_MAIN(AppIconTest)
#include "AppIcon_test.moc"
