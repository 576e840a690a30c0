// TfrmWhisper: a private conversation window for one other user. A top-level
// window of its own (not part of the main window), with the screen scWhisper,
// the input line edWenter and its buttons. It decides nothing: its actions are
// signals that the main window hands to TfrmChat's whisper windows by the
// window's screen id.
#pragma once

#include "client/ChatView.h"

#include <QWidget>

class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;

namespace velmo {

class ChatScreenWidget;

class TfrmWhisper : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kEntryMaxLength = 255;

    explicit TfrmWhisper(ScreenId screen, QWidget *parent = nullptr);

    ScreenId Screen() const { return screen_; }

    // Stays on top of other windows, or becomes a normal window (chkTop shows it).
    void SetOnTop(bool onTop);
    void SetColors(const TWhisperColors &colors);
    // edWenter's text as one line, UTF-8.
    std::string EntryText() const;
    void SetEntryText(const std::string &text);
    void FocusEntry();

    ChatScreenWidget *scWhisper = nullptr;
    QLineEdit *edWenter = nullptr;
    QPushButton *btnSend = nullptr;
    QPushButton *btnExit = nullptr;
    QCheckBox *chkTop = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *Clear1 = nullptr;
    QAction *SavetoFile1 = nullptr;

  signals:
    void sendClicked(); // btnSend, or Enter in edWenter
    void topClicked(bool checked);
    void clearClicked();
    void saveClicked();
    void activated(); // the window got the focus
    void closing();   // btnExit, the close box, or a close from outside

  protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

  private:
    ScreenId screen_;
};

} // namespace velmo
