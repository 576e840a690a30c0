// frmChat's user-list and screen commands, the join / who / away buttons, the
// macro dialog and the whisper windows, handed to TfrmChat.
#include "ui/main/MainWindow.h"

#include "client/ChatForm.h"
#include "client/Macros.h"
#include "ui/main/ChatScreenWidget.h"
#include "ui/main/Macros.h"
#include "ui/main/TextCodec.h"
#include "ui/main/Whisper.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QStatusBar>
#include <QToolButton>

namespace velmo {

void MainWindow::BindCommands() {
    const auto command = [this](const char *name, void (TUserCommands::*handler)()) {
        if (QAction *a = actions_.value(QString::fromLatin1(name)))
            connect(a, &QAction::triggered, this, [this, handler] {
                if (form_ && windowEnabled_)
                    (form_->Commands().*handler)();
            });
    };
    // mnuUser
    command("Copy2", &TUserCommands::Copy2Click);
    command("Whois2", &TUserCommands::Whois2Click);
    command("Squelch1", &TUserCommands::Squelch1Click);
    command("Unsquelch1", &TUserCommands::Unsquelch1Click);
    command("Kick1", &TUserCommands::Kick1Click);
    command("Ban1", &TUserCommands::Ban1Click);
    command("Designate1", &TUserCommands::Designate1Click);
    command("ChatWindow1", &TUserCommands::ChatWindow1Click);
    // mnuUserDef
    command("Copy1", &TUserCommands::Copy1Click);
    command("Whois1", &TUserCommands::Whois1Click);
    command("AddUser1", &TUserCommands::AddUser1Click);
    command("DeleteUser1", &TUserCommands::DeleteUser1Click);
    command("Clear1", &TUserCommands::Clear1Click);
    command("ChatWindow2", &TUserCommands::ChatWindow2Click);
    // mnuChat
    command("users1", &TUserCommands::users1Click);
    command("Time1", &TUserCommands::Time1Click);
    command("Rejoin1", &TUserCommands::Rejoin1Click);
    command("Resign1", &TUserCommands::Resign1Click);
    command("Clear2", &TUserCommands::Clear2Click);
    command("SavetoFile1", &TUserCommands::SavetoFile1Click);
    // Options
    command("Join1", &TUserCommands::btnChannelClick);
    command("ListUsersinChannel1", &TUserCommands::btnWhoClick);

    const auto button = [this](QToolButton *b, void (TUserCommands::*handler)()) {
        connect(b, &QToolButton::clicked, this, [this, b, handler] {
            // A toggle button shows the state TfrmChat gives it, not the
            // click's own toggle.
            if (b->isCheckable()) {
                const QSignalBlocker block(b);
                b->setChecked(!b->isChecked());
            }
            if (form_ && windowEnabled_)
                (form_->Commands().*handler)();
        });
    };
    button(btnChannel, &TUserCommands::btnChannelClick);
    button(btnWho, &TUserCommands::btnWhoClick);
    button(btnAway, &TUserCommands::btnAwayClick);

    if (QAction *a = actions_.value(QStringLiteral("SetupMacros1")))
        connect(a, &QAction::triggered, this, [this] { SetupMacros1Click(); });

    for (QListWidget *l : {lstUser, lstDef}) {
        const ListId list = l == lstUser ? ListId::lstUser : ListId::lstDef;
        connect(l, &QListWidget::itemPressed, this, [this, list] {
            if (form_ && windowEnabled_)
                form_->Commands().ListClick(list);
        });
        connect(l, &QListWidget::itemDoubleClicked, this, [this, list] {
            if (form_ && windowEnabled_)
                form_->Commands().ListDblClick(list);
        });
    }
}

void MainWindow::SetupMacros1Click() {
    if (!form_ || !windowEnabled_ || frmMacro)
        return;
    TMacroEditor editor(*form_);
    auto *dialog = new TfrmMacro(editor, this);
    const bool wasActive = isActiveWindow();
    frmMacro = dialog;
    dialog->exec();
    delete dialog;
    if (wasActive && isVisible())
        activateWindow();
    FocusEntry();
}

// --- whisper windows -----------------------------------------------------------------------

TfrmWhisper *MainWindow::WhisperWindow(ScreenId screen) const {
    return whisperWindows_.value(int(screen)).data();
}

void MainWindow::CreateWhisperWindow(ScreenId screen) {
    if (WhisperWindow(screen))
        return;
    auto *w = new TfrmWhisper(screen);
    whisperWindows_.insert(int(screen), w);
    // Its actions go to TfrmChat by the window's screen. Closing always does,
    // so that a window never stays listed once it is gone.
    connect(w, &TfrmWhisper::sendClicked, this, [this, screen] {
        if (form_)
            form_->Whispers().btnSendClick(screen);
    });
    connect(w, &TfrmWhisper::topClicked, this, [this, screen](bool checked) {
        if (form_)
            form_->Whispers().chkTopClick(screen, checked);
    });
    connect(w, &TfrmWhisper::clearClicked, this, [this, screen] {
        if (form_)
            form_->Whispers().Clear1Click(screen);
    });
    connect(w, &TfrmWhisper::saveClicked, this, [this, screen] {
        if (form_)
            form_->Whispers().SavetoFile1Click(screen);
    });
    connect(w, &TfrmWhisper::activated, this, [this, screen] {
        if (form_)
            form_->Whispers().FormActivate(screen);
    });
    connect(w, &TfrmWhisper::closing, this, [this, screen] {
        if (form_)
            form_->Whispers().FormClose(screen);
        else
            CloseWhisperWindow(screen);
    });
}

void MainWindow::ShowWhisperWindow(ScreenId screen, const std::string &caption,
                                   const std::string &status, const TWhisperColors &colors) {
    TfrmWhisper *w = WhisperWindow(screen);
    if (!w)
        return;
    w->setWindowTitle(DecodeProtocolBytes(caption));
    w->StatusBar1->showMessage(DecodeProtocolText(status));
    w->SetColors(colors);
    w->show();
    w->raise();
    w->activateWindow();
}

void MainWindow::ApplyWhisperColors(ScreenId screen, const TWhisperColors &colors) {
    if (TfrmWhisper *w = WhisperWindow(screen))
        w->SetColors(colors);
}

void MainWindow::SetWhisperOnTop(ScreenId screen, bool onTop) {
    if (TfrmWhisper *w = WhisperWindow(screen))
        w->SetOnTop(onTop);
}

void MainWindow::CloseWhisperWindow(ScreenId screen) {
    TfrmWhisper *w = whisperWindows_.take(int(screen)).data();
    if (!w)
        return;
    // Possibly inside the window's own close: hide it now, free it later.
    w->hide();
    w->deleteLater();
}

std::string MainWindow::WhisperEntryText(ScreenId screen) const {
    TfrmWhisper *w = WhisperWindow(screen);
    return w ? w->EntryText() : std::string();
}

void MainWindow::SetWhisperEntryText(ScreenId screen, const std::string &text) {
    if (TfrmWhisper *w = WhisperWindow(screen))
        w->SetEntryText(text);
}

void MainWindow::FocusWhisperEntry(ScreenId screen) {
    if (TfrmWhisper *w = WhisperWindow(screen))
        w->FocusEntry();
}

} // namespace velmo
