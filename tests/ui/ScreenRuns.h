// Reading a screen's lines back the way they are shown: the text and the
// coloured runs of one line.
#pragma once

#include "ui/main/ChatScreenWidget.h"

#include <QStringList>
#include <QTextCharFormat>

namespace velmo::test {

struct Run {
    QString text;
    QTextCharFormat format; // the run's colour and the line's font
    QColor color() const { return format.foreground().color(); }
};

// The runs of line number line: each stretch of text in one colour.
inline QList<Run> Runs(ChatScreenWidget *screen, int line) {
    QList<Run> runs;
    const QFont font = screen->LineFont(line);
    for (const ChatScreenWidget::Run &r : screen->LineRuns(line)) {
        QTextCharFormat format;
        format.setFont(font);
        format.setForeground(r.color);
        runs.append({r.text, format});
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
    return screen->LineText(line);
}

inline QString LastLine(ChatScreenWidget *screen) {
    return LineText(screen, screen->LineCount() - 1);
}

} // namespace velmo::test
