// TfrmChannel: the modal dialog "Select Channel" over a ChannelDialogModel,
// which holds the list, the field and every rule; this class only lays out
// the controls and hands the user's actions to it.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace velmo {

class ChannelDialogModel;

class TfrmChannel : public QDialog {
    Q_OBJECT

  public:
    TfrmChannel(ChannelDialogModel &model, QWidget *parent = nullptr);

    QListWidget *lstChannel = nullptr;
    QLineEdit *edChannel = nullptr;
    QPushButton *btnAdd = nullptr, *btnDelete = nullptr, *btnClear = nullptr;
    QPushButton *btnCancel = nullptr, *btnOk = nullptr;

  protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

  public slots:
    void reject() override; // Esc

  private:
    void Refresh();
    void FocusField();
    void OkClick();

    ChannelDialogModel &model_;
};

} // namespace velmo
