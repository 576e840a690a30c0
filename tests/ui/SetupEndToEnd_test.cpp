// From the setup dialog to a bot that answers on the local chat server: a new
// user configures name, server and a phrase through the dialog, saves with
// F2, opens the chat file in a new window, connects, logs on, and the bot
// answers another user's phrase in the channel.
#include "DialogTestSupport.h"

#include "support/LineClient.h"
#include "ui/dialogs/Setup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>

using namespace velmo;
using namespace velmo::test;

namespace {

void Type(QLineEdit *e, const QString &text) {
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
}

bool ScreenHas(MainWindow &w, const std::string &line) {
    const std::vector<std::string> lines = w.ScreenLines(ScreenId::ChatScreen);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace

class SetupEndToEndTest : public QObject {
    Q_OBJECT

  private slots:
    void cleanup() { DropModalAnswers(); }

    void configuredThroughTheDialogSavedReloadedAndAnswering() {
        ChatServerProcess server;
        QVERIFY2(server.started(), server.error().c_str());
        const QString address = QStringLiteral("127.0.0.1:%1").arg(server.port());
        QTemporaryDir files;
        const QString chatFile = files.filePath(QStringLiteral("Mybot.cht"));

        {
            DialogWindow first(false);
            first.ShowAndWait();
            WhenModal<TfrmSetup>([&](TfrmSetup *d) {
                Type(d->edName, QStringLiteral("Velmo"));
                Type(d->edPassword, QString());
                Type(d->cbServer->lineEdit(), address);
                d->pcSetup->setCurrentIndex(1);
                d->options[size_t(SetupOption::DoResponse)]->click();
                d->pcSetup->setCurrentIndex(2);
                d->options[size_t(SetupOption::RespondToPhrases)]->click();
                const auto &p = d->families[size_t(SetupFamily::Phrases)];
                p.add->click();
                Type(p.key, QStringLiteral("hello"));
                Type(p.responses[0], QStringLiteral("Hi <user>!"));
                for (QLineEdit *r : {p.responses[1], p.responses[2]}) {
                    r->setFocus();
                    r->selectAll();
                    QTest::keyClick(r, Qt::Key_Delete);
                }
                d->btnClose->click();
            });
            first.w.btnConfigure->click();
            QCOMPARE(first.form->BotData().PhraseList, std::vector<std::string>{"hello"});

            // F2 without a chat file asks where to save it.
            WhenModal<QFileDialog>([&](QFileDialog *d) {
                auto *edit = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                QVERIFY(edit);
                edit->setText(chatFile);
                static_cast<QDialog *>(d)->accept();
                if (d->isVisible())
                    d->reject();
            });
            QVERIFY(QTest::qWaitForWindowActive(&first.w));
            QTest::keyClick(first.w.edEntry, Qt::Key_F2);
            QVERIFY(QFileInfo::exists(chatFile));
            QVERIFY(!first.form->Files().SettingsChanged);
        }

        // A new window opens the chat file and finds everything again.
        DialogWindow second(false);
        second.form->Files().StartChatFile = DialogWindow::Bytes(chatFile);
        second.ShowAndWait();
        const TChatSettings &s = second.form->ChatSettings();
        QCOMPARE(s.UserName(), std::string("Velmo"));
        QCOMPARE(s.Server(), DialogWindow::Bytes(address));
        QVERIFY(s.DoResponse());
        QVERIFY(s.RespondToPhrases());
        QCOMPARE(second.form->BotData().PhraseResponses[0], std::vector<std::string>{"Hi <user>!"});

        QTest::mouseClick(second.w.btnConnect, Qt::LeftButton);
        QVERIFY(second.w.btnConnect->isChecked());
        QTest::mouseClick(second.w.btnLogon, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(second.w.lstUser->count() == 1, 10000);

        LineClient ann(server.port());
        QVERIFY(ann.login("Ann"));
        QVERIFY(ann.waitFor("1007 CHANNEL").has_value());
        QTRY_VERIFY_WITH_TIMEOUT(second.w.lstUser->count() == 2, 10000);
        ann.sendLine("well hello there");
        QTRY_VERIFY_WITH_TIMEOUT(ScreenHas(second.w, "<Velmo> Hi Ann!"), 10000);
        const auto heard = ann.waitFor("Hi Ann!");
        QVERIFY2(heard.has_value(), ann.transcriptText().c_str());
        QVERIFY(heard->find("Velmo") != std::string::npos);

        QTest::mouseClick(second.w.btnConnect, Qt::LeftButton); // disconnect
    }
};

QTEST_MAIN(SetupEndToEndTest)
#include "SetupEndToEnd_test.moc"
