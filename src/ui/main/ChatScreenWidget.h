// ChatScreen, WhisperScreen and the whisper windows' screens: a read-only
// document of coloured lines that keeps every line for the whole run.
#pragma once

#include <QColor>
#include <QFont>
#include <QPlainTextEdit>

#include <string>
#include <vector>

namespace velmo {

class ChatScreenWidget : public QPlainTextEdit {
    Q_OBJECT

  public:
    explicit ChatScreenWidget(QWidget *parent = nullptr);

    // Appends one line made of three runs, each in its own colour, all in
    // font. base is the colour of the line outside the runs (the design gives
    // it the screen's background). A user's selection on a focused screen is
    // kept and the view stays where it is; otherwise the caret goes to the
    // end, which scrolls to the new line.
    void WriteLine(const QString &text1, const QString &text2, const QString &text3,
                   const QColor &color1, const QColor &color2, const QColor &color3,
                   const QFont &font, const QColor &base);

    // Every line as shown, encoded as UTF-8.
    std::vector<std::string> Lines() const;
    int LineCount() const { return lines_; }
    void Clear();

    void SetBackground(const QColor &color);
    void SetTextColor(const QColor &color);

  private:
    int lines_ = 0; // lines written since the last clear (an empty document has one empty block)
};

} // namespace velmo
