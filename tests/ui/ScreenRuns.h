// Reading a screen's lines back the way they are shown: the text and the
// coloured runs of one line.
#pragma once

#include "ui/main/ChatScreenWidget.h"

#include <QStringList>
#include <QTextBlock>
#include <QTextCharFormat>

namespace velmo::test {

struct Run {
    QString text;
    QTextCharFormat format;
    QColor color() const { return format.foreground().color(); }
};

// The runs of line number line: each stretch of text with one format.
inline QList<Run> Runs(ChatScreenWidget *screen, int line) {
    const QTextCursor range = screen->LineCursor(line);
    const int from = range.selectionStart(), to = range.selectionEnd();
    QList<Run> runs;
    for (auto it = range.block().begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        const int start = std::max(from, f.position());
        const int end = std::min(to, f.position() + f.length());
        if (start >= end)
            continue;
        runs.append({f.text().mid(start - f.position(), end - start), f.charFormat()});
    }
    return runs;
}

inline QString Describe(const QList<Run> &runs) {
    QStringList parts;
    for (const Run &r : runs)
        parts << QStringLiteral("[%1|%2]").arg(r.text, r.color().name());
    return parts.join(QLatin1Char(' '));
}

inline QString LineText(ChatScreenWidget *screen, int line) {
    return screen->LineCursor(line).selectedText();
}

inline QString LastLine(ChatScreenWidget *screen) {
    return LineText(screen, screen->LineCount() - 1);
}

} // namespace velmo::test
