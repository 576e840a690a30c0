// The screens: coloured runs per line, the font of the line, and a reader's
// selection on a focused screen surviving new lines.
#include "ui/ScreenRuns.h"
#include "ui/main/ChatScreenWidget.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace velmo;
using namespace velmo::test;

namespace {

const QColor kYellow(255, 255, 0), kWhite(255, 255, 255), kAqua(0, 255, 255), kRed(255, 0, 0),
    kBlack(0, 0, 0);

} // namespace

class ChatScreenTest : public QObject {
    Q_OBJECT

  private slots:
    void eachTextIsARunInItsColour_data() {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("expected");
        QTest::newRow("talk") << QStringList{QStringLiteral("<Ann> "), QStringLiteral("hello"),
                                             QString()}
                              << QStringLiteral("[<Ann> |#ffff00] [hello|#ffffff]");
        QTest::newRow("three parts")
            << QStringList{QStringLiteral("User "), QStringLiteral("Ann"),
                           QStringLiteral(" has joined the channel.")}
            << QStringLiteral("[User |#ffff00] [Ann|#ffffff] [ has joined the channel.|#00ffff]");
        QTest::newRow("first empty")
            << QStringList{QString(), QStringLiteral("b"), QStringLiteral("c")}
            << QStringLiteral("[b|#ffffff] [c|#00ffff]");
        QTest::newRow("same colour twice merges")
            << QStringList{QStringLiteral("a"), QString(), QStringLiteral("c")}
            << QStringLiteral("[a|#ffff00] [c|#00ffff]");
        QTest::newRow("empty line") << QStringList{QString(), QString(), QString()} << QString();
    }
    void eachTextIsARunInItsColour() {
        QFETCH(QStringList, texts);
        QFETCH(QString, expected);
        ChatScreenWidget screen;
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSize(11);
        screen.WriteLine(QStringLiteral("first"), {}, {}, kRed, kRed, kRed, font, kBlack);
        screen.WriteLine(texts[0], texts[1], texts[2], kYellow, kWhite, kAqua, font, kBlack);
        screen.Flush();
        QCOMPARE(screen.LineCount(), 2);
        QCOMPARE(LineText(&screen, 0), QStringLiteral("first"));
        QCOMPARE(LineText(&screen, 1), texts.join(QString()));
        QCOMPARE(Describe(Runs(&screen, 1)), expected);
    }

    void theLineTakesTheFontGiven() {
        ChatScreenWidget screen;
        QFont font(QStringLiteral("DejaVu Serif"));
        font.setPointSize(14);
        font.setBold(true);
        font.setItalic(true);
        screen.WriteLine(QStringLiteral("<Ann> "), QStringLiteral("hi"), {}, kYellow, kWhite, kAqua,
                         font, kBlack);
        QFont small(QStringLiteral("DejaVu Sans"));
        small.setPointSize(8);
        screen.WriteLine(QStringLiteral("later"), {}, {}, kWhite, kWhite, kWhite, small, kBlack);
        const QList<Run> first = Runs(&screen, 0);
        QCOMPARE(first.size(), 2);
        for (const Run &r : first) {
            QCOMPARE(r.format.fontFamilies().toStringList().value(0),
                     QStringLiteral("DejaVu Serif"));
            QCOMPARE(r.format.fontPointSize(), 14.0);
            QCOMPARE(r.format.fontWeight(), int(QFont::Bold));
            QVERIFY(r.format.fontItalic());
        }
        // A later line with another font leaves the earlier ones as they were.
        QCOMPARE(Runs(&screen, 1).value(0).format.fontPointSize(), 8.0);
        QCOMPARE(Runs(&screen, 0).value(1).format.fontPointSize(), 14.0);
    }

    void linesAndClear() {
        ChatScreenWidget screen;
        QCOMPARE(screen.Lines(), std::vector<std::string>{});
        const QFont f;
        screen.WriteLine(QStringLiteral("a"), QStringLiteral("b"), {}, kWhite, kWhite, kWhite, f,
                         kBlack);
        screen.WriteLine({}, {}, {}, kWhite, kWhite, kWhite, f, kBlack);
        screen.WriteLine(QStringLiteral(u"K\u00F6ln"), {}, {}, kWhite, kWhite, kWhite, f, kBlack);
        QCOMPARE(screen.Lines(), (std::vector<std::string>{"ab", "", "K\xC3\xB6ln"}));
        screen.Clear();
        QCOMPARE(screen.Lines(), std::vector<std::string>{});
        screen.WriteLine(QStringLiteral("again"), {}, {}, kWhite, kWhite, kWhite, f, kBlack);
        QCOMPARE(screen.Lines(), std::vector<std::string>{"again"});
    }

    void aSelectionOnAFocusedScreenSurvivesANewLine() {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *screen = new ChatScreenWidget(&window);
        auto *entry = new QLineEdit(&window); // where the focus normally is
        layout->addWidget(screen);
        layout->addWidget(entry);
        window.resize(400, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        entry->setFocus();
        QVERIFY(!screen->hasFocus());
        const QFont f;
        for (int i = 0; i < 200; ++i)
            screen->WriteLine(QStringLiteral("line %1").arg(i), {}, {}, kWhite, kWhite, kWhite, f,
                              kBlack);
        // The view follows at the next frame, without anyone asking.
        QScrollBar *bar = screen->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum()); // unfocused: it followed the new lines
        QCOMPARE(screen->LastVisibleLine(), 199);

        // The reader scrolls up, focuses the screen and selects part of line 3.
        screen->setFocus();
        QVERIFY(screen->hasFocus());
        screen->SetSelection({3, 2}, {3, 6});
        bar->setValue(0);
        QCOMPARE(screen->FirstVisibleLine(), 0);

        screen->WriteLine(QStringLiteral("<Ann> "), QStringLiteral("news"), {}, kYellow, kWhite,
                          kWhite, f, kBlack);
        screen->Flush();
        QCOMPARE(screen->SelectionAnchor(), (ChatScreenWidget::Position{3, 2}));
        QCOMPARE(screen->SelectionPosition(), (ChatScreenWidget::Position{3, 6}));
        QCOMPARE(screen->SelectedText(), QStringLiteral("ne 3"));
        QCOMPARE(bar->value(), 0); // no scrolling while the reader is there
        QCOMPARE(screen->FirstVisibleLine(), 0);
        QCOMPARE(LastLine(screen), QStringLiteral("<Ann> news"));

        // A selection that reaches the end of the text does not grow with the new line.
        const int last = screen->LineCount() - 1;
        screen->SetSelection({last, 0}, {last, 10});
        screen->WriteLine(QStringLiteral("more"), {}, {}, kWhite, kWhite, kWhite, f, kBlack);
        screen->Flush();
        QCOMPARE(screen->SelectedText(), QStringLiteral("<Ann> news"));

        // Without the focus the selection goes and the screen scrolls to the new line.
        entry->setFocus();
        QVERIFY(!screen->hasFocus());
        screen->WriteLine(QStringLiteral("last"), {}, {}, kWhite, kWhite, kWhite, f, kBlack);
        screen->Flush();
        QVERIFY(!screen->HasSelection());
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(screen->LastVisibleLine(), screen->LineCount() - 1);
        // The newest line is drawn at the bottom, whole.
        const QRect newest = screen->PositionRect({screen->LineCount() - 1, 0});
        QVERIFY(!newest.isNull());
        QVERIFY(newest.bottom() < screen->viewport()->height());
    }

    void aFocusedScreenFollowsOnlyWhileNobodyIsReading() {
        // Focused, nothing selected, at the newest line: it keeps following.
        // Focused and scrolled back: it stays where the reader is.
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *screen = new ChatScreenWidget(&window);
        layout->addWidget(screen);
        window.resize(400, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        screen->setFocus();
        const QFont f;
        const auto write = [&](int from, int to) {
            for (int i = from; i < to; ++i)
                screen->WriteLine(QStringLiteral("line %1").arg(i), {}, {}, kWhite, kWhite, kWhite,
                                  f, kBlack);
            screen->Flush();
        };
        write(0, 100);
        QVERIFY(screen->hasFocus());
        QCOMPARE(screen->LastVisibleLine(), 99);
        write(100, 150);
        QCOMPARE(screen->LastVisibleLine(), 149);

        screen->verticalScrollBar()->setValue(40);
        write(150, 200);
        QCOMPARE(screen->FirstVisibleLine(), 40);
        QVERIFY(screen->verticalScrollBar()->maximum() > 150);
        // Back at the bottom, it follows again.
        screen->verticalScrollBar()->setValue(screen->verticalScrollBar()->maximum());
        write(200, 220);
        QCOMPARE(screen->LastVisibleLine(), 219);
    }

    void aBurstKeepsItsOrderAndEveryLine() {
        // A long burst (more than is held back at once) and lines written
        // between two bursts all arrive, in order, each with its own colours.
        ChatScreenWidget screen;
        const QFont f;
        for (int i = 0; i < 2500; ++i)
            screen.WriteLine(QStringLiteral("<P%1> ").arg(i), QStringLiteral("line %1").arg(i), {},
                             (i % 2) ? kYellow : kAqua, kWhite, kWhite, f, kBlack);
        QCoreApplication::processEvents();
        screen.WriteLine(QStringLiteral("tail"), {}, {}, kRed, kRed, kRed, f, kBlack);
        QCOMPARE(screen.LineCount(), 2501);
        for (int i : {0, 15, 16, 999, 1000, 1001, 2499}) {
            QCOMPARE(LineText(&screen, i), QStringLiteral("<P%1> line %1").arg(i));
            QCOMPARE(Describe(Runs(&screen, i)), QStringLiteral("[<P%1> |%2] [line %1|#ffffff]")
                                                     .arg(i)
                                                     .arg(((i % 2) ? kYellow : kAqua).name()));
        }
        QCOMPARE(LastLine(&screen), QStringLiteral("tail"));
        // Clearing drops what was still held back, too.
        screen.WriteLine(QStringLiteral("gone"), {}, {}, kRed, kRed, kRed, f, kBlack);
        screen.Clear();
        QCoreApplication::processEvents();
        QCOMPARE(screen.LineCount(), 0);
        QCOMPARE(screen.Lines(), std::vector<std::string>{});
        QCOMPARE(screen.CharacterCount(), 0);
    }

    void linesCopyAndSelectOneByOne() {
        // What the reader copies has one line per line; a triple click
        // selects one line.
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *screen = new ChatScreenWidget(&window);
        layout->addWidget(screen);
        window.resize(500, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QFont f;
        for (int i = 0; i < 40; ++i)
            screen->WriteLine(QStringLiteral("<P> "), QStringLiteral("line %1").arg(i), {}, kYellow,
                              kWhite, kWhite, f, kBlack);
        screen->Flush();
        QCOMPARE(screen->LineCount(), 40);
        screen->SetSelection({14, 0}, {17, int(LineText(screen, 17).size())});
        QCOMPARE(screen->SelectedText(),
                 QStringLiteral("<P> line 14\n<P> line 15\n<P> line 16\n<P> line 17"));
        screen->copy();
        QCOMPARE(QApplication::clipboard()->text(),
                 QStringLiteral("<P> line 14\n<P> line 15\n<P> line 16\n<P> line 17"));
        // Backwards (anchor after position) copies the same.
        screen->SetSelection({17, int(LineText(screen, 17).size())}, {14, 0});
        QCOMPARE(screen->SelectedText(),
                 QStringLiteral("<P> line 14\n<P> line 15\n<P> line 16\n<P> line 17"));

        const QPoint at =
            screen->PositionRect({screen->LineCount() - 3, 2}).center() + QPoint(2, 0);
        QWidget *vp = screen->viewport();
        QTest::mouseDClick(vp, Qt::LeftButton, {}, at);
        QTest::mousePress(vp, Qt::LeftButton, {}, at);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, at);
        QCOMPARE(screen->SelectedText(), QStringLiteral("<P> line 37"));
    }

    void onlyLinesNearTheViewAreLaidOutAndScrolledBackToAreDrawn() {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *screen = new ChatScreenWidget(&window);
        auto *entry = new QLineEdit(&window);
        layout->addWidget(screen);
        layout->addWidget(entry);
        window.resize(500, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        entry->setFocus();
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPointSize(10);
        for (int i = 0; i < 10; ++i)
            screen->WriteLine(QStringLiteral("early line %1").arg(i), {}, {}, kWhite, kWhite,
                              kWhite, f, kBlack);
        screen->Flush();
        screen->viewport()->repaint();
        QVERIFY(screen->LaidOutLines() > 0);
        for (int i = 0; i < 6000; ++i)
            screen->WriteLine(QStringLiteral("later line %1").arg(i), {}, {}, kWhite, kWhite,
                              kWhite, f, kBlack);
        screen->Flush();
        screen->viewport()->repaint();
        // A screenful is a few dozen lines; nothing like the 6 010 stored.
        QVERIFY2(screen->LaidOutLines() < 200, qPrintable(QString::number(screen->LaidOutLines())));

        // Scrolled back to, the early lines are laid out and drawn again.
        screen->verticalScrollBar()->setValue(0);
        screen->viewport()->repaint();
        QCOMPARE(screen->FirstVisibleLine(), 0);
        const QImage shot = screen->viewport()->grab().toImage();
        int ink = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 100; ++x)
                ink += QColor(shot.pixel(x, y)).lightness() > 128;
        QVERIFY2(ink > 20, qPrintable(QString::number(ink)));
        QCOMPARE(LineText(screen, 0), QStringLiteral("early line 0"));
        QVERIFY2(screen->LaidOutLines() < 300, qPrintable(QString::number(screen->LaidOutLines())));
    }

    void wrapsAtTheWidthAndAgainWhenResized() {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *screen = new ChatScreenWidget(&window);
        layout->addWidget(screen);
        window.resize(300, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPointSize(10);
        QString words;
        for (int i = 0; i < 20; ++i)
            words += QStringLiteral("word%1 ").arg(i);
        words.chop(1);
        screen->WriteLine(QStringLiteral("<Ann> "), words, {}, kYellow, kWhite, kWhite, f, kBlack);
        screen->WriteLine(QStringLiteral("next"), {}, {}, kWhite, kWhite, kWhite, f, kBlack);
        screen->Flush();
        const int length = int(LineText(screen, 0).size());
        const auto rowsOfLine0 = [&] {
            QSet<int> tops;
            for (int i = 0; i <= length; ++i) {
                const QRect r = screen->PositionRect({0, i});
                tops.insert(r.top());
                // Every character is inside the widget: nothing to scroll sideways to.
                if (r.right() > screen->viewport()->width())
                    return -1;
            }
            return int(tops.size());
        };
        const int narrow = rowsOfLine0();
        QVERIFY2(narrow >= 3, qPrintable(QString::number(narrow)));
        // Rows break between words: no word is cut.
        for (int i = 1; i < length; ++i)
            if (screen->PositionRect({0, i}).top() != screen->PositionRect({0, i - 1}).top())
                QCOMPARE(LineText(screen, 0).at(i - 1), QLatin1Char(' '));
        const int nextTop = screen->PositionRect({1, 0}).top();
        QVERIFY(nextTop > screen->PositionRect({0, length}).top());

        window.resize(1400, 300);
        QTRY_COMPARE(screen->viewport()->width() > 1300, true);
        QCOMPARE(rowsOfLine0(), 1);
        QVERIFY(screen->PositionRect({1, 0}).top() < nextTop);
        QCOMPARE(screen->LineCount(), 2); // the store does not change with the view
        QCOMPARE(LineText(screen, 0), QStringLiteral("<Ann> ") + words);
    }

    void aSelectionSpanningWrappedLinesCopiesWithOneBreakPerLine() {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *screen = new ChatScreenWidget(&window);
        layout->addWidget(screen);
        window.resize(260, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPointSize(10);
        const QString longLine =
            QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu");
        screen->WriteLine(QStringLiteral("<Bo> "), longLine, {}, kYellow, kWhite, kWhite, f,
                          kBlack);
        screen->WriteLine(QStringLiteral("<Cy> "), QStringLiteral("short one"), {}, kYellow, kWhite,
                          kWhite, f, kBlack);
        screen->Flush();
        QVERIFY(screen->PositionRect({0, 0}).top() !=
                screen->PositionRect({0, int(LineText(screen, 0).size())}).top());
        // Drag with the mouse from "beta" (first row of line 0) to inside "short".
        const QString first = LineText(screen, 0);
        const int from = int(first.indexOf(QStringLiteral("beta")));
        const QPoint start = screen->PositionRect({0, from}).center() + QPoint(1, 0);
        const QPoint stop = screen->PositionRect({1, 8}).center() + QPoint(1, 0);
        QWidget *vp = screen->viewport();
        QTest::mousePress(vp, Qt::LeftButton, {}, start);
        QMouseEvent move(QEvent::MouseMove, stop, vp->mapToGlobal(stop), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, stop);
        const QString expected = first.mid(from) + QStringLiteral("\n<Cy> sho");
        QCOMPARE(screen->SelectedText(), expected);
        QVERIFY(screen->hasFocus());
        QTest::keyClick(screen, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), expected);
    }

    void theKeysSelectCopyAndPage() {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *screen = new ChatScreenWidget(&window);
        layout->addWidget(screen);
        window.resize(400, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const QFont f;
        for (int i = 0; i < 100; ++i)
            screen->WriteLine(QStringLiteral("row %1").arg(i), {}, {}, kWhite, kWhite, kWhite, f,
                              kBlack);
        screen->Flush();
        screen->setFocus();
        QCOMPARE(screen->LastVisibleLine(), 99);
        const int bottomTop = screen->FirstVisibleLine();
        QTest::keyClick(screen, Qt::Key_PageUp);
        const int pagedUp = screen->FirstVisibleLine();
        QVERIFY2(pagedUp < bottomTop - 3,
                 qPrintable(QStringLiteral("%1 %2").arg(pagedUp).arg(bottomTop)));
        QVERIFY(screen->LastVisibleLine() < 99);
        QTest::keyClick(screen, Qt::Key_PageUp);
        QVERIFY(screen->FirstVisibleLine() < pagedUp);
        QTest::keyClick(screen, Qt::Key_PageDown);
        QTest::keyClick(screen, Qt::Key_PageDown);
        QCOMPARE(screen->LastVisibleLine(), 99);
        QTest::keyClick(screen, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(screen->FirstVisibleLine(), 0);
        QTest::keyClick(screen, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(screen->LastVisibleLine(), 99);

        // Shift with the arrows selects from where the caret is, across lines.
        screen->SetSelection({97, 4}, {97, 4});
        QTest::keyClick(screen, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(screen, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(screen->SelectedText(), QStringLiteral("97"));
        QTest::keyClick(screen, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(screen, Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(screen->SelectedText(), QStringLiteral("97\nrow 98"));
        QTest::keyClick(screen, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("97\nrow 98"));
        QTest::keyClick(screen, Qt::Key_Left);
        QVERIFY(!screen->HasSelection());
        QTest::keyClick(screen, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(screen->SelectedText().count(QLatin1Char('\n')), 99);
        QVERIFY(screen->SelectedText().startsWith(QStringLiteral("row 0\nrow 1\n")));
    }

    void eachRunIsPaintedInItsColourOnTheBackground() {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *screen = new ChatScreenWidget(&window);
        layout->addWidget(screen);
        window.resize(500, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QColor background(0, 0, 128), red(255, 0, 0), green(0, 255, 0), blue(80, 160, 255);
        screen->SetBackground(background);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(30);
        f.setBold(true);
        screen->WriteLine(QStringLiteral("MMM"), QStringLiteral("WWW"), QStringLiteral("HHH"), red,
                          green, blue, f, background);
        screen->Flush();
        const QImage shot = screen->viewport()->grab().toImage();
        // The leftmost column where each colour shows, along the line's middle.
        const int y = screen->PositionRect({0, 0}).center().y();
        QMap<QRgb, int> firstX;
        int backgroundPixels = 0;
        for (int yy = y - 5; yy <= y + 5; ++yy)
            for (int x = 0; x < shot.width(); ++x) {
                const QRgb px = shot.pixel(x, yy) & 0xFFFFFF;
                if (px == (background.rgb() & 0xFFFFFF))
                    ++backgroundPixels;
                for (const QColor &c : {red, green, blue})
                    if (px == (c.rgb() & 0xFFFFFF) && (!firstX.contains(px) || x < firstX[px]))
                        firstX[px] = x;
            }
        QVERIFY(backgroundPixels > 0);
        QVERIFY(firstX.contains(red.rgb() & 0xFFFFFF));
        QVERIFY(firstX.contains(green.rgb() & 0xFFFFFF));
        QVERIFY(firstX.contains(blue.rgb() & 0xFFFFFF));
        QVERIFY(firstX[red.rgb() & 0xFFFFFF] < firstX[green.rgb() & 0xFFFFFF]);
        QVERIFY(firstX[green.rgb() & 0xFFFFFF] < firstX[blue.rgb() & 0xFFFFFF]);
        // Below the line only the background is drawn.
        const int below = screen->PositionRect({0, 0}).bottom() + 10;
        for (int x = 0; x < shot.width(); x += 7)
            QCOMPARE(shot.pixel(x, below) & 0xFFFFFF, background.rgb() & 0xFFFFFF);
    }

    void oneLineAndAVeryLongLine() {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *screen = new ChatScreenWidget(&window);
        auto *entry = new QLineEdit(&window);
        layout->addWidget(screen);
        layout->addWidget(entry);
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        entry->setFocus();
        const QFont f;
        screen->WriteLine(QStringLiteral("only"), {}, {}, kWhite, kWhite, kWhite, f, kBlack);
        screen->Flush();
        QCOMPARE(screen->verticalScrollBar()->maximum(), 0);
        QCOMPARE(screen->FirstVisibleLine(), 0);
        QCOMPARE(screen->LastVisibleLine(), 0);
        QVERIFY(screen->PositionRect({0, 0}).top() < 10); // at the top, not the bottom

        // 10 000 characters, one line: with blanks and without any.
        QString words, solid(10000, QLatin1Char('x'));
        while (words.size() < 10000)
            words += QStringLiteral("abcdefg ");
        words.truncate(10000);
        for (const QString &text : {words, solid}) {
            screen->Clear();
            screen->WriteLine(QStringLiteral("<Z> "), text, {}, kYellow, kWhite, kWhite, f, kBlack);
            screen->WriteLine(QStringLiteral("after"), {}, {}, kWhite, kWhite, kWhite, f, kBlack);
            screen->Flush();
            QCOMPARE(screen->LineCount(), 2);
            QCOMPARE(LineText(screen, 0), QStringLiteral("<Z> ") + text);
            QCOMPARE(screen->Lines()[0], "<Z> " + text.toStdString());
            // Taller than the view; following, the end of it and the next line show.
            QCOMPARE(screen->LastVisibleLine(), 1);
            QCOMPARE(screen->FirstVisibleLine(), 0);
            const QRect end = screen->PositionRect({0, int(text.size()) + 4});
            QVERIFY(!end.isNull());
            QVERIFY(end.top() >= 0 && end.bottom() < screen->viewport()->height());
            QVERIFY(end.right() < screen->viewport()->width());
            screen->selectAll();
            QCOMPARE(screen->SelectedText(),
                     QStringLiteral("<Z> ") + text + QStringLiteral("\nafter"));
            screen->viewport()->repaint();
        }
    }

    void clearEmptiesTheViewAndTheSelection() {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *screen = new ChatScreenWidget(&window);
        layout->addWidget(screen);
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QFont f;
        for (int i = 0; i < 300; ++i)
            screen->WriteLine(QStringLiteral("line %1").arg(i), {}, {}, kWhite, kWhite, kWhite, f,
                              kBlack);
        screen->Flush();
        screen->selectAll();
        QVERIFY(screen->verticalScrollBar()->maximum() > 0);
        screen->Clear();
        QCOMPARE(screen->LineCount(), 0);
        QVERIFY(!screen->HasSelection());
        QCOMPARE(screen->SelectedText(), QString());
        QCOMPARE(screen->verticalScrollBar()->maximum(), 0);
        QCOMPARE(screen->FirstVisibleLine(), -1);
        const QImage blank = screen->viewport()->grab().toImage();
        for (int y = 0; y < blank.height(); y += 5)
            for (int x = 0; x < blank.width(); x += 5)
                QCOMPARE(blank.pixel(x, y) & 0xFFFFFF, 0u); // black, nothing drawn
        screen->WriteLine(QStringLiteral("fresh"), {}, {}, kWhite, kWhite, kWhite, f, kBlack);
        screen->Flush();
        QCOMPARE(screen->Lines(), std::vector<std::string>{"fresh"});
        QCOMPARE(screen->FirstVisibleLine(), 0);
    }

    void savedLinesAreExactlyTheShownText() {
        // What Save to File writes (Lines) is, byte for byte, the UTF-8 of
        // what each line shows: whatever the characters.
        ChatScreenWidget screen;
        const QFont f;
        const QStringList shown = {
            QStringLiteral(u"<J\u00FCrgen> gr\u00FC\u00DF"),
            QString::fromUtf8("\xF0\x9F\x98\x80 smile"), // outside the BMP
            QStringLiteral(u"a\u0301 e\u0308 combining"),
            QStringLiteral(u"\u2401 shown control"),
            QString(),
            QStringLiteral("   leading and trailing blanks   "),
        };
        for (const QString &t : shown)
            screen.WriteLine(t.left(3), t.mid(3, 4), t.mid(7), kRed, kWhite, kAqua, f, kBlack);
        const std::vector<std::string> saved = screen.Lines();
        QCOMPARE(saved.size(), size_t(shown.size()));
        for (int i = 0; i < shown.size(); ++i) {
            QCOMPARE(LineText(&screen, i), shown[i]);
            QCOMPARE(QByteArray::fromStdString(saved[size_t(i)]), shown[i].toUtf8());
        }
    }

    void aScreenReaderReadsTheLines() {
        ChatScreenWidget screen;
        screen.resize(300, 200);
        const QFont f;
        screen.WriteLine(QStringLiteral("<Ann> "), QStringLiteral("hello there"), {}, kYellow,
                         kWhite, kWhite, f, kBlack);
        screen.WriteLine(QString::fromUtf8("\xF0\x9F\x98\x80 x"), {}, {}, kWhite, kWhite, kWhite, f,
                         kBlack);
        for (int i = 0; i < 600; ++i) // past the offset index's steps
            screen.WriteLine(QStringLiteral("n%1").arg(i), {}, {}, kWhite, kWhite, kWhite, f,
                             kBlack);
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&screen);
        QVERIFY(a);
        QAccessibleTextInterface *text = a->textInterface();
        QVERIFY(text);
        QVERIFY(a->state().readOnly);
        QVERIFY(a->state().multiLine);
        QString all;
        for (int i = 0; i < screen.LineCount(); ++i)
            all += LineText(&screen, i) +
                   (i + 1 < screen.LineCount() ? QStringLiteral("\n") : QString());
        QCOMPARE(text->characterCount(), int(all.size()));
        QCOMPARE(text->text(0, text->characterCount()), all);
        int start = -1, end = -1;
        const int at = int(all.indexOf(QStringLiteral("n300")));
        QCOMPARE(text->textAtOffset(at + 1, QAccessible::LineBoundary, &start, &end),
                 QStringLiteral("n300\n"));
        QCOMPARE(start, at);
        QCOMPARE(text->textAtOffset(8, QAccessible::WordBoundary, &start, &end),
                 QStringLiteral("hello"));
        QCOMPARE(text->textAfterOffset(at, QAccessible::LineBoundary, &start, &end),
                 QStringLiteral("n301\n"));
        QCOMPARE(text->textBeforeOffset(at, QAccessible::LineBoundary, &start, &end),
                 QStringLiteral("n299\n"));
        text->setSelection(0, at, at + 4);
        QCOMPARE(screen.SelectedText(), QStringLiteral("n300"));
        int s = 0, e = 0;
        text->selection(0, &s, &e);
        QCOMPARE(s, at);
        QCOMPARE(e, at + 4);
    }

    void repaintsAtMostOnceAFrameAndRestsWhenIdle() {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *screen = new ChatScreenWidget(&window);
        layout->addWidget(screen);
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        struct Counter : QObject {
            int paints = 0;
            bool eventFilter(QObject *, QEvent *e) override {
                paints += e->type() == QEvent::Paint;
                return false;
            }
        } counter;
        screen->viewport()->installEventFilter(&counter);
        const QFont f;
        QElapsedTimer clock;
        clock.start();
        for (int read = 0; read < 200; ++read) {
            for (int i = 0; i < 8; ++i)
                screen->WriteLine(QStringLiteral("line"), {}, {}, kWhite, kWhite, kWhite, f,
                                  kBlack);
            QCoreApplication::processEvents();
        }
        const qint64 elapsed = clock.elapsed();
        // One paint per 16 ms frame at most, plus the last one.
        QVERIFY2(counter.paints <= elapsed / 16 + 2,
                 qPrintable(QStringLiteral("%1 paints in %2 ms").arg(counter.paints).arg(elapsed)));
        QTRY_VERIFY(!screen->FramePending());
        QCOMPARE(screen->LastVisibleLine(), 1599);
        // Nothing written, nothing scheduled.
        QCoreApplication::processEvents();
        QVERIFY(!screen->FramePending());
    }

    void theRightButtonAsksForThePopupMenu() {
        ChatScreenWidget screen;
        screen.resize(300, 200);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QSignalSpy asked(&screen, &QWidget::customContextMenuRequested);
        const QPoint at(40, 30);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, screen.viewport()->mapToGlobal(at));
        QApplication::sendEvent(screen.viewport(), &menu);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0][0].toPoint(), at); // in the viewport's coordinates
    }
};

QTEST_MAIN(ChatScreenTest)
#include "ChatScreen_test.moc"
