#include "ui/dialogs/DialogKit.h"

#include "client/DialogText.h"
#include "ui/main/TextCodec.h"

#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>

namespace velmo {

QString Shown(const std::string &bytes) {
    return DecodeProtocolBytes(bytes);
}

std::string Typed(const QString &text, size_t maxBytes) {
    return CutText(FlattenLine(EncodeTypedText(text)), maxBytes);
}

QFrame *LoweredPanel(const char *name, QWidget *parent) {
    auto *panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    return panel;
}

QLabel *StaticLabel(const QString &text, QWidget *parent, bool bold, bool italic, QWidget *buddy) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    if (bold || italic) {
        QFont f = label->font();
        f.setBold(bold);
        f.setItalic(italic);
        label->setFont(f);
    }
    if (buddy)
        label->setBuddy(buddy);
    return label;
}

void FillList(QListWidget *list, const std::vector<std::string> &items, int selected) {
    const QSignalBlocker block(list);
    // Only the changed entries are replaced, so typing into a key field keeps
    // the list where it is.
    while (list->count() > int(items.size()))
        delete list->takeItem(list->count() - 1);
    for (size_t i = 0; i < items.size(); ++i) {
        const QString text = Shown(items[i]);
        if (int(i) < list->count()) {
            if (list->item(int(i))->text() != text)
                list->item(int(i))->setText(text);
        } else {
            list->addItem(text);
        }
    }
    SelectRow(list, selected);
}

void SelectRow(QListWidget *list, int row) {
    const QSignalBlocker block(list);
    if (row < 0 || row >= list->count()) {
        list->setCurrentRow(-1);
        list->clearSelection();
        return;
    }
    list->setCurrentRow(row);
    list->scrollToItem(list->item(row));
}

void FormKey(QDialog *dialog, const QKeySequence &key, std::function<void()> action) {
    auto *shortcut = new QShortcut(key, dialog);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, dialog, std::move(action));
}

void CentreOnScreen(QDialog *dialog) {
    QScreen *screen = dialog->parentWidget() ? dialog->parentWidget()->screen()
                                             : QGuiApplication::primaryScreen();
    if (screen)
        dialog->move(screen->availableGeometry().center() - dialog->rect().center());
}

} // namespace velmo
