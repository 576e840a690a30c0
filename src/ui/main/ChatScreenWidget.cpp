#include "ui/main/ChatScreenWidget.h"

#include "ui/main/ChatScreenAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStringEncoder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velmo {

namespace {

// Text is kept in chunks of this size (a longer line gets a chunk of its own).
// Chunks are allocated without being touched, so only the bytes written count
// in the process's memory.
constexpr uint32_t kChunkBytes = 256 * 1024;
// Pixels between the text and the left and right edges.
constexpr int kMargin = 4;
// At most one repaint in this many milliseconds while lines arrive.
constexpr int kFrameMs = 16;
// Lines per entry of the index of character offsets.
constexpr int kIndexStep = 256;

// UTF-16 code units for the UTF-8 bytes: one per sequence, two for the
// four-byte ones.
int Utf16Units(const char *p, size_t n) {
    int units = 0;
    for (size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        units += (c & 0xC0) != 0x80;
        units += c >= 0xF0;
    }
    return units;
}

bool IsWordChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c.isMark();
}

} // namespace

ChatScreenWidget::ChatScreenWidget(QWidget *parent) : QAbstractScrollArea(parent) {
    InstallChatScreenAccessibility();
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(1);
    frame_.setSingleShot(true);
    frame_.setTimerType(Qt::PreciseTimer);
    connect(&frame_, &QTimer::timeout, this, &ChatScreenWidget::Sync);
    SetBackground(Qt::black);
    SetTextColor(Qt::white);
}

ChatScreenWidget::~ChatScreenWidget() = default;

void ChatScreenWidget::SetBackground(const QColor &color) {
    QPalette pal = palette();
    pal.setColor(QPalette::Base, color);
    setPalette(pal);
    viewport()->update();
}

void ChatScreenWidget::SetTextColor(const QColor &color) {
    QPalette pal = palette();
    pal.setColor(QPalette::Text, color);
    setPalette(pal);
    viewport()->update();
}

// --- the line store -------------------------------------------------------------------------

char *ChatScreenWidget::Reserve(size_t bytes, uint32_t &chunk, uint32_t &start) {
    if (chunks_.empty() || chunkUsed_ + bytes > chunkSizes_.back()) {
        const size_t size = std::max<size_t>(kChunkBytes, bytes);
        chunks_.emplace_back(new char[size]); // left untouched until written
        chunkSizes_.push_back(uint32_t(size));
        chunkUsed_ = 0;
    }
    chunk = uint32_t(chunks_.size() - 1);
    start = chunkUsed_;
    return chunks_.back().get() + chunkUsed_;
}

uint16_t ChatScreenWidget::ColorIndex(const QColor &color) {
    const QRgb rgb = color.rgb();
    // Lines mostly repeat the colours of the line before.
    for (int k = 0; k < 2; ++k)
        if (!colors_.empty() && lastColor_[k] == rgb && lastColorIndex_[k] < colors_.size() &&
            colors_[lastColorIndex_[k]] == rgb)
            return lastColorIndex_[k];
    auto it = std::find(colors_.begin(), colors_.end(), rgb);
    uint16_t index;
    if (it != colors_.end()) {
        index = uint16_t(it - colors_.begin());
    } else if (colors_.size() < 0xFFFF) {
        index = uint16_t(colors_.size());
        colors_.push_back(rgb);
    } else {
        index = 0; // 65 535 colours in one run: the rest show in the first
    }
    lastColor_[1] = lastColor_[0];
    lastColorIndex_[1] = lastColorIndex_[0];
    lastColor_[0] = rgb;
    lastColorIndex_[0] = index;
    return index;
}

uint16_t ChatScreenWidget::FontIndex(const QFont &font) {
    if (lastFont_ >= 0 && fonts_[size_t(lastFont_)] == font)
        return uint16_t(lastFont_);
    auto it = std::find(fonts_.begin(), fonts_.end(), font);
    if (it != fonts_.end()) {
        lastFont_ = int(it - fonts_.begin());
    } else if (fonts_.size() < 0xFFFF) {
        fonts_.push_back(font);
        lastFont_ = int(fonts_.size() - 1);
    } else {
        lastFont_ = 0;
    }
    return uint16_t(lastFont_);
}

void ChatScreenWidget::WriteLine(const QString &text1, const QString &text2, const QString &text3,
                                 const QColor &color1, const QColor &color2, const QColor &color3,
                                 const QFont &font, const QColor &) {
    const QString *texts[3] = {&text1, &text2, &text3};
    const QColor *colors[3] = {&color1, &color2, &color3};
    size_t need = 0;
    for (const QString *t : texts)
        need += size_t(t->size()) * 3; // UTF-8 takes at most three bytes per UTF-16 unit
    Line line{};
    char *out = Reserve(need, line.chunk, line.start);
    char *p = out;
    QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    qsizetype characters = 0;
    for (int k = 0; k < 3; ++k) {
        if (!texts[k]->isEmpty())
            p = utf8.appendToBuffer(p, *texts[k]);
        line.end[k] = uint32_t(p - out);
        line.color[k] = ColorIndex(*colors[k]);
        characters += texts[k]->size();
    }
    chunkUsed_ += uint32_t(p - out);
    line.font = FontIndex(font);
    Append(line, characters);
}

void ChatScreenWidget::WriteLine(std::string_view utf8, const QColor &color, const QFont &font) {
    Line line{};
    char *out = Reserve(utf8.size(), line.chunk, line.start);
    if (!utf8.empty())
        std::memcpy(out, utf8.data(), utf8.size());
    chunkUsed_ += uint32_t(utf8.size());
    line.end[0] = line.end[1] = line.end[2] = uint32_t(utf8.size());
    line.color[0] = line.color[1] = line.color[2] = ColorIndex(color);
    line.font = FontIndex(font);
    Append(line, Utf16Units(utf8.data(), utf8.size()));
}

void ChatScreenWidget::Append(Line line, qsizetype characters) {
    if (lines_.size() % kIndexStep == 0)
        charIndex_.push_back(chars_ + qsizetype(lines_.size())); // a "\n" after every line
    chars_ += characters;
    lines_.push_back(line);
    ScheduleFrame();
}

std::string_view ChatScreenWidget::Bytes(const Line &line) const {
    return {chunks_[line.chunk].get() + line.start, line.end[2]};
}

int ChatScreenWidget::Utf16Length(const Line &line) const {
    const std::string_view b = Bytes(line);
    return Utf16Units(b.data(), b.size());
}

QString ChatScreenWidget::Text(const Line &line, int runEnds[3]) const {
    const std::string_view b = Bytes(line);
    if (runEnds) {
        int units = 0;
        uint32_t from = 0;
        for (int k = 0; k < 3; ++k) {
            units += Utf16Units(b.data() + from, line.end[k] - from);
            runEnds[k] = units;
            from = line.end[k];
        }
    }
    return QString::fromUtf8(b.data(), qsizetype(b.size()));
}

std::vector<std::string> ChatScreenWidget::Lines() const {
    std::vector<std::string> out;
    out.reserve(lines_.size());
    for (const Line &line : lines_)
        out.emplace_back(Bytes(line));
    return out;
}

QString ChatScreenWidget::LineText(int line) const {
    if (line < 0 || line >= LineCount())
        return {};
    return Text(lines_[size_t(line)], nullptr);
}

QList<ChatScreenWidget::Run> ChatScreenWidget::LineRuns(int line) const {
    QList<Run> runs;
    if (line < 0 || line >= LineCount())
        return runs;
    const Line &l = lines_[size_t(line)];
    int ends[3];
    const QString text = Text(l, ends);
    int from = 0;
    for (int k = 0; k < 3; ++k) {
        if (ends[k] == from)
            continue;
        const QColor color = QColor::fromRgb(colors_[l.color[k]]);
        if (!runs.isEmpty() && runs.back().color == color)
            runs.back().text += text.mid(from, ends[k] - from);
        else
            runs.append({text.mid(from, ends[k] - from), color});
        from = ends[k];
    }
    return runs;
}

QFont ChatScreenWidget::LineFont(int line) const {
    if (line < 0 || line >= LineCount())
        return font();
    return fonts_[lines_[size_t(line)].font];
}

void ChatScreenWidget::Clear() {
    std::deque<Line>().swap(lines_);
    chunks_.clear();
    chunks_.shrink_to_fit();
    chunkSizes_.clear();
    chunkUsed_ = 0;
    chars_ = 0;
    charIndex_.clear();
    DropLayouts();
    anchor_ = position_ = {};
    dragging_ = false;
    topLine_ = topOffset_ = 0;
    follow_ = true;
    if (announced_ > 0 && QAccessible::isActive()) {
        QAccessibleEvent reset(this, QAccessible::TextUpdated);
        QAccessible::updateAccessibility(&reset);
    }
    announced_ = 0;
    dirty_ = false;
    frame_.stop();
    UpdateScrollBar();
    viewport()->update();
    emit selectionChanged();
}

// --- character offsets in the whole text (for the screen reader) ----------------------------

qsizetype ChatScreenWidget::CharacterOffset(Position at) const {
    if (lines_.empty())
        return 0;
    at.line = std::clamp(at.line, 0, LineCount() - 1);
    const int block = at.line / kIndexStep;
    qsizetype offset = charIndex_[size_t(block)];
    for (int i = block * kIndexStep; i < at.line; ++i)
        offset += Utf16Length(lines_[size_t(i)]) + 1;
    return offset + std::clamp(at.offset, 0, Utf16Length(lines_[size_t(at.line)]));
}

ChatScreenWidget::Position ChatScreenWidget::PositionOfOffset(qsizetype offset) const {
    if (lines_.empty() || offset <= 0)
        return {};
    auto it = std::upper_bound(charIndex_.begin(), charIndex_.end(), offset);
    const int block = int(it - charIndex_.begin()) - 1;
    qsizetype at = charIndex_[size_t(block)];
    for (int i = block * kIndexStep; i < LineCount(); ++i) {
        const int length = Utf16Length(lines_[size_t(i)]);
        if (offset <= at + length)
            return {i, int(offset - at)};
        at += length + 1;
    }
    const int last = LineCount() - 1;
    return {last, Utf16Length(lines_[size_t(last)])};
}

QString ChatScreenWidget::TextRange(qsizetype from, qsizetype to) const {
    from = std::clamp<qsizetype>(from, 0, CharacterCount());
    to = std::clamp<qsizetype>(to, from, CharacterCount());
    const Position a = PositionOfOffset(from), b = PositionOfOffset(to);
    QString out;
    for (int i = a.line; i <= b.line && i < LineCount(); ++i) {
        const QString text = LineText(i);
        const int start = i == a.line ? a.offset : 0;
        const int end = i == b.line ? b.offset : int(text.size());
        out += QStringView(text).mid(start, end - start);
        if (i != b.line)
            out += QLatin1Char('\n');
    }
    return out;
}

// --- frames ---------------------------------------------------------------------------------

void ChatScreenWidget::ScheduleFrame() {
    if (dirty_)
        return; // a frame is already due
    dirty_ = true;
    const qint64 since = lastFrame_.isValid() ? lastFrame_.elapsed() : kFrameMs;
    frame_.start(int(std::max<qint64>(0, kFrameMs - since)));
}

void ChatScreenWidget::Flush() {
    if (dirty_) {
        frame_.stop();
        Sync();
    }
}

void ChatScreenWidget::Sync() {
    dirty_ = false;
    lastFrame_.start();
    if (hasFocus() && (HasSelection() || !follow_)) {
        // A reader at work on a focused screen (selecting, or scrolled back)
        // keeps the selection and the view.
        follow_ = false;
    } else {
        if (HasSelection()) {
            const Position end{LineCount() - 1, 0};
            anchor_ = position_ = end;
            emit selectionChanged();
        }
        follow_ = true;
    }
    UpdateScrollBar();
    viewport()->update();
    Announce();
}

void ChatScreenWidget::Announce() {
    if (announced_ >= LineCount() || !QAccessible::isActive()) {
        announced_ = LineCount();
        return;
    }
    // Tell the screen reader about the new lines (the last hundred at most).
    const int from = std::max(announced_, LineCount() - 100);
    const qsizetype start = CharacterOffset({from, 0}) - (from > 0 ? 1 : 0);
    const QString text = TextRange(start, CharacterCount());
    QAccessibleTextInsertEvent inserted(this, int(std::min<qsizetype>(start, INT_MAX)), text);
    QAccessible::updateAccessibility(&inserted);
    announced_ = LineCount();
}

// --- layout ---------------------------------------------------------------------------------

int ChatScreenWidget::TextWidth() const {
    return std::max(1, viewport()->width() - 2 * kMargin);
}

void ChatScreenWidget::DropLayouts() {
    layouts_.clear();
    laidWidth_ = -1;
}

ChatScreenWidget::Laid &ChatScreenWidget::LayoutOf(int index) {
    const int width = TextWidth();
    if (width != laidWidth_) {
        layouts_.clear();
        laidWidth_ = width;
    }
    auto found = layouts_.find(index);
    if (found != layouts_.end())
        return found->second;

    const Line &line = lines_[size_t(index)];
    int ends[3];
    auto layout = std::make_unique<QTextLayout>(Text(line, ends), fonts_[line.font], viewport());
    QList<QTextLayout::FormatRange> formats;
    int from = 0;
    for (int k = 0; k < 3; ++k) {
        if (ends[k] == from)
            continue;
        QTextLayout::FormatRange range;
        range.start = from;
        range.length = ends[k] - from;
        range.format.setForeground(QColor::fromRgb(colors_[line.color[k]]));
        formats.append(range);
        from = ends[k];
    }
    layout->setFormats(formats);
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    qreal y = 0;
    layout->beginLayout();
    for (QTextLine row = layout->createLine(); row.isValid(); row = layout->createLine()) {
        row.setLineWidth(width);
        row.setPosition(QPointF(0, y));
        y += row.height();
    }
    layout->endLayout();
    Laid &laid = layouts_[index];
    laid.layout = std::move(layout);
    laid.height = std::max(1, int(std::ceil(y)));
    return laid;
}

void ChatScreenWidget::TrimLayouts() {
    const int rows = std::max(1, LastVisibleLine() - FirstVisibleLine() + 1);
    if (int(layouts_.size()) <= 4 * rows + 64)
        return;
    // Keep the lines in view and a screenful around them, and the last
    // screenful (which the scroll range is worked out from).
    const int first = topLine_ - rows, last = topLine_ + 2 * rows;
    const int tail = LineCount() - 2 * rows;
    for (auto it = layouts_.begin(); it != layouts_.end();) {
        if ((it->first < first || it->first > last) && it->first < tail)
            it = layouts_.erase(it);
        else
            ++it;
    }
}

// --- the view -------------------------------------------------------------------------------

void ChatScreenWidget::UpdateScrollBar() {
    // The top when pinned to the newest line: as many lines up from the end
    // as fill the view.
    const int height = viewport()->height();
    int sum = 0, i = LineCount() - 1;
    for (; i >= 0; --i) {
        sum += LayoutOf(i).height;
        if (sum >= height)
            break;
    }
    if (i < 0) {
        maxTop_ = 0;
        maxTopOffset_ = 0;
    } else {
        maxTop_ = i;
        maxTopOffset_ = sum - height;
    }
    if (follow_ || topLine_ > maxTop_ || (topLine_ == maxTop_ && topOffset_ > maxTopOffset_)) {
        topLine_ = maxTop_;
        topOffset_ = maxTopOffset_;
    }
    const int visible = std::max(1, LineCount() - maxTop_ - 1);
    QScrollBar *bar = verticalScrollBar();
    settingBar_ = true;
    bar->setRange(0, maxTop_);
    bar->setPageStep(visible);
    bar->setValue(topLine_);
    settingBar_ = false;
}

void ChatScreenWidget::scrollContentsBy(int, int) {
    if (settingBar_)
        return;
    const int value = verticalScrollBar()->value();
    follow_ = value >= maxTop_;
    if (follow_) {
        topLine_ = maxTop_;
        topOffset_ = maxTopOffset_;
    } else {
        topLine_ = value;
        topOffset_ = 0;
    }
    viewport()->update();
}

void ChatScreenWidget::SetTop(int line, int offset) {
    verticalScrollBar()->setValue(line); // through scrollContentsBy
    if (!follow_ && topLine_ == line && topOffset_ != offset) {
        topOffset_ = offset;
        viewport()->update();
    }
}

void ChatScreenWidget::ScrollToEnd() {
    Flush();
    follow_ = true;
    UpdateScrollBar();
    viewport()->update();
}

void ChatScreenWidget::EnsureVisible(int line) {
    if (line < 0 || line >= LineCount())
        return;
    if (line < topLine_ || (line == topLine_ && topOffset_ > 0)) {
        SetTop(line, 0);
        return;
    }
    // Below the view: make it the bottom line.
    const int height = viewport()->height();
    int y = -topOffset_;
    for (int i = topLine_; i <= line; ++i) {
        y += LayoutOf(i).height;
        if (y > height)
            break;
    }
    if (y <= height)
        return; // in view
    int sum = 0, i = line;
    for (; i > 0; --i) {
        sum += LayoutOf(i).height;
        if (sum >= height)
            break;
    }
    SetTop(std::min(i + (sum > height && i < line ? 1 : 0), maxTop_), 0);
}

int ChatScreenWidget::FirstVisibleLine() {
    return LineCount() > 0 ? topLine_ : -1;
}

int ChatScreenWidget::LastVisibleLine() {
    if (LineCount() == 0)
        return -1;
    const int height = viewport()->height();
    int y = -topOffset_, i = topLine_;
    for (; i < LineCount(); ++i) {
        y += LayoutOf(i).height;
        if (y >= height)
            return i;
    }
    return LineCount() - 1;
}

void ChatScreenWidget::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    if (!follow_)
        topOffset_ = 0; // the rows of the top line change with the width
    UpdateScrollBar();
    viewport()->update();
}

void ChatScreenWidget::changeEvent(QEvent *event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        DropLayouts();
        UpdateScrollBar();
    }
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange ||
        event->type() == QEvent::StyleChange)
        viewport()->update();
}

void ChatScreenWidget::paintEvent(QPaintEvent *event) {
    QPainter painter(viewport());
    const QRect clip = event->rect();
    painter.fillRect(clip, palette().brush(QPalette::Base));
    if (lines_.empty())
        return;
    const bool active = hasFocus();
    const QPalette::ColorGroup group = active ? QPalette::Active : QPalette::Inactive;
    QTextCharFormat selected;
    selected.setBackground(palette().brush(group, QPalette::Highlight));
    selected.setForeground(palette().brush(group, QPalette::HighlightedText));
    const Position from = std::min(anchor_, position_), to = std::max(anchor_, position_);

    const int height = viewport()->height();
    int y = -topOffset_;
    for (int i = topLine_; i < LineCount() && y < height; ++i) {
        Laid &laid = LayoutOf(i);
        if (y + laid.height > clip.top() && y < clip.bottom() + 1) {
            QList<QTextLayout::FormatRange> selections;
            if (from != to && i >= from.line && i <= to.line) {
                QTextLayout::FormatRange range;
                range.start = i == from.line ? from.offset : 0;
                const int end = i == to.line ? to.offset : int(laid.layout->text().size()) + 1;
                range.length = end - range.start;
                range.format = selected;
                selections.append(range);
            }
            laid.layout->draw(&painter, QPointF(kMargin, y), selections);
            if (!selections.isEmpty() && i != to.line) {
                // The line break is selected too: a blank the width of a space.
                const QTextLine last = laid.layout->lineAt(laid.layout->lineCount() - 1);
                const qreal x = kMargin + last.naturalTextWidth();
                painter.fillRect(QRectF(x, y + last.y(),
                                        QFontMetricsF(fonts_[lines_[size_t(i)].font])
                                            .horizontalAdvance(QLatin1Char(' ')),
                                        last.height()),
                                 selected.background());
            }
        }
        y += laid.height;
    }
    TrimLayouts();
}

// --- selection ------------------------------------------------------------------------------

void ChatScreenWidget::SetSelection(Position anchor, Position position) {
    const auto clampPos = [this](Position p) {
        if (lines_.empty())
            return Position{};
        p.line = std::clamp(p.line, 0, LineCount() - 1);
        p.offset = std::clamp(p.offset, 0, Utf16Length(lines_[size_t(p.line)]));
        return p;
    };
    anchor_ = clampPos(anchor);
    position_ = clampPos(position);
    viewport()->update();
    emit selectionChanged();
}

void ChatScreenWidget::ClearSelection() {
    SetSelection(position_, position_);
}

void ChatScreenWidget::selectAll() {
    if (lines_.empty())
        return;
    SetSelection({0, 0}, {LineCount() - 1, Utf16Length(lines_.back())});
}

QString ChatScreenWidget::SelectedText() const {
    if (!HasSelection())
        return {};
    const Position from = std::min(anchor_, position_), to = std::max(anchor_, position_);
    QString out;
    for (int i = from.line; i <= to.line; ++i) {
        const QString text = LineText(i);
        const int start = i == from.line ? from.offset : 0;
        const int end = i == to.line ? to.offset : int(text.size());
        out += QStringView(text).mid(start, std::max(0, end - start));
        if (i != to.line)
            out += QLatin1Char('\n');
    }
    return out;
}

void ChatScreenWidget::copy() const {
    if (HasSelection())
        QApplication::clipboard()->setText(SelectedText());
}

void ChatScreenWidget::CopyToSelectionClipboard() const {
    QClipboard *clipboard = QApplication::clipboard();
    if (HasSelection() && clipboard->supportsSelection())
        clipboard->setText(SelectedText(), QClipboard::Selection);
}

ChatScreenWidget::Position ChatScreenWidget::PositionAt(const QPoint &point) {
    if (lines_.empty())
        return {};
    if (point.y() < 0)
        return {topLine_, 0};
    int y = -topOffset_;
    for (int i = topLine_; i < LineCount(); ++i) {
        Laid &laid = LayoutOf(i);
        if (point.y() < y + laid.height) {
            const qreal local = point.y() - y;
            const QTextLayout &layout = *laid.layout;
            for (int r = 0; r < layout.lineCount(); ++r) {
                const QTextLine row = layout.lineAt(r);
                if (local < row.y() + row.height() || r == layout.lineCount() - 1)
                    return {i, row.xToCursor(point.x() - kMargin)};
            }
        }
        y += laid.height;
        if (y > viewport()->height() + laid.height)
            return {i, int(laid.layout->text().size())};
    }
    return {LineCount() - 1, Utf16Length(lines_.back())};
}

QRect ChatScreenWidget::PositionRect(Position at) {
    if (at.line < topLine_ || at.line >= LineCount())
        return {};
    int y = -topOffset_;
    for (int i = topLine_; i < at.line; ++i) {
        y += LayoutOf(i).height;
        if (y >= viewport()->height())
            return {};
    }
    const QTextLayout &layout = *LayoutOf(at.line).layout;
    const QTextLine row = layout.lineForTextPosition(at.offset);
    if (!row.isValid())
        return {};
    const int x = kMargin + int(row.cursorToX(at.offset));
    return QRect(x, y + int(row.y()), 1, int(row.height()));
}

ChatScreenWidget::Position ChatScreenWidget::WordStart(Position at) const {
    const QString text = LineText(at.line);
    int i = std::clamp(at.offset, 0, int(text.size()));
    if (i < text.size() && IsWordChar(text[i]))
        while (i > 0 && IsWordChar(text[i - 1]))
            --i;
    return {at.line, i};
}

ChatScreenWidget::Position ChatScreenWidget::WordEnd(Position at) const {
    const QString text = LineText(at.line);
    int i = std::clamp(at.offset, 0, int(text.size()));
    if (i < text.size() && IsWordChar(text[i])) {
        while (i < text.size() && IsWordChar(text[i]))
            ++i;
    } else if (i < text.size()) {
        ++i; // a single blank or sign
    }
    return {at.line, i};
}

void ChatScreenWidget::ExtendTo(Position to, bool keepAnchor) {
    if (keepAnchor)
        SetSelection(anchor_, to);
    else
        SetSelection(to, to);
    EnsureVisible(position_.line);
}

void ChatScreenWidget::AutoScroll(const QPoint &point) {
    // Dragging past the top or the bottom scrolls a line per move.
    QScrollBar *bar = verticalScrollBar();
    if (point.y() < 0)
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (point.y() > viewport()->height())
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
}

void ChatScreenWidget::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    const Position p = PositionAt(at);
    // A triple click selects the whole line under the mouse.
    if (lastDoubleClick_.isValid() &&
        lastDoubleClick_.elapsed() < QApplication::doubleClickInterval() &&
        (at - doubleClickPos_).manhattanLength() < QApplication::startDragDistance()) {
        lastDoubleClick_.invalidate();
        wordSelecting_ = false;
        dragging_ = false;
        if (!lines_.empty())
            SetSelection({p.line, 0}, {p.line, Utf16Length(lines_[size_t(p.line)])});
        CopyToSelectionClipboard();
        event->accept();
        return;
    }
    wordSelecting_ = false;
    dragging_ = true;
    if (event->modifiers() & Qt::ShiftModifier)
        SetSelection(anchor_, p);
    else
        SetSelection(p, p);
    event->accept();
}

void ChatScreenWidget::mouseDoubleClickEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || lines_.empty()) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    const Position p = PositionAt(at);
    wordAnchorStart_ = WordStart(p);
    wordAnchorEnd_ = WordEnd(p);
    SetSelection(wordAnchorStart_, wordAnchorEnd_);
    wordSelecting_ = true;
    dragging_ = true;
    lastDoubleClick_.start();
    doubleClickPos_ = at;
    event->accept();
}

void ChatScreenWidget::mouseMoveEvent(QMouseEvent *event) {
    if (!dragging_ || !(event->buttons() & Qt::LeftButton)) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    AutoScroll(at);
    const Position p = PositionAt(at);
    if (wordSelecting_) {
        if (p < wordAnchorStart_)
            SetSelection(wordAnchorEnd_, WordStart(p));
        else
            SetSelection(wordAnchorStart_, std::max(WordEnd(p), wordAnchorEnd_));
    } else {
        SetSelection(anchor_, p);
    }
    event->accept();
}

void ChatScreenWidget::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && dragging_) {
        dragging_ = false;
        CopyToSelectionClipboard();
        event->accept();
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void ChatScreenWidget::keyPressEvent(QKeyEvent *event) {
    if (event == QKeySequence::Copy) {
        copy();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        selectAll();
        return;
    }
    QScrollBar *bar = verticalScrollBar();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (lines_.empty() &&
        (shift || event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        event->ignore();
        return;
    }
    Position p = position_;
    const auto lineLength = [this](int line) { return Utf16Length(lines_[size_t(line)]); };
    switch (event->key()) {
    case Qt::Key_PageUp:
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        return;
    case Qt::Key_PageDown:
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        return;
    case Qt::Key_Up:
        if (shift) {
            if (p.line > 0)
                p = {p.line - 1, std::min(p.offset, lineLength(p.line - 1))};
            else
                p.offset = 0;
            ExtendTo(p, true);
        } else {
            bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        }
        return;
    case Qt::Key_Down:
        if (shift) {
            if (p.line + 1 < LineCount())
                p = {p.line + 1, std::min(p.offset, lineLength(p.line + 1))};
            else
                p.offset = lineLength(p.line);
            ExtendTo(p, true);
        } else {
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        }
        return;
    case Qt::Key_Left:
        if (p.offset > 0)
            --p.offset;
        else if (p.line > 0)
            p = {p.line - 1, lineLength(p.line - 1)};
        ExtendTo(p, shift);
        return;
    case Qt::Key_Right:
        if (p.offset < lineLength(p.line))
            ++p.offset;
        else if (p.line + 1 < LineCount())
            p = {p.line + 1, 0};
        ExtendTo(p, shift);
        return;
    case Qt::Key_Home:
        if (shift) {
            ExtendTo(ctrl ? Position{0, 0} : Position{p.line, 0}, true);
        } else if (ctrl) {
            bar->setValue(0);
        } else {
            event->ignore();
        }
        return;
    case Qt::Key_End:
        if (shift) {
            const int line = ctrl ? LineCount() - 1 : p.line;
            ExtendTo({line, lineLength(line)}, true);
        } else if (ctrl) {
            ScrollToEnd();
        } else {
            event->ignore();
        }
        return;
    default:
        event->ignore();
    }
}

void ChatScreenWidget::focusInEvent(QFocusEvent *event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update(); // the selection's colours
}

void ChatScreenWidget::focusOutEvent(QFocusEvent *event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

} // namespace velmo
