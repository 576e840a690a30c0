// TfrmChannel through the main window's SelectChannel (offscreen): opening,
// typing, Enter, Esc, the close box, double-click, and the list's buttons.
#include "DialogTestSupport.h"

#include "ui/dialogs/Channel.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>

using namespace velmo;
using namespace velmo::test;

class ChannelDialogTest : public QObject {
    Q_OBJECT

    // Runs SelectChannel with start and lets act work on the dialog.
    static bool Select(DialogWindow &t, std::string &channel,
                       std::function<void(TfrmChannel *)> act) {
        WhenModal<TfrmChannel>([act](TfrmChannel *d) {
            // A loaded machine can take seconds to activate the dialog and
            // give its field the focus; act sees the dialog as a user would.
            (void)QTest::qWaitForWindowActive(d, 30000);
            (void)QTest::qWaitFor([d] { return d->isAncestorOf(QApplication::focusWidget()); },
                                  30000);
            act(d);
            if (d->isVisible()) // a failed check inside act: do not hang
                d->reject();
        });
        return t.w.SelectChannel(channel);
    }

  private slots:
    void cleanup() { DropModalAnswers(); }

    void opensOnTheListedEntryAndEnterConfirmsTheTypedName() {
        DialogWindow t;
        t.ShowAndWait();
        t.form->Files().SettingsChanged = false;
        std::string channel = "tRADING pOST";
        QString title, field, hint;
        int row = -1, count = 0;
        bool focused = false, allSelected = false;
        const bool ok = Select(t, channel, [&](TfrmChannel *d) {
            title = d->windowTitle();
            row = d->lstChannel->currentRow();
            count = d->lstChannel->count();
            field = d->edChannel->text();
            focused = d->edChannel->hasFocus();
            allSelected = d->edChannel->selectedText() == d->edChannel->text();
            hint = d->btnAdd->toolTip();
            QTest::keyClicks(d->edChannel, QStringLiteral("Caf"));
            d->edChannel->insert(QStringLiteral(u"\u00e9 Chat")); // as pasted
            QTest::keyClick(d->edChannel, Qt::Key_Return);
        });
        QCOMPARE(title, QStringLiteral("Select Channel"));
        QCOMPARE(count, 19); // the default channels
        QCOMPARE(row, 6);
        QCOMPARE(field, QStringLiteral("Trading Post"));
        QVERIFY(focused);
        QVERIFY(allSelected);
        QCOMPARE(hint, QStringLiteral("Click to add channel to list"));
        QVERIFY(ok);
        QCOMPARE(channel, std::string("Caf\xC3\xA9 Chat"));
        QCOMPARE(t.form->BotData().ChannelList.size(), size_t(19));
        QVERIFY(!t.form->Files().SettingsChanged);
    }

    void escAndTheCloseBoxLeaveTheChannel() {
        for (const bool closeBox : {false, true}) {
            DialogWindow t;
            t.ShowAndWait();
            std::string channel = "Town Square";
            const bool ok = Select(t, channel, [closeBox](TfrmChannel *d) {
                QTest::keyClicks(d->edChannel, QStringLiteral("Elsewhere"));
                if (closeBox)
                    d->close();
                else
                    QTest::keyClick(d->edChannel, Qt::Key_Escape);
            });
            QVERIFY(!ok);
            QCOMPARE(channel, std::string("Town Square"));
        }
    }

    void doubleClickConfirmsTheEntry() {
        DialogWindow t;
        t.ShowAndWait();
        std::string channel;
        const bool ok = Select(t, channel, [](TfrmChannel *d) {
            QListWidget *l = d->lstChannel;
            const QRect r = l->visualItemRect(l->item(2));
            QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, r.center());
        });
        QVERIFY(ok);
        QCOMPARE(channel, std::string("Beginners Only"));
    }

    void addDeleteAndClearKeepTheirChangesAfterCancel() {
        DialogWindow t;
        t.ShowAndWait();
        t.form->BotData().ChannelList = {"Alpha", "Beta"};
        t.form->Files().SettingsChanged = false;
        std::string channel = "Beta";
        QString question;
        QStringList afterAdd, afterDelete;
        const bool ok = Select(t, channel, [&](TfrmChannel *d) {
            d->edChannel->selectAll();
            QTest::keyClicks(d->edChannel, QStringLiteral("alpha")); // there already
            QTest::mouseClick(d->btnAdd, Qt::LeftButton);
            d->edChannel->selectAll();
            QTest::keyClicks(d->edChannel, QStringLiteral("Gamma"));
            QTest::mouseClick(d->btnAdd, Qt::LeftButton);
            for (int i = 0; i < d->lstChannel->count(); ++i)
                afterAdd << d->lstChannel->item(i)->text();
            // Delete the selected "Beta", answering Yes.
            AnswerBox(QMessageBox::Yes, &question);
            QTest::mouseClick(d->btnDelete, Qt::LeftButton);
            for (int i = 0; i < d->lstChannel->count(); ++i)
                afterDelete << d->lstChannel->item(i)->text();
            // Nothing selected now: Clear does nothing.
            QTest::mouseClick(d->btnClear, Qt::LeftButton);
            QTest::mouseClick(d->btnCancel, Qt::LeftButton);
        });
        QVERIFY(!ok);
        QCOMPARE(channel, std::string("Beta"));
        QCOMPARE(afterAdd, (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta"),
                                        QStringLiteral("Gamma")}));
        QCOMPARE(question, QStringLiteral("Delete channel Beta?"));
        QCOMPARE(afterDelete, (QStringList{QStringLiteral("Alpha"), QStringLiteral("Gamma")}));
        QCOMPARE(t.form->BotData().ChannelList, (std::vector<std::string>{"Alpha", "Gamma"}));
        QVERIFY(t.form->Files().SettingsChanged);
    }

    void f6JoinsAndF7ListsTheChosenChannel() {
        DialogWindow t;
        t.ShowAndWait();
        t.conn->FakeConnect();
        t.form->btnLogonClick();
        t.form->CurrentChannel = "trading post";
        struct Case {
            Qt::Key key;
            const char *sent;
        };
        for (const Case &c :
             {Case{Qt::Key_F6, "/join Trading Post\r"}, Case{Qt::Key_F7, "/who Trading Post\r"}}) {
            t.conn->sent.clear();
            QString field;
            WhenModal<TfrmChannel>([&field](TfrmChannel *d) {
                field = d->edChannel->text();
                QTest::keyClick(d->lstChannel, Qt::Key_Return);
            });
            QVERIFY(QTest::qWaitForWindowActive(&t.w));
            QTest::keyClick(t.w.edEntry, c.key);
            QCOMPARE(field, QStringLiteral("Trading Post"));
            QTRY_VERIFY(!t.conn->sent.empty());
            QCOMPARE(t.conn->sent.back(), std::string(c.sent));
        }
        // Cancelled: nothing is sent.
        t.conn->sent.clear();
        WhenModal<TfrmChannel>([](TfrmChannel *d) { d->close(); });
        QVERIFY(QTest::qWaitForWindowActive(&t.w));
        QTest::keyClick(t.w.edEntry, Qt::Key_F6);
        QTest::qWait(50);
        QVERIFY(t.conn->sent.empty());
    }

    // With VELMO_SHOT_DIR set, the dialog is saved there as a picture.
    void pictures() {
        const QByteArray dir = qgetenv("VELMO_SHOT_DIR");
        if (dir.isEmpty())
            QSKIP("VELMO_SHOT_DIR not set");
        DialogWindow t;
        t.w.show(); // under a plain X server nothing becomes active
        WhenModal<TfrmChannel>([dir](TfrmChannel *d) {
            QTest::qWait(200);
            d->grab().save(
                QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("ChannelDialog.png")));
            d->reject();
        });
        std::string channel = "Town Square";
        t.w.SelectChannel(channel);
    }
};

QTEST_MAIN(ChannelDialogTest)
#include "ChannelDialog_test.moc"
