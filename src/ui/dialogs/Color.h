// TfrmColor: the modal dialog "Color Selection" over a ColorDialogModel. The
// list lstItem, the colour panel pnlColor (clicked to change the colour) and
// "&Done"; Qt's colour dialog chooses the colour.
#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

namespace velmo {

class ColorDialogModel;

class TfrmColor : public QDialog {
    Q_OBJECT

  public:
    TfrmColor(ColorDialogModel &model, QWidget *parent = nullptr);

    QListWidget *lstItem = nullptr;
    QPushButton *pnlColor = nullptr;
    QPushButton *btnDone = nullptr;

  protected:
    void showEvent(QShowEvent *event) override;

  private:
    void ShowPanel();
    void PanelClick();

    ColorDialogModel &model_;
};

} // namespace velmo
