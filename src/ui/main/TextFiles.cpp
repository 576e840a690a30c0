#include "ui/main/TextFiles.h"

#include "client/TextFilePlayer.h"
#include "ui/main/TextCodec.h"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace velmo {

TfrmText::TfrmText(TextFilePlayer &player, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      player_(player) {
    setObjectName(QStringLiteral("frmText"));
    setWindowTitle(QStringLiteral("Text File Settings"));
    setModal(true);

    Label1 = new QLabel(QStringLiteral("Current Text File:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    edFile = new QLineEdit(this);
    edFile->setObjectName(QStringLiteral("edFile"));
    edFile->setReadOnly(true);
    btnLoad = new QPushButton(QStringLiteral("&Load New"), this);
    btnLoad->setObjectName(QStringLiteral("btnLoad"));
    Label2 = new QLabel(QStringLiteral("User to Send to (leave blank to read in channel):"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    edUser = new QLineEdit(this);
    edUser->setObjectName(QStringLiteral("edUser"));
    btnExecute = new QPushButton(QStringLiteral("&Execute"), this);
    btnExecute->setObjectName(QStringLiteral("btnExecute"));
    btnExecute->setCheckable(true);
    btnReset = new QPushButton(QStringLiteral("&Reset to Beginning"), this);
    btnReset->setObjectName(QStringLiteral("btnReset"));
    BitBtn1 = new QPushButton(QStringLiteral("E&xit"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // Enter in edUser must not press a button behind the user's back.
    for (QPushButton *b : {btnLoad, btnExecute, btnReset, BitBtn1}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(edFile, 1);
    fileRow->addWidget(btnLoad);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnExecute);
    buttons->addWidget(btnReset);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(fileRow);
    layout->addSpacing(6);
    layout->addWidget(Label2);
    layout->addWidget(edUser);
    layout->addSpacing(10);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    // On opening: the player's state as it is now.
    ShowFile();
    edUser->setText(DecodeProtocolBytes(player_.BatchUser));
    btnExecute->setChecked(player_.BatchPlaying);

    connect(btnLoad, &QPushButton::clicked, this, [this] { btnLoadClick(); });
    connect(btnExecute, &QPushButton::toggled, this,
            [this](bool down) { btnExecuteToggled(down); });
    connect(btnReset, &QPushButton::clicked, this, [this] { btnResetClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(edUser, &QLineEdit::textChanged, this, [this](const QString &t) { edUserChange(t); });
}

QString TfrmText::QtFilter(const char *filter) {
    const QString f = QString::fromLatin1(filter);
    // "description|pattern": the description already names the pattern.
    return f.section(QLatin1Char('|'), 0, 0);
}

std::optional<std::string> TfrmText::RunOpenDialog() {
    if (BatchOpenDialog)
        return BatchOpenDialog();
    const QString name =
        QFileDialog::getOpenFileName(this, QString(), QString(), QtFilter(kTextFileDialog.Filter));
    if (name.isEmpty())
        return std::nullopt;
    // A path is the file system's bytes, not protocol text.
    return QFile::encodeName(name).toStdString();
}

void TfrmText::ShowFile() {
    edFile->setText(QFile::decodeName(QByteArray::fromStdString(player_.BatchFile)));
}

void TfrmText::btnLoadClick() {
    const auto path = RunOpenDialog();
    if (!path)
        return;
    // After a failed load the player has no file any more; show that too.
    player_.LoadTextFile(*path);
    ShowFile();
}

void TfrmText::btnExecuteToggled(bool down) {
    if (!down) {
        player_.ExecuteUp();
        return;
    }
    if (player_.BatchFile.empty())
        btnLoadClick();
    if (!player_.ExecuteDown()) {
        // No file after all: the button pops back up without "stopped".
        const QSignalBlocker quiet(btnExecute);
        btnExecute->setChecked(false);
    }
}

void TfrmText::btnResetClick() {
    player_.ResetToBeginning();
}

void TfrmText::edUserChange(const QString &text) {
    player_.BatchUser = EncodeTypedText(text);
}

} // namespace velmo
