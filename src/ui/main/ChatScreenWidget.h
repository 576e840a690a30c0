// ChatScreen, WhisperScreen and the whisper windows' screens: a read-only
// document of coloured lines that keeps every line for the whole run.
#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QPlainTextEdit>
#include <QTextCharFormat>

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
    //
    // Lines written in one go (a whole read from the server) are put into the
    // document together when the window thread next handles its events, or
    // when the screen's text is asked for; see Flush.
    void WriteLine(const QString &text1, const QString &text2, const QString &text3,
                   const QColor &color1, const QColor &color2, const QColor &color3,
                   const QFont &font, const QColor &base);
    // Puts the written lines into the document now.
    void Flush();

    // Every line as shown, encoded as UTF-8.
    std::vector<std::string> Lines();
    int LineCount();
    // A cursor selecting line number line (0 = the first), as shown.
    QTextCursor LineCursor(int line);
    void Clear();

    void SetBackground(const QColor &color);
    void SetTextColor(const QColor &color);

  private:
    struct Pending {
        QString text[3];
        QColor color[3];
        QFont font;
        QColor base;
    };
    const QTextCharFormat &LineFormat(const QFont &font, const QColor &base);
    void NoteShownLines();
    void ParkOldLayouts();

  protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

  private:
    std::vector<Pending> pending_;
    bool flushQueued_ = false;
    int lines_ = 0; // lines in the document (an empty document has one empty block)
    // The last line format made, reused while the font and base stay the same.
    QFont formatFont_;
    QColor formatBase_;
    QTextCharFormat lineFormat_;
    bool haveFormat_ = false;
    // Lines that have been laid out for showing, as ranges of block numbers
    // [first, last]; their shaped text is dropped once they are far out of view.
    std::vector<std::pair<int, int>> shown_;
    QElapsedTimer lastDoubleClick_;
    QPoint doubleClickPos_;
};

} // namespace velmo
