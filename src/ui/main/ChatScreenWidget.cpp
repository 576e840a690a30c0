#include "ui/main/ChatScreenWidget.h"

#include "ui/main/TextCodec.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace velmo {

namespace {

// A burst longer than this is put into the document at once rather than
// waiting for the event loop, which bounds the memory and the stall.
constexpr size_t kMaxPending = 1000;

// Lines per text block of the document (see Flush).
constexpr int kLinesPerBlock = 16;

} // namespace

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
    pending_.push_back({{text1, text2, text3}, {color1, color2, color3}, font, base});
    if (pending_.size() >= kMaxPending) {
        Flush();
        return;
    }
    if (!flushQueued_) {
        flushQueued_ = true;
        QMetaObject::invokeMethod(this, &ChatScreenWidget::Flush, Qt::QueuedConnection);
    }
}

const QTextCharFormat &ChatScreenWidget::LineFormat(const QFont &font, const QColor &base) {
    if (!haveFormat_ || font != formatFont_ || base != formatBase_) {
        lineFormat_ = QTextCharFormat();
        lineFormat_.setFont(font, QTextCharFormat::FontPropertiesAll);
        lineFormat_.setForeground(base);
        formatFont_ = font;
        formatBase_ = base;
        haveFormat_ = true;
    }
    return lineFormat_;
}

void ChatScreenWidget::Flush() {
    flushQueued_ = false;
    if (pending_.empty())
        return;
    std::vector<Pending> lines;
    lines.swap(pending_);

    // The user's selection and view, to put back on a focused screen.
    const bool focused = hasFocus();
    const QTextCursor before = textCursor();
    const int anchor = before.anchor();
    const int position = before.position();
    QScrollBar *bar = verticalScrollBar();
    const int scroll = bar->value();

    // One edit for the whole batch: the layout and the scroll bar are
    // brought up to date once.
    // Cursors are put at the end with setPosition: moving one there from the
    // start would lay out the first line again every time.
    QTextCursor end(document());
    end.setPosition(document()->characterCount() - 1);
    end.beginEditBlock();
    for (const Pending &line : lines) {
        const QTextCharFormat lineFormat = LineFormat(line.font, line.base);
        // Lines share a text block in groups: a block costs a few hundred
        // bytes of its own, a line break inside one costs a character.
        QString lead;
        if (lines_ == 0)
            end.setBlockCharFormat(lineFormat); // the empty document's first block
        else if (lines_ % kLinesPerBlock == 0)
            end.insertBlock(QTextBlockFormat(), lineFormat);
        else
            lead = QChar(QChar::LineSeparator);
        for (int i = 0; i < 3; ++i) {
            if (line.text[i].isEmpty())
                continue;
            QTextCharFormat run = lineFormat;
            run.setForeground(line.color[i]);
            end.insertText(lead.isEmpty() ? line.text[i] : lead + line.text[i], run);
            lead.clear();
        }
        if (!lead.isEmpty())
            end.insertText(lead, lineFormat); // an empty line
        ++lines_;
    }
    end.endEditBlock();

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
        const QTextCursor now = textCursor();
        if (now.hasSelection() || now.position() != document()->characterCount() - 1) {
            QTextCursor caret(document());
            caret.setPosition(document()->characterCount() - 1);
            setTextCursor(caret);
        }
        bar->setValue(bar->maximum()); // the whole new line in view
    }
    ParkOldLayouts();
}

void ChatScreenWidget::paintEvent(QPaintEvent *event) {
    QPlainTextEdit::paintEvent(event);
    NoteShownLines();
}

void ChatScreenWidget::NoteShownLines() {
    // The lines in view (and a screenful below, which the scroll bar's
    // arithmetic lays out too).
    const QTextBlock top = firstVisibleBlock();
    if (!top.isValid())
        return;
    const int first = top.blockNumber();
    const int rows = viewport()->height() / std::max(1, fontMetrics().lineSpacing()) + 1;
    const int last = std::min(document()->blockCount() - 1, first + 2 * rows);
    if (!shown_.empty() && first <= shown_.back().second + 1 && first >= shown_.back().first) {
        shown_.back().second = std::max(shown_.back().second, last);
        return;
    }
    shown_.emplace_back(first, last);
}

void ChatScreenWidget::ParkOldLayouts() {
    // A line that has been shown keeps its shaped glyphs, a kilobyte or more
    // each; over a long session that would be most of the memory. Lines far
    // out of view drop them (an empty layout pass frees them) and are laid
    // out again if the reader scrolls back to them.
    NoteShownLines();
    constexpr int kKeep = 200; // lines above the view that stay shaped
    const int limit = firstVisibleBlock().blockNumber() - kKeep;
    const int lastBlock = document()->blockCount() - 1;
    std::vector<std::pair<int, int>> keep;
    for (const auto &[from, to] : shown_) {
        if (to >= limit || from > lastBlock) {
            if (from <= lastBlock)
                keep.emplace_back(from, std::min(to, lastBlock));
            continue;
        }
        QTextBlock b = document()->findBlockByNumber(from);
        for (int n = from; n <= to && b.isValid(); ++n, b = b.next()) {
            QTextLayout *layout = b.layout();
            if (layout->lineCount() > 0) {
                layout->beginLayout();
                layout->endLayout();
            }
        }
    }
    shown_.swap(keep);
}

std::vector<std::string> ChatScreenWidget::Lines() {
    Flush();
    std::vector<std::string> out;
    if (lines_ == 0)
        return out;
    out.reserve(size_t(lines_));
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
        for (const QString &line : b.text().split(QChar::LineSeparator))
            out.push_back(EncodeTypedText(line));
    return out;
}

QTextCursor ChatScreenWidget::LineCursor(int line) {
    Flush();
    QTextCursor c(document());
    if (line < 0 || line >= lines_)
        return c;
    const QTextBlock b = document()->findBlockByNumber(line / kLinesPerBlock);
    const QString text = b.text();
    int start = 0;
    for (int k = line % kLinesPerBlock; k > 0; --k)
        start = int(text.indexOf(QChar::LineSeparator, start)) + 1;
    qsizetype stop = text.indexOf(QChar::LineSeparator, start);
    if (stop < 0)
        stop = text.size();
    c.setPosition(b.position() + start);
    c.setPosition(b.position() + int(stop), QTextCursor::KeepAnchor);
    return c;
}

void ChatScreenWidget::mouseDoubleClickEvent(QMouseEvent *event) {
    QPlainTextEdit::mouseDoubleClickEvent(event);
    lastDoubleClick_.start();
    doubleClickPos_ = event->position().toPoint();
}

void ChatScreenWidget::mousePressEvent(QMouseEvent *event) {
    // A triple click selects the line under the mouse (not the whole group
    // of lines its text block holds).
    if (event->button() == Qt::LeftButton && lastDoubleClick_.isValid() &&
        lastDoubleClick_.elapsed() < QApplication::doubleClickInterval() &&
        (event->position().toPoint() - doubleClickPos_).manhattanLength() <
            QApplication::startDragDistance()) {
        lastDoubleClick_.invalidate();
        const QTextCursor at = cursorForPosition(event->position().toPoint());
        const QString text = at.block().text();
        const int offset = at.position() - at.block().position();
        const qsizetype from = offset > 0 ? text.lastIndexOf(QChar::LineSeparator, offset - 1) : -1;
        qsizetype to = text.indexOf(QChar::LineSeparator, offset);
        if (to < 0)
            to = text.size();
        QTextCursor line(document());
        line.setPosition(at.block().position() + int(from + 1));
        line.setPosition(at.block().position() + int(to), QTextCursor::KeepAnchor);
        setTextCursor(line);
        event->accept();
        return;
    }
    QPlainTextEdit::mousePressEvent(event);
}

int ChatScreenWidget::LineCount() {
    Flush();
    return lines_;
}

void ChatScreenWidget::Clear() {
    pending_.clear();
    clear();
    lines_ = 0;
    shown_.clear();
}

} // namespace velmo
