// TfrmText ("Text File Settings"): the modal dialog that shows and drives the
// text-file player: the loaded file, the user to whisper it to, Execute
// (a toggle that plays and stops), Reset to Beginning and Exit.
//
// All behaviour is the player's (client/TextFilePlayer.h); the dialog maps
// its controls onto it. Window thread only.
#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmo {

class TextFilePlayer;

class TfrmText : public QDialog {
    Q_OBJECT

  public:
    // player must outlive the dialog.
    explicit TfrmText(TextFilePlayer &player, QWidget *parent = nullptr);

    // The dialog's own BatchOpenDialog: the chosen file's path as bytes, or
    // nothing when cancelled. Tests replace it.
    std::function<std::optional<std::string>()> BatchOpenDialog;

    // The dialog's controls, by their names.
    QLabel *Label1 = nullptr; // "Current Text File:"
    QLineEdit *edFile = nullptr;
    QPushButton *btnLoad = nullptr;
    QLabel *Label2 = nullptr; // "User to Send to (leave blank to read in channel):"
    QLineEdit *edUser = nullptr;
    QPushButton *btnExecute = nullptr;
    QPushButton *btnReset = nullptr;
    QPushButton *BitBtn1 = nullptr; // "E&xit"

    // "Text Files (*.txt)|*.txt" -> "Text Files (*.txt)" (Qt's filter form).
    static QString QtFilter(const char *filter);

  private:
    void btnLoadClick();
    void btnExecuteToggled(bool down);
    void btnResetClick();
    void edUserChange(const QString &text);
    void ShowFile();
    std::optional<std::string> RunOpenDialog();

    TextFilePlayer &player_;
};

} // namespace velmo
