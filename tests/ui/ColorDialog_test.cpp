// TfrmColor and the two screen-font items through the main window
// (offscreen): Qt's colour and font dialogs, what a confirmed or cancelled
// choice stores, and font records that keep their bytes when nothing changed.
#include "DialogTestSupport.h"

#include "ui/dialogs/Color.h"
#include "ui/main/ChatScreenWidget.h"
#include "ui/main/FontRecord.h"

#include <QAction>
#include <QColorDialog>
#include <QDir>
#include <QFontDialog>
#include <QListWidget>

#include <cstring>

using namespace velmo;
using namespace velmo::test;

namespace {

// The 280 bytes of a font record in the settings image.
std::vector<uint8_t> FontBytes(const TChatSettings &s, const char *field) {
    const auto span = TChatSettings::FieldByName(field);
    return {s.Image().begin() + std::ptrdiff_t(span.Offset),
            s.Image().begin() + std::ptrdiff_t(span.Offset + span.Size)};
}

} // namespace

class ColorDialogTest : public QObject {
    Q_OBJECT

    static void Trigger(DialogWindow &t, const char *item) {
        QVERIFY(t.w.Action(QString::fromLatin1(item))->isEnabled());
        t.w.Action(QString::fromLatin1(item))->trigger();
    }

  private slots:
    void cleanup() { DropModalAnswers(); }

    void coloursAreStoredAndAppliedAtOnce() {
        DialogWindow t;
        t.ShowAndWait();
        t.form->Files().SettingsChanged = false;
        QStringList items;
        QString title;
        int row = -1;
        QColor preset;
        WhenModal<TfrmColor>([&](TfrmColor *d) {
            title = d->windowTitle();
            for (int i = 0; i < d->lstItem->count(); ++i)
                items << d->lstItem->item(i)->text();
            row = d->lstItem->currentRow();
            d->lstItem->setCurrentRow(9); // "Chat Background"
            // Cancelled: nothing stored.
            WhenModal<QColorDialog>([](QColorDialog *c) { c->reject(); });
            d->pnlColor->click();
            // Confirmed red.
            WhenModal<QColorDialog>([&](QColorDialog *c) {
                preset = c->currentColor();
                c->setCurrentColor(QColor(255, 0, 0));
                c->accept();
            });
            d->pnlColor->click();
            d->btnDone->click();
        });
        Trigger(t, "Colors1");
        QCOMPARE(title, QStringLiteral("Color Selection"));
        QCOMPARE(items.size(), 15);
        QCOMPARE(items.front(), QStringLiteral("Info Color"));
        QCOMPARE(items[8], QStringLiteral("Name Color"));
        QCOMPARE(items.back(), QStringLiteral("Your Name Color"));
        QCOMPARE(row, 0);
        QCOMPARE(preset, QColor(0, 0, 0));
        QCOMPARE(t.form->ChatSettings().ChatBackground(), 0x0000FF);
        QVERIFY(t.form->Files().SettingsChanged);
        // The chat screen shows its new background at once.
        QCOMPARE(t.w.ChatScreen->palette().color(QPalette::Base), QColor(255, 0, 0));
    }

    void openingAndClosingTheColourDialogCountsAsAChange() {
        DialogWindow t;
        t.ShowAndWait();
        t.form->Files().SettingsChanged = false;
        const TChatSettings before = t.form->ChatSettings();
        WhenModal<TfrmColor>([](TfrmColor *d) { QTest::keyClick(d->lstItem, Qt::Key_Escape); });
        Trigger(t, "Colors1");
        QVERIFY(t.form->Files().SettingsChanged);
        QVERIFY(t.form->ChatSettings() == before);
    }

    void fontRecordsKeepTheirBytesUnlessChanged() {
        DialogWindow t;
        t.ShowAndWait();
        // A record as an older writer left it: its own resolution and height,
        // and bytes after the name that nothing reads.
        TChatFont f;
        f.PixelsPerInch = 120;
        f.Color = 0x123456;
        f.Height = -17;
        f.Name = "DejaVu Sans";
        f.Pitch = 1;
        f.Size = 10;
        f.Style = 0;
        TChatSettings &s = t.form->ChatSettings();
        s.SetChatFont(f);
        const auto span = TChatSettings::FieldByName("ChatFont");
        s.Image()[span.Offset + 12 + 1 + f.Name.size() + 3] = 0xAB;
        const std::vector<uint8_t> before = FontBytes(s, "ChatFont");
        const std::vector<uint8_t> whisper = FontBytes(s, "WhisperFont");

        for (const bool accept : {false, true}) {
            t.form->Files().SettingsChanged = false;
            WhenModal<QFontDialog>([accept](QFontDialog *d) {
                if (accept)
                    d->accept(); // confirmed without a change
                else
                    d->reject();
            });
            Trigger(t, "ChatScreenFont1");
            QVERIFY(t.form->Files().SettingsChanged);
            QCOMPARE(FontBytes(s, "ChatFont"), before);
        }

        // Bold only: the style changes, face, size, height and resolution stay.
        QFont seen;
        WhenModal<QFontDialog>([&seen](QFontDialog *d) {
            seen = d->currentFont();
            // As the user picks the face's "Bold" style.
            QFont bold = d->currentFont();
            bold.setStyleName(QStringLiteral("Bold"));
            bold.setBold(true);
            d->setCurrentFont(bold);
            d->accept();
        });
        Trigger(t, "ChatScreenFont1");
        QCOMPARE(seen.family(), QStringLiteral("DejaVu Sans"));
        QCOMPARE(seen.pointSize(), 10); // the size wins over the height
        QVERIFY(!seen.italic());
        QVERIFY(!seen.bold());
        const TChatFont after = s.ChatFont();
        QCOMPARE(int(after.Style), 1);
        QCOMPARE(after.Name, f.Name);
        QCOMPARE(after.Size, 10);
        QCOMPARE(after.Height, -17);
        QCOMPARE(after.PixelsPerInch, 120);
        QCOMPARE(after.Color, 0x123456);
        QCOMPARE(FontBytes(s, "WhisperFont"), whisper);

        // A new size through the whisper item changes the whisper record only.
        WhenModal<QFontDialog>([](QFontDialog *d) {
            QFont big = d->currentFont();
            big.setPointSize(20);
            d->setCurrentFont(big);
            d->accept();
        });
        Trigger(t, "WhisperScreenFont1");
        QCOMPARE(s.WhisperFont().Size, 20);
        QCOMPARE(s.ChatFont().Style, uint8_t(1));
    }

    // With VELMO_SHOT_DIR set, the dialog is saved there as a picture.
    void pictures() {
        const QByteArray dir = qgetenv("VELMO_SHOT_DIR");
        if (dir.isEmpty())
            QSKIP("VELMO_SHOT_DIR not set");
        DialogWindow t;
        t.w.show(); // under a plain X server nothing becomes active
        WhenModal<TfrmColor>([dir](TfrmColor *d) {
            QTest::qWait(200);
            d->grab().save(
                QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("ColorDialog.png")));
            d->reject();
        });
        t.w.Action(QStringLiteral("Colors1"))->trigger();
    }
};

QTEST_MAIN(ColorDialogTest)
#include "ColorDialog_test.moc"
