#include "ui/main/Macros.h"

#include "client/Macros.h"
#include "ui/main/TextCodec.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmo {

TfrmMacro::TfrmMacro(TMacroEditor &editor, QWidget *parent) : QDialog(parent), editor_(editor) {
    setObjectName(QStringLiteral("frmMacro"));
    setWindowTitle(QStringLiteral("Define Macros"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *column = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    Label1 = new QLabel(QStringLiteral("Macro Key:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    cmMacro = new QComboBox(this);
    cmMacro->setObjectName(QStringLiteral("cmMacro"));
    cmMacro->setEditable(false);
    for (int i = 0; i < TMacroEditor::kItemCount; ++i)
        cmMacro->addItem(QString::fromLatin1(TMacroEditor::ItemCaption(i).c_str()));
    Label1->setBuddy(cmMacro);
    Label2 = new QLabel(QStringLiteral("Phrase:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    edPhrase = new QLineEdit(this);
    edPhrase->setObjectName(QStringLiteral("edPhrase"));
    edPhrase->setMaxLength(TMacroEditor::kPhraseMaxLength);
    edPhrase->setMinimumWidth(320);
    Label2->setBuddy(edPhrase);
    cbSend = new QCheckBox(QStringLiteral("Send on press"), this);
    cbSend->setObjectName(QStringLiteral("cbSend"));
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(cmMacro, 0, 1, Qt::AlignLeft);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(edPhrase, 1, 1);
    grid->addWidget(cbSend, 2, 1);
    column->addLayout(grid);

    auto *buttons = new QHBoxLayout;
    btnDone = new QPushButton(QStringLiteral("&Done"), this);
    btnDone->setObjectName(QStringLiteral("btnDone"));
    btnDone->setDefault(true); // Enter closes, as Escape does
    buttons->addStretch(1);
    buttons->addWidget(btnDone);
    buttons->addStretch(1);
    column->addLayout(buttons);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmMacro, &QComboBox::currentIndexChanged, this, [this](int item) {
        editor_.cmMacroChange(item);
        ShowItem();
    });
    // Only the user's edits are written: showing an item leaves its bytes as
    // they are (a phrase read from a file need not be UTF-8).
    connect(edPhrase, &QLineEdit::textEdited, this, [this](const QString &text) {
        editor_.edPhraseChange(EncodeTypedText(OneLine(text)));
    });
    connect(cbSend, &QCheckBox::clicked, this,
            [this](bool checked) { editor_.cbSendClick(checked); });
    connect(btnDone, &QPushButton::clicked, this, &QDialog::accept);

    editor_.FormShow();
    {
        const QSignalBlocker block(cmMacro);
        cmMacro->setCurrentIndex(editor_.ItemIndex());
    }
    ShowItem();
}

void TfrmMacro::ShowItem() {
    edPhrase->setText(DecodeProtocolBytes(editor_.Phrase()));
    cbSend->setChecked(editor_.SendOnPress());
}

} // namespace velmo
