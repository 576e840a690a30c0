// frmChat's widget tree: the tool strip, the screens, the user lists, the
// entry bar, the status bar and the menus, laid out as the window shows them.
#include "ui/main/MainWindow.h"

#include "client/ChatForm.h"
#include "ui/main/ChatScreenWidget.h"
#include "ui/main/Connect.h"
#include "ui/main/MainMenu.h"
#include "ui/main/ToolGlyphs.h"
#include "ui/main/UserListDelegate.h"
#include "ui/main/Whisper.h"
#include "ui/web/ToolBar.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmo {

namespace {

constexpr int kToolButtonSize = 40;
constexpr int kButtonBarHeight = 45;
constexpr int kEntryBarHeight = 41;
constexpr int kStripWidth = 19;
constexpr int kWhisperScreenHeight = 141;
constexpr int kUserPanelWidth = 151;
constexpr int kCustomListHeight = 82;

QPalette Colored(QPalette pal, const QColor &text, const QColor &base) {
    pal.setColor(QPalette::Text, text);
    pal.setColor(QPalette::Base, base);
    pal.setColor(QPalette::Window, base);
    return pal;
}

QFont Arial(int points, bool bold = false) {
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

// The picture beside "Connected to": a small globe, drawn here.
QPixmap GlobePicture(qreal dpr) {
    QPixmap pm(int(26 * dpr), int(26 * dpr));
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(0x10, 0x30, 0x70), 1.4));
    p.setBrush(QColor(0x2a, 0x78, 0xd8));
    p.drawEllipse(QPointF(13, 13), 11.5, 11.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0xd8, 0xe8, 0xff), 1.1));
    p.drawEllipse(QPointF(13, 13), 5, 11.5);
    p.drawLine(QPointF(13, 1.5), QPointF(13, 24.5));
    p.drawLine(QPointF(1.5, 13), QPointF(24.5, 13));
    p.drawLine(QPointF(3.8, 7), QPointF(22.2, 7));
    p.drawLine(QPointF(3.8, 19), QPointF(22.2, 19));
    return pm;
}

} // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmChat"));
    setWindowTitle(QStringLiteral("VelmoChat"));

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("pnlMain"));
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setCentralWidget(central);

    BuildToolStrip();
    column->addWidget(pnlButtons);

    Splitter1 = new QSplitter(Qt::Horizontal, central);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    Splitter1->setHandleWidth(3);
    auto *left = new QWidget(Splitter1);
    left->setObjectName(QStringLiteral("pnlScreens"));
    BuildScreens(left);
    BuildUserPanel();
    Splitter1->addWidget(left);
    Splitter1->addWidget(pnlUser);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    column->addWidget(Splitter1, 1);

    BuildEntryBar();
    column->addWidget(pnlEntry);
    BuildStatusBar();
    BuildMenus();

    // The window sees every key before its controls.
    qApp->installEventFilter(this);
    frmToolBar = new TfrmToolBar(this);

    resize(640, 481);
    Splitter1->setSizes({640 - kUserPanelWidth, kUserPanelWidth});
    Splitter2->setSizes({481 - kWhisperScreenHeight, kWhisperScreenHeight});
    Splitter3->setSizes({200, kCustomListHeight});
}

MainWindow::~MainWindow() {
    qApp->removeEventFilter(this);
    // Whisper windows are top-level windows of their own, not children.
    for (const QPointer<TfrmWhisper> &w : std::as_const(whisperWindows_))
        delete w.data();
}

QToolButton *MainWindow::ToolButton(const char *name, const char *hint, bool toggle) {
    auto *b = new QToolButton(pnlTool);
    const QString n = QString::fromLatin1(name);
    b->setObjectName(n);
    b->setFixedSize(kToolButtonSize, kToolButtonSize);
    b->setIcon(ToolIcon(n));
    b->setIconSize(QSize(28, 28));
    b->setAutoRaise(false);
    b->setCheckable(toggle);
    b->setFocusPolicy(Qt::NoFocus); // speed buttons never take the focus
    SetHint(b, QString::fromLatin1(hint));
    return b;
}

void MainWindow::BuildToolStrip() {
    pnlButtons = new QFrame(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons->setFixedHeight(kButtonBarHeight);
    pnlButtons->setFrameShape(QFrame::StyledPanel);
    pnlButtons->setFrameShadow(QFrame::Raised);
    auto *row = new QHBoxLayout(pnlButtons);
    row->setContentsMargins(2, 2, 4, 2);
    row->setSpacing(0);

    pnlTool = new QWidget(pnlButtons);
    pnlTool->setObjectName(QStringLiteral("pnlTool"));
    auto *tools = new QHBoxLayout(pnlTool);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(0);
    btnConnect = ToolButton("btnConnect", "Connect/Disconnect", true);
    btnLogon = ToolButton("btnLogon", "Log On");
    btnChannel = ToolButton("btnChannel", "Join Channel");
    btnWho = ToolButton("btnWho", "List Users in a channel");
    btnConfigure = ToolButton("btnConfigure", "Program Setup");
    btnText = ToolButton("btnText", "Text Files...");
    btnAbout = ToolButton("btnAbout", "About this Program");
    btnHelp = ToolButton("btnHelp", "Program Help");
    btnLaunch = ToolButton("btnLaunch", "Launch program...");
    btnExit = ToolButton("btnExit", "Exit this Program");
    btnAway = ToolButton("btnAway", "Set Away Mode", true);
    btnLock = ToolButton("btnLock", "Whisper Lock", true);
    for (QToolButton *b : {btnConnect, btnLogon, btnChannel, btnWho, btnConfigure, btnText,
                           btnAbout, btnHelp, btnLaunch, btnExit, btnAway, btnLock})
        tools->addWidget(b);
    row->addWidget(pnlTool);
    row->addStretch(1);

    auto *info = new QWidget(pnlButtons);
    info->setObjectName(QStringLiteral("pnlConnectedTo"));
    auto *infoColumn = new QVBoxLayout(info);
    infoColumn->setContentsMargins(0, 0, 6, 0);
    infoColumn->setSpacing(0);
    Label1 = new QLabel(QStringLiteral("Connected to"), info);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont small = Label1->font();
    small.setPointSizeF(std::max(6.0, small.pointSizeF() - 1.5));
    Label1->setFont(small);
    Image1 = new QLabel(info);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(GlobePicture(devicePixelRatioF()));
    Image1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Both open the service's web site.
    Label1->setCursor(Qt::PointingHandCursor);
    Image1->setCursor(Qt::PointingHandCursor);
    infoColumn->addWidget(Label1, 0, Qt::AlignHCenter);
    infoColumn->addWidget(Image1, 0, Qt::AlignHCenter);
    row->addWidget(info);

    btnMinimize = new QToolButton(pnlButtons);
    btnMinimize->setObjectName(QStringLiteral("btnMinimize"));
    btnMinimize->setFixedSize(18, kToolButtonSize);
    btnMinimize->setIcon(ToolIcon(QStringLiteral("btnMinimize")));
    btnMinimize->setIconSize(QSize(14, 14));
    btnMinimize->setFocusPolicy(Qt::NoFocus);
    SetHint(btnMinimize, QStringLiteral("Minimize Tool Bar"));
    row->addWidget(btnMinimize);
    btnTools = new QToolButton(pnlButtons);
    btnTools->setObjectName(QStringLiteral("btnTools"));
    btnTools->setText(QStringLiteral("&Tool Bar"));
    btnTools->setFocusPolicy(Qt::NoFocus);
    btnTools->setVisible(false); // out of sight while the tool strip is shown
    row->addWidget(btnTools);
}

void MainWindow::BuildScreens(QWidget *left) {
    auto *layout = new QVBoxLayout(left);
    layout->setContentsMargins(0, 0, 0, 0);
    Splitter2 = new QSplitter(Qt::Vertical, left);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter2->setChildrenCollapsible(false);
    Splitter2->setHandleWidth(3);
    layout->addWidget(Splitter2);

    // One screen with its hidden scroll-back copy in front and the 19-pixel
    // strip with the up and down buttons at its right.
    const auto screenPanel = [&](const char *panelName, const char *screenName,
                                 const char *historyName, const char *upName, const char *downName,
                                 QStackedWidget *&stack, ChatScreenWidget *&screen,
                                 ChatScreenWidget *&history, QToolButton *&up, QToolButton *&down) {
        auto *panel = new QWidget(Splitter2);
        panel->setObjectName(QString::fromLatin1(panelName));
        auto *row = new QHBoxLayout(panel);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        stack = new QStackedWidget(panel);
        screen = new ChatScreenWidget(stack);
        screen->setObjectName(QString::fromLatin1(screenName));
        history = new ChatScreenWidget(stack);
        history->setObjectName(QString::fromLatin1(historyName));
        stack->addWidget(screen);
        stack->addWidget(history);
        stack->setCurrentWidget(screen);
        row->addWidget(stack, 1);

        auto *strip = new QWidget(panel);
        strip->setObjectName(QString::fromLatin1(panelName) + QStringLiteral("Strip"));
        strip->setFixedWidth(kStripWidth);
        auto *buttons = new QVBoxLayout(strip);
        buttons->setContentsMargins(0, 0, 0, 0);
        buttons->setSpacing(0);
        up = new QToolButton(strip);
        up->setObjectName(QString::fromLatin1(upName));
        down = new QToolButton(strip);
        down->setObjectName(QString::fromLatin1(downName));
        for (QToolButton *b : {up, down}) {
            b->setFixedSize(kStripWidth, 22);
            b->setIcon(ToolIcon(b->objectName()));
            b->setIconSize(QSize(11, 11));
            b->setFocusPolicy(Qt::NoFocus);
            buttons->addWidget(b);
        }
        down->setVisible(false);
        buttons->addStretch(1);
        row->addWidget(strip);
        Splitter2->addWidget(panel);
        return panel;
    };
    pnlChat = screenPanel("pnlChat", "ChatScreen", "ChatHistory", "btnChatUp", "btnChatDown",
                          stkChat, ChatScreen, ChatHistory, btnChatUp, btnChatDown);
    pnlWhisper = screenPanel("pnlWhisper", "WhisperScreen", "WhisperHistory", "btnWhisperUp",
                             "btnWhisperDown", stkWhisper, WhisperScreen, WhisperHistory,
                             btnWhisperUp, btnWhisperDown);
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setStretchFactor(1, 0);
}

void MainWindow::BuildUserPanel() {
    pnlUser = new QWidget(Splitter1);
    pnlUser->setObjectName(QStringLiteral("pnlUser"));
    pnlUser->setMinimumWidth(40);
    auto *column = new QVBoxLayout(pnlUser);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    edChannel = new QLineEdit(pnlUser);
    edChannel->setObjectName(QStringLiteral("edChannel"));
    edChannel->setReadOnly(true);
    edChannel->setFocusPolicy(Qt::ClickFocus);
    edChannel->setPalette(Colored(edChannel->palette(), QColor(0, 255, 255), Qt::black));
    column->addWidget(edChannel);

    Splitter3 = new QSplitter(Qt::Vertical, pnlUser);
    Splitter3->setObjectName(QStringLiteral("Splitter3"));
    Splitter3->setChildrenCollapsible(false);
    Splitter3->setHandleWidth(3);
    column->addWidget(Splitter3, 1);

    const auto list = [&](const char *name) {
        auto *l = new QListWidget(Splitter3);
        l->setObjectName(QString::fromLatin1(name));
        l->setSelectionMode(QAbstractItemView::SingleSelection);
        l->setUniformItemSizes(true);
        l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        l->setContextMenuPolicy(Qt::CustomContextMenu);
        l->setFont(Arial(9));
        l->setPalette(Colored(l->palette(), QColor(0, 255, 255), Qt::black));
        Splitter3->addWidget(l);
        return l;
    };
    lstUser = list("lstUser");
    lstDef = list("lstDef");
    userDelegate_ = new UserListDelegate(nullptr, lstUser);
    defDelegate_ = new UserListDelegate(nullptr, lstDef);
    lstUser->setItemDelegate(userDelegate_);
    lstDef->setItemDelegate(defDelegate_);
    SetHint(lstDef, QStringLiteral("Custom user list - right click to edit"));
    Splitter3->setStretchFactor(0, 1);
    Splitter3->setStretchFactor(1, 0);
}

void MainWindow::BuildEntryBar() {
    pnlEntry = new QFrame(this);
    pnlEntry->setObjectName(QStringLiteral("pnlEntry"));
    pnlEntry->setFixedHeight(kEntryBarHeight);
    pnlEntry->setFrameShape(QFrame::StyledPanel);
    pnlEntry->setFrameShadow(QFrame::Raised);
    auto *row = new QHBoxLayout(pnlEntry);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(4);

    btnSend = new QPushButton(QStringLiteral("Send"), pnlEntry);
    btnSend->setObjectName(QStringLiteral("btnSend"));
    btnSend->setDefault(true);
    edEntry = new QLineEdit(pnlEntry);
    edEntry->setObjectName(QStringLiteral("edEntry"));
    edEntry->setMaxLength(kEntryMaxLength);
    edEntry->setFont(Arial(10, true));
    edEntry->setPalette(Colored(edEntry->palette(), Qt::white, Qt::black));
    SetHint(edEntry, QStringLiteral("Enter your message here"));
    btnEmote = new QPushButton(QStringLiteral("Emo&te"), pnlEntry);
    btnEmote->setObjectName(QStringLiteral("btnEmote"));
    btnWhisper = new QPushButton(QStringLiteral("&Whisper"), pnlEntry);
    btnWhisper->setObjectName(QStringLiteral("btnWhisper"));
    for (QPushButton *b : {btnSend, btnEmote, btnWhisper}) {
        b->setFixedWidth(64);
        b->setFocusPolicy(Qt::TabFocus);
    }
    row->addWidget(btnSend);
    row->addWidget(edEntry, 1);
    row->addWidget(btnEmote);
    row->addWidget(btnWhisper);
    setFocusProxy(edEntry);
}

void MainWindow::BuildStatusBar() {
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(true);
    statusPanel0 = new QLabel(bar);
    statusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    // 130 pixels wide, or what the connection states need in this font.
    int panel0 = 130;
    for (const QString &state :
         {QStringLiteral("Not Connected"), QStringLiteral("VelmoChat Connected"),
          QStringLiteral("VelmoChat Logged On")})
        panel0 = std::max(panel0, statusPanel0->fontMetrics().horizontalAdvance(state) + 12);
    statusPanel0->setFixedWidth(panel0);
    statusPanel0->setTextFormat(Qt::PlainText);
    statusPanel1 = new QLabel(bar);
    statusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    statusPanel1->setMinimumWidth(50);
    statusPanel1->setTextFormat(Qt::PlainText);
    // The last panel runs to the right end of the bar.
    bar->addWidget(statusPanel0, 0);
    bar->addWidget(statusPanel1, 1);
}

void MainWindow::BuildMenus() {
    BuildMainMenu(menuBar(), actions_);
    mnuUser = BuildPopupMenu(UserPopupSpec(), this, actions_);
    mnuUserDef = BuildPopupMenu(UserDefPopupSpec(), this, actions_);
    mnuChat = BuildPopupMenu(ChatPopupSpec(), this, actions_);
    connect(lstUser, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { ShowPopup(mnuUser, lstUser, pos); });
    connect(lstDef, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { ShowPopup(mnuUserDef, lstDef, pos); });
    for (ChatScreenWidget *s : {ChatScreen, WhisperScreen})
        connect(s, &QWidget::customContextMenuRequested, this,
                [this, s](const QPoint &pos) { ShowPopup(mnuChat, s, pos); });
}

void MainWindow::ShowPopup(QMenu *menu, QWidget *source, const QPoint &pos) {
    if (!windowEnabled_)
        return;
    // The popup acts on what was right-clicked: the entry under the pointer,
    // or the screen.
    if (form_) {
        if (source == lstUser || source == lstDef) {
            auto *list = static_cast<QListWidget *>(source);
            const QModelIndex at = list->indexAt(pos);
            form_->Commands().ListRightButtonDown(
                source == lstUser ? ListId::lstUser : ListId::lstDef, at.isValid() ? at.row() : -1);
        } else if (source == ChatScreen) {
            form_->Commands().ScreenRightButtonDown(ScreenId::ChatScreen);
        } else if (source == WhisperScreen) {
            form_->Commands().ScreenRightButtonDown(ScreenId::WhisperScreen);
        }
    }
    QWidget *target = source;
    if (auto *area = qobject_cast<QAbstractScrollArea *>(source))
        target = area->viewport();
    menu->popup(target->mapToGlobal(pos));
}

void MainWindow::SetHint(QWidget *widget, const QString &hint) {
    hints_.insert(widget, hint);
    widget->setToolTip(showHints_ ? hint : QString());
}

} // namespace velmo
