// frmChat's configuration dialogs: setup (btnConfigure, F8), the channel
// list (SelectChannel), colours (Ctrl+F1) and the two screen fonts.
#include "ui/main/MainWindow.h"

#include "client/ChannelDialog.h"
#include "client/ChatForm.h"
#include "client/ConfigHost.h"
#include "client/SetupModel.h"
#include "ui/dialogs/Channel.h"
#include "ui/dialogs/Setup.h"

#include <QAction>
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

} // namespace

void MainWindow::ConnectConfigDialogs() {
    connect(btnConfigure, &QToolButton::clicked, this, [this] { btnConfigureClick(); });
    if (QAction *a = Action(QStringLiteral("ChatConfiguration1")))
        connect(a, &QAction::triggered, this, [this] { btnConfigureClick(); });
}

void MainWindow::btnConfigureClick() {
    if (!form_ || !windowEnabled_)
        return;
    TfrmChatConfigHost host(*form_);
    SetupModel model(host);
    {
        TfrmSetup dialog(model, this);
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
