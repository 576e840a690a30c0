// ChatScreen, WhisperScreen and the whisper windows' screens: coloured lines
// that are kept for the whole run.
//
// A screen can hold millions of lines, so it is not a text document. Each
// line is kept once, as UTF-8, with the ends of its three coloured runs, the
// index of its colours and the index of its font (about 30 bytes besides the
// text). The view is painted: only the lines in sight are laid out (word
// wrapped at the widget's width, cached until the width changes), and the
// screen repaints at most once a frame however many lines arrive.
#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QList>
#include <QPoint>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QTextLayout;

namespace velmo {

class ChatScreenWidget : public QAbstractScrollArea {
    Q_OBJECT

  public:
    explicit ChatScreenWidget(QWidget *parent = nullptr);
    ~ChatScreenWidget() override;

    // Appends one line made of three runs, each in its own colour, all in
    // font. base is the colour of the line outside the runs (the screen's
    // background; nothing of the line is outside its runs, so it is not kept).
    //
    // The line is stored at once; the view follows when the window thread is
    // next free, at most once a frame (see Flush). When it does, a user's
    // selection on a focused screen is kept and the view stays where it is
    // (so does the view of a focused screen scrolled back from the end);
    // otherwise the selection goes and the screen scrolls to the newest line.
    void WriteLine(const QString &text1, const QString &text2, const QString &text3,
                   const QColor &color1, const QColor &color2, const QColor &color3,
                   const QFont &font, const QColor &base = QColor());
    // Appends one line of UTF-8 text in one colour, kept as it is: for text
    // that is known to be shown unchanged (valid UTF-8, no control characters),
    // such as a screen's own lines copied into a scroll-back view.
    void WriteLine(std::string_view utf8, const QColor &color, const QFont &font);
    // Brings the view up to date with the written lines now (scroll bar,
    // selection, position) instead of at the next frame.
    void Flush();
    // True while written lines wait for the next frame (the only time the
    // screen has a timer running).
    bool FramePending() const { return dirty_; }

    // Every line as shown, encoded as UTF-8.
    std::vector<std::string> Lines() const;
    int LineCount() const { return int(lines_.size()); }
    // Line number line (0 = the first) as shown; empty when there is none.
    QString LineText(int line) const;
    struct Run {
        QString text;
        QColor color;
    };
    // The coloured runs of a line, empty runs left out and neighbours of the
    // same colour merged.
    QList<Run> LineRuns(int line) const;
    // The font the line is shown in.
    QFont LineFont(int line) const;
    void Clear();

    void SetBackground(const QColor &color);
    void SetTextColor(const QColor &color);
    bool isReadOnly() const { return true; }

    // A place in the text: a line and a character offset (UTF-16) in it.
    struct Position {
        int line = 0;
        int offset = 0;
        friend bool operator==(const Position &, const Position &) = default;
        friend auto operator<=>(const Position &, const Position &) = default;
    };
    // The selection runs from the anchor (where it was started) to the
    // position (where the mouse or the keys moved it); empty when they meet.
    Position SelectionAnchor() const { return anchor_; }
    Position SelectionPosition() const { return position_; }
    bool HasSelection() const { return anchor_ != position_; }
    void SetSelection(Position anchor, Position position);
    void ClearSelection();
    // The selected text, one "\n" between lines (not between the rows of a
    // wrapped line).
    QString SelectedText() const;
    // Puts the selected text on the clipboard.
    void copy() const;
    void selectAll();

    // The place under a point of the viewport.
    Position PositionAt(const QPoint &viewportPoint);
    // Where a place is shown in the viewport (a thin rectangle), or an empty
    // rectangle when it is out of view.
    QRect PositionRect(Position at);
    // The first and last lines with some part in view (-1 when none).
    int FirstVisibleLine();
    int LastVisibleLine();
    // Scrolls the line into view if it is not.
    void ShowLine(int line) { EnsureVisible(line); }
    // Lines laid out and kept for painting (the ones in and near the view).
    int LaidOutLines() const { return int(layouts_.size()); }

    // The whole text, "\n" between lines, and its length; for the screen
    // reader, which asks by character offsets.
    qsizetype CharacterCount() const {
        return chars_ + (lines_.empty() ? 0 : qsizetype(lines_.size()) - 1);
    }
    QString TextRange(qsizetype from, qsizetype to) const;
    // Character offset of a place in the whole text, and back.
    qsizetype CharacterOffset(Position at) const;
    Position PositionOfOffset(qsizetype offset) const;

  signals:
    void selectionChanged();

  protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

  private:
    // One stored line: where its UTF-8 bytes are and where its runs end.
    struct Line {
        uint32_t chunk;    // which text chunk
        uint32_t start;    // first byte in the chunk
        uint32_t end[3];   // end of each run, in bytes from start
        uint16_t color[3]; // indexes into colors_
        uint16_t font;     // index into fonts_
    };
    struct Laid {
        std::unique_ptr<QTextLayout> layout;
        int height = 0;
    };

    std::string_view Bytes(const Line &line) const;
    QString Text(const Line &line, int runEnds[3]) const;
    int Utf16Length(const Line &line) const;
    uint16_t ColorIndex(const QColor &color);
    uint16_t FontIndex(const QFont &font);
    char *Reserve(size_t bytes, uint32_t &chunk, uint32_t &start);
    void Append(Line line, qsizetype characters);

    Laid &LayoutOf(int line);
    int TextWidth() const;
    void DropLayouts();
    void TrimLayouts();
    void ScheduleFrame();
    void Sync();
    void UpdateScrollBar();
    void ScrollToEnd();
    void SetTop(int line, int offset);
    void EnsureVisible(int line);
    void ExtendTo(Position to, bool keepAnchor);
    Position WordStart(Position at) const;
    Position WordEnd(Position at) const;
    void CopyToSelectionClipboard() const;
    void AutoScroll(const QPoint &viewportPoint);
    void Announce();

    // The text: chunks of UTF-8 that are filled in turn and never moved.
    std::vector<std::unique_ptr<char[]>> chunks_;
    std::vector<uint32_t> chunkSizes_;
    uint32_t chunkUsed_ = 0;
    std::deque<Line> lines_;
    qsizetype chars_ = 0; // UTF-16 characters in all lines
    // Every 256th line's first character offset in the whole text, for the
    // screen reader's offsets.
    std::vector<qsizetype> charIndex_;
    std::vector<QRgb> colors_;
    std::vector<QFont> fonts_;
    QRgb lastColor_[2] = {0, 0};
    uint16_t lastColorIndex_[2] = {0, 0};
    int lastFont_ = -1;

    // The view: the top line and how many pixels of it are scrolled away.
    int topLine_ = 0;
    int topOffset_ = 0;
    bool follow_ = true; // pinned to the newest line
    bool settingBar_ = false;
    int laidWidth_ = -1;
    std::unordered_map<int, Laid> layouts_;

    // Frames: one paint per frame at most, a timer only while lines wait.
    bool dirty_ = false;
    QTimer frame_;
    QElapsedTimer lastFrame_;

    Position anchor_, position_;
    bool dragging_ = false;
    QElapsedTimer lastDoubleClick_;
    QPoint doubleClickPos_;
    bool wordSelecting_ = false;
    Position wordAnchorStart_, wordAnchorEnd_;
    int maxTop_ = 0, maxTopOffset_ = 0; // the top when pinned to the newest line
    int announced_ = 0;                 // lines the screen reader has been told of
};

} // namespace velmo
