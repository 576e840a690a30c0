#include "ui/main/Whisper.h"

#include "ui/main/ChatScreenWidget.h"
#include "ui/main/FontRecord.h"
#include "ui/main/TextCodec.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace velmo {

TfrmWhisper::TfrmWhisper(ScreenId screen, QWidget *parent)
    : QWidget(parent, Qt::Window), screen_(screen) {
    setObjectName(QStringLiteral("frmWhisper"));
    // Whisper windows never keep the program running once the main window is gone.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    scWhisper = new ChatScreenWidget(this);
    scWhisper->setObjectName(QStringLiteral("scWhisper"));
    scWhisper->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Aqua on black until the settings' colours are given.
    scWhisper->SetBackground(Qt::black);
    scWhisper->SetTextColor(QColor(0, 255, 255));
    column->addWidget(scWhisper, 1);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlBottom"));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(4);
    edWenter = new QLineEdit(panel);
    edWenter->setObjectName(QStringLiteral("edWenter"));
    edWenter->setMaxLength(kEntryMaxLength);
    QFont bold = edWenter->font();
    bold.setBold(true);
    edWenter->setFont(bold);
    SetColors(TWhisperColors{0, 0, 0xFFFFFF});
    btnSend = new QPushButton(QStringLiteral("&Send"), panel);
    btnSend->setObjectName(QStringLiteral("btnSend"));
    btnSend->setDefault(true);
    btnSend->setToolTip(QStringLiteral("Send message to user"));
    btnExit = new QPushButton(QStringLiteral("&Close"), panel);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    chkTop = new QCheckBox(QStringLiteral("Always on top"), panel);
    chkTop->setObjectName(QStringLiteral("chkTop"));
    chkTop->setChecked(true);
    row->addWidget(edWenter, 1);
    row->addWidget(btnSend);
    row->addWidget(btnExit);
    row->addWidget(chkTop);
    column->addWidget(panel);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(true);
    column->addWidget(StatusBar1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Clear1 = PopupMenu1->addAction(QStringLiteral("&Clear"));
    Clear1->setObjectName(QStringLiteral("Clear1"));
    SavetoFile1 = PopupMenu1->addAction(QStringLiteral("&Save to File..."));
    SavetoFile1->setObjectName(QStringLiteral("SavetoFile1"));
    connect(scWhisper, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        PopupMenu1->popup(scWhisper->viewport()->mapToGlobal(pos));
    });

    connect(btnSend, &QPushButton::clicked, this, &TfrmWhisper::sendClicked);
    connect(edWenter, &QLineEdit::returnPressed, this, &TfrmWhisper::sendClicked);
    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);
    connect(chkTop, &QCheckBox::clicked, this, &TfrmWhisper::topClicked);
    connect(Clear1, &QAction::triggered, this, &TfrmWhisper::clearClicked);
    connect(SavetoFile1, &QAction::triggered, this, &TfrmWhisper::saveClicked);

    setFocusProxy(edWenter);
    setGeometry(100, 100, 500, 350);
    SetOnTop(true);
}

void TfrmWhisper::SetOnTop(bool onTop) {
    chkTop->setChecked(onTop);
    if (testAttribute(Qt::WA_WState_Created) &&
        windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    // Changing a window's flags hides it; a shown window is shown again.
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (visible)
        show();
}

void TfrmWhisper::SetColors(const TWhisperColors &colors) {
    if (scWhisper)
        scWhisper->SetBackground(ToQColor(colors.WhisperBackground));
    QPalette pal = edWenter->palette();
    pal.setColor(QPalette::Base, ToQColor(colors.EntryBackground));
    pal.setColor(QPalette::Text, ToQColor(colors.EntryColor));
    edWenter->setPalette(pal);
}

std::string TfrmWhisper::EntryText() const {
    return EncodeTypedText(OneLine(edWenter->text()));
}

void TfrmWhisper::SetEntryText(const std::string &text) {
    edWenter->setText(DecodeProtocolText(text));
}

void TfrmWhisper::FocusEntry() {
    edWenter->setFocus(Qt::OtherFocusReason);
    edWenter->deselect();
    edWenter->end(false);
}

void TfrmWhisper::closeEvent(QCloseEvent *event) {
    emit closing();
    event->accept();
}

void TfrmWhisper::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        emit activated();
}

} // namespace velmo
