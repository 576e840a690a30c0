// frmChat's configuration dialogs: setup (btnConfigure, F8), the channel
// list (SelectChannel), colours (Ctrl+F1) and the two screen fonts.
#include "ui/main/MainWindow.h"

#include "client/ChannelDialog.h"
#include "client/ChatForm.h"
#include "client/ColorDialog.h"
#include "client/ConfigHost.h"
#include "client/SetupModel.h"
#include "ui/dialogs/Channel.h"
#include "ui/dialogs/Color.h"
#include "ui/dialogs/Setup.h"
#include "ui/help/Help.h"
#include "ui/main/ChatScreenWidget.h"
#include "ui/main/FontRecord.h"

#include <QAction>
#include <QFontDatabase>
#include <QFontDialog>
#include <QToolButton>

#include <QApplication>
#include <QPointer>

namespace velmo {

namespace {

// Runs a modal dialog and gives the keys back to the window that had them
// (without a window manager nothing would be active afterwards).
void RunModal(QDialog &dialog) {
    const QPointer<QWidget> before = QApplication::activeWindow();
    dialog.exec();
    if (before && before->isVisible())
        before->activateWindow();
}

// The font dialog picks a face's first style when the font names none it
// knows (DejaVu Sans would open as "Oblique" and come back italic). Name the
// style that has the font's weight and slant, the plainest one if several.
QFont WithStyleName(QFont font) {
    QString best;
    const QString family = font.family();
    for (const QString &style : QFontDatabase::styles(family)) {
        if (QFontDatabase::italic(family, style) != font.italic() ||
            QFontDatabase::weight(family, style) != font.weight())
            continue;
        if (best.isEmpty() || style.size() < best.size())
            best = style;
    }
    if (!best.isEmpty())
        font.setStyleName(best);
    return font;
}

} // namespace

void MainWindow::ConnectConfigDialogs() {
    connect(btnConfigure, &QToolButton::clicked, this, [this] { btnConfigureClick(); });
    if (QAction *a = Action(QStringLiteral("ChatConfiguration1")))
        connect(a, &QAction::triggered, this, [this] { btnConfigureClick(); });
    const auto item = [this](const char *name, std::function<void()> run) {
        if (QAction *a = Action(QString::fromLatin1(name))) {
            connect(a, &QAction::triggered, this, [this, run] {
                if (form_ && windowEnabled_)
                    run();
            });
            SetAvailable(QString::fromLatin1(name), true);
        }
    };
    item("Colors1", [this] { Colors1Click(); });
    item("ChatScreenFont1", [this] { ScreenFontClick(TScreenFont::Chat); });
    item("WhisperScreenFont1", [this] { ScreenFontClick(TScreenFont::Whisper); });
}

void MainWindow::Colors1Click() {
    TfrmChatConfigHost host(*form_);
    ColorDialogModel model(host);
    {
        TfrmColor dialog(model, this);
        RunModal(dialog);
    }
    FocusEntry();
}

void MainWindow::ScreenFontClick(TScreenFont which) {
    TfrmChatConfigHost host(*form_);
    ChatScreenWidget *screen = which == TScreenFont::Chat ? ChatScreen : WhisperScreen;
    EditScreenFont(host, which, [this, screen](TChatFont &record) {
        const QFont shown = WithStyleName(FontFromRecord(record, screen->font()));
        QFontDialog dialog(shown, this);
        dialog.setObjectName(QStringLiteral("FontDialog"));
        dialog.setOption(QFontDialog::DontUseNativeDialog);
        RunModal(dialog);
        if (dialog.result() != QDialog::Accepted)
            return false;
        record = FontToRecord(dialog.selectedFont(), shown, record);
        return true;
    });
    FocusEntry();
}

void MainWindow::btnConfigureClick() {
    if (!form_ || !windowEnabled_)
        return;
    TfrmChatConfigHost host(*form_);
    SetupModel model(host);
    {
        TfrmSetup dialog(model, this);
        dialog.SetHelp([&dialog](int topic) { OpenHelp(&dialog, topic); });
        RunModal(dialog);
    }
    FocusEntry();
}

bool MainWindow::SelectChannel(std::string &channel) {
    if (!form_)
        return false;
    TfrmChatConfigHost host(*form_);
    ChannelDialogModel model(host, channel);
    {
        TfrmChannel dialog(model, this);
        RunModal(dialog);
    }
    return model.Finish(channel);
}

} // namespace velmo
