#include "ui/dialogs/Channel.h"

#include "client/ChannelDialog.h"
#include "ui/dialogs/DialogKit.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmo {

namespace {

QPushButton *Button(const char *name, const char *caption, const char *hint, QWidget *parent) {
    auto *b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false); // Enter belongs to the form
    if (hint)
        b->setToolTip(QString::fromLatin1(hint));
    return b;
}

} // namespace

TfrmChannel::TfrmChannel(ChannelDialogModel &model, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      model_(model) {
    setObjectName(QStringLiteral("frmChannel"));
    setWindowTitle(QStringLiteral("Select Channel"));
    setModal(true);

    QFrame *left = LoweredPanel("pnlList", this);
    lstChannel = new QListWidget(left);
    lstChannel->setObjectName(QStringLiteral("lstChannel"));
    lstChannel->setSelectionMode(QAbstractItemView::SingleSelection);
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->addWidget(StaticLabel(QStringLiteral("Defined Channels:"), left));
    leftColumn->addWidget(lstChannel, 1);

    QFrame *right = LoweredPanel("pnlEdit", this);
    edChannel = new QLineEdit(right);
    edChannel->setObjectName(QStringLiteral("edChannel"));
    edChannel->setMaxLength(ChannelDialogModel::kChannelMaxLength);
    btnAdd = Button("btnAdd", "&Add", "Click to add channel to list", right);
    btnDelete = Button("btnDelete", "&Delete", "Click to delete this channel from the list", right);
    btnClear = Button("btnClear", "Cl&ear", "Click to clear the entire list", right);
    auto *rightColumn = new QVBoxLayout(right);
    rightColumn->addWidget(StaticLabel(QStringLiteral("Enter a channel:"), right));
    rightColumn->addWidget(edChannel);
    rightColumn->addSpacing(8);
    for (QPushButton *b : {btnAdd, btnDelete, btnClear})
        rightColumn->addWidget(b);
    rightColumn->addStretch(1);

    btnCancel = Button("btnCancel", "&Cancel", nullptr, this);
    btnOk = Button("btnOk", "&Ok", nullptr, this);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnCancel);
    bottom->addWidget(btnOk);

    auto *columns = new QHBoxLayout;
    columns->addWidget(left, 3);
    columns->addWidget(right, 2);
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(columns, 1);
    outer->addLayout(bottom);

    setTabOrder(lstChannel, edChannel);
    setTabOrder(edChannel, btnAdd);
    setTabOrder(btnAdd, btnDelete);
    setTabOrder(btnDelete, btnClear);
    setTabOrder(btnClear, btnCancel);
    setTabOrder(btnCancel, btnOk);

    // Clicking an entry (or moving to it with the keys) shows it in the field.
    connect(lstChannel, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0)
            return;
        model_.Click(row);
        Refresh();
        FocusField();
    });
    connect(lstChannel, &QListWidget::itemDoubleClicked, this, [this] { OkClick(); });
    connect(edChannel, &QLineEdit::textEdited, this,
            [this](const QString &text) { model_.SetFieldText(Typed(text)); });
    connect(btnAdd, &QPushButton::clicked, this, [this] {
        model_.Add();
        Refresh();
    });
    connect(btnDelete, &QPushButton::clicked, this, [this] {
        model_.Delete();
        Refresh();
    });
    connect(btnClear, &QPushButton::clicked, this, [this] {
        model_.Clear();
        Refresh();
    });
    connect(btnOk, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    FormKey(this, QKeySequence(Qt::Key_Return), [this] { OkClick(); });
    FormKey(this, QKeySequence(Qt::Key_Enter), [this] { OkClick(); });

    Refresh();
    setFixedSize(sizeHint().expandedTo(QSize(492, 373)));
}

void TfrmChannel::Refresh() {
    FillList(lstChannel, model_.Items(), model_.Selected());
    const QString field = Shown(model_.FieldText());
    if (edChannel->text() != field)
        edChannel->setText(field);
}

void TfrmChannel::FocusField() {
    edChannel->setFocus(Qt::OtherFocusReason);
    edChannel->selectAll();
}

void TfrmChannel::OkClick() {
    model_.Ok();
    accept();
}

void TfrmChannel::reject() {
    if (!model_.Closed())
        model_.Cancel();
    QDialog::reject();
}

void TfrmChannel::closeEvent(QCloseEvent *event) {
    // The close box: neither Ok nor Cancel.
    if (!model_.Closed())
        model_.CloseBox();
    QDialog::closeEvent(event);
}

void TfrmChannel::showEvent(QShowEvent *event) {
    CentreOnScreen(this);
    QDialog::showEvent(event);
    FocusField();
}

} // namespace velmo
