// TfrmText, the text-file dialog, over a real player (offscreen).
#include "ui/main/TextFiles.h"

#include "bot/ChatDefs.h"
#include "client/TextFilePlayer.h"
#include "platform/StandaloneLoop.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <string>
#include <vector>

using namespace velmo;

namespace {

class Host : public TextFilePlayerHost {
  public:
    bool Connected() const override { return true; }
    void SendText(const std::string &text) override { sent.push_back(text); }
    void WriteLine(const std::string &text1, const std::string &text2, const std::string &text3,
                   TColor, TColor, TColor) override {
        lines.push_back(text1 + text2 + text3);
    }
    std::string BotName() const override { return "Bot"; }
    TBotData &BotData() override { return data; }
    std::string SelectedUserName() const override { return {}; }
    std::string ExpandCodes(const std::string &text, const std::string &) override { return text; }
    void ShowMessage(const std::string &text) override { messages.push_back(text); }

    TBotData data;
    std::vector<std::string> sent, lines, messages;
};

} // namespace

class TextFilesTest : public QObject {
    Q_OBJECT

  private:
    StandaloneLoop loop{StandaloneLoop::ClockKind::Manual};
    QTemporaryDir dir;

    std::string WriteFile(const char *name, const std::string &bytes) {
        const std::string path =
            QFile::encodeName(dir.filePath(QString::fromLatin1(name))).toStdString();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

  private slots:
    void opensOnThePlayersState() {
        Host host;
        TextFilePlayer player(loop, host);
        const std::string file = WriteFile("a.txt", "one\r\n");
        QVERIFY(player.LoadTextFile(file));
        player.BatchUser = "Bob";
        player.StartPlaying();
        TfrmText dlg(player);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Text File Settings"));
        QCOMPARE(dlg.edFile->text(), QFile::decodeName(QByteArray::fromStdString(file)));
        QVERIFY(dlg.edFile->isReadOnly());
        QCOMPARE(dlg.edUser->text(), QStringLiteral("Bob"));
        QVERIFY(dlg.btnExecute->isCheckable());
        QVERIFY(dlg.btnExecute->isChecked());
        for (const char *name :
             {"edFile", "btnLoad", "edUser", "btnExecute", "btnReset", "BitBtn1"})
            QVERIFY2(dlg.findChild<QWidget *>(QString::fromLatin1(name)), name);
        QCOMPARE(dlg.btnLoad->text(), QStringLiteral("&Load New"));
        QCOMPARE(dlg.btnReset->text(), QStringLiteral("&Reset to Beginning"));
        QCOMPARE(dlg.BitBtn1->text(), QStringLiteral("E&xit"));
        QCOMPARE(dlg.Label2->text(),
                 QStringLiteral("User to Send to (leave blank to read in channel):"));
        QVERIFY(host.lines.empty()); // opening writes nothing
    }

    void typingTheUserSetsBatchUserAtOnce() {
        Host host;
        TextFilePlayer player(loop, host);
        TfrmText dlg(player);
        QTest::keyClicks(dlg.edUser, QStringLiteral("Ann"));
        QCOMPARE(player.BatchUser, std::string("Ann"));
        dlg.edUser->clear();
        QCOMPARE(player.BatchUser, std::string());
        dlg.edUser->insert(QString::fromUtf8("J\xC3\xB6rg")); // typed text is sent as UTF-8
        QCOMPARE(player.BatchUser, std::string("J\xC3\xB6rg"));
    }

    void executeWithoutFileAndCancelledDialogPopsBackUp() {
        Host host;
        TextFilePlayer player(loop, host);
        player.BatchIndex = 2;
        TfrmText dlg(player);
        int asked = 0;
        dlg.BatchOpenDialog = [&]() -> std::optional<std::string> {
            ++asked;
            return std::nullopt;
        };
        dlg.btnExecute->click();
        QCOMPARE(asked, 1);
        QVERIFY(!dlg.btnExecute->isChecked());
        QVERIFY(!player.BatchPlaying);
        QCOMPARE(player.BatchIndex, 0);
        QVERIFY(host.lines.empty());
    }

    void executeWithoutFileLoadsOneThenPlaysAndStops() {
        Host host;
        TextFilePlayer player(loop, host);
        TfrmText dlg(player);
        const std::string file = WriteFile("b.txt", "x\r\ny\r\n");
        dlg.BatchOpenDialog = [&]() -> std::optional<std::string> { return file; };
        dlg.btnExecute->click();
        QVERIFY(dlg.btnExecute->isChecked());
        QVERIFY(player.BatchPlaying);
        QCOMPARE(player.BatchLines.size(), size_t(2));
        QCOMPARE(dlg.edFile->text(), QFile::decodeName(QByteArray::fromStdString(file)));
        dlg.btnExecute->click();
        QVERIFY(!player.BatchPlaying);
        QCOMPARE(host.lines, (std::vector<std::string>{"Executing text file: " + file,
                                                       "Text file: " + file + " stopped."}));
    }

    void loadNewAndReset() {
        Host host;
        TextFilePlayer player(loop, host);
        const std::string first = WriteFile("c.txt", "1\r\n2\r\n");
        QVERIFY(player.LoadTextFile(first));
        player.BatchIndex = 1;
        TfrmText dlg(player);
        dlg.btnReset->click();
        QCOMPARE(player.BatchIndex, 0);

        const std::string missing = first + ".gone";
        dlg.BatchOpenDialog = [&]() -> std::optional<std::string> { return missing; };
        dlg.btnLoad->click();
        QCOMPARE(host.messages, (std::vector<std::string>{"Could not open text file"}));
        QCOMPARE(player.BatchFile, std::string());
        QCOMPARE(dlg.edFile->text(), QString());
        QVERIFY(!player.BatchPlaying);
    }

    void exitAndEscapeClose() {
        Host host;
        TextFilePlayer player(loop, host);
        TfrmText dlg(player);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(!dlg.isVisible());
        dlg.show();
        dlg.BitBtn1->click();
        QVERIFY(!dlg.isVisible());
    }

    void filterForQt() {
        QCOMPARE(TfrmText::QtFilter(kTextFileDialog.Filter), QStringLiteral("Text Files (*.txt)"));
    }
};

QTEST_MAIN(TextFilesTest)
#include "TextFiles_test.moc"
