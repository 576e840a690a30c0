// The screens: coloured runs per line, the font of the line, and a reader's
// selection on a focused screen surviving new lines.
#include "ui/main/ChatScreenWidget.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QVBoxLayout>

using namespace velmo;

namespace {

struct Run {
    QString text;
    QColor color;
};

// The runs of one line as the document holds them.
QList<Run> Runs(const QTextBlock &block) {
    QList<Run> runs;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        runs.append({f.text(), f.charFormat().foreground().color()});
    }
    return runs;
}

QString Describe(const QList<Run> &runs) {
    QStringList parts;
    for (const Run &r : runs)
        parts << QStringLiteral("[%1|%2]").arg(r.text, r.color.name());
    return parts.join(QLatin1Char(' '));
}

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
        QCOMPARE(screen.document()->blockCount(), 2);
        const QTextBlock line = screen.document()->lastBlock();
        QCOMPARE(line.text(), texts.join(QString()));
        QCOMPARE(Describe(Runs(line)), expected);
        QCOMPARE(screen.LineCount(), 2);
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
        const QTextBlock first = screen.document()->firstBlock();
        for (auto it = first.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            QCOMPARE(f.fontFamilies().toStringList().value(0), QStringLiteral("DejaVu Serif"));
            QCOMPARE(f.fontPointSize(), 14.0);
            QCOMPARE(f.fontWeight(), int(QFont::Bold));
            QVERIFY(f.fontItalic());
        }
        // A later line with another font leaves the earlier ones as they were.
        const QTextCharFormat last = screen.document()->lastBlock().begin().fragment().charFormat();
        QCOMPARE(last.fontPointSize(), 8.0);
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
        QScrollBar *bar = screen->verticalScrollBar();
        QCOMPARE(bar->value(), bar->maximum()); // unfocused: it followed the new lines

        // The reader scrolls up, focuses the screen and selects part of line 3.
        screen->setFocus();
        QVERIFY(screen->hasFocus());
        const int lineStart = screen->document()->findBlockByNumber(3).position();
        QTextCursor sel(screen->document());
        sel.setPosition(lineStart + 2);
        sel.setPosition(lineStart + 6, QTextCursor::KeepAnchor);
        screen->setTextCursor(sel);
        bar->setValue(0);

        screen->WriteLine(QStringLiteral("<Ann> "), QStringLiteral("news"), {}, kYellow, kWhite,
                          kWhite, f, kBlack);
        QCOMPARE(screen->textCursor().anchor(), lineStart + 2);
        QCOMPARE(screen->textCursor().position(), lineStart + 6);
        QCOMPARE(screen->textCursor().selectedText(), QStringLiteral("ne 3"));
        QCOMPARE(bar->value(), 0); // no scrolling while the reader is there
        QCOMPARE(screen->document()->lastBlock().text(), QStringLiteral("<Ann> news"));

        // A selection that reaches the end of the text does not grow with the new line.
        QTextCursor tail(screen->document());
        tail.setPosition(screen->document()->lastBlock().position());
        tail.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        screen->setTextCursor(tail);
        screen->WriteLine(QStringLiteral("more"), {}, {}, kWhite, kWhite, kWhite, f, kBlack);
        QCOMPARE(screen->textCursor().selectedText(), QStringLiteral("<Ann> news"));

        // Without the focus the selection goes and the screen scrolls to the new line.
        entry->setFocus();
        QVERIFY(!screen->hasFocus());
        screen->WriteLine(QStringLiteral("last"), {}, {}, kWhite, kWhite, kWhite, f, kBlack);
        QVERIFY(!screen->textCursor().hasSelection());
        QCOMPARE(screen->textCursor().position(), screen->document()->characterCount() - 1);
        QCOMPARE(bar->value(), bar->maximum());
    }
};

QTEST_MAIN(ChatScreenTest)
#include "ChatScreen_test.moc"
