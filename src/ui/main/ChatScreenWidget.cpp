#include "ui/main/ChatScreenWidget.h"

#include "ui/main/TextCodec.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace velmo {

ChatScreenWidget::ChatScreenWidget(QWidget *parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setUndoRedoEnabled(false); // the screens only grow; an undo stack would double the memory
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setContextMenuPolicy(Qt::CustomContextMenu);
    SetBackground(Qt::black);
    SetTextColor(Qt::white);
}

void ChatScreenWidget::SetBackground(const QColor &color) {
    QPalette pal = palette();
    pal.setColor(QPalette::Base, color);
    setPalette(pal);
}

void ChatScreenWidget::SetTextColor(const QColor &color) {
    QPalette pal = palette();
    pal.setColor(QPalette::Text, color);
    setPalette(pal);
}

void ChatScreenWidget::WriteLine(const QString &text1, const QString &text2, const QString &text3,
                                 const QColor &color1, const QColor &color2, const QColor &color3,
                                 const QFont &font, const QColor &base) {
    // The user's selection and view, to put back on a focused screen.
    const bool focused = hasFocus();
    const QTextCursor before = textCursor();
    const int anchor = before.anchor();
    const int position = before.position();
    QScrollBar *bar = verticalScrollBar();
    const int scroll = bar->value();

    QTextCharFormat lineFormat;
    lineFormat.setFont(font, QTextCharFormat::FontPropertiesAll);
    lineFormat.setForeground(base);

    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    if (lines_ > 0)
        end.insertBlock(QTextBlockFormat(), lineFormat);
    else
        end.setBlockCharFormat(lineFormat); // the empty document's first block
    const QString *texts[3] = {&text1, &text2, &text3};
    const QColor *colors[3] = {&color1, &color2, &color3};
    for (int i = 0; i < 3; ++i) {
        if (texts[i]->isEmpty())
            continue;
        QTextCharFormat run = lineFormat;
        run.setForeground(*colors[i]);
        end.insertText(*texts[i], run);
    }
    ++lines_;

    if (focused) {
        const QTextCursor now = textCursor();
        if (now.anchor() != anchor || now.position() != position) {
            QTextCursor keep(document());
            keep.setPosition(anchor);
            keep.setPosition(position, QTextCursor::KeepAnchor);
            setTextCursor(keep);
        }
        bar->setValue(scroll);
    } else {
        QTextCursor caret(document());
        caret.movePosition(QTextCursor::End);
        setTextCursor(caret);
        bar->setValue(bar->maximum()); // the whole new line in view, not just the caret
    }
}

std::vector<std::string> ChatScreenWidget::Lines() const {
    std::vector<std::string> out;
    if (lines_ == 0)
        return out;
    out.reserve(size_t(document()->blockCount()));
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
        out.push_back(EncodeTypedText(b.text()));
    return out;
}

void ChatScreenWidget::Clear() {
    clear();
    lines_ = 0;
}

} // namespace velmo
