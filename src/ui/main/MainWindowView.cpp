// frmChat as the ChatView that TfrmChat drives.
#include "ui/main/MainWindow.h"

#include "bot/ChatDefs.h"
#include "client/ChatForm.h"
#include "ui/main/ChatScreenWidget.h"
#include "ui/main/Connect.h"
#include "ui/main/FontRecord.h"
#include "ui/main/TextCodec.h"
#include "ui/main/UserListDelegate.h"
#include "ui/main/Whisper.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <utility>

namespace velmo {

namespace {

// Control -> object name, in the enum's order.
constexpr std::array<std::pair<Control, const char *>, 43> kControlNames{{
    {Control::btnConnect, "btnConnect"},
    {Control::btnLogon, "btnLogon"},
    {Control::btnChannel, "btnChannel"},
    {Control::btnWho, "btnWho"},
    {Control::btnConfigure, "btnConfigure"},
    {Control::btnText, "btnText"},
    {Control::btnAbout, "btnAbout"},
    {Control::btnHelp, "btnHelp"},
    {Control::btnLaunch, "btnLaunch"},
    {Control::btnExit, "btnExit"},
    {Control::btnAway, "btnAway"},
    {Control::btnLock, "btnLock"},
    {Control::btnMinimize, "btnMinimize"},
    {Control::btnTools, "btnTools"},
    {Control::Image1, "Image1"},
    {Control::Label1, "Label1"},
    {Control::btnChatUp, "btnChatUp"},
    {Control::btnChatDown, "btnChatDown"},
    {Control::btnWhisperUp, "btnWhisperUp"},
    {Control::btnWhisperDown, "btnWhisperDown"},
    {Control::btnSend, "btnSend"},
    {Control::btnEmote, "btnEmote"},
    {Control::btnWhisper, "btnWhisper"},
    {Control::New1, "New1"},
    {Control::SaveConfig1, "SaveConfig1"},
    {Control::SaveAs1, "SaveAs1"},
    {Control::Open1, "Open1"},
    {Control::OpenBatchFile1, "OpenBatchFile1"},
    {Control::Exit1, "Exit1"},
    {Control::Connect1, "Connect1"},
    {Control::Logon1, "Logon1"},
    {Control::Join1, "Join1"},
    {Control::ListUsersinChannel1, "ListUsersinChannel1"},
    {Control::ChatConfiguration1, "ChatConfiguration1"},
    {Control::SetupMacros1, "SetupMacros1"},
    {Control::ClearChatScreen1, "ClearChatScreen1"},
    {Control::ClearWhisperScreen1, "ClearWhisperScreen1"},
    {Control::TextFile1, "TextFile1"},
    {Control::Colors1, "Colors1"},
    {Control::ChatScreenFont1, "ChatScreenFont1"},
    {Control::WhisperScreenFont1, "WhisperScreenFont1"},
    {Control::Help1, "Help1"},
    {Control::About1, "About1"},
}};

QString ControlName(Control control) {
    for (const auto &[c, name] : kControlNames)
        if (c == control)
            return QString::fromLatin1(name);
    return {};
}

// The old dialogs' filter "Chat Files (*.cht)|*.cht" as Qt's "Chat Files (*.cht)".
QString QtFilter(const std::string &filter) {
    const QStringList parts = QString::fromUtf8(filter.c_str()).split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        const QString &title = parts[i];
        out << (title.contains(QLatin1Char('('))
                    ? title
                    : title + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return out.join(QStringLiteral(";;"));
}

QString MessageText(const std::string &text) {
    // Message texts break their lines with CR.
    QString s = DecodeProtocolBytes(text);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

// Gives the keys back to the window that had them once a modal dialog is
// gone. A window manager does this itself; without one nothing would be
// active, and the menu's shortcuts would stop working.
class KeysBack {
  public:
    KeysBack() : before_(QApplication::activeWindow()) {}
    ~KeysBack() {
        if (before_ && before_->isVisible())
            before_->activateWindow();
    }
    KeysBack(const KeysBack &) = delete;
    KeysBack &operator=(const KeysBack &) = delete;

  private:
    QPointer<QWidget> before_;
};

QListWidget *ListFor(const MainWindow *w, ListId list) {
    return list == ListId::lstUser ? w->lstUser : w->lstDef;
}

} // namespace

QWidget *MainWindow::ControlWidget(Control control) const {
    const QString name = ControlName(control);
    if (name.isEmpty() || actions_.contains(name))
        return nullptr;
    return findChild<QWidget *>(name);
}

QAction *MainWindow::ControlAction(Control control) const {
    return actions_.value(ControlName(control));
}

void MainWindow::SetAvailable(const QString &objectName, bool available) {
    if (available)
        unavailable_.remove(objectName);
    else
        unavailable_.insert(objectName);
    ApplyControlState(objectName);
}

QStringList MainWindow::UnavailableItems() const {
    QStringList names(unavailable_.begin(), unavailable_.end());
    names.sort();
    return names;
}

void MainWindow::ApplyControlState(const QString &name) {
    const bool enabled = wantEnabled_.value(name, true) && !unavailable_.contains(name);
    if (QAction *a = actions_.value(name)) {
        a->setEnabled(enabled);
        return;
    }
    if (QWidget *w = findChild<QWidget *>(name))
        w->setEnabled(enabled);
}

ChatScreenWidget *MainWindow::Screen(ScreenId screen) const {
    if (screen == ScreenId::ChatScreen)
        return ChatScreen;
    if (screen == ScreenId::WhisperScreen)
        return WhisperScreen;
    TfrmWhisper *w = WhisperWindow(screen);
    return w ? w->scWhisper : nullptr;
}

// --- ChatView ------------------------------------------------------------------------------

void MainWindow::AttachUserList(const UserListModel &model) {
    model_ = &model;
    userDelegate_->SetModel(&model);
    UserListReset();
    CustomListReset();
}

void MainWindow::WriteLine(ScreenId screen, const std::string &text1, const std::string &text2,
                           const std::string &text3, TColor color1, TColor color2, TColor color3,
                           const TChatFont &font, TColor background) {
    ChatScreenWidget *s = Screen(screen);
    if (!s)
        return;
    // One decision per line: the three parts are pieces of one server line.
    const TextEncoding enc = DetectEncoding(text1 + text2 + text3);
    s->WriteLine(DecodeProtocolText(text1, enc), DecodeProtocolText(text2, enc),
                 DecodeProtocolText(text3, enc), ToQColor(color1), ToQColor(color2),
                 ToQColor(color3), FontFromRecord(font, s->font()), ToQColor(background));
}

void MainWindow::ClearScreen(ScreenId screen) {
    if (ChatScreenWidget *s = Screen(screen))
        s->Clear();
}

std::vector<std::string> MainWindow::ScreenLines(ScreenId screen) const {
    ChatScreenWidget *s = Screen(screen);
    return s ? s->Lines() : std::vector<std::string>();
}

void MainWindow::ShowHistory(ScreenId screen, const std::vector<std::string> &lines,
                             const TChatFont &font, TColor background, TColor textColor) {
    const bool chat = screen == ScreenId::ChatScreen;
    ChatScreenWidget *history = chat ? ChatHistory : WhisperHistory;
    QStackedWidget *stack = chat ? stkChat : stkWhisper;
    history->Clear();
    history->SetBackground(ToQColor(background));
    history->SetTextColor(ToQColor(textColor));
    const QFont f = FontFromRecord(font, Screen(screen)->font());
    const QColor color = ToQColor(textColor);
    for (const std::string &line : lines) {
        // Printable ASCII is shown as it is; anything else is decoded as the
        // screens decode it.
        const bool plain =
            std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
        if (plain)
            history->WriteLine(line, color, f);
        else
            history->WriteLine(DecodeProtocolText(line), {}, {}, color, color, color, f);
    }
    history->Flush(); // show the newest lines; scroll up from there
    stack->setCurrentWidget(history);
}

void MainWindow::HideHistory(ScreenId screen) {
    const bool chat = screen == ScreenId::ChatScreen;
    ChatScreenWidget *history = chat ? ChatHistory : WhisperHistory;
    (chat ? stkChat : stkWhisper)->setCurrentIndex(0);
    history->Clear();
}

void MainWindow::SetEnabled(Control control, bool enabled) {
    const QString name = ControlName(control);
    if (name.isEmpty())
        return;
    wantEnabled_.insert(name, enabled);
    ApplyControlState(name);
}

void MainWindow::SetDown(Control control, bool down) {
    if (auto *b = qobject_cast<QAbstractButton *>(ControlWidget(control))) {
        const QSignalBlocker block(b); // shows the state without running the click action
        b->setCheckable(true);
        b->setChecked(down);
    }
}

bool MainWindow::IsDown(Control control) const {
    if (auto *b = qobject_cast<QAbstractButton *>(ControlWidget(control)))
        return b->isChecked();
    return false;
}

void MainWindow::SetVisible(Control control, bool visible) {
    if (QAction *a = ControlAction(control))
        a->setVisible(visible);
    else if (QWidget *w = ControlWidget(control))
        w->setVisible(visible);
}

void MainWindow::SetWindowEnabled(bool enabled) {
    // The connecting dialog is a child window and must stay usable, so the
    // window's contents are disabled rather than the window itself.
    windowEnabled_ = enabled;
    centralWidget()->setEnabled(enabled);
    menuBar()->setEnabled(enabled);
}

void MainWindow::SetCaption(const std::string &caption) {
    setWindowTitle(DecodeProtocolBytes(caption));
}

void MainWindow::SetStatusText(int panel, const std::string &text) {
    QLabel *label = panel == 0 ? statusPanel0 : panel == 1 ? statusPanel1 : nullptr;
    if (label)
        label->setText(DecodeProtocolText(text));
}

void MainWindow::SetShowHints(bool show) {
    showHints_ = show;
    for (auto it = hints_.cbegin(); it != hints_.cend(); ++it)
        it.key()->setToolTip(show ? it.value() : QString());
}

void MainWindow::ApplyColors(const TWindowColors &c) {
    const auto colour = [](QWidget *w, TColor text, TColor base) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Text, ToQColor(text));
        pal.setColor(QPalette::Base, ToQColor(base));
        w->setPalette(pal);
    };
    colour(lstUser, c.UserListColor, c.UserListBackground);
    colour(edChannel, c.UserListColor, c.UserListBackground);
    colour(lstDef, c.CustomUserColor, c.CustomUserBackground);
    colour(edEntry, c.EntryColor, c.EntryBackground);
    ChatScreen->SetBackground(ToQColor(c.ChatBackground));
    WhisperScreen->SetBackground(ToQColor(c.WhisperBackground));
}

TWindowLayout MainWindow::Layout() const {
    if (pendingLayout_)
        return *pendingLayout_;
    TWindowLayout l;
    l.Left = x();
    l.Top = y();
    l.Width = width();
    l.Height = height();
    l.ChatHeight = pnlWhisper->height();
    l.UserHeight = lstDef->height();
    l.ChatWidth = pnlUser->width();
    return l;
}

void MainWindow::SetLayout(const TWindowLayout &layout) {
    pendingLayout_ = layout;
    if (shownOnce_)
        ApplyPendingLayout();
}

void MainWindow::ApplyPendingLayout() {
    if (!pendingLayout_)
        return;
    const TWindowLayout l = *pendingLayout_;
    pendingLayout_.reset();
    move(l.Left, l.Top);
    resize(std::max(l.Width, 200), std::max(l.Height, 150));
    // Let the layouts take the new size before the panes are sized in it.
    centralWidget()->layout()->activate();
    const auto split = [](QSplitter *s, int fixedSecond) {
        const int total = s->orientation() == Qt::Vertical ? s->height() : s->width();
        const int handle = s->handleWidth();
        const int second = std::clamp(fixedSecond, 0, std::max(0, total - handle));
        s->setSizes({std::max(0, total - handle - second), second});
    };
    split(Splitter1, l.ChatWidth);
    split(Splitter2, l.ChatHeight);
    split(Splitter3, l.UserHeight);
}

void MainWindow::GetButtonFont(TChatFont &font) const {
    font = FontToRecord(btnConnect->font(), font.Color);
}

void MainWindow::SetChannelText(const std::string &text) {
    edChannel->setText(DecodeProtocolText(text));
    edChannel->setCursorPosition(0);
}

void MainWindow::UserListInserted(size_t index) {
    if (!model_ || index >= model_->UserItems().size())
        return UserListReset();
    lstUser->insertItem(int(index), DecodeProtocolText(model_->UserItems()[index]));
    if (size_t(lstUser->count()) != model_->UserItems().size())
        UserListReset(); // out of step: rebuild rather than show a wrong list
}

void MainWindow::UserListRemoved(size_t index) {
    if (index < size_t(lstUser->count()))
        delete lstUser->takeItem(int(index));
    if (!model_ || size_t(lstUser->count()) != model_->UserItems().size())
        UserListReset();
}

void MainWindow::UserListReset() {
    lstUser->clear();
    if (!model_)
        return;
    QStringList names;
    names.reserve(qsizetype(model_->UserItems().size()));
    for (const std::string &name : model_->UserItems())
        names << DecodeProtocolText(name);
    lstUser->addItems(names);
}

void MainWindow::UserListRedraw() {
    lstUser->viewport()->update();
}

void MainWindow::CustomListReset() {
    lstDef->clear();
    if (!model_)
        return;
    QStringList names;
    for (const std::string &name : model_->CustomItems())
        names << DecodeProtocolText(name);
    lstDef->addItems(names);
}

int MainWindow::Selection(ListId list) const {
    const QListWidget *l = ListFor(this, list);
    const QList<QListWidgetItem *> selected = l->selectedItems();
    return selected.isEmpty() ? -1 : l->row(selected.first());
}

void MainWindow::SetSelection(ListId list, int index) {
    QListWidget *l = ListFor(this, list);
    if (index < 0 || index >= l->count()) {
        l->clearSelection();
        l->setCurrentItem(nullptr, QItemSelectionModel::Clear);
        return;
    }
    l->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    l->scrollToItem(l->item(index));
}

std::string MainWindow::EntryText() const {
    // What is sent is one line: a line break pasted into the entry would
    // start a second line (perhaps a command) at the server.
    return EncodeTypedText(OneLine(edEntry->text()));
}

void MainWindow::SetEntryText(const std::string &text) {
    edEntry->setText(DecodeProtocolText(text));
}

void MainWindow::InsertEntryText(const std::string &text) {
    edEntry->insert(DecodeProtocolText(text)); // replaces the selection; maxLength still holds
}

void MainWindow::FocusEntry() {
    if (edEntry->isEnabled() && edEntry->isVisible())
        edEntry->setFocus(Qt::OtherFocusReason);
    edEntry->deselect();
    edEntry->end(false);
}

void MainWindow::ShowMessage(const std::string &text) {
    const KeysBack keys;
    // In front of a whisper window that asked (it may stay on top of this one).
    QWidget *parent = qobject_cast<TfrmWhisper *>(QApplication::activeWindow());
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), MessageText(text),
                    QMessageBox::Ok, parent ? parent : this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool MainWindow::AskYesNo(const std::string &text) {
    const KeysBack keys;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), MessageText(text),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

TAnswer MainWindow::AskYesNoCancel(const std::string &text) {
    const KeysBack keys;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), MessageText(text),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return TAnswer::Yes;
    case QMessageBox::No:
        return TAnswer::No;
    default:
        return TAnswer::Cancel;
    }
}

bool MainWindow::InputQuery(const std::string &caption, const std::string &prompt,
                            std::string &value) {
    const KeysBack keys;
    bool ok = false;
    const QString answer =
        QInputDialog::getText(this, DecodeProtocolBytes(caption), DecodeProtocolBytes(prompt),
                              QLineEdit::Normal, DecodeProtocolBytes(value), &ok);
    if (ok)
        value = EncodeTypedText(OneLine(answer)); // a pasted line break cannot start a second line
    return ok;
}

bool MainWindow::RunFileDialog(QWidget *parent, bool save, const std::string &filter,
                               const std::string &defaultExt, std::string &path) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(QtFilter(filter));
    dialog.setDefaultSuffix(QString::fromUtf8(defaultExt.c_str()));
    if (!path.empty())
        dialog.selectFile(QFile::decodeName(QByteArray::fromStdString(path)));
    const KeysBack keys;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    // A path is the file system's bytes, not protocol text.
    path = QFile::encodeName(dialog.selectedFiles().first()).toStdString();
    return true;
}

bool MainWindow::OpenFileDialog(const std::string &filter, const std::string &defaultExt,
                                std::string &path) {
    return RunFileDialog(this, false, filter, defaultExt, path);
}

bool MainWindow::SaveFileDialog(const std::string &filter, const std::string &defaultExt,
                                std::string &path) {
    // A whisper window's Save to File opens in front of that window.
    QWidget *parent = qobject_cast<TfrmWhisper *>(QApplication::activeWindow());
    return RunFileDialog(parent ? parent : this, true, filter, defaultExt, path);
}

void MainWindow::ShowConnecting(const std::string &text) {
    if (frmConnect)
        frmConnect->deleteLater();
    activeBeforeConnecting_ = isActiveWindow();
    frmConnect = new TfrmConnect(this);
    frmConnect->SetText(DecodeProtocolText(text));
    frmConnect->AllowClose(false);
    // Cancel is the one control that works while the window waits for the attempt.
    connect(frmConnect, &TfrmConnect::cancelClicked, this, [this] {
        if (form_)
            form_->btnCancelClick();
    });
    frmConnect->show();
    frmConnect->raise();
}

void MainWindow::AllowConnectingClose() {
    if (frmConnect)
        frmConnect->AllowClose(true);
}

void MainWindow::CloseConnecting() {
    if (!frmConnect)
        return;
    TfrmConnect *dialog = frmConnect;
    frmConnect = nullptr;
    const bool dialogActive = dialog->isActiveWindow();
    dialog->close();
    dialog->deleteLater(); // may be inside its own Cancel click
    // The keys go back to the main window when it had them before the attempt
    // (a window manager does this itself; without one, or when the dialog's
    // activation is still on its way, nothing would be active).
    if (isVisible() && (activeBeforeConnecting_ || dialogActive))
        activateWindow();
}

void MainWindow::CloseWindow() {
    close();
}

} // namespace velmo
