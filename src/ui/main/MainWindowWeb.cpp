// frmChat's web side: the tool strip, the send-URL dialog, the launch window,
// help and about.
#include "ui/main/MainWindow.h"

#include "client/ChatForm.h"
#include "platform/Version.h"
#include "ui/help/About.h"
#include "ui/help/Help.h"
#include "ui/web/ToolBar.h"
#include "ui/web/URL.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

namespace velmo {

namespace {

constexpr int kShownBarHeight = 45;
constexpr int kMinimisedBarHeight = 19;

// Runs a modal dialog and gives the keys back to the window that had them.
void RunModal(QDialog &dialog) {
    const QPointer<QWidget> before = QApplication::activeWindow();
    dialog.exec();
    if (before && before->isVisible())
        before->activateWindow();
}

} // namespace

void MainWindow::ShowToolBar(bool show) {
    // Minimised, only btnTools stays in a thin bar; "Connected to" and its
    // picture go out of sight with the buttons (their own visibility follows
    // the log-on and is kept).
    pnlTool->setVisible(show);
    btnMinimize->setVisible(show);
    btnTools->setVisible(!show);
    if (QWidget *info = pnlButtons->findChild<QWidget *>(QStringLiteral("pnlConnectedTo")))
        info->setVisible(show);
    if (auto *row = qobject_cast<QHBoxLayout *>(pnlButtons->layout()))
        row->setContentsMargins(2, show ? 2 : 1, 4, show ? 2 : 1);
    btnTools->setFixedHeight(kMinimisedBarHeight - 2);
    pnlButtons->setFixedHeight(show ? kShownBarHeight : kMinimisedBarHeight);
}

void MainWindow::OpenSendUrlDialog(const std::string &target) {
    if (!form_)
        return;
    TfrmChat *form = form_;
    TfrmUrl dialog(
        target,
        [form](const std::string &to, const std::string &typed) {
            return form->SendUrl(to, typed);
        },
        this);
    RunModal(dialog);
    FocusEntry();
}

void MainWindow::ShowLaunchWindow() {
    frmToolBar->show();
    frmToolBar->raise();
    frmToolBar->activateWindow();
}

void MainWindow::ShowHelp(int topic) {
    OpenHelp(this, topic);
    FocusEntry();
}

void MainWindow::ShowAbout() {
    TfrmAbout about(kProgramVersion, this);
    RunModal(about);
    FocusEntry();
}

} // namespace velmo
