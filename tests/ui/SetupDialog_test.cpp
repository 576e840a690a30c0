// TfrmSetup through the main window (offscreen): F8 and btnConfigure open it;
// full round trips with Ok, Enter, Cancel, Esc and the close box, checked in
// the record and the lists.
#include "DialogTestSupport.h"

#include "client/ConfigHost.h"
#include "ui/dialogs/Setup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

using namespace velmo;
using namespace velmo::test;

namespace {

using Items = std::vector<std::string>;

QCheckBox *Option(TfrmSetup *d, SetupOption o) {
    return d->options[size_t(o)];
}

void Type(QLineEdit *e, const QString &text) {
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
}

} // namespace

class SetupDialogTest : public QObject {
    Q_OBJECT

    // Opens the dialog with F8 and lets act work on it.
    static void Open(DialogWindow &t, std::function<void(TfrmSetup *)> act) {
        WhenModal<TfrmSetup>([act](TfrmSetup *d) {
            // A loaded machine can take seconds to activate the dialog.
            (void)QTest::qWaitForWindowActive(d, 30000);
            act(d);
            if (d->isVisible()) // a failed check inside act: do not hang
                d->reject();
        });
        QVERIFY(QTest::qWaitForWindowActive(&t.w));
        QTest::keyClick(t.w.edEntry, Qt::Key_F8);
    }

  private slots:
    void cleanup() { DropModalAnswers(); }

    void opensWithItsPagesAndDefaults() {
        DialogWindow t;
        t.ShowAndWait();
        QVERIFY(t.w.btnConfigure->isEnabled());
        QVERIFY(t.w.Action(QStringLiteral("ChatConfiguration1"))->isEnabled());
        QStringList tabs, servers, actions;
        QString title, server, name, password;
        int page = -1, delay = 0, action = -1, serverCount = 0, special = -1;
        bool editable = false, helpEnabled = false, pics = false, hint = false, url = false,
             doResponse = true, channelHidden = false;
        Open(t, [&](TfrmSetup *d) {
            title = d->windowTitle();
            for (int i = 0; i < d->pcSetup->count(); ++i)
                tabs << d->pcSetup->tabText(i);
            page = d->pcSetup->currentIndex();
            serverCount = d->cbServer->count();
            for (int i = 0; i < 3; ++i)
                servers << d->cbServer->itemText(i);
            editable = d->cbServer->isEditable();
            server = d->cbServer->currentText();
            name = d->edName->text();
            password = d->edPassword->text();
            channelHidden = !d->edChannel->isVisibleTo(d);
            for (int i = 0; i < d->cmDouble->count(); ++i)
                actions << d->cmDouble->itemText(i);
            action = d->cmDouble->currentIndex();
            delay = d->seDelay->value();
            special = d->cmSpecial->currentIndex();
            helpEnabled = d->btnHelp->isEnabled();
            pics = Option(d, SetupOption::ChatIcons)->isChecked();
            hint = Option(d, SetupOption::ShowHints)->isChecked();
            url = Option(d, SetupOption::AcceptUrls)->isChecked();
            doResponse = Option(d, SetupOption::DoResponse)->isChecked();
            QTest::keyClick(d->edName, Qt::Key_Escape);
        });
        QCOMPARE(title, QStringLiteral("Chat Setup"));
        QCOMPARE(tabs,
                 (QStringList{QStringLiteral("&Connection"), QStringLiteral("&General Options"),
                              QStringLiteral("&Responses"), QStringLiteral("&User Join/Special"),
                              QStringLiteral("C&hannel Op"), QStringLiteral("&Timers")}));
        QCOMPARE(page, 0);
        QCOMPARE(serverCount, 14);
        QCOMPARE(servers,
                 (QStringList{QStringLiteral("useast.battle.net"),
                              QStringLiteral("uswest.battle.net"), QStringLiteral("127.0.0.1")}));
        QVERIFY(editable);
        QCOMPARE(server, QStringLiteral("useast.battle.net"));
        QCOMPARE(name, QStringLiteral("anonymous"));
        QCOMPARE(password, QStringLiteral("kelsu")); // shown as typed
        QVERIFY(channelHidden);
        QCOMPARE(actions.size(), 6);
        QCOMPARE(actions.front(), QStringLiteral("Squelch user"));
        QCOMPARE(actions.back(), QStringLiteral("Open whisper window"));
        QCOMPARE(action, 0);
        QCOMPARE(delay, 4);
        QCOMPARE(special, 0);
        QVERIFY(helpEnabled);
        QVERIFY(pics && hint && url && !doResponse);
    }

    void okCommitsTheWholeConfiguration() {
        DialogWindow t;
        t.ShowAndWait();
        t.form->ChatSettings().SetTextFileDelay(45);
        t.form->Files().SettingsChanged = false;
        int shownDelay = 0;
        QString capsShown;
        Open(t, [&](TfrmSetup *d) {
            shownDelay = d->seDelay->value();
            Type(d->edName, QStringLiteral("Velmo"));
            Type(d->edPassword, QStringLiteral("pw"));
            Type(d->cbServer->lineEdit(), QStringLiteral("127.0.0.1:6200"));
            const auto &owners = d->families[size_t(SetupFamily::Owners)];
            QTest::mouseClick(owners.add, Qt::LeftButton);
            QCOMPARE(d->focusWidget(), static_cast<QWidget *>(owners.key));
            owners.key->selectAll();
            QTest::keyClicks(owners.key, QStringLiteral("Boss"));

            d->pcSetup->setCurrentIndex(1);
            Option(d, SetupOption::DoResponse)->click();
            Option(d, SetupOption::ShowHints)->click();
            d->cmDouble->setCurrentIndex(3);
            d->cmDouble->activated(3);

            d->pcSetup->setCurrentIndex(2);
            Option(d, SetupOption::RespondToPhrases)->click();
            const auto &phrases = d->families[size_t(SetupFamily::Phrases)];
            QTest::mouseClick(phrases.add, Qt::LeftButton);
            Type(phrases.key, QStringLiteral("hello"));
            Type(phrases.responses[0], QStringLiteral("Hi <user>!"));
            QCOMPARE(phrases.list->item(0)->text(), QStringLiteral("hello"));

            d->pcSetup->setCurrentIndex(3);
            d->cmSpecial->setCurrentIndex(1);
            d->cmSpecial->activated(1);
            capsShown = d->edsr[0]->text();
            d->cbRespond->click();
            Type(d->edsr[0], QStringLiteral("No shouting"));

            d->pcSetup->setCurrentIndex(5);
            QTest::mouseClick(d->btnTimeAdd, Qt::LeftButton);
            QCOMPARE(d->lstInterval->item(0)->text(), QStringLiteral("10"));
            QCOMPARE(d->seTimer->value(), 10);
            Type(d->edTime, QStringLiteral("Welcome all"));
            d->seTimer->setValue(120);
            QCOMPARE(d->lstInterval->item(0)->text(), QStringLiteral("120"));

            d->pcSetup->setCurrentIndex(0);
            QTest::keyClick(d->edName, Qt::Key_Return); // the default button
        });
        QCOMPARE(shownDelay, 30);
        QCOMPARE(capsShown, QString());
        const TChatSettings &s = t.form->ChatSettings();
        const TBotData &b = t.form->BotData();
        QCOMPARE(s.UserName(), std::string("Velmo"));
        QCOMPARE(s.Password(), std::string("pw"));
        QCOMPARE(s.Server(), std::string("127.0.0.1:6200"));
        QCOMPARE(t.form->bcChat().UserName, std::string("Velmo"));
        QCOMPARE(t.form->ChatInterface().Address, std::string("127.0.0.1"));
        QCOMPARE(int(t.form->ChatInterface().Port), 6200);
        QCOMPARE(b.OwnerList, Items{"Boss"});
        QVERIFY(s.DoResponse());
        QVERIFY(!s.ShowHints());
        QCOMPARE(int(s.DoubleClickAction()), 3);
        QCOMPARE(s.TextFileDelay(), 30);
        QVERIFY(s.RespondToPhrases());
        QCOMPARE(b.PhraseList, Items{"hello"});
        QCOMPARE(b.PhraseResponses[0], Items{"Hi <user>!"});
        QCOMPARE(b.PhraseResponses[1], Items{"New Response 2"});
        QVERIFY(s.RespondToCaps());
        QCOMPARE(s.SpecialResponse(TChatSettings::kCapsGroup, 0), std::string("No shouting"));
        QCOMPARE(b.TimerPhraseList, Items{"Welcome all"});
        QCOMPARE(b.TimerIntervalList, Items{"120"});
        QCOMPARE(b.JoinUserList, Items{"ANY USER"});
        QVERIFY(t.form->Files().SettingsChanged);
    }

    void cancelEscAndTheCloseBox() {
        enum How { CancelButton, Esc, CloseBox };
        for (const How how : {CancelButton, Esc, CloseBox}) {
            DialogWindow t;
            t.ShowAndWait();
            t.form->BotData().OwnerList = {"Boss"};
            t.form->Files().SettingsChanged = false;
            Open(t, [how](TfrmSetup *d) {
                QTest::mouseClick(d->families[size_t(SetupFamily::Owners)].add, Qt::LeftButton);
                Type(d->edName, QStringLiteral("Other"));
                d->pcSetup->setCurrentIndex(2);
                QTest::mouseClick(d->families[size_t(SetupFamily::Phrases)].add, Qt::LeftButton);
                d->pcSetup->setCurrentIndex(3);
                Type(d->edsr[1], QStringLiteral("Stop the @@@"));
                if (how == CancelButton)
                    QTest::mouseClick(d->btnCancel, Qt::LeftButton);
                else if (how == Esc)
                    QTest::keyClick(d->edsr[1], Qt::Key_Escape);
                else
                    d->close();
            });
            const TBotData &b = t.form->BotData();
            const TChatSettings &s = t.form->ChatSettings();
            // In place, and the key lists: kept whatever closed the dialog.
            QCOMPARE(b.PhraseList, Items{"New Phrase"});
            QCOMPARE(b.PhraseResponses[2], Items{"New Response 3"});
            QCOMPARE(s.SpecialResponse(TChatSettings::kAtSignsGroup, 1),
                     std::string("Stop the @@@"));
            QVERIFY(t.form->Files().SettingsChanged);
            if (how == CloseBox) {
                QCOMPARE(b.OwnerList, (Items{"Boss", "New Owner"}));
                QCOMPARE(s.UserName(), std::string("Other"));
            } else {
                QCOMPARE(b.OwnerList, Items{"Boss"});
                QCOMPARE(s.UserName(), std::string("anonymous"));
                QCOMPARE(t.form->bcChat().UserName, std::string("Guest"));
            }
        }
    }

    void clearAsksAndTypedTextIsCutBetweenCharacters() {
        DialogWindow t;
        t.ShowAndWait();
        t.form->BotData().NoBanList = {"Ann", "Bob"};
        QString question;
        Open(t, [&](TfrmSetup *d) {
            d->pcSetup->setCurrentIndex(4);
            AnswerBox(QMessageBox::Yes, &question);
            QTest::mouseClick(d->families[size_t(SetupFamily::NoBan)].clear, Qt::LeftButton);
            QCOMPARE(d->families[size_t(SetupFamily::NoBan)].list->count(), 0);
            d->pcSetup->setCurrentIndex(0);
            d->edName->setFocus();
            d->edName->selectAll();
            d->edName->insert(QString(200, QChar(0xE9))); // 400 bytes of UTF-8
            QTest::mouseClick(d->btnClose, Qt::LeftButton);
        });
        QCOMPARE(question, QStringLiteral("Clear all users from ban exception list?"));
        QVERIFY(t.form->BotData().NoBanList.empty());
        std::string expected;
        for (int i = 0; i < 127; ++i)
            expected += "\xC3\xA9";
        QCOMPARE(t.form->ChatSettings().UserName(), expected);
    }

    void tabRunsInReadingOrder() {
        DialogWindow t;
        t.ShowAndWait();
        QStringList connection, timers;
        // Tab from a control, steps times; the names of the controls passed.
        const auto walk = [](TfrmSetup *d, QWidget *from, int steps) {
            QStringList names;
            d->activateWindow();
            (void)QTest::qWaitForWindowActive(d, 30000);
            from->setFocus(Qt::TabFocusReason);
            for (int i = 0; i < steps; ++i) {
                QWidget *focus = d->focusWidget();
                QWidget *f = focus;
                if (f && f->parentWidget() == d->cbServer)
                    f = d->cbServer; // the combo box's own line edit
                names << (f ? f->objectName() : QStringLiteral("-"));
                if (!focus)
                    break;
                QTest::keyClick(focus, Qt::Key_Tab);
            }
            return names;
        };
        Open(t, [&](TfrmSetup *d) {
            connection = walk(d, d->edName, 8);
            d->pcSetup->setCurrentIndex(5);
            timers = walk(d, d->options[size_t(SetupOption::DoTimer)], 9);
            d->reject();
        });
        QCOMPARE(connection,
                 (QStringList{QStringLiteral("edName"), QStringLiteral("edPassword"),
                              QStringLiteral("cbServer"), QStringLiteral("lstOwner"),
                              QStringLiteral("edOwner"), QStringLiteral("btnAddOwner"),
                              QStringLiteral("btnDeleteOwner"), QStringLiteral("btnClearOwner")}));
        // lstInterval is no tab stop; "&Help" (wired in the program's window) is.
        QCOMPARE(timers, (QStringList{QStringLiteral("cbDoTimer"), QStringLiteral("lstTimePhrase"),
                                      QStringLiteral("edTime"), QStringLiteral("seTimer"),
                                      QStringLiteral("btnTimeAdd"), QStringLiteral("btnTimeDelete"),
                                      QStringLiteral("btnTimeClear"), QStringLiteral("btnHelp"),
                                      QStringLiteral("btnCancel")}));
    }

    void helpOpensThePagesTopicOnceItIsWired() {
        DialogWindow t;
        TfrmChatConfigHost host(*t.form);
        SetupModel model(host);
        TfrmSetup d(model, &t.w);
        QVERIFY(!d.btnHelp->isEnabled());
        QList<int> topics;
        d.SetHelp([&topics](int topic) { topics << topic; });
        QVERIFY(d.btnHelp->isEnabled());
        d.pcSetup->setCurrentIndex(3);
        d.btnHelp->click();
        d.pcSetup->setCurrentIndex(5);
        d.btnHelp->click();
        QCOMPARE(topics, (QList<int>{5, 7}));
        QVERIFY(!model.Closed()); // the dialog stays open
    }

    void thePasswordNeverReachesALog() {
        static QStringList messages;
        messages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &m) { messages << m; });
        DialogWindow t;
        t.ShowAndWait();
        Open(t, [](TfrmSetup *d) {
            Type(d->edPassword, QStringLiteral("Zq7-secret"));
            QCOMPARE(d->edPassword->echoMode(), QLineEdit::Normal); // shown as typed
            d->btnClose->click();
        });
        t.form->WriteLine(ScreenId::ChatScreen, "after the setup", 0);
        qInstallMessageHandler(previous);
        QCOMPARE(t.form->bcChat().Password, std::string("Zq7-secret"));
        for (const QString &m : std::as_const(messages))
            QVERIFY2(!m.contains(QStringLiteral("Zq7-secret")), qPrintable(m));
        for (const std::string &line : t.w.ScreenLines(ScreenId::ChatScreen))
            QVERIFY(line.find("Zq7-secret") == std::string::npos);
    }

    // With VELMO_SHOT_DIR set, every page is saved there as a picture.
    void pictures() {
        const QByteArray dir = qgetenv("VELMO_SHOT_DIR");
        if (dir.isEmpty())
            QSKIP("VELMO_SHOT_DIR not set");
        DialogWindow t;
        t.w.show(); // under a plain X server nothing becomes active
        WhenModal<TfrmSetup>([dir](TfrmSetup *d) {
            QTest::qWait(200);
            if (qEnvironmentVariableIsSet("VELMO_SHOT_ROOT"))
                QProcess::execute(
                    QStringLiteral("import"),
                    {QStringLiteral("-window"), QStringLiteral("root"),
                     QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("root.png"))});
            for (int i = 0; i < d->pcSetup->count(); ++i) {
                d->pcSetup->setCurrentIndex(i);
                QTest::qWait(50);
                d->grab().save(QDir(QString::fromLocal8Bit(dir))
                                   .filePath(QStringLiteral("setup%1.png").arg(i)));
            }
            d->reject();
        });
        t.w.btnConfigureClick();
    }
};

QTEST_MAIN(SetupDialogTest)
#include "SetupDialog_test.moc"
