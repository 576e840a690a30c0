// The main window's user-list commands, whisper windows and macros in Qt:
// popups acting on the right-clicked entry, the states of join / who / away,
// a whisper window's round trip against the local chat server, the macro key
// reaching both the macro and the focused control, and the macro dialog.
#include "client/ChatForm.h"
#include "support/LineClient.h"
#include "ui/DialogTestSupport.h"
#include "ui/ScreenRuns.h"
#include "ui/main/ChatScreenWidget.h"
#include "ui/main/Macros.h"
#include "ui/main/MainWindow.h"
#include "ui/main/Whisper.h"
#include "ui/platform/QtEventLoop.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace velmo;
using velmo::test::LastLine;

namespace {

struct Window : test::DialogWindow {
    using DialogWindow::DialogWindow;
    // Logged on over the stand-in connection, in Lobby with Me, Bob and Ann;
    // lstDef holds Carl and Dora.
    void EnterLobby() {
        conn->FakeConnect();
        form->btnLogonClick();
        for (const char *line :
             {"2010 NAME Me", "1007 CHANNEL \"Lobby\"", "1001 USER Me 0010 [CHAT]",
              "1001 USER Bob 0010 [STAR]", "1001 USER Ann 0010 [SEXP]"})
            conn->Receive(line);
        form->BotData().CustomUserList = {"Carl", "Dora"};
        form->CustomUserListChanged();
        conn->sent.clear();
    }
};

// A right mouse click on a list's row, as the user does it: the context menu
// event at the row's centre.
void RightClick(QListWidget *list, int row) {
    const QPoint pos = list->visualItemRect(list->item(row)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, list->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(list->viewport(), &event);
}

// Counts the letter key presses a widget itself receives.
class KeySpy : public QObject {
  public:
    int presses = 0;
    Qt::KeyboardModifiers lastModifiers;

  protected:
    bool eventFilter(QObject *, QEvent *event) override {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (event->type() == QEvent::KeyPress && key->key() >= Qt::Key_A &&
            key->key() <= Qt::Key_Z) {
            ++presses;
            lastModifiers = key->modifiers();
        }
        return false;
    }
};

} // namespace

class CommandsTest : public QObject {
    Q_OBJECT

  private slots:
    void aPopupActsOnTheRightClickedEntry() {
        Window t;
        t.ShowAndWait();
        t.EnterLobby();
        MainWindow &w = t.w;
        w.lstDef->setCurrentRow(1); // Dora
        RightClick(w.lstUser, 2);   // Ann
        QTRY_VERIFY(w.mnuUser->isVisible());
        QCOMPARE(w.Selection(ListId::lstUser), 2);
        QCOMPARE(w.Selection(ListId::lstDef), -1);
        QVERIFY(w.Action(QStringLiteral("Kick1"))->isEnabled());
        w.Action(QStringLiteral("Kick1"))->trigger();
        w.mnuUser->close();
        QCOMPARE(t.conn->sent, (std::vector<std::string>{"/kick Ann\r"}));

        // The custom list's popup, on its own entry.
        RightClick(w.lstDef, 0);
        QTRY_VERIFY(w.mnuUserDef->isVisible());
        QCOMPARE(w.Selection(ListId::lstUser), -1);
        w.Action(QStringLiteral("Copy1"))->trigger();
        w.mnuUserDef->close();
        QCOMPARE(w.edEntry->text(), QStringLiteral("Carl"));

        // "Send UR&L" opens its dialog (tests/ui/WebWindows_test.cpp).
        for (const char *name : {"SendURL1", "SendURL2"}) {
            QAction *a = w.Action(QString::fromLatin1(name));
            QCOMPARE(a->text(), QStringLiteral("Send UR&L"));
            QVERIFY(a->isEnabled());
        }
        // Every popup item is live.
        for (QMenu *menu : {w.mnuUser, w.mnuUserDef, w.mnuChat})
            for (QAction *a : menu->actions())
                if (!a->isSeparator())
                    QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
    }

    void theDoubleClickActsOnTheListThatWasDoubleClicked() {
        Window t;
        t.ShowAndWait();
        t.EnterLobby();
        t.form->ChatSettings().SetDoubleClickAction(2);
        QListWidget *l = t.w.lstDef;
        const QPoint pos = l->visualItemRect(l->item(1)).center();
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, pos);
        QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, pos);
        QCOMPARE(t.conn->sent, (std::vector<std::string>{"/whois Dora\r"}));
        QTRY_VERIFY(t.w.edEntry->hasFocus());
    }

    void joinWhoAndAwayFollowTheStateTable() {
        Window t;
        MainWindow &w = t.w;
        const QList<QObject *> items = {w.btnChannel, w.btnWho, w.btnAway,
                                        w.Action(QStringLiteral("Join1")),
                                        w.Action(QStringLiteral("ListUsersinChannel1"))};
        const auto enabled = [](QObject *o) {
            if (auto *a = qobject_cast<QAction *>(o))
                return a->isEnabled();
            return static_cast<QWidget *>(o)->isEnabled();
        };
        for (QObject *o : items)
            QVERIFY2(!enabled(o), qPrintable(o->objectName()));
        t.conn->FakeConnect();
        for (QObject *o : items)
            QVERIFY2(!enabled(o), qPrintable(o->objectName()));
        t.form->btnLogonClick();
        for (QObject *o : items)
            QVERIFY2(enabled(o), qPrintable(o->objectName()));
        QVERIFY(w.Action(QStringLiteral("SetupMacros1"))->isEnabled());
        t.conn->Disconnect();
        for (QObject *o : items)
            QVERIFY2(!enabled(o), qPrintable(o->objectName()));
    }

    void theAwayButtonShowsTheAwayMode() {
        Window t;
        t.ShowAndWait();
        t.EnterLobby();
        // Cancelled prompt: the button stays up although the click toggled it.
        QTimer::singleShot(0, [] {
            QTRY_VERIFY(qobject_cast<QInputDialog *>(QApplication::activeModalWidget()));
            auto *box = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
            QCOMPARE(box->windowTitle(), QStringLiteral("Away"));
            QCOMPARE(box->labelText(), QStringLiteral("Enter reason why you will be away:"));
            box->reject();
        });
        QTest::mouseClick(t.w.btnAway, Qt::LeftButton);
        QVERIFY(!t.w.btnAway->isChecked());
        QVERIFY(!t.form->AwayMode);
        QVERIFY(t.conn->sent.empty());
        // A reason: pressed, sent.
        QTimer::singleShot(0, [] {
            QTRY_VERIFY(qobject_cast<QInputDialog *>(QApplication::activeModalWidget()));
            auto *box = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
            box->setTextValue(QStringLiteral("lunch"));
            box->accept();
        });
        QTest::mouseClick(t.w.btnAway, Qt::LeftButton);
        QVERIFY(t.w.btnAway->isChecked());
        QVERIFY(t.form->AwayMode);
        QCOMPARE(t.conn->sent, (std::vector<std::string>{"/away lunch\r"}));
        // Off again without a prompt.
        QTest::mouseClick(t.w.btnAway, Qt::LeftButton);
        QVERIFY(!t.w.btnAway->isChecked());
        QVERIFY(!t.form->AwayMode);
    }

    void theMacroKeyReachesTheMacroAndTheFocusedControl() {
        Window t;
        t.ShowAndWait();
        t.EnterLobby();
        MainWindow &w = t.w;
        t.form->BotData().MacroList[0] = "hello <USER>";
        t.form->ChatSettings().SetMacroSendOnPress(0, false);
        w.lstUser->setCurrentRow(1); // Bob
        w.FocusEntry();
        QTRY_VERIFY(w.edEntry->hasFocus());
        KeySpy spy;
        w.edEntry->installEventFilter(&spy);
        QTest::keyClick(w.edEntry, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(w.edEntry->text(), QStringLiteral("hello Bob"));
        QCOMPARE(spy.presses, 1);
        QCOMPARE(spy.lastModifiers, Qt::ControlModifier | Qt::AltModifier);

        // Alt+N: the selected name, and the entry still sees the key.
        QTest::keyClick(w.edEntry, Qt::Key_N, Qt::AltModifier);
        QCOMPARE(w.edEntry->text(), QStringLiteral("hello BobBob"));
        QCOMPARE(spy.presses, 2);

        // Send on press, with the focus on the user list: sent, echoed, and the
        // list got the key too.
        t.form->BotData().MacroList[1] = "hi all";
        t.form->ChatSettings().SetMacroSendOnPress(1, true);
        w.lstUser->setFocus();
        KeySpy listSpy;
        w.lstUser->installEventFilter(&listSpy);
        QTest::keyClick(w.lstUser, Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(listSpy.presses, 1);
        QCOMPARE(t.conn->sent, (std::vector<std::string>{"hi all\r"}));
        QCOMPARE(LastLine(w.ChatScreen), QStringLiteral("<Me> hi all"));
        w.edEntry->removeEventFilter(&spy);
        w.lstUser->removeEventFilter(&listSpy);
    }

    void altGrReportedAsCtrlAltStillTypesItsCharacter() {
        Window t;
        t.ShowAndWait();
        t.EnterLobby();
        MainWindow &w = t.w;
        t.form->BotData().MacroList[size_t('Q' - 'A')] = "macro q";
        t.form->BotData().MacroList[size_t('E' - 'A')] = "macro e";
        w.edEntry->clear();
        w.FocusEntry();
        QTRY_VERIFY(w.edEntry->hasFocus());
        // German keyboard: AltGr+Q types "@", AltGr+E the euro sign.
        QTest::keyClick(w.edEntry, Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier);
        QKeyEvent at(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier,
                     QStringLiteral("@"));
        QKeyEvent euro(QEvent::KeyPress, Qt::Key_E, Qt::ControlModifier | Qt::AltModifier,
                       QString(QChar(0x20AC)));
        w.edEntry->clear();
        QApplication::sendEvent(w.edEntry, &at);
        QApplication::sendEvent(w.edEntry, &euro);
        QCOMPARE(w.edEntry->text(), QStringLiteral("@") + QChar(0x20AC));
        // The key's own letter (or a control character) is the macro key.
        const std::optional<KeyPress> plain = MainWindow::ToKeyPress(
            Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier, QString(QChar(0x11)));
        QVERIFY(plain && plain->Ctrl && plain->Alt);
        const std::optional<KeyPress> letter = MainWindow::ToKeyPress(
            Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier, QStringLiteral("q"));
        QVERIFY(letter && letter->Ctrl && letter->Alt);
        const std::optional<KeyPress> altGr = MainWindow::ToKeyPress(
            Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier, QStringLiteral("@"));
        QVERIFY(altGr && !altGr->Ctrl && !altGr->Alt);
    }

    void theMacroDialogEditsInPlace() {
        Window t;
        t.ShowAndWait();
        t.form->BotData().MacroList[2] = "third";
        t.form->Files().SettingsChanged = false;
        bool checked = false;
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(qobject_cast<TfrmMacro *>(QApplication::activeModalWidget()));
            auto *d = qobject_cast<TfrmMacro *>(QApplication::activeModalWidget());
            QCOMPARE(d->windowTitle(), QStringLiteral("Define Macros"));
            QCOMPARE(d->cmMacro->count(), 26);
            QCOMPARE(d->cmMacro->itemText(0), QStringLiteral("Ctrl+Alt+A"));
            QCOMPARE(d->cmMacro->itemText(25), QStringLiteral("Ctrl+Alt+Z"));
            QCOMPARE(d->cmMacro->currentIndex(), 0);
            QCOMPARE(d->edPhrase->maxLength(), 255);
            QCOMPARE(d->cbSend->text(), QStringLiteral("Send on press"));
            QCOMPARE(d->btnDone->text(), QStringLiteral("&Done"));
            d->cmMacro->setCurrentIndex(2);
            QCOMPARE(d->edPhrase->text(), QStringLiteral("third"));
            d->edPhrase->setFocus();
            QTest::keyClick(d->edPhrase, Qt::Key_Backspace);
            d->cbSend->click();
            checked = true;
            QTest::keyClick(d, Qt::Key_Escape); // Escape closes, as Enter does
        });
        QTest::keyClick(t.w.edEntry, Qt::Key_F9);
        QVERIFY(checked);
        QVERIFY(!t.w.frmMacro);
        QCOMPARE(t.form->BotData().MacroList[2], std::string("thir"));
        QVERIFY(t.form->ChatSettings().MacroSendOnPress(2));
        QVERIFY(t.form->Files().SettingsChanged);
    }

#ifdef VELMO_CHAT_SERVER
    void aWhisperWindowRoundTripAgainstTheLocalServer() {
        QProcess server;
        server.start(QStringLiteral(VELMO_CHAT_SERVER),
                     {QStringLiteral("--port"), QStringLiteral("0")});
        QVERIFY(server.waitForStarted(5000));
        QVERIFY(server.waitForReadyRead(5000));
        const QByteArray port = server.readLine().trimmed();
        QVERIFY(!port.isEmpty());

        test::LineClient bob(uint16_t(port.toUInt()));
        QVERIFY(bob.login("Bob"));
        QVERIFY(bob.waitFor("1007 CHANNEL"));

        Window t(false);
        t.ShowAndWait();
        MainWindow &w = t.w;
        t.form->SetServer("127.0.0.1:" + port.toStdString());
        QTest::mouseClick(w.btnConnect, Qt::LeftButton);
        QTest::mouseClick(w.btnLogon, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(w.lstUser->count() == 2, 10000);
        const int row = w.lstUser->item(0)->text() == QStringLiteral("Bob") ? 0 : 1;

        // Open: the popup's "C&hat Window" on Bob.
        RightClick(w.lstUser, row);
        QTRY_VERIFY(w.mnuUser->isVisible());
        w.Action(QStringLiteral("ChatWindow1"))->trigger();
        w.mnuUser->close();
        QCOMPARE(t.form->Whispers().WhisperWindows().size(), size_t(1));
        const ScreenId screen = t.form->Whispers().WhisperWindows()[0].Screen;
        TfrmWhisper *win = w.WhisperWindow(screen);
        QVERIFY(win);
        QTRY_VERIFY(win->isVisible());
        QCOMPARE(win->windowTitle(), QStringLiteral("Whispers to Bob"));
        QCOMPARE(win->StatusBar1->currentMessage(), QStringLiteral("Bob"));
        QCOMPARE(win->size(), QSize(500, 350));
        QVERIFY(win->chkTop->isChecked());
        QVERIFY(win->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(win->edWenter->maxLength(), 255);

        // Send: typed and Enter; a pasted line break becomes a blank.
        win->activateWindow();
        QTRY_VERIFY(win->edWenter->hasFocus());
        win->edWenter->insert(QStringLiteral(u"gr\u00FC\u00DFe\nvon mir"));
        QTest::keyClick(win->edWenter, Qt::Key_Return);
        QVERIFY(win->edWenter->text().isEmpty());
        QVERIFY(bob.waitFor("1004 WHISPER Guest"));
        // The server's echo comes back into the window, not the whisper screen.
        QTRY_COMPARE(LastLine(win->scWhisper),
                     QStringLiteral(u"<TO: Bob> gr\u00FC\u00DFe von mir"));
        // Receive, in another letter case.
        QVERIFY(bob.sendLine("/w guest hello back"));
        QTRY_COMPARE(LastLine(win->scWhisper), QStringLiteral("<FROM: Bob> hello back"));
        QCOMPARE(w.WhisperScreen->LineCount() <= 1, true);

        // chkTop off: a normal window.
        QTest::mouseClick(win->chkTop, Qt::LeftButton);
        QVERIFY(!win->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QTRY_VERIFY(win->isVisible());

        // Close: Bob's whispers are on the whisper screen again.
        QTest::mouseClick(win->btnExit, Qt::LeftButton);
        QVERIFY(t.form->Whispers().WhisperWindows().empty());
        QVERIFY(!w.WhisperWindow(screen));
        QVERIFY(bob.sendLine("/w Guest after close"));
        QTRY_COMPARE(LastLine(w.WhisperScreen), QStringLiteral("<FROM: Bob> after close"));

        // Windows still open when the main window closes go with it.
        t.form->Whispers().OpenWhisperWindow("Bob");
        t.form->Whispers().NewWhisperWindow("Bob");
        QCOMPARE(t.form->Whispers().WhisperWindows().size(), size_t(2));
        t.form->Files().SettingsChanged = false;
        QVERIFY(w.close());
        QVERIFY(t.form->Whispers().WhisperWindows().empty());
        QTRY_VERIFY(QApplication::topLevelWidgets().size() >= 1);
        for (QWidget *top : QApplication::topLevelWidgets())
            if (qobject_cast<TfrmWhisper *>(top))
                QVERIFY(!top->isVisible());

        QTest::mouseClick(w.btnConnect, Qt::LeftButton);
        server.terminate();
        server.waitForFinished(5000);
    }
#endif
};

QTEST_MAIN(CommandsTest)
#include "Commands_test.moc"
