// TfrmToolBar: the "Launch" window. Four pictures side by side start the two
// games or open the two web sites; every click hides the window again. It is
// created with the main window and only shown and hidden.
#pragma once

#include <QWidget>

class QFrame;
class QLabel;

namespace velmo {

class GameLauncher;

class TfrmToolBar : public QWidget {
    Q_OBJECT

  public:
    explicit TfrmToolBar(QWidget *parent = nullptr);

    // What the pictures do; none leaves them without effect (the window still hides).
    void SetLauncher(GameLauncher *launcher) { launcher_ = launcher; }

    QLabel *imgSC = nullptr;
    QLabel *imgDiablo = nullptr;
    QLabel *imgBlizzard = nullptr;
    QLabel *imgBattlenet = nullptr;

    void imgSCClick();
    void imgDiabloClick();
    void imgBlizzardClick();
    void imgBattlenetClick();

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

  private:
    QLabel *Picture(const char *name, int index);
    // Hides the window first, so a message box the action shows is not behind it.
    void Act(void (GameLauncher::*action)());

    GameLauncher *launcher_ = nullptr;
};

} // namespace velmo
