// TfrmAbout: the about box, with the program's name, what it is and its version.
#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QPushButton;

namespace velmo {

class TfrmAbout : public QDialog {
    Q_OBJECT

  public:
    // version: the program's version (kProgramVersion of platform/Version.h).
    explicit TfrmAbout(const std::string &version, QWidget *parent = nullptr);

    QLabel *Label4 = nullptr; // the version line
    QPushButton *btnDone = nullptr;

  protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace velmo
