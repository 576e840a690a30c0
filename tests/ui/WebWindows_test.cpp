// The main window's web side in Qt: Send URL against the local chat server
// with a second client receiving the whisper, the tool strip, the launch
// window, help and about.
#include "client/ChatForm.h"
#include "client/FakeConnection.h"
#include "client/FakeShell.h"
#include "platform/Version.h"
#include "support/LineClient.h"
#include "ui/ScreenRuns.h"
#include "ui/dialogs/Setup.h"
#include "ui/help/About.h"
#include "ui/help/Help.h"
#include "ui/main/ChatScreenWidget.h"
#include "ui/main/MainWindow.h"
#include "ui/platform/QtEventLoop.h"
#include "ui/web/ToolBar.h"
#include "ui/web/URL.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace velmo;
using velmo::test::LastLine;

namespace {

struct Window {
    explicit Window(bool fake = true) {
        TfrmChatOptions options;
        if (fake) {
            auto c = std::make_unique<test::FakeConnection>(loop);
            conn = c.get();
            options.Connection = std::move(c);
        }
        options.SettingsFile =
            QFile::encodeName(dir.filePath(QStringLiteral("VelmoChat.ini"))).toStdString();
        options.Desktop = &shell;
        form = std::make_unique<TfrmChat>(loop, w, std::move(options));
        w.SetForm(form.get());
    }
    ~Window() {
        w.SetForm(nullptr);
        form.reset();
    }
    void ShowAndWait() {
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }
    QTemporaryDir dir;
    QtEventLoop loop;
    test::FakeShell shell;
    MainWindow w;
    test::FakeConnection *conn = nullptr;
    std::unique_ptr<TfrmChat> form;
};

// Runs body on the next modal dialog of type T once it is up.
template <typename T> void WithNextModal(std::function<void(T *)> body) {
    QTimer::singleShot(0, [body] {
        for (int i = 0; i < 500; ++i) {
            if (auto *d = qobject_cast<T *>(QApplication::activeModalWidget())) {
                body(d);
                return;
            }
            QTest::qWait(10);
        }
        qWarning("no modal dialog came up");
    });
}

// The text of the next message box, closed with Ok.
void AnswerNextBox(QString *text) {
    WithNextModal<QMessageBox>([text](QMessageBox *box) {
        *text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
}

} // namespace

class WebWindowsTest : public QObject {
    Q_OBJECT

  private slots:
    void theWebItemsAreAvailable() {
        Window t;
        MainWindow &w = t.w;
        for (const char *name : {"Help1", "About1", "SendURL1", "SendURL2"})
            QVERIFY2(w.Action(QString::fromLatin1(name))->isEnabled(), name);
        for (QToolButton *b : {w.btnHelp, w.btnAbout, w.btnLaunch, w.btnMinimize, w.btnTools})
            QVERIFY2(w.IsAvailable(b->objectName()) && b->isEnabled(), qPrintable(b->objectName()));
    }

    void theSendDialogIsLaidOutAndStartsWithACopiedAddress() {
        QGuiApplication::clipboard()->setText(QStringLiteral("  https://example.org/page\n"));
        TfrmUrl dialog("Bob", nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Send URL to Bob"));
        QCOMPARE(dialog.Label1->text(), QStringLiteral("Send URL to Bob:"));
        QCOMPARE(dialog.lblUrl->text(),
                 QStringLiteral("Only users of VelmoChat 4 or above can receive URL's"));
        QVERIFY(dialog.lblUrl->font().bold() && dialog.lblUrl->font().italic());
        QCOMPARE(dialog.size(), QSize(446, 125));
        QCOMPARE(dialog.edURL->width(), 401);
        QCOMPARE(dialog.btnOK->text(), QStringLiteral("&Ok"));
        QVERIFY(dialog.btnOK->isDefault());
        QCOMPARE(dialog.btnCancel->text(), QStringLiteral("&Cancel"));
        QCOMPARE(dialog.edURL->text(), QStringLiteral("https://example.org/page"));

        // Anything but one web address leaves the field empty.
        QGuiApplication::clipboard()->setText(QStringLiteral("hello there"));
        TfrmUrl other("Bob", nullptr);
        QCOMPARE(other.edURL->text(), QString());
    }

    void sendUrlReachesAnotherClientAsAWhisper() {
        test::ChatServerProcess server;
        QVERIFY2(server.started(), server.error().c_str());

        Window t(false); // the real connection
        t.ShowAndWait();
        MainWindow &w = t.w;
        t.form->SetServer("127.0.0.1:" + std::to_string(server.port()));
        QTest::mouseClick(w.btnConnect, Qt::LeftButton);
        QVERIFY(w.btnConnect->isChecked());
        QTest::mouseClick(w.btnLogon, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(w.lstUser->count(), 1, 10000);

        test::LineClient ann(server.port());
        QVERIFY(ann.login("Ann"));
        QTRY_COMPARE_WITH_TIMEOUT(w.lstUser->count(), 2, 10000);
        w.lstUser->setCurrentRow(1);
        QCOMPARE(w.lstUser->item(1)->text(), QStringLiteral("Ann"));

        // First an address with a blank: refused in the dialog, which stays open.
        QGuiApplication::clipboard()->clear();
        QString refusal;
        bool stillOpen = false;
        WithNextModal<TfrmUrl>([&](TfrmUrl *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Send URL to Ann"));
            QCOMPARE(d->edURL->text(), QString());
            d->edURL->setText(QStringLiteral("http://a b.example/"));
            AnswerNextBox(&refusal);
            d->btnOK->click(); // returns once the box is closed
            stillOpen = d->isVisible();
            d->edURL->setText(QStringLiteral("example.com/a?b=1"));
            QTest::keyClick(d->edURL, Qt::Key_Return); // Ok is the default button
        });
        w.Action(QStringLiteral("SendURL1"))->trigger(); // returns when the dialog has closed
        QCOMPARE(refusal,
                 QStringLiteral("A web address cannot contain blanks or control characters."));
        QVERIFY(stillOpen);
        QCOMPARE(LastLine(w.ChatScreen), QStringLiteral("URL has been sent to Ann."));

        // Ann gets the peer URL line as a whisper from Guest.
        const auto whisper = ann.waitFor("1004 WHISPER Guest", 10000);
        QVERIFY2(whisper, ann.transcriptText().c_str());
        QVERIFY2(whisper->find("\"/url http://example.com/a?b=1\"") != std::string::npos,
                 whisper->c_str());
        QVERIFY(!ann.waitFor("a b.example", 300)); // the refused address never went out

        // The server's echo of our own line stays off the whisper screen.
        QTest::qWait(300);
        for (const std::string &line : w.WhisperScreen->Lines())
            QVERIFY2(line.find("/url") == std::string::npos, line.c_str());

        // Cancel sends nothing.
        WithNextModal<TfrmUrl>([](TfrmUrl *d) {
            d->edURL->setText(QStringLiteral("https://never.example/"));
            QTest::keyClick(d, Qt::Key_Escape);
        });
        w.Action(QStringLiteral("SendURL1"))->trigger();
        QVERIFY(!ann.waitFor("never.example", 500));
        QCOMPARE(LastLine(w.ChatScreen), QStringLiteral("URL has been sent to Ann."));
    }

    void theToolStripMinimisesAndComesBack() {
        Window t;
        t.ShowAndWait();
        MainWindow &w = t.w;
        QVERIFY(w.pnlTool->isVisible());
        QVERIFY(!w.btnTools->isVisible());
        QTest::mouseClick(w.btnMinimize, Qt::LeftButton);
        QCOMPARE(w.pnlButtons->height(), 19);
        QVERIFY(!w.pnlTool->isVisible());
        QVERIFY(!w.btnMinimize->isVisible());
        QVERIFY(w.btnTools->isVisible());
        QVERIFY(!t.form->ChatSettings().ShowToolBar());
        QTRY_VERIFY(w.edEntry->hasFocus());
        QTest::mouseClick(w.btnTools, Qt::LeftButton);
        QCOMPARE(w.pnlButtons->height(), 45);
        QVERIFY(w.pnlTool->isVisible());
        QVERIFY(w.btnMinimize->isVisible());
        QVERIFY(!w.btnTools->isVisible());
        QVERIFY(t.form->ChatSettings().ShowToolBar());
    }

    void theLaunchWindowHidesAfterEveryPicture() {
        Window t;
        t.ShowAndWait();
        MainWindow &w = t.w;
        TfrmToolBar *bar = w.frmToolBar;
        QVERIFY(!bar->isVisible());
        QTest::mouseClick(w.btnLaunch, Qt::LeftButton);
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->windowTitle(), QStringLiteral("Launch"));
        QCOMPARE(bar->size(), QSize(436, 58));
        QVERIFY(bar->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(bar->windowFlags().testFlag(Qt::Tool));
        QCOMPARE(bar->palette().color(QPalette::Window), QColor(0, 0, 0x80));
        int left = -1;
        for (QLabel *img : {bar->imgSC, bar->imgDiablo, bar->imgBlizzard, bar->imgBattlenet}) {
            QCOMPARE(img->size(), QSize(100, 50));
            QCOMPARE(img->cursor().shape(), Qt::PointingHandCursor);
            QCOMPARE(img->parentWidget()->size(), QSize(109, 57));
            QVERIFY(img->parentWidget()->x() > left);
            left = img->parentWidget()->x();
        }

        QTest::mouseClick(bar->imgBattlenet, Qt::LeftButton);
        QVERIFY(!bar->isVisible());
        QTest::mouseClick(w.btnLaunch, Qt::LeftButton);
        QTest::mouseClick(bar->imgBlizzard, Qt::LeftButton);
        QVERIFY(!bar->isVisible());
        QCOMPARE(t.shell.opened, (std::vector<std::string>{kServiceSite, kMakerSite}));

        // Nothing installed: nothing starts, no message, and the window hides.
        QTest::mouseClick(w.btnLaunch, Qt::LeftButton);
        QTest::mouseClick(bar->imgSC, Qt::LeftButton);
        QVERIFY(!bar->isVisible());
        QVERIFY(t.shell.started.empty());

        // An installed game under Wine.
        QFile reg(t.dir.filePath(QStringLiteral("registry.ini")));
        QVERIFY(reg.open(QIODevice::WriteOnly));
        reg.write("[SOFTWARE\\Blizzard Entertainment\\Starcraft\\]\nProgram=/g/StarCraft.exe\n");
        reg.close();
        t.shell.onPath = {"wine"};
        QTest::mouseClick(w.btnLaunch, Qt::LeftButton);
        QTest::mouseClick(bar->imgSC, Qt::LeftButton);
        QCOMPARE(t.shell.started,
                 (std::vector<std::vector<std::string>>{{"wine", "/g/StarCraft.exe"}}));

        // A missing Diablo program: the message, and the window is gone.
        reg.open(QIODevice::WriteOnly);
        reg.write("[SOFTWARE\\Blizzard Entertainment\\archives\\]\nDiabloInstall=/g/d/\n");
        reg.close();
        QTest::mouseClick(w.btnLaunch, Qt::LeftButton);
        QString message;
        AnswerNextBox(&message);
        QTest::mouseClick(bar->imgDiablo, Qt::LeftButton);
        QCOMPARE(message, QStringLiteral("Diablo was not found on your system"));
        QVERIFY(!bar->isVisible());
    }

    void connectedToOpensTheServicesSite() {
        Window t;
        t.ShowAndWait();
        MainWindow &w = t.w;
        t.conn->FakeConnect();
        t.form->btnLogonClick();
        QVERIFY(w.Label1->isVisible());
        QTest::mouseClick(w.Label1, Qt::LeftButton);
        QTest::mouseClick(w.Image1, Qt::LeftButton);
        QCOMPARE(t.shell.opened, (std::vector<std::string>{kServiceSite, kServiceSite}));
    }

    void helpOpensOnItsTopic() {
        Window t;
        t.ShowAndWait();
        MainWindow &w = t.w;
        // F1 from the main window: the main screen's text, no other box.
        QString heading;
        int shown = 0;
        WithNextModal<TfrmHelp>([&](TfrmHelp *h) {
            QCOMPARE(h->windowTitle(), QStringLiteral("Help"));
            QCOMPARE(h->size(), QSize(492, 353));
            for (QPlainTextEdit *m : h->Memo)
                shown += m->isHidden() ? 0 : 1;
            heading = h->ShownMemo()->toPlainText().section(QLatin1Char('\n'), 0, 0);
            QCOMPARE(h->ShownMemo()->objectName(), QStringLiteral("Memo1"));
            QCOMPARE(h->ShownMemo()->size(), QSize(457, 305));
            QVERIFY(h->ShownMemo()->isReadOnly());
            QCOMPARE(h->btnDone->text(), QStringLiteral("&Done"));
            QTest::keyClick(h, Qt::Key_Escape);
        });
        QTest::keyClick(w.edEntry, Qt::Key_F1);
        QCOMPARE(shown, 1);
        QCOMPARE(heading, QStringLiteral("Main Screen Help"));

        // The setup dialog's "C&hannel Op" page.
        WithNextModal<TfrmHelp>([&](TfrmHelp *h) {
            heading = h->ShownMemo()->toPlainText().section(QLatin1Char('\n'), 0, 0);
            QCOMPARE(h->ShownMemo()->objectName(), QStringLiteral("Memo6"));
            h->btnDone->click();
        });
        OpenHelp(&w, SetupPageHelpTopic("C&hannel Op"));
        QCOMPARE(heading, QStringLiteral("Setup Screen (Channel op) Help"));

        // Any other number: no box at all.
        TfrmHelp none(9);
        QVERIFY(!none.ShownMemo());
    }

    void theSetupDialogsHelpOpensOnThePageOnShow() {
        Window t;
        t.ShowAndWait();
        MainWindow &w = t.w;
        QStringList headings;
        WithNextModal<TfrmSetup>([&](TfrmSetup *d) {
            QVERIFY(d->btnHelp->isEnabled());
            QShortcut *f1 = nullptr;
            for (QShortcut *s : d->findChildren<QShortcut *>())
                if (s->key() == QKeySequence(Qt::Key_F1))
                    f1 = s;
            QVERIFY(f1);
            for (int page : {4, 0, 5}) {
                d->pcSetup->setCurrentIndex(page);
                WithNextModal<TfrmHelp>([&](TfrmHelp *h) {
                    headings << h->ShownMemo()->toPlainText().section(QLatin1Char('\n'), 0, 0);
                    h->btnDone->click();
                });
                if (page == 5)
                    d->btnHelp->click(); // returns once the help window is closed
                else
                    emit f1->activated(); // the dialog's F1
                QTRY_COMPARE(QApplication::activeModalWidget(), d);
            }
            QTest::keyClick(d, Qt::Key_Escape);
        });
        QTest::mouseClick(w.btnConfigure, Qt::LeftButton);
        QCOMPARE(headings, (QStringList{QStringLiteral("Setup Screen (Channel op) Help"),
                                        QStringLiteral("Setup Screen (connection) Help"),
                                        QStringLiteral("Setup Screen (Timers) Help")}));
    }

    void aboutShowsTheVersion() {
        Window t;
        t.ShowAndWait();
        MainWindow &w = t.w;
        QString version, title;
        QSize size;
        WithNextModal<TfrmAbout>([&](TfrmAbout *a) {
            version = a->Label4->text();
            title = a->windowTitle();
            size = a->size();
            QCOMPARE(a->btnDone->text(), QStringLiteral("&Exit"));
            QCOMPARE(a->palette().color(QPalette::Window), QColor(0, 0x80, 0x80));
            QTest::keyClick(a, Qt::Key_Escape);
        });
        w.Action(QStringLiteral("About1"))->trigger();
        QCOMPARE(version, QStringLiteral("Version 4.00b"));
        QCOMPARE(title, QStringLiteral("About VelmoChat"));
        QCOMPARE(size, QSize(492, 317));
    }

    // Not a test: with VELMO_SHOT_DIR set, run under an X server (xvfb-run,
    // QT_QPA_PLATFORM=xcb), it shows each window and saves a screenshot of the
    // screen there, for a look by eye.
    void screenshots() {
        const QString dir = qEnvironmentVariable("VELMO_SHOT_DIR");
        if (dir.isEmpty())
            QSKIP("VELMO_SHOT_DIR not set");
        const auto shot = [&](const char *name) {
            QTest::qWait(400);
            QProcess::execute(QStringLiteral("import"),
                              {QStringLiteral("-window"), QStringLiteral("root"),
                               QDir(dir).filePath(QString::fromLatin1(name))});
        };
        Window t;
        t.ShowAndWait();
        MainWindow &w = t.w;
        t.w.move(20, 20);
        t.conn->FakeConnect();
        t.form->btnLogonClick();
        shot("main.png");
        QTest::mouseClick(w.btnMinimize, Qt::LeftButton);
        shot("strip-minimised.png");
        QTest::mouseClick(w.btnTools, Qt::LeftButton);
        QTest::mouseClick(w.btnLaunch, Qt::LeftButton);
        shot("launch.png");
        w.frmToolBar->hide();
        for (int topic : {1, 2, 3}) {
            TfrmHelp help(topic, &w);
            help.show();
            shot(QStringLiteral("help%1.png").arg(topic).toLatin1().constData());
        }
        {
            TfrmAbout about(kProgramVersion, &w);
            about.show();
            shot("about.png");
        }
        QGuiApplication::clipboard()->setText(QStringLiteral("https://example.org/page"));
        TfrmUrl url("Bob", nullptr, &w);
        url.show();
        shot("url.png");
    }
};

QTEST_MAIN(WebWindowsTest)
#include "WebWindows_test.moc"
