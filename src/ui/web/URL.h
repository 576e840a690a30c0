// TfrmUrl: the "Send URL" dialog. It sends the address typed in edURL to one
// user as a peer URL line, through the Ok action it is given.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmo {

class TfrmUrl : public QDialog {
    Q_OBJECT

  public:
    // The Ok action: sends typed to target and returns why it was refused
    // (empty when it was sent). TfrmChat::SendUrl in the program.
    using SendAction = std::function<std::string(const std::string &, const std::string &)>;

    // The address field starts with the clipboard's web address, if any.
    TfrmUrl(const std::string &target, SendAction send, QWidget *parent = nullptr);

    std::string UrlTarget;
    QLabel *lblUrl = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *edURL = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    void btnOKClick();

  protected:
    void showEvent(QShowEvent *event) override;

  private:
    SendAction send_;
};

} // namespace velmo
