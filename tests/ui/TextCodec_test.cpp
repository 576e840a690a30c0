// Protocol bytes to display text and typed text back to bytes.
#include "ui/main/TextCodec.h"

#include <QTest>

using namespace velmo;

namespace {

std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s.push_back(char(v));
    return s;
}

} // namespace

class TextCodecTest : public QObject {
    Q_OBJECT

  private slots:
    void decodes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        const auto row = [](const char *name, const std::string &bytes, const QString &shown) {
            QTest::newRow(name) << QByteArray::fromStdString(bytes) << shown;
        };
        row("ascii", "hello", QStringLiteral("hello"));
        row("utf8 two-byte", "K\xC3\xB6ln", QStringLiteral(u"K\u00F6ln"));
        row("utf8 three-byte", "\xE2\x82\xAC 5", QStringLiteral(u"\u20AC 5"));
        row("utf8 four-byte", "\xF0\x9F\x98\x80", QStringLiteral(u"\U0001F600"));
        row("1252 latin letter", "caf\xE9", QStringLiteral(u"caf\u00E9"));
        row("1252 euro and quotes", "\x80 \x93x\x94", QStringLiteral(u"\u20AC \u201Cx\u201D"));
        row("1252 unassigned bytes keep C1", Bytes({0x81, 0x8D, 0x8F, 0x90, 0x9D}),
            QStringLiteral(u"\u0081\u008D\u008F\u0090\u009D"));
        row("1252 0x9F and 0xFF", Bytes({0x9F, 0xFF}), QStringLiteral(u"\u0178\u00FF"));
        // Not UTF-8, so the whole line is 1252 (one decision per line).
        row("mixed line is 1252", "\xC3\xB6 \xE9", QStringLiteral(u"\u00C3\u00B6 \u00E9"));
        row("overlong slash", "\xC0\xAF", QStringLiteral(u"\u00C0\u00AF"));
        row("overlong three-byte", "\xE0\x80\xAF", QStringLiteral(u"\u00E0\u20AC\u00AF"));
        row("surrogate half", "\xED\xA0\x80", QStringLiteral(u"\u00ED\u00A0\u20AC"));
        row("above U+10FFFF", "\xF4\x90\x80\x80", QStringLiteral(u"\u00F4\u0090\u20AC\u20AC"));
        row("cut-off sequence", "ab\xE2\x82", QStringLiteral(u"ab\u00E2\u201A"));
        row("stray continuation",
            "\x80"
            "abc",
            QStringLiteral(u"\u20ACabc"));
        // Nothing may break the line or vanish: controls become visible symbols.
        row("nul and bell", Bytes({'a', 0, 'b', 7}), QStringLiteral(u"a\u2400b\u2407"));
        row("cr lf inside", "a\r\nb", QStringLiteral(u"a\u240D\u240Ab"));
        row("tab kept", "a\tb", QStringLiteral("a\tb"));
        row("delete", "a\x7F", QStringLiteral(u"a\u2421"));
        row("utf8 paragraph separator",
            "a\xE2\x80\xA9"
            "b",
            QStringLiteral("a b"));
        row("utf8 line separator",
            "a\xE2\x80\xA8"
            "b",
            QStringLiteral("a b"));
        row("empty", "", QString());
    }
    void decodes() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        const std::string s = bytes.toStdString();
        QCOMPARE(DecodeProtocolText(s), shown);
    }

    void theEncodingIsDecidedPerLine() {
        // A line whose parts together are not UTF-8 is read as 1252 in every part,
        // even where a part alone would be valid UTF-8.
        const std::string name = "J\xC3\xBCrgen", mess = "caf\xE9";
        const TextEncoding enc = DetectEncoding(name + mess);
        QCOMPARE(enc, TextEncoding::Cp1252);
        QCOMPARE(DecodeProtocolText(name, enc), QStringLiteral(u"J\u00C3\u00BCrgen"));
        QCOMPARE(DecodeProtocolText(name, DetectEncoding(name)), QStringLiteral(u"J\u00FCrgen"));
    }

    void typedTextIsUtf8() {
        QCOMPARE(EncodeTypedText(QStringLiteral(u"Gr\u00FC\u00DFe \u20AC")),
                 std::string("Gr\xC3\xBC\xC3\x9F"
                             "e \xE2\x82\xAC"));
        // A round trip through the screen's decoding gives the text back.
        const QString typed = QStringLiteral(u"\u00E9\u4E2D\U0001F600");
        QCOMPARE(DecodeProtocolText(EncodeTypedText(typed)), typed);
    }

    void byteLimitsCutAtACharacterBoundary_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("fits") << QStringLiteral("abc") << 3 << QByteArray("abc");
        QTest::newRow("ascii cut") << QStringLiteral("abcdef") << 4 << QByteArray("abcd");
        QTest::newRow("inside two-byte") << QStringLiteral(u"a\u00E9") << 2 << QByteArray("a");
        QTest::newRow("after two-byte")
            << QStringLiteral(u"a\u00E9") << 3 << QByteArray("a\xC3\xA9");
        QTest::newRow("inside four-byte") << QStringLiteral(u"x\U0001F600") << 4 << QByteArray("x");
        QTest::newRow("zero") << QStringLiteral(u"\u00E9") << 0 << QByteArray();
    }
    void byteLimitsCutAtACharacterBoundary() {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QByteArray, bytes);
        QCOMPARE(QByteArray::fromStdString(EncodeTypedText(text, size_t(limit))), bytes);
    }
};

QTEST_APPLESS_MAIN(TextCodecTest)
#include "TextCodec_test.moc"
