#include "ui/web/URL.h"

#include "client/UrlSend.h"
#include "ui/main/TextCodec.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace velmo {

TfrmUrl::TfrmUrl(const std::string &target, SendAction send, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), UrlTarget(target),
      send_(std::move(send)) {
    setObjectName(QStringLiteral("frmUrl"));
    const QString name = DecodeProtocolBytes(target);
    setWindowTitle(QStringLiteral("Send URL to ") + name);

    lblUrl =
        new QLabel(QStringLiteral("Only users of VelmoChat 4 or above can receive URL's"), this);
    lblUrl->setObjectName(QStringLiteral("lblUrl"));
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(10);
    f.setBold(true);
    f.setItalic(true);
    lblUrl->setFont(f);
    Label1 = new QLabel(QStringLiteral("Send URL to ") + name + QLatin1Char(':'), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    edURL = new QLineEdit(this);
    edURL->setObjectName(QStringLiteral("edURL"));
    edURL->setFixedWidth(401);
    // No browser can be asked for its page here: a copied address stands in.
    if (const QClipboard *clipboard = QGuiApplication::clipboard())
        edURL->setText(
            DecodeProtocolBytes(UrlFieldFromClipboard(EncodeTypedText(clipboard->text()))));

    btnOK = new QPushButton(QStringLiteral("&Ok"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, &TfrmUrl::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 8);
    column->setSpacing(4);
    column->addWidget(lblUrl);
    column->addWidget(Label1);
    column->addWidget(edURL);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addStretch(1);
    column->addLayout(buttons);
    setFixedSize(446, 125);
}

void TfrmUrl::btnOKClick() {
    const std::string refusal = send_ ? send_(UrlTarget, EncodeTypedText(edURL->text())) : "";
    if (refusal.empty()) {
        accept();
        return;
    }
    QMessageBox box(QMessageBox::Warning, windowTitle(), DecodeProtocolBytes(refusal),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    edURL->setFocus();
    edURL->selectAll();
}

void TfrmUrl::showEvent(QShowEvent *event) {
    if (QScreen *screen =
            parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
    // Typing replaces the address the field starts with.
    edURL->setFocus();
    edURL->selectAll();
}

} // namespace velmo
