#include "ui/main/ChatScreenAccessible.h"

#include "ui/main/ChatScreenWidget.h"

#include <QAccessibleWidget>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <climits>

namespace velmo {

namespace {

class ChatScreenAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit ChatScreenAccessible(ChatScreenWidget *screen)
        : QAccessibleWidget(screen, QAccessible::EditableText) {}

    void *interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.editable = false;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return {}; // the lines are read through the text interface
        return QAccessibleWidget::text(t);
    }

    // --- QAccessibleTextInterface ---
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !Screen()->HasSelection())
            return;
        const qsizetype a = Screen()->CharacterOffset(Screen()->SelectionAnchor());
        const qsizetype b = Screen()->CharacterOffset(Screen()->SelectionPosition());
        *startOffset = Clamp(std::min(a, b));
        *endOffset = Clamp(std::max(a, b));
    }
    int selectionCount() const override { return Screen()->HasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0)
            Screen()->ClearSelection();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex != 0)
            return;
        Screen()->SetSelection(Screen()->PositionOfOffset(startOffset),
                               Screen()->PositionOfOffset(endOffset));
    }
    int cursorPosition() const override {
        return Clamp(Screen()->CharacterOffset(Screen()->SelectionPosition()));
    }
    void setCursorPosition(int position) override {
        const auto p = Screen()->PositionOfOffset(position);
        Screen()->SetSelection(p, p);
    }
    QString text(int startOffset, int endOffset) const override {
        return Screen()->TextRange(startOffset, endOffset);
    }
    int characterCount() const override { return Clamp(Screen()->CharacterCount()); }
    QRect characterRect(int offset) const override {
        const QRect r = Screen()->PositionRect(Screen()->PositionOfOffset(offset));
        if (r.isEmpty() && r.isNull())
            return {};
        return QRect(Screen()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint &point) const override {
        const QPoint local = Screen()->viewport()->mapFromGlobal(point);
        if (!Screen()->viewport()->rect().contains(local))
            return -1;
        return Clamp(Screen()->CharacterOffset(Screen()->PositionAt(local)));
    }
    void scrollToSubstring(int startIndex, int) override {
        Screen()->ShowLine(Screen()->PositionOfOffset(startIndex).line);
    }
    QString attributes(int offset, int *startOffset, int *endOffset) const override {
        *startOffset = *endOffset = offset;
        return {};
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                         int *endOffset) const override {
        Unit(offset, type, startOffset, endOffset);
        return text(*startOffset, *endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                             int *endOffset) const override {
        int s, e;
        Unit(offset, type, &s, &e);
        if (s <= 0) {
            *startOffset = *endOffset = -1;
            return {};
        }
        Unit(s - 1, type, startOffset, endOffset);
        return text(*startOffset, *endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                            int *endOffset) const override {
        int s, e;
        Unit(offset, type, &s, &e);
        if (e >= characterCount()) {
            *startOffset = *endOffset = -1;
            return {};
        }
        Unit(std::max(e, s + 1), type, startOffset, endOffset);
        return text(*startOffset, *endOffset);
    }

  private:
    ChatScreenWidget *Screen() const { return static_cast<ChatScreenWidget *>(widget()); }
    static int Clamp(qsizetype v) { return int(std::clamp<qsizetype>(v, 0, INT_MAX)); }

    // The character, word, sentence or line at an offset; all but the whole
    // text stay within one line, so nothing needs the whole text at once.
    void Unit(int offset, QAccessible::TextBoundaryType type, int *start, int *end) const {
        const int count = characterCount();
        offset = std::clamp(offset, 0, count);
        if (type == QAccessible::NoBoundary) {
            *start = 0;
            *end = count;
            return;
        }
        const ChatScreenWidget::Position p = Screen()->PositionOfOffset(offset);
        const int lineStart = Clamp(Screen()->CharacterOffset({p.line, 0}));
        const QString line = Screen()->LineText(p.line);
        const int lineEnd = lineStart + int(line.size());
        if (type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary) {
            *start = lineStart;
            *end = std::min(count, lineEnd + 1); // with its "\n"
            return;
        }
        if (type == QAccessible::CharBoundary) {
            *start = offset;
            *end = std::min(count, offset + 1);
            return;
        }
        const auto kind = type == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                            : QTextBoundaryFinder::Sentence;
        QTextBoundaryFinder finder(kind, line);
        finder.setPosition(p.offset);
        qsizetype s = finder.isAtBoundary() ? p.offset : finder.toPreviousBoundary();
        finder.setPosition(p.offset);
        qsizetype e = finder.toNextBoundary();
        if (s < 0)
            s = 0;
        if (e < 0)
            e = line.size();
        *start = lineStart + int(s);
        *end = lineStart + int(e);
        if (*end == *start)
            *end = std::min(count, *start + 1);
    }
};

QAccessibleInterface *Factory(const QString &className, QObject *object) {
    if (className == QLatin1String("velmo::ChatScreenWidget") && object && object->isWidgetType())
        return new ChatScreenAccessible(static_cast<ChatScreenWidget *>(object));
    return nullptr;
}

} // namespace

void InstallChatScreenAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

} // namespace velmo
