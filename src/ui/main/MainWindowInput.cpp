// frmChat's input: the widgets' signals and the keys, handed to TfrmChat.
#include "ui/main/MainWindow.h"

#include "client/ChatForm.h"
#include "ui/main/ChatScreenWidget.h"
#include "ui/main/Connect.h"
#include "ui/main/TextFiles.h"
#include "ui/web/ToolBar.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace velmo {

void MainWindow::Invoke(void (TfrmChat::*handler)()) {
    // While a connect attempt waits the window takes no input (only the
    // connecting dialog's Cancel does).
    if (form_ && windowEnabled_)
        (form_->*handler)();
}

void MainWindow::SetForm(TfrmChat *form) {
    form_ = form;

    // A toggle button shows the state TfrmChat gives it, not the click's own
    // toggle: undo that before the handler decides.
    const auto toggle = [this](QToolButton *b, void (TfrmChat::*handler)()) {
        connect(b, &QToolButton::clicked, this, [this, b, handler] {
            {
                const QSignalBlocker block(b);
                b->setChecked(!b->isChecked());
            }
            Invoke(handler);
        });
    };
    const auto click = [this](QAbstractButton *b, void (TfrmChat::*handler)()) {
        connect(b, &QAbstractButton::clicked, this, [this, handler] { Invoke(handler); });
    };
    const auto item = [this](const char *name, void (TfrmChat::*handler)()) {
        if (QAction *a = actions_.value(QString::fromLatin1(name)))
            connect(a, &QAction::triggered, this, [this, handler] { Invoke(handler); });
    };

    toggle(btnConnect, &TfrmChat::btnConnectClick);
    click(btnLogon, &TfrmChat::btnLogonClick);
    click(btnExit, &TfrmChat::btnExitClick);
    click(btnSend, &TfrmChat::btnSendClick);
    click(btnEmote, &TfrmChat::btnEmoteClick);
    click(btnWhisper, &TfrmChat::btnWhisperClick);
    click(btnChatUp, &TfrmChat::btnChatUpClick);
    click(btnChatDown, &TfrmChat::btnChatDownClick);
    click(btnWhisperUp, &TfrmChat::btnWhisperUpClick);
    click(btnWhisperDown, &TfrmChat::btnWhisperDownClick);
    item("Connect1", &TfrmChat::btnConnectClick);
    item("Logon1", &TfrmChat::btnLogonClick);
    item("Exit1", &TfrmChat::btnExitClick);
    item("ClearChatScreen1", &TfrmChat::ClearChatScreen1Click);
    item("ClearWhisperScreen1", &TfrmChat::ClearWhisperScreen1Click);
    item("New1", &TfrmChat::New1Click);
    item("SaveConfig1", &TfrmChat::SaveConfig1Click);
    item("SaveAs1", &TfrmChat::SaveAs1Click);
    item("Open1", &TfrmChat::Open1Click);
    item("OpenBatchFile1", &TfrmChat::OpenBatchFile1Click);
    connect(btnText, &QToolButton::clicked, this, [this] { btnTextClick(); });
    if (QAction *a = actions_.value(QStringLiteral("TextFile1")))
        connect(a, &QAction::triggered, this, [this] { btnTextClick(); });
    // btnLock has no action: it only changes what Send and Enter do.
    BindCommands();
    ConnectConfigDialogs();
    click(btnLaunch, &TfrmChat::btnLaunchClick);
    click(btnMinimize, &TfrmChat::btnMinimizeClick);
    click(btnTools, &TfrmChat::btnToolsClick);
    click(btnHelp, &TfrmChat::btnHelpClick);
    click(btnAbout, &TfrmChat::btnAboutClick);
    item("Help1", &TfrmChat::btnHelpClick);
    item("About1", &TfrmChat::btnAboutClick);
    item("SendURL1", &TfrmChat::SendURL1Click);
    item("SendURL2", &TfrmChat::SendURL2Click);
    frmToolBar->SetLauncher(form ? &form->Launcher() : nullptr);
}

void MainWindow::btnTextClick() {
    if (!form_ || !windowEnabled_ || frmText)
        return;
    auto *dialog = new TfrmText(form_->Player(), this);
    // The dialog's own BatchOpenDialog is the window's, with the same filter
    // and default extension, in front of the dialog.
    dialog->BatchOpenDialog = [dialog]() -> std::optional<std::string> {
        std::string path;
        if (!RunFileDialog(dialog, false, kTextFileDialog.Filter, kTextFileDialog.DefaultExt, path))
            return std::nullopt;
        return path;
    };
    const bool wasActive = isActiveWindow();
    frmText = dialog;
    dialog->exec();
    delete dialog;
    // The keys go back to the main window, as after the connecting dialog.
    if (wasActive && isVisible())
        activateWindow();
    FocusEntry();
}

std::optional<KeyPress> MainWindow::ToKeyPress(int qtKey, Qt::KeyboardModifiers modifiers,
                                               const QString &text) {
    KeyPress k;
    switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_unknown:
        return std::nullopt;
    case Qt::Key_Escape:
        k.key = Key::Escape;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        k.key = Key::Enter;
        break;
    case Qt::Key_PageUp:
        k.key = Key::PageUp;
        break;
    case Qt::Key_PageDown:
        k.key = Key::PageDown;
        break;
    case Qt::Key_Up:
        k.key = Key::Up;
        break;
    case Qt::Key_Down:
        k.key = Key::Down;
        break;
    default:
        if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
            k.key = Key::Letter;
            k.Letter = char('A' + (qtKey - Qt::Key_A));
        }
        break;
    }
    k.Shift = modifiers.testFlag(Qt::ShiftModifier);
    k.Ctrl = modifiers.testFlag(Qt::ControlModifier);
    k.Alt = modifiers.testFlag(Qt::AltModifier);
    if (k.Ctrl && k.Alt && k.key == Key::Letter && text.size() >= 1 && text.at(0).isPrint() &&
        text.compare(QString(QLatin1Char(k.Letter)), Qt::CaseInsensitive) != 0) {
        // AltGr typing a character ("@", a euro sign ...) on a keyboard whose AltGr
        // arrives as Ctrl+Alt: a character, not a macro key.
        k.Ctrl = false;
        k.Alt = false;
    }
    return k;
}

bool MainWindow::IsMenuShortcut(const QKeyEvent *event) const {
    const QKeySequence pressed(event->keyCombination());
    for (QAction *a : std::as_const(actions_))
        if (a->isEnabled() && !a->shortcut().isEmpty() && a->shortcut() == pressed)
            return true;
    return false;
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonRelease && (watched == Image1 || watched == Label1) &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        Invoke(&TfrmChat::Image1Click); // "Connected to" and its picture: the service's site
        return true;
    }
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || passingOnKey_)
        return QMainWindow::eventFilter(watched, event);
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != this)
        return QMainWindow::eventFilter(watched, event);
    // A key travels up from the focus widget to its parents; take it once, at
    // the start.
    QWidget *first = QApplication::focusWidget() ? QApplication::focusWidget() : this;
    if (widget != first)
        return QMainWindow::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (type == QEvent::ShortcutOverride) {
        // The menu's shortcuts win over a control's own use of the key (the
        // entry line would take Ctrl+E and Ctrl+W for editing).
        return IsMenuShortcut(key);
    }
    return HandleKey(watched, key);
}

bool MainWindow::HandleKey(QObject *watched, QKeyEvent *event) {
    if (!form_ || !windowEnabled_)
        return false;
    const std::optional<KeyPress> k = ToKeyPress(event->key(), event->modifiers(), event->text());
    if (!k)
        return false;
    form_->FormKeyDown(*k);
    if (k->key == Key::Escape)
        return true;
    const bool macroKey = k->key == Key::Letter && k->Alt && (k->Ctrl || k->Letter == 'N');
    if (macroKey && !event->text().isEmpty() && event->text().at(0).isPrint()) {
        // The focused control still gets the macro key, but not as a typed
        // letter: where the system reports Ctrl+Alt+A with the text "a", an
        // entry line would type it after the macro's own text.
        QKeyEvent bare(event->type(), event->key(), event->modifiers(), QString(),
                       event->isAutoRepeat(), ushort(event->count()));
        passingOnKey_ = true;
        QApplication::sendEvent(watched, &bare);
        passingOnKey_ = false;
        return true;
    }
    if (watched == edEntry)
        return form_->edEntryKeyDown(*k);
    const bool moveKey = k->key == Key::Up || k->key == Key::Down || k->key == Key::PageUp ||
                         k->key == Key::PageDown;
    if (moveKey && (watched == lstUser || watched == lstDef))
        return true; // FormKeyDown has moved the selection already
    if (k->key == Key::Enter && !k->Ctrl && !k->Alt) {
        if (auto *b = qobject_cast<QAbstractButton *>(watched)) {
            if (b->isEnabled())
                b->click(); // Enter presses the focused button
            return true;
        }
        if (qobject_cast<QPlainTextEdit *>(watched) || qobject_cast<ChatScreenWidget *>(watched) ||
            qobject_cast<QListWidget *>(watched) || watched == edChannel) {
            // Send is the window's default button.
            if (btnSend->isEnabled())
                Invoke(&TfrmChat::btnSendClick);
            return true;
        }
    }
    return false;
}

void MainWindow::closeEvent(QCloseEvent *event) {
    // The close query may show a modal question; a second close meanwhile waits for it.
    if (!windowEnabled_ || closing_ || (frmConnect && !frmConnect->CloseAllowed())) {
        event->ignore();
        return;
    }
    if (form_) {
        closing_ = true;
        const bool close = form_->FormCloseQuery();
        closing_ = false;
        if (!close) {
            event->ignore();
            return;
        }
    }
    // A modal dialog left open would keep the program running without its window.
    if (frmText)
        frmText->reject();
    frmToolBar->hide();
    event->accept();
}

void MainWindow::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    if (form_)
        form_->FormShow(); // the settings file and the last chat file
    ApplyPendingLayout();
    FocusEntry();
}

} // namespace velmo
