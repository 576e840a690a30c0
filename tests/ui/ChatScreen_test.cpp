// The screens: coloured runs per line, the font of the line, and a reader's
// selection on a focused screen surviving new lines.
#include "ui/ScreenRuns.h"
#include "ui/main/ChatScreenWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocumentFragment>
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
        QCoreApplication::processEvents(); // the burst goes in when the window thread is free
        QScrollBar *bar = screen->verticalScrollBar();
        QCOMPARE(bar->value(), bar->maximum()); // unfocused: it followed the new lines

        // The reader scrolls up, focuses the screen and selects part of line 3.
        screen->setFocus();
        QVERIFY(screen->hasFocus());
        const int lineStart = screen->LineCursor(3).selectionStart();
        QTextCursor sel(screen->document());
        sel.setPosition(lineStart + 2);
        sel.setPosition(lineStart + 6, QTextCursor::KeepAnchor);
        screen->setTextCursor(sel);
        bar->setValue(0);

        screen->WriteLine(QStringLiteral("<Ann> "), QStringLiteral("news"), {}, kYellow, kWhite,
                          kWhite, f, kBlack);
        QCoreApplication::processEvents();
        QCOMPARE(screen->textCursor().anchor(), lineStart + 2);
        QCOMPARE(screen->textCursor().position(), lineStart + 6);
        QCOMPARE(screen->textCursor().selectedText(), QStringLiteral("ne 3"));
        QCOMPARE(bar->value(), 0); // no scrolling while the reader is there
        QCOMPARE(LastLine(screen), QStringLiteral("<Ann> news"));

        // A selection that reaches the end of the text does not grow with the new line.
        QTextCursor tail(screen->document());
        tail.setPosition(screen->LineCursor(screen->LineCount() - 1).selectionStart());
        tail.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        screen->setTextCursor(tail);
        screen->WriteLine(QStringLiteral("more"), {}, {}, kWhite, kWhite, kWhite, f, kBlack);
        QCoreApplication::processEvents();
        QCOMPARE(screen->textCursor().selectedText(), QStringLiteral("<Ann> news"));

        // Without the focus the selection goes and the screen scrolls to the new line.
        entry->setFocus();
        QVERIFY(!screen->hasFocus());
        screen->WriteLine(QStringLiteral("last"), {}, {}, kWhite, kWhite, kWhite, f, kBlack);
        QCoreApplication::processEvents();
        QVERIFY(!screen->textCursor().hasSelection());
        QCOMPARE(screen->textCursor().position(), screen->document()->characterCount() - 1);
        QCOMPARE(bar->value(), bar->maximum());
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
        QVERIFY(screen.document()->isEmpty());
    }

    void linesCopyAndSelectOneByOne() {
        // What the reader copies has one line per line, whatever the document
        // keeps together; a triple click selects one line.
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
        QCOMPARE(screen->LineCount(), 40);
        QTextCursor span = screen->LineCursor(14);
        span.setPosition(screen->LineCursor(17).selectionEnd(), QTextCursor::KeepAnchor);
        QCOMPARE(span.selection().toPlainText(),
                 QStringLiteral("<P> line 14\n<P> line 15\n<P> line 16\n<P> line 17"));
        screen->setTextCursor(span);
        screen->copy();
        QCOMPARE(QApplication::clipboard()->text(),
                 QStringLiteral("<P> line 14\n<P> line 15\n<P> line 16\n<P> line 17"));

        const QTextCursor line = screen->LineCursor(screen->LineCount() - 3);
        const QPoint at = screen->cursorRect(line).center() + QPoint(2, 0);
        QWidget *vp = screen->viewport();
        QTest::mouseDClick(vp, Qt::LeftButton, {}, at);
        QTest::mousePress(vp, Qt::LeftButton, {}, at);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, at);
        QCOMPARE(screen->textCursor().selectedText(), QStringLiteral("<P> line 37"));
    }

    void linesFarOutOfViewDropTheirShapesAndComeBackWhenScrolledTo() {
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
        QCoreApplication::processEvents();
        screen->viewport()->repaint();
        const QTextBlock first = screen->document()->firstBlock();
        QVERIFY(first.layout()->lineCount() > 0); // shown, so laid out
        for (int i = 0; i < 6000; ++i)
            screen->WriteLine(QStringLiteral("later line %1").arg(i), {}, {}, kWhite, kWhite,
                              kWhite, f, kBlack);
        QCoreApplication::processEvents();
        screen->viewport()->repaint();
        QCOMPARE(first.layout()->lineCount(), 0); // far out of view: dropped

        // Scrolled back to, the early lines are laid out and drawn again.
        screen->verticalScrollBar()->setValue(0);
        screen->viewport()->repaint();
        QVERIFY(first.layout()->lineCount() > 0);
        const QImage shot = screen->viewport()->grab().toImage();
        int ink = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 100; ++x)
                ink += QColor(shot.pixel(x, y)).lightness() > 128;
        QVERIFY2(ink > 20, qPrintable(QString::number(ink)));
        QCOMPARE(LineText(screen, 0), QStringLiteral("early line 0"));
    }
};

QTEST_MAIN(ChatScreenTest)
#include "ChatScreen_test.moc"
