// TfrmConnect: the small "Connecting..." window shown while a connect attempt
// runs. It stays on top and cannot be closed until the attempt allows it.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace velmo {

class TfrmConnect : public QDialog {
    Q_OBJECT

  public:
    explicit TfrmConnect(QWidget *parent = nullptr);

    void SetText(const QString &text); // Label2
    void AllowClose(bool allow) { allowClose_ = allow; }
    bool CloseAllowed() const { return allowClose_; }

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QPushButton *btnCancel = nullptr;

  signals:
    void cancelClicked(); // btnCancelClick

  public slots:
    void reject() override; // Esc: refused like the close box while not allowed

  protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

  private:
    bool allowClose_ = false;
};

} // namespace velmo
