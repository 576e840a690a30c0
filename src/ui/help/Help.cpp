#include "ui/help/Help.h"

#include "ui/main/TextCodec.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

namespace velmo {

namespace {

constexpr int kMemoWidth = 457;
constexpr int kMemoHeight = 305;

} // namespace

void OpenHelp(QWidget *parent, int topic) {
    const QPointer<QWidget> before = QApplication::activeWindow();
    TfrmHelp help(topic, parent);
    help.exec();
    // Without a window manager nothing would be active after the dialog.
    if (before && before->isVisible())
        before->activateWindow();
}

TfrmHelp::TfrmHelp(int topic, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("Help"));
    setFixedSize(492, 353);

    // The command tables line up in a fixed-pitch font.
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const int left = (width() - kMemoWidth) / 2;
    for (int i = 0; i < kHelpTopicCount; ++i) {
        auto *memo = new QPlainTextEdit(this);
        memo->setObjectName(QStringLiteral("Memo%1").arg(i + 1));
        memo->setReadOnly(true);
        memo->setFont(fixed);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        memo->setPlainText(DecodeProtocolBytes(HelpText(i + 1)));
        memo->setGeometry(left, 8, kMemoWidth, kMemoHeight);
        memo->setVisible(i + 1 == topic);
        Memo[i] = memo;
    }
    btnDone = new QPushButton(QStringLiteral("&Done"), this);
    btnDone->setObjectName(QStringLiteral("btnDone"));
    btnDone->setDefault(true);
    const QSize button = btnDone->sizeHint().expandedTo(QSize(75, 25));
    btnDone->setGeometry(left + kMemoWidth - button.width(), 8 + kMemoHeight + 8, button.width(),
                         button.height());
    connect(btnDone, &QPushButton::clicked, this, &QDialog::accept);
}

QPlainTextEdit *TfrmHelp::ShownMemo() const {
    for (QPlainTextEdit *m : Memo)
        if (!m->isHidden())
            return m;
    return nullptr;
}

void TfrmHelp::showEvent(QShowEvent *event) {
    if (QScreen *screen =
            parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
    if (QPlainTextEdit *m = ShownMemo())
        m->setFocus();
    else
        btnDone->setFocus();
}

} // namespace velmo
