// The help window TfrmHelp, and the one way to open it.
//
//   OpenHelp(this, kMainScreenHelp);                        // the main window
//   OpenHelp(this, SetupPageHelpTopic(pcSetup->currentIndex())); // a setup page
#pragma once

#include "client/HelpTopics.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace velmo {

// Opens the help window on topic (1 the main window, 2..7 the setup dialog's
// pages; see client/HelpTopics.h), modal over parent, and returns once the
// user has closed it.
void OpenHelp(QWidget *parent, int topic);

class TfrmHelp : public QDialog {
    Q_OBJECT

  public:
    // Shows the box of topic; with any other number no box is shown.
    explicit TfrmHelp(int topic, QWidget *parent = nullptr);

    QPlainTextEdit *Memo[kHelpTopicCount] = {}; // Memo1 .. Memo7
    QPushButton *btnDone = nullptr;
    // The box on show, or none.
    QPlainTextEdit *ShownMemo() const;

  protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace velmo
