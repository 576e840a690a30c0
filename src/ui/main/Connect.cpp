#include "ui/main/Connect.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace velmo {

TfrmConnect::TfrmConnect(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                          Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmConnect"));
    setWindowTitle(QStringLiteral("Connecting..."));
    setModal(false);

    Label1 = new QLabel(QStringLiteral("Connecting to Battle.net..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setTextFormat(Qt::PlainText);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setDefault(true);
    btnCancel->setAutoDefault(true);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmConnect::cancelClicked);

    auto *labels = new QVBoxLayout;
    labels->setSpacing(4);
    labels->addWidget(Label1);
    labels->addWidget(Label2);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 12, 10);
    row->addLayout(labels, 1);
    row->addWidget(btnCancel, 0, Qt::AlignVCenter);

    setFixedSize(322, 82);
}

void TfrmConnect::SetText(const QString &text) {
    Label2->setText(text);
}

void TfrmConnect::reject() {
    if (allowClose_)
        QDialog::reject();
}

void TfrmConnect::closeEvent(QCloseEvent *event) {
    if (allowClose_)
        event->accept();
    else
        event->ignore();
}

void TfrmConnect::showEvent(QShowEvent *event) {
    // Centred on the screen, not on the main window.
    if (QScreen *screen =
            parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

} // namespace velmo
