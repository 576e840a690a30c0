// TfrmMacro ("Define Macros"): the modal dialog that edits the 26 macros in
// place. There is no Cancel: every edit takes effect as it is typed. All
// behaviour is TMacroEditor's (client/Macros.h); the dialog maps its controls
// onto it. Window thread only.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmo {

class TMacroEditor;

class TfrmMacro : public QDialog {
    Q_OBJECT

  public:
    // Opening the dialog: editor's FormShow runs here. editor must outlive
    // the dialog.
    explicit TfrmMacro(TMacroEditor &editor, QWidget *parent = nullptr);

    QLabel *Label1 = nullptr; // "Macro Key:"
    QComboBox *cmMacro = nullptr;
    QLabel *Label2 = nullptr; // "Phrase:"
    QLineEdit *edPhrase = nullptr;
    QCheckBox *cbSend = nullptr;
    QPushButton *btnDone = nullptr;

  private:
    void ShowItem();

    TMacroEditor &editor_;
};

} // namespace velmo
