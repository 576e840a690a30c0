// TfrmSetup: the modal dialog "Chat Setup" over a SetupModel, which holds the
// working copies and every rule; this class lays out the six pages, fills
// the controls from the model and hands each user action to it.
#pragma once

#include "client/SetupModel.h"

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace velmo {

class TfrmSetup : public QDialog {
    Q_OBJECT

  public:
    TfrmSetup(SetupModel &model, QWidget *parent = nullptr);

    // Opens the help window on a topic (1 .. 7; ui/help/Help.h's OpenHelp in
    // the program). Until it is set, "&Help" and F1 stay disabled.
    void SetHelp(std::function<void(int topic)> openHelp);

    QTabWidget *pcSetup = nullptr;
    QPushButton *btnHelp = nullptr, *btnCancel = nullptr, *btnClose = nullptr;
    // "&Connection"
    QLineEdit *edName = nullptr, *edPassword = nullptr, *edChannel = nullptr;
    QComboBox *cbServer = nullptr;
    // The option check boxes, by SetupOption (cbDoResponse, cbWhois, ...).
    std::array<QCheckBox *, kSetupOptionCount> options{};
    QComboBox *cmDouble = nullptr;
    QSpinBox *seDelay = nullptr;
    // The list families, by SetupFamily.
    struct FamilyControls {
        QListWidget *list = nullptr;
        QLineEdit *key = nullptr;
        std::array<QLineEdit *, 3> responses{};
        QPushButton *add = nullptr, *del = nullptr, *clear = nullptr;
    };
    std::array<FamilyControls, 5> families{};
    // Special events.
    QComboBox *cmSpecial = nullptr;
    QCheckBox *cbRespond = nullptr;
    std::array<QLineEdit *, 3> edsr{};
    // Timers.
    QListWidget *lstTimePhrase = nullptr, *lstInterval = nullptr;
    QLineEdit *edTime = nullptr;
    QSpinBox *seTimer = nullptr;
    QPushButton *btnTimeAdd = nullptr, *btnTimeDelete = nullptr, *btnTimeClear = nullptr;

  public slots:
    void reject() override; // Cancel and Esc

  protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

  private:
    QWidget *ConnectionPage();
    QWidget *OptionsPage();
    QWidget *ResponsesPage();
    QWidget *SpecialPage();
    QWidget *ChannelOpPage();
    QWidget *TimerPage();
    // The list box, key field, response fields and buttons of a family.
    void BindFamily(SetupFamily family);
    void SetTabOrder();
    void Fill();
    void RefreshFamily(SetupFamily family);
    void RefreshSpecial();
    void RefreshTimers();
    void Help();

    SetupModel &model_;
    std::function<void(int)> openHelp_;
};

} // namespace velmo
