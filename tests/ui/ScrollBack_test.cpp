// The scroll-back views over the real window: btnChatUp shows a frozen,
// selectable copy of the chat screen (newest lines in view), new lines keep
// arriving on the screen behind it, and btnChatDown goes back.
#include "client/ChatForm.h"
#include "client/FakeConnection.h"
#include "ui/ScreenRuns.h"
#include "ui/main/ChatScreenWidget.h"
#include "ui/main/MainWindow.h"
#include "ui/platform/QtEventLoop.h"

#include <QApplication>
#include <QClipboard>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace velmo;
using velmo::test::LineText;

class ScrollBackTest : public QObject {
    Q_OBJECT

  private slots:
    void upShowsAFrozenCopyAndDownGoesBack() {
        QTemporaryDir dir;
        QtEventLoop loop;
        MainWindow w;
        auto c = std::make_unique<test::FakeConnection>(loop);
        test::FakeConnection *conn = c.get();
        TfrmChatOptions options;
        options.Connection = std::move(c);
        options.SettingsFile =
            QFile::encodeName(dir.filePath(QStringLiteral("VelmoChat.ini"))).toStdString();
        auto form = std::make_unique<TfrmChat>(loop, w, std::move(options));
        w.SetForm(form.get());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        conn->FakeConnect();
        for (int i = 0; i < 300; ++i)
            conn->Receive("1005 TALK Ann 0010 \"line " + std::to_string(i) + "\"");
        conn->Receive("1005 TALK J\xC3\xBCrgen 0010 \"caf\xC3\xA9\"");
        conn->Receive("1005 TALK Bob 0010 \"caf\xE9 \x93ok\x94\""); // Windows-1252
        const int shown = w.ChatScreen->LineCount();

        QTest::mouseClick(w.btnChatUp, Qt::LeftButton);
        QCOMPARE(w.stkChat->currentWidget(), w.ChatHistory);
        QVERIFY(w.btnChatUp->isHidden());
        QVERIFY(!w.btnChatDown->isHidden());
        // Every line as the screen shows it, plus one empty line.
        QCOMPARE(w.ChatHistory->LineCount(), shown + 1);
        for (int i : {0, 150, shown - 2, shown - 1})
            QCOMPARE(LineText(w.ChatHistory, i), LineText(w.ChatScreen, i));
        QCOMPARE(LineText(w.ChatHistory, shown), QString());
        // In the font and colours of the screen's settings, newest lines in view.
        const TChatSettings &s = form->ChatSettings();
        const QColor text = QColor::fromRgb(
            qRgb(s.TextColor() & 0xFF, (s.TextColor() >> 8) & 0xFF, (s.TextColor() >> 16) & 0xFF));
        QCOMPARE(w.ChatHistory->LineRuns(5).value(0).color, text);
        QCOMPARE(w.ChatHistory->LastVisibleLine(), shown);

        // Frozen: new lines go to the screen behind it, not into the copy.
        conn->Receive("1005 TALK Cy 0010 \"later\"");
        QCOMPARE(w.ChatHistory->LineCount(), shown + 1);
        QCOMPARE(w.ChatScreen->LineCount(), shown + 1);
        // Selectable and copyable.
        w.ChatHistory->SetSelection({shown - 2, 0}, {shown - 1, 5});
        w.ChatHistory->copy();
        QCOMPARE(QApplication::clipboard()->text(),
                 LineText(w.ChatScreen, shown - 2) + QStringLiteral("\n<Bob>"));

        QTest::mouseClick(w.btnChatDown, Qt::LeftButton);
        QCOMPARE(w.stkChat->currentWidget(), w.ChatScreen);
        QCOMPARE(w.ChatHistory->LineCount(), 0); // emptied
        QVERIFY(!w.btnChatUp->isHidden());
        w.SetForm(nullptr);
    }
};

QTEST_MAIN(ScrollBackTest)
#include "ScrollBack_test.moc"
