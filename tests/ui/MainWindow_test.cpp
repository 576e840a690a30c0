// The Qt main window over the real TfrmChat: layout and names, the menus,
// the keys, the connecting dialog, the owner-drawn user list, and a session
// against the local chat server.
#include "client/ChatForm.h"
#include "ui/DialogTestSupport.h"
#include "ui/ScreenRuns.h"
#include "ui/main/ChatScreenWidget.h"
#include "ui/main/Connect.h"
#include "ui/main/MainWindow.h"
#include "ui/main/ProductIcons.h"
#include "ui/platform/QtEventLoop.h"

#include "support/RefusingPort.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace velmo;
using velmo::test::LastLine;
using velmo::test::LineText;
using velmo::test::Run;
using velmo::test::Runs;

namespace {

// The window with a TfrmChat whose connection is a stand-in (or real).
using Window = test::DialogWindow;

// "caption<TAB>shortcut" per item, "-" per separator.
QStringList Items(const QMenu *menu) {
    QStringList out;
    for (const QAction *a : menu->actions()) {
        if (a->isSeparator())
            out << QStringLiteral("-");
        else
            out << a->text() + QLatin1Char('\t') + a->shortcut().toString();
    }
    return out;
}

// Answers the next modal message box with the given button, once it is up.
void AnswerNextBox(QMessageBox::StandardButton button, QString *text = nullptr) {
    QTimer::singleShot(0, [button, text] {
        for (int i = 0; i < 200; ++i) {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                if (text)
                    *text = box->text();
                box->button(button)->click();
                return;
            }
            QTest::qWait(10);
        }
    });
}

// What a list's viewport shows in its window (a grab of the list alone
// leaves the viewport unpainted).
QImage Viewport(QListWidget *list) {
    QWidget *window = list->window();
    const QImage whole = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint at = list->viewport()->mapTo(window, QPoint(0, 0));
    return whole.copy(QRect(at, list->viewport()->size()));
}

QColor Bgr(TColor c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void theWindowIsLaidOutWithItsControls() {
        Window t;
        MainWindow &w = t.w;
        QCOMPARE(w.objectName(), QStringLiteral("frmChat"));
        QCOMPARE(w.size(), QSize(640, 481));
        QCOMPARE(w.windowTitle(), QStringLiteral("VelmoChat Version 4.00b"));
        QCOMPARE(w.pnlButtons->height(), 45);
        QCOMPARE(w.pnlEntry->height(), 41);
        t.ShowAndWait();

        const QList<std::pair<const char *, const char *>> tools = {
            {"btnConnect", "Connect/Disconnect"}, {"btnLogon", "Log On"},
            {"btnChannel", "Join Channel"},       {"btnWho", "List Users in a channel"},
            {"btnConfigure", "Program Setup"},    {"btnText", "Text Files..."},
            {"btnAbout", "About this Program"},   {"btnHelp", "Program Help"},
            {"btnLaunch", "Launch program..."},   {"btnExit", "Exit this Program"},
            {"btnAway", "Set Away Mode"},         {"btnLock", "Whisper Lock"},
        };
        int left = -1;
        for (const auto &[name, hint] : tools) {
            auto *b = w.pnlTool->findChild<QToolButton *>(QString::fromLatin1(name));
            QVERIFY2(b, name);
            QCOMPARE(b->size(), QSize(40, 40));
            QCOMPARE(b->toolTip(), QString::fromLatin1(hint));
            QVERIFY2(b->x() > left, name); // left to right in this order
            left = b->x();
            const bool toggle = QByteArray(name) == "btnConnect" || QByteArray(name) == "btnAway" ||
                                QByteArray(name) == "btnLock";
            QCOMPARE(b->isCheckable(), toggle);
            QVERIFY2(!b->icon().isNull(), name);
        }
        QCOMPARE(w.btnMinimize->toolTip(), QStringLiteral("Minimize Tool Bar"));
        QCOMPARE(w.btnTools->text(), QStringLiteral("&Tool Bar"));
        QCOMPARE(w.Label1->text(), QStringLiteral("Connected to"));

        QCOMPARE(w.btnSend->text(), QStringLiteral("Send"));
        QVERIFY(w.btnSend->isDefault());
        QCOMPARE(w.btnEmote->text(), QStringLiteral("Emo&te"));
        QCOMPARE(w.btnWhisper->text(), QStringLiteral("&Whisper"));
        QCOMPARE(w.edEntry->maxLength(), 254);
        QCOMPARE(w.edEntry->toolTip(), QStringLiteral("Enter your message here"));
        QVERIFY(w.edEntry->font().bold());
        QVERIFY(w.edChannel->isReadOnly());
        QCOMPARE(w.lstDef->toolTip(), QStringLiteral("Custom user list - right click to edit"));
        QVERIFY(w.ChatScreen->isReadOnly());
        QCOMPARE(w.ChatScreen->objectName(), QStringLiteral("ChatScreen"));
        QCOMPARE(w.WhisperScreen->objectName(), QStringLiteral("WhisperScreen"));
        QCOMPARE(w.statusBar()->objectName(), QStringLiteral("StatusBar1"));
        QVERIFY(w.statusPanel0->width() >= 130);
        QCOMPARE(w.statusPanel0->text(), QStringLiteral("Not Connected"));
        QCOMPARE(w.statusPanel1->minimumWidth(), 50);
        // The strip at each screen's right: up shown, down out of sight.
        QVERIFY(!w.btnChatUp->isHidden());
        QVERIFY(w.btnChatDown->isHidden());
        QCOMPARE(w.btnChatUp->width(), 19);
        // Hints off hides them all; on brings them back.
        w.SetShowHints(false);
        QVERIFY(w.btnLogon->toolTip().isEmpty());
        w.SetShowHints(true);
        QCOMPARE(w.btnLogon->toolTip(), QStringLiteral("Log On"));
    }

    void thePanesHaveTheirDefaultSizes() {
        // Without a settings file the panes keep the window's own sizes.
        QtEventLoop loop;
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.pnlUser->width(), 151);
        QCOMPARE(w.pnlWhisper->height(), 141);
        // Growing the window grows the chat screen only.
        w.resize(800, 600);
        QTRY_COMPARE(w.width(), 800);
        QCOMPARE(w.pnlUser->width(), 151);
        QCOMPARE(w.pnlWhisper->height(), 141);
    }

    void theMainMenuHoldsItsItemsInOrder() {
        Window t;
        const QList<QMenu *> menus =
            t.w.menuBar()->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly);
        QStringList titles;
        for (QAction *a : t.w.menuBar()->actions())
            titles << a->text();
        QCOMPARE(titles, (QStringList{QStringLiteral("&File"), QStringLiteral("&Options"),
                                      QStringLiteral("&Appearance"), QStringLiteral("&Help")}));
        const QList<QStringList> expected = {
            {QStringLiteral("&New\t"), QStringLiteral("&Save Chat Settings\tF2"),
             QStringLiteral("Save Settings &As...\tCtrl+F2"),
             QStringLiteral("&Open Chat File...\tF3"),
             QStringLiteral("Open &Text File...\tCtrl+F3"), QStringLiteral("-"),
             QStringLiteral("E&xit\t")},
            {QStringLiteral("&Connect\tF4"), QStringLiteral("&Log On\tF5"), QStringLiteral("-"),
             QStringLiteral("&Join Channel\tF6"), QStringLiteral("List &Users in Channel\tF7"),
             QStringLiteral("-"), QStringLiteral("Chat C&onfiguration\tF8"),
             QStringLiteral("Setup &Macros\tF9"), QStringLiteral("-"),
             QStringLiteral("Cl&ear Chat Screen\tCtrl+E"),
             QStringLiteral("Clear  &Whisper Screen\tCtrl+W"), QStringLiteral("-"),
             QStringLiteral("&Text File...\tF10")},
            {QStringLiteral("&Colors\tCtrl+F1"), QStringLiteral("-"),
             QStringLiteral("Chat Screen &Font\tShift+F2"),
             QStringLiteral("&Whisper Screen Font\tShift+F3")},
            {QStringLiteral("&Help\tF1"), QStringLiteral("&About\t")},
        };
        const QList<QAction *> top = t.w.menuBar()->actions();
        QCOMPARE(top.size(), expected.size());
        for (int i = 0; i < top.size(); ++i)
            QCOMPARE(Items(top[i]->menu()), expected[i]);
        // The items carry the names TfrmChat uses for them.
        for (const char *name : {"New1",
                                 "SaveConfig1",
                                 "SaveAs1",
                                 "Open1",
                                 "OpenBatchFile1",
                                 "Exit1",
                                 "Connect1",
                                 "Logon1",
                                 "Join1",
                                 "ListUsersinChannel1",
                                 "ChatConfiguration1",
                                 "SetupMacros1",
                                 "ClearChatScreen1",
                                 "ClearWhisperScreen1",
                                 "TextFile1",
                                 "Colors1",
                                 "ChatScreenFont1",
                                 "WhisperScreenFont1",
                                 "Help1",
                                 "About1"})
            QVERIFY2(t.w.Action(QString::fromLatin1(name)), name);
    }

    void thePopupMenusHoldTheirItemsInOrder() {
        Window t;
        QCOMPARE(
            Items(t.w.mnuUser),
            (QStringList{QStringLiteral("&Copy\t"), QStringLiteral("&Whois\t"), QStringLiteral("-"),
                         QStringLiteral("&Squelch\t"), QStringLiteral("&Unsquelch\t"),
                         QStringLiteral("-"), QStringLiteral("&Kick\t"), QStringLiteral("&Ban\t"),
                         QStringLiteral("&Designate\t"), QStringLiteral("-"),
                         QStringLiteral("C&hat Window\t"), QStringLiteral("Send UR&L\t")}));
        QCOMPARE(
            Items(t.w.mnuUserDef),
            (QStringList{QStringLiteral("&Copy\t"), QStringLiteral("&Whois\t"), QStringLiteral("-"),
                         QStringLiteral("&Add User\t"), QStringLiteral("&Delete User\t"),
                         QStringLiteral("-"), QStringLiteral("C&lear\t"), QStringLiteral("-"),
                         QStringLiteral("C&hat Window\t"), QStringLiteral("Send UR&L\t")}));
        QCOMPARE(Items(t.w.mnuChat),
                 (QStringList{QStringLiteral("&Users\t"), QStringLiteral("&Time\t"),
                              QStringLiteral("-"), QStringLiteral("&Rejoin\t"),
                              QStringLiteral("R&esign\t"), QStringLiteral("-"),
                              QStringLiteral("&Clear\t"), QStringLiteral("&Save to File...\t")}));
        QCOMPARE(t.w.Action(QStringLiteral("Whois2"))->parent(), t.w.mnuUser);
        QCOMPARE(t.w.Action(QStringLiteral("Whois1"))->parent(), t.w.mnuUserDef);
    }

    void laterItemsStayDisabledAndStateItemsFollowTheConnection() {
        Window t;
        MainWindow &w = t.w;
        // Start: connect and exit work; log-on waits for a connection.
        QVERIFY(w.btnConnect->isEnabled());
        QVERIFY(w.Action(QStringLiteral("Connect1"))->isEnabled());
        QVERIFY(w.Action(QStringLiteral("Exit1"))->isEnabled());
        QVERIFY(!w.btnLogon->isEnabled());
        QVERIFY(!w.Action(QStringLiteral("Logon1"))->isEnabled());
        QVERIFY(!w.btnSend->isEnabled());
        t.conn->FakeConnect();
        QVERIFY(w.btnLogon->isEnabled());
        QVERIFY(w.Action(QStringLiteral("Logon1"))->isEnabled());
        // Every item is wired: nothing is held back beyond the state table.
        QVERIFY2(w.UnavailableItems().isEmpty(), qPrintable(w.UnavailableItems().join(u' ')));
        // An item held back stays disabled whatever the window asks.
        w.SetAvailable(QStringLiteral("Help1"), false);
        w.SetAvailable(QStringLiteral("btnAbout"), false);
        w.SetEnabled(Control::Help1, true);
        w.SetEnabled(Control::btnAbout, true);
        QVERIFY(!w.Action(QStringLiteral("Help1"))->isEnabled());
        QVERIFY(!w.btnAbout->isEnabled());
        for (const QString &name : w.UnavailableItems()) {
            if (QAction *a = w.Action(name))
                QVERIFY2(!a->isEnabled(), qPrintable(name));
            else
                QVERIFY2(!w.findChild<QWidget *>(name)->isEnabled(), qPrintable(name));
        }
        // Released once its handler is wired, it follows the window's state.
        w.SetAvailable(QStringLiteral("Help1"), true);
        QVERIFY(w.Action(QStringLiteral("Help1"))->isEnabled());
        w.SetEnabled(Control::Help1, false);
        QVERIFY(!w.Action(QStringLiteral("Help1"))->isEnabled());
    }

    void serverLinesAreShownDecodedInTheirColours() {
        Window t;
        t.conn->FakeConnect();
        t.conn->Receive("1005 TALK J\xC3\xBCrgen 0010 \"Gr\xC3\xBC\xC3\x9F"
                        "e\"");
        t.conn->Receive("1005 TALK Ann 0010 \"caf\xE9 \x93ok\x94\"");
        const TChatSettings &s = t.form->ChatSettings();
        ChatScreenWidget *screen = t.w.ChatScreen;
        const int last = screen->LineCount() - 1;
        QCOMPARE(LineText(screen, last - 1), QStringLiteral(u"<J\u00FCrgen> Gr\u00FC\u00DFe"));
        QCOMPARE(LineText(screen, last), QStringLiteral(u"<Ann> caf\u00E9 \u201Cok\u201D"));
        const QList<Run> runs = Runs(screen, last);
        QCOMPARE(runs.size(), 2);
        QCOMPARE(runs[0].text, QStringLiteral("<Ann> "));
        QCOMPARE(runs[0].color(), Bgr(s.NameColor()));
        QCOMPARE(runs[1].color(), Bgr(s.TextColor()));
        // A whisper goes to the whisper screen.
        t.conn->Receive("1004 WHISPER Ann 0010 \"psst\"");
        QCOMPARE(LastLine(t.w.WhisperScreen), QStringLiteral("<FROM: Ann> psst"));
    }

    void upOnTheFirstEntryWrapsToTheLast() {
        Window t;
        t.ShowAndWait();
        t.conn->FakeConnect();
        t.conn->Receive("1007 CHANNEL \"Chat\"");
        for (const char *line : {"1001 USER Ann 0010 [CHAT]", "1001 USER Bob 0010 [STAR]",
                                 "1001 USER Cid 0010 [SEXP]"})
            t.conn->Receive(line);
        MainWindow &w = t.w;
        QCOMPARE(w.lstUser->count(), 3);
        QCOMPARE(w.edChannel->text(), QStringLiteral("Chat (3)"));
        w.edEntry->setText(QStringLiteral("typing"));
        w.edEntry->setCursorPosition(2);
        w.FocusEntry();
        QVERIFY(w.edEntry->hasFocus());

        // A click selects in one list and gives the focus back to the entry.
        QTest::mouseClick(w.lstUser->viewport(), Qt::LeftButton, {},
                          w.lstUser->visualItemRect(w.lstUser->item(0)).center());
        QCOMPARE(w.Selection(ListId::lstUser), 0);
        QVERIFY(w.edEntry->hasFocus());
        struct Step {
            Qt::Key key;
            int expected;
        };
        for (const Step &s : {Step{Qt::Key_Up, 2}, Step{Qt::Key_Up, 1}, Step{Qt::Key_Down, 2},
                              Step{Qt::Key_Down, 0}}) {
            QTest::keyClick(w.edEntry, s.key);
            QCOMPARE(w.Selection(ListId::lstUser), s.expected);
        }
        // Up and Down never reach the entry line.
        QCOMPARE(w.edEntry->text(), QStringLiteral("typing"));
        // Page Down moves the selection to the (empty) custom list: none left.
        QTest::keyClick(w.edEntry, Qt::Key_PageDown);
        QCOMPARE(w.Selection(ListId::lstUser), -1);
        QCOMPARE(w.Selection(ListId::lstDef), -1);
        // With the list focused, Up moves once, not twice.
        w.SetSelection(ListId::lstUser, 0);
        w.lstUser->setFocus();
        QTest::keyClick(w.lstUser, Qt::Key_Up);
        QCOMPARE(w.Selection(ListId::lstUser), 2);
    }

    void enterSendsAndEscClosesThroughTheCloseQuery() {
        Window t;
        t.ShowAndWait();
        MainWindow &w = t.w;
        // Enter before log-on does nothing at all.
        w.edEntry->setText(QStringLiteral("hello"));
        QTest::keyClick(w.edEntry, Qt::Key_Return);
        QCOMPARE(w.edEntry->text(), QStringLiteral("hello"));
        // Ctrl+E clears the chat screen even while the entry line has the focus.
        t.form->WriteLine(ScreenId::ChatScreen, "something", 0xFFFFFF);
        QCOMPARE(w.ChatScreen->LineCount(), 1);
        QTest::keyClick(w.edEntry, Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(w.ChatScreen->LineCount(), 0);
        QVERIFY(w.edEntry->hasFocus());

        // Esc asks the close query: Cancel keeps the window, No closes it.
        QString question;
        AnswerNextBox(QMessageBox::Cancel, &question);
        QTest::keyClick(w.edEntry, Qt::Key_Escape);
        QCOMPARE(question, QStringLiteral("Save changes to Chat file?"));
        QVERIFY(w.isVisible());
        AnswerNextBox(QMessageBox::No);
        QTest::keyClick(w.edEntry, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
    }

    void theConnectingDialogRefusesToCloseUntilAllowed() {
        Window t;
        t.ShowAndWait();
        MainWindow &w = t.w;
        w.ShowConnecting("(127.0.0.1)");
        TfrmConnect *d = w.frmConnect;
        QVERIFY(d);
        QVERIFY(QTest::qWaitForWindowExposed(d));
        QCOMPARE(d->windowTitle(), QStringLiteral("Connecting..."));
        QCOMPARE(d->size(), QSize(322, 82));
        QVERIFY(d->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(d->Label1->text(), QStringLiteral("Connecting to Battle.net..."));
        QCOMPARE(d->Label2->text(), QStringLiteral("(127.0.0.1)"));
        QCOMPARE(d->btnCancel->text(), QStringLiteral("&Cancel"));
        QVERIFY(d->btnCancel->isDefault());
        QVERIFY(!d->close());
        QTest::keyClick(d, Qt::Key_Escape);
        QVERIFY(d->isVisible());
        w.AllowConnectingClose();
        w.CloseConnecting();
        QVERIFY(!d->isVisible());
        QVERIFY(!w.frmConnect);
    }

    void cancellingAConnectLeavesTheButtonUp() {
        // The real flow: the click blocks in Connect while the window keeps
        // handling events; Cancel in the dialog ends the attempt.
        Window t;
        t.ShowAndWait();
        MainWindow &w = t.w;
        const test::RefusingPort refusing; // a refused connect is tried until its time-out
        t.form->SetServer(refusing.address());
        bool dialogUp = false, windowDisabled = false, closeRefused = false;
        QTimer::singleShot(200, [&] {
            dialogUp = w.frmConnect && w.frmConnect->isVisible();
            windowDisabled = !w.centralWidget()->isEnabled();
            if (w.frmConnect) {
                closeRefused = !w.frmConnect->close();
                QTest::mouseClick(w.frmConnect->btnCancel, Qt::LeftButton);
            }
        });
        QTest::mouseClick(w.btnConnect, Qt::LeftButton);
        QVERIFY(dialogUp);
        QVERIFY(windowDisabled);
        QVERIFY(closeRefused);
        QVERIFY(w.centralWidget()->isEnabled());
        QVERIFY(!w.btnConnect->isChecked());
        QVERIFY(!w.frmConnect);
        QCOMPARE(LastLine(w.ChatScreen), QStringLiteral("Failed to connect."));
        QCOMPARE(w.statusPanel0->text(), QStringLiteral("Not Connected"));
    }

    void theUserListPaintsAnIconPerEntry() {
        Window t;
        t.ShowAndWait();
        t.conn->FakeConnect();
        t.conn->Receive("1007 CHANNEL \"Chat\"");
        // One user per icon: unknown, CHAT, DRTL, STAR, operator, shareware, squelched, SEXP.
        const QList<std::pair<const char *, int>> users = {
            {"1001 USER Una 0010 [W2BN]", 0}, {"1001 USER Cat 0010 [CHAT]", 1},
            {"1001 USER Dia 0010 [DRTL]", 2}, {"1001 USER Sta 0010 [STAR]", 3},
            {"1001 USER Opa 0012 [STAR]", 4}, {"1001 USER Shw 0010 [SSHR]", 5},
            {"1001 USER Squ 0010 [CHAT]", 6}, {"1001 USER Bro 0010 [SEXP]", 7},
        };
        for (const auto &[line, icon] : users)
            t.conn->Receive(line);
        t.conn->Receive("1018 INFO \"Squ has been squelched.\"");
        MainWindow &w = t.w;
        w.resize(640, 600);
        QTRY_VERIFY(w.lstUser->viewport()->height() > 16 * int(users.size()));
        QCOMPARE(w.lstUser->count(), int(users.size()));
        const QImage shot = Viewport(w.lstUser);
        const QColor base = w.lstUser->palette().color(QPalette::Base);
        for (int row = 0; row < int(users.size()); ++row) {
            const QRect r = w.lstUser->visualItemRect(w.lstUser->item(row));
            QCOMPARE(r.height(), 16);
            // The icon as drawn on its own, on the list's background.
            QImage expected(kProductIconWidth, kProductIconHeight, QImage::Format_RGB32);
            expected.fill(base);
            {
                QPainter p(&expected);
                DrawProductIcon(p, users[row].second, 0, 0);
            }
            const QImage got =
                shot.copy(r.left(), r.top() + 1, kProductIconWidth, kProductIconHeight);
            QVERIFY2(got == expected, qPrintable(QStringLiteral("row %1").arg(row)));
            // The name starts at the 30-pixel indent.
            int firstInk = -1;
            for (int x = 0; x < r.width() && firstInk < 0; ++x)
                for (int y = r.top(); y <= r.bottom(); ++y)
                    if (x >= kProductIconWidth && QColor(shot.pixel(x, y)) != base) {
                        firstInk = x;
                        break;
                    }
            QVERIFY2(firstInk >= 30 && firstInk < 36, qPrintable(QString::number(firstInk)));
        }

        // Without ChatIcons: no icon, names at the left edge.
        t.form->ChatSettings().SetChatIcons(false);
        w.UserListRedraw();
        const QImage plain = Viewport(w.lstUser);
        const QRect r0 = w.lstUser->visualItemRect(w.lstUser->item(0));
        int firstInk = -1;
        for (int x = 0; x < 40 && firstInk < 0; ++x)
            for (int y = r0.top(); y <= r0.bottom(); ++y)
                if (QColor(plain.pixel(x, y)) != base) {
                    firstInk = x;
                    break;
                }
        QVERIFY2(firstInk >= 0 && firstInk < 4, qPrintable(QString::number(firstInk)));
    }

    void theEightIconsDifferFromEachOther() {
        QList<QImage> icons;
        for (int i = 0; i < kProductIconCount; ++i)
            icons << ProductIcon(i).toImage();
        for (int a = 0; a < icons.size(); ++a) {
            QCOMPARE(icons[a].size(), QSize(28, 14));
            for (int b = a + 1; b < icons.size(); ++b)
                QVERIFY2(icons[a] != icons[b], qPrintable(QStringLiteral("%1 %2").arg(a).arg(b)));
        }
        QCOMPARE(ProductIcon(99).toImage(), icons[0]); // out of range: unknown
    }

#ifdef VELMO_CHAT_SERVER
    void aSessionAgainstTheLocalServer() {
        QProcess server;
        server.start(QStringLiteral(VELMO_CHAT_SERVER),
                     {QStringLiteral("--port"), QStringLiteral("0")});
        QVERIFY(server.waitForStarted(5000));
        QVERIFY(server.waitForReadyRead(5000));
        const QByteArray port = server.readLine().trimmed();
        QVERIFY(!port.isEmpty());

        Window t(false); // the real connection
        t.ShowAndWait();
        MainWindow &w = t.w;
        t.form->SetServer("127.0.0.1:" + port.toStdString());
        QTest::mouseClick(w.btnConnect, Qt::LeftButton); // returns once connected
        QVERIFY(w.btnConnect->isChecked());
        QCOMPARE(w.statusPanel0->text(), QStringLiteral("VelmoChat Connected"));
        QVERIFY(w.btnLogon->isEnabled());
        QTest::mouseClick(w.btnLogon, Qt::LeftButton);
        QCOMPARE(w.statusPanel0->text(), QStringLiteral("VelmoChat Logged On"));
        QTRY_VERIFY_WITH_TIMEOUT(w.lstUser->count() == 1, 10000);
        QCOMPARE(w.lstUser->item(0)->text(), QStringLiteral("Guest"));
        QTRY_COMPARE(w.edChannel->text(), QStringLiteral("Chat (1)"));
        QVERIFY(w.btnSend->isEnabled());
        // The main window gets the keys back once the connecting dialog is gone.
        QTRY_VERIFY(w.edEntry->hasFocus());
        QTest::keyClicks(w.edEntry, QStringLiteral("gr"));
        w.edEntry->insert(QStringLiteral(u"\u00FC\u00DF dich"));
        QTest::keyClick(w.edEntry, Qt::Key_Return);
        QCOMPARE(LastLine(w.ChatScreen), QStringLiteral(u"<Guest> gr\u00FC\u00DF dich"));
        QVERIFY(w.edEntry->text().isEmpty());
        // The connect button again: disconnects.
        QTest::mouseClick(w.btnConnect, Qt::LeftButton);
        QVERIFY(!w.btnConnect->isChecked());
        QCOMPARE(LastLine(w.ChatScreen), QStringLiteral("Disconnected."));
        QCOMPARE(w.lstUser->count(), 0);
        server.terminate();
        server.waitForFinished(5000);
    }
#endif
};

QTEST_MAIN(MainWindowTest)
#include "MainWindow_test.moc"
