// frmChat's configuration dialogs: the channel list dialog (SelectChannel).
#include "ui/main/MainWindow.h"

#include "client/ChannelDialog.h"
#include "client/ChatForm.h"
#include "client/ConfigHost.h"
#include "ui/dialogs/Channel.h"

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
