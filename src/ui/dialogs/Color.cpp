#include "ui/dialogs/Color.h"

#include "client/ColorDialog.h"
#include "ui/dialogs/DialogKit.h"
#include "ui/main/FontRecord.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmo {

TfrmColor::TfrmColor(ColorDialogModel &model, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      model_(model) {
    setObjectName(QStringLiteral("frmColor"));
    setWindowTitle(QStringLiteral("Color Selection"));
    setModal(true);

    lstItem = new QListWidget(this);
    lstItem->setObjectName(QStringLiteral("lstItem"));
    lstItem->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const TColorItem &item : ColorDialogModel::kItems)
        lstItem->addItem(QString::fromLatin1(item.Caption));
    lstItem->setMinimumWidth(lstItem->sizeHintForColumn(0) + 24);
    // All fifteen items in sight, whatever the font.
    lstItem->setMinimumHeight(lstItem->sizeHintForRow(0) * lstItem->count() +
                              2 * lstItem->frameWidth() + 4);

    pnlColor = new QPushButton(this);
    pnlColor->setObjectName(QStringLiteral("pnlColor"));
    pnlColor->setAutoDefault(false);
    pnlColor->setFlat(true);
    pnlColor->setAutoFillBackground(true);
    pnlColor->setMinimumSize(96, 64);
    pnlColor->setAccessibleName(QStringLiteral("Color (click to change):"));
    btnDone = new QPushButton(QStringLiteral("&Done"), this);
    btnDone->setObjectName(QStringLiteral("btnDone"));
    btnDone->setAutoDefault(false);

    auto *right = new QVBoxLayout;
    right->addWidget(StaticLabel(QStringLiteral("Color (click to change):"), this));
    right->addWidget(pnlColor, 1);
    right->addStretch(1);
    right->addWidget(btnDone, 0, Qt::AlignRight);
    auto *row = new QHBoxLayout(this);
    row->addWidget(lstItem, 1);
    row->addLayout(right, 1);
    setTabOrder(lstItem, pnlColor);
    setTabOrder(pnlColor, btnDone);

    connect(lstItem, &QListWidget::currentRowChanged, this, [this](int r) {
        model_.Select(r);
        ShowPanel();
    });
    connect(pnlColor, &QPushButton::clicked, this, [this] { PanelClick(); });
    connect(btnDone, &QPushButton::clicked, this, [this] { accept(); });

    SelectRow(lstItem, model_.Selected());
    ShowPanel();
    setFixedSize(sizeHint().expandedTo(QSize(369, 223)));
}

void TfrmColor::ShowPanel() {
    QPalette pal = pnlColor->palette();
    const QColor c = ToQColor(model_.PanelColor());
    pal.setColor(QPalette::Button, c);
    pal.setColor(QPalette::Window, c);
    pnlColor->setPalette(pal);
    pnlColor->setStyleSheet(QStringLiteral("QPushButton#pnlColor { background-color: %1; border: "
                                           "1px inset gray; }")
                                .arg(c.name()));
}

void TfrmColor::PanelClick() {
    model_.PanelClick([this](int32_t &color) {
        QColorDialog dialog(ToQColor(color), this);
        dialog.setObjectName(QStringLiteral("ColorDialog"));
        dialog.setOption(QColorDialog::DontUseNativeDialog);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        color = FromQColor(dialog.selectedColor());
        return true;
    });
    ShowPanel();
}

void TfrmColor::showEvent(QShowEvent *event) {
    CentreOnScreen(this);
    QDialog::showEvent(event);
    lstItem->setFocus(Qt::OtherFocusReason);
}

} // namespace velmo
