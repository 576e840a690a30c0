// The main window's File menu and text-file dialog in Qt, over the real
// TfrmChat (offscreen): the items' enabled states, the keys F2, Ctrl+F2, F3,
// Ctrl+F3 and F10, the file dialogs' filters and default extensions, and the
// modal text-file dialog from btnText.
#include "client/ChatForm.h"
#include "client/FakeConnection.h"
#include "ui/main/ChatScreenWidget.h"
#include "ui/main/MainWindow.h"
#include "ui/main/TextFiles.h"
#include "ui/platform/QtEventLoop.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <fstream>
#include <functional>
#include <memory>

using namespace velmo;

namespace {

struct Window {
    Window() {
        TfrmChatOptions options;
        auto c = std::make_unique<test::FakeConnection>(loop);
        conn = c.get();
        options.Connection = std::move(c);
        options.SettingsFile = Bytes(dir.filePath(QStringLiteral("VelmoChat.ini")));
        form = std::make_unique<TfrmChat>(loop, w, std::move(options));
        w.SetForm(form.get());
    }
    ~Window() {
        w.SetForm(nullptr);
        form.reset();
    }
    static std::string Bytes(const QString &path) { return QFile::encodeName(path).toStdString(); }
    void ShowAndWait() {
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }
    // A key to the entry line once the window has the keys again (the menu's
    // shortcuts work in the active window only).
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(w.edEntry, key, modifiers);
    }
    // A menu item, chosen once the window has the keys again.
    void Trigger(const char *name) {
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.Action(QString::fromLatin1(name))->trigger();
    }
    void LogOn() {
        conn->FakeConnect();
        form->btnLogonClick();
    }
    QTemporaryDir dir;
    QtEventLoop loop;
    MainWindow w;
    test::FakeConnection *conn = nullptr;
    std::unique_ptr<TfrmChat> form;
};

// Runs handle on the next modal window of type T once it is up. The check
// runs from a timer without waiting inside it, so that a handler may itself
// open the next modal window and answers can be chained. Deleting the returned
// timer gives up; cleanup() gives up the ones left at the end of a test.
template <typename T> QPointer<QTimer> WhenModal(std::function<void(T *)> handle) {
    auto *timer = new QTimer(qApp);
    timer->setObjectName(QStringLiteral("modalAnswer"));
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, handle] {
        if (auto *m = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            handle(m);
        }
    });
    timer->start();
    return timer;
}

// What a file dialog was opened with.
struct DialogSeen {
    bool shown = false;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    QStringList filters;
    QString suffix;
    QString parent; // the object name of the window it was opened in front of
};

// Records the next file dialog and answers it with name (typed into it) or
// cancels it when name is empty.
QPointer<QTimer> AnswerFileDialog(DialogSeen *seen, const QString &name) {
    return WhenModal<QFileDialog>([seen, name](QFileDialog *d) {
        seen->shown = true;
        seen->mode = d->acceptMode();
        seen->fileMode = d->fileMode();
        seen->filters = d->nameFilters();
        seen->suffix = d->defaultSuffix();
        seen->parent = d->parentWidget() ? d->parentWidget()->objectName() : QString();
        if (name.isEmpty()) {
            d->reject();
            return;
        }
        // Typed, as a user would (selectFile leaves a focused name field alone).
        auto *edit = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!edit) {
            qWarning("the file dialog has no name field");
            d->reject();
            return;
        }
        edit->setText(name);
        static_cast<QDialog *>(d)->accept(); // QFileDialog's own accept: suffix, checks
        if (d->isVisible()) {
            qWarning("the file dialog refused %s", qPrintable(name));
            d->reject(); // rather than hang the test
        }
    });
}

void AnswerBox(QMessageBox::StandardButton button, QString *text) {
    WhenModal<QMessageBox>([button, text](QMessageBox *box) {
        *text = box->text();
        box->button(button)->click();
    });
}

} // namespace

class MainWindowFilesTest : public QObject {
    Q_OBJECT

  private slots:
    // An answer whose window never came up must not answer the next test's.
    void cleanup() {
        for (QTimer *timer : qApp->findChildren<QTimer *>(QStringLiteral("modalAnswer"),
                                                          Qt::FindDirectChildrenOnly))
            delete timer;
    }

    void fileItemsAlwaysTextDialogOnceLoggedOn() {
        Window t;
        MainWindow &w = t.w;
        const QStringList fileItems{QStringLiteral("New1"), QStringLiteral("SaveConfig1"),
                                    QStringLiteral("SaveAs1"), QStringLiteral("Open1"),
                                    QStringLiteral("OpenBatchFile1")};
        for (const QString &name :
             fileItems + QStringList{QStringLiteral("TextFile1"), QStringLiteral("btnText")})
            QVERIFY2(!w.UnavailableItems().contains(name), qPrintable(name));
        const auto expect = [&](bool loggedOn, const char *state) {
            for (const QString &name : fileItems)
                QVERIFY2(w.Action(name)->isEnabled(),
                         qPrintable(name + QLatin1Char(' ') + QLatin1String(state)));
            QVERIFY2(w.Action(QStringLiteral("TextFile1"))->isEnabled() == loggedOn, state);
            QVERIFY2(w.btnText->isEnabled() == loggedOn, state);
        };
        expect(false, "start");
        t.conn->FakeConnect();
        expect(false, "connected");
        t.form->btnLogonClick();
        expect(true, "logged on");
        t.conn->Disconnect();
        expect(false, "disconnected");
    }

    void saveWithoutChatFileOpensSaveAs() {
        Window t;
        t.ShowAndWait();
        QCOMPARE(t.form->Files().LastFile, std::string("ERROR"));

        // F2: the save dialog with the chat files' filter and extension.
        DialogSeen seen;
        AnswerFileDialog(&seen, t.dir.filePath(QStringLiteral("Mybot")));
        t.Key(Qt::Key_F2);
        QVERIFY(seen.shown);
        QCOMPARE(seen.mode, QFileDialog::AcceptSave);
        QCOMPARE(seen.filters, QStringList{QStringLiteral("Chat Files (*.cht)")});
        QCOMPARE(seen.suffix, QStringLiteral("cht"));
        QCOMPARE(seen.parent, QStringLiteral("frmChat"));
        // The default extension is added to the typed name.
        const QString saved = t.dir.filePath(QStringLiteral("Mybot.cht"));
        QVERIFY(QFileInfo::exists(saved));
        QCOMPARE(QFileInfo(saved).size(), qint64(8200));
        QCOMPARE(t.form->Files().LastFile, Window::Bytes(saved));
        QVERIFY(!t.form->Files().SettingsChanged);

        // Ctrl+F2 always asks; cancelled, nothing changes.
        DialogSeen again;
        AnswerFileDialog(&again, QString());
        t.Key(Qt::Key_F2, Qt::ControlModifier);
        QVERIFY(again.shown);
        QCOMPARE(again.mode, QFileDialog::AcceptSave);
        QCOMPARE(t.form->Files().LastFile, Window::Bytes(saved));

        // F2 with a chat file: no dialog.
        t.form->SetSettingsChanged();
        DialogSeen none;
        QPointer<QTimer> pending = AnswerFileDialog(&none, QString());
        t.Key(Qt::Key_F2);
        // A dialog would have run modally inside the key press, where the
        // watcher answers it, or would still be open now.
        delete pending.data();
        QVERIFY(!none.shown);
        for (QWidget *top : QApplication::topLevelWidgets())
            QVERIFY2(!(qobject_cast<QFileDialog *>(top) && top->isVisible()),
                     "a file dialog is open");
        QVERIFY(!t.form->Files().SettingsChanged);
    }

    void openChatFileShowsItInTheStatusBar() {
        Window t;
        t.ShowAndWait();
        MainWindow &w = t.w;
        // A chat file to open, saved by this window first.
        const QString file = t.dir.filePath(QStringLiteral("Bot.cht"));
        t.form->BotData().CustomUserList = {"Friend"};
        t.form->CustomUserListChanged();
        DialogSeen save;
        AnswerFileDialog(&save, file);
        t.Trigger("SaveAs1");
        QVERIFY(QFileInfo::exists(file));

        // New, answered Cancel at the question: nothing happens.
        t.form->SetSettingsChanged();
        QString question;
        AnswerBox(QMessageBox::Cancel, &question);
        t.Trigger("New1");
        QCOMPARE(question, QStringLiteral("Save changes to Chat file?"));
        QCOMPARE(w.lstDef->count(), 1);
        // No: the configuration is reset, panel 1 emptied.
        AnswerBox(QMessageBox::No, &question);
        t.Trigger("New1");
        QCOMPARE(w.lstDef->count(), 0);
        QVERIFY(w.statusPanel1->text().isEmpty());

        // F3: the open dialog takes existing chat files only.
        AnswerBox(QMessageBox::No, &question); // New left the configuration changed
        t.form->SetSettingsChanged();
        DialogSeen open;
        AnswerFileDialog(&open, file);
        t.Key(Qt::Key_F3);
        QVERIFY(open.shown);
        QCOMPARE(open.mode, QFileDialog::AcceptOpen);
        QCOMPARE(open.fileMode, QFileDialog::ExistingFile);
        QCOMPARE(open.filters, QStringList{QStringLiteral("Chat Files (*.cht)")});
        QCOMPARE(open.suffix, QStringLiteral("cht"));
        QCOMPARE(w.statusPanel1->text(), file);
        QCOMPARE(w.lstDef->count(), 1);
        QCOMPARE(w.lstDef->item(0)->text(), QStringLiteral("Friend"));
        QVERIFY(!t.form->Files().SettingsChanged);
    }

    void openTextFileLoadsWithoutPlaying() {
        Window t;
        t.ShowAndWait();
        const QString file = t.dir.filePath(QStringLiteral("lines.txt"));
        std::ofstream(Window::Bytes(file), std::ios::binary) << "one\r\ntwo\r\n";
        DialogSeen seen;
        AnswerFileDialog(&seen, file);
        t.Key(Qt::Key_F3, Qt::ControlModifier);
        QVERIFY(seen.shown);
        QCOMPARE(seen.fileMode, QFileDialog::ExistingFile);
        QCOMPARE(seen.filters, QStringList{QStringLiteral("Text Files (*.txt)")});
        QCOMPARE(seen.suffix, QStringLiteral("txt"));
        QCOMPARE(t.form->Player().BatchFile, Window::Bytes(file));
        QCOMPARE(t.form->Player().BatchLines.size(), size_t(2));
        QVERIFY(!t.form->Player().BatchPlaying);
    }

    void textDialogFromTheToolBarAndF10() {
        Window t;
        t.ShowAndWait();
        MainWindow &w = t.w;
        const QString file = t.dir.filePath(QStringLiteral("lines.txt"));
        std::ofstream(Window::Bytes(file), std::ios::binary) << "one\r\n";
        QVERIFY(t.form->Player().LoadTextFile(Window::Bytes(file)));
        t.form->Player().BatchUser = "Bob";
        t.LogOn();
        QVERIFY(w.btnText->isEnabled());

        // btnText: the modal dialog over the window's player; Escape closes it.
        QString shownFile, shownUser;
        bool modal = false, known = false;
        WhenModal<TfrmText>([&](TfrmText *d) {
            modal = d->isModal();
            known = w.frmText.data() == d;
            shownFile = d->edFile->text();
            shownUser = d->edUser->text();
            QTest::keyClick(d->edUser, Qt::Key_Escape);
        });
        QTest::mouseClick(w.btnText, Qt::LeftButton);
        QVERIFY(modal);
        QVERIFY(known);
        QCOMPARE(shownFile, file);
        QCOMPARE(shownUser, QStringLiteral("Bob"));
        QVERIFY(!w.frmText);

        // F10: the same dialog; its Load New runs the window's file dialog in
        // front of it, with the text files' filter and extension; Execute plays.
        const QString other = t.dir.filePath(QStringLiteral("other.txt"));
        std::ofstream(Window::Bytes(other), std::ios::binary) << "a\r\nb\r\n";
        DialogSeen seen;
        WhenModal<TfrmText>([&](TfrmText *d) {
            AnswerFileDialog(&seen, other);
            d->btnLoad->click();
            shownFile = d->edFile->text();
            d->btnExecute->click();
            d->BitBtn1->click();
        });
        t.Key(Qt::Key_F10);
        QVERIFY(seen.shown);
        QCOMPARE(seen.parent, QStringLiteral("frmText"));
        QCOMPARE(seen.filters, QStringList{QStringLiteral("Text Files (*.txt)")});
        QCOMPARE(seen.suffix, QStringLiteral("txt"));
        QCOMPARE(shownFile, other);
        QCOMPARE(t.form->Player().BatchFile, Window::Bytes(other));
        QVERIFY(t.form->Player().BatchPlaying);
        QVERIFY(!w.frmText);
        QCOMPARE(w.ChatScreen->Lines().back(), "Executing text file: " + Window::Bytes(other));
    }

    void closingTheWindowClosesTheTextDialog() {
        Window t;
        t.ShowAndWait();
        MainWindow &w = t.w;
        t.LogOn();
        QString question;
        bool closed = false;
        WhenModal<TfrmText>([&](TfrmText *) {
            AnswerBox(QMessageBox::No, &question);
            closed = w.close();
        });
        t.Trigger("TextFile1");
        QVERIFY(closed);
        QCOMPARE(question, QStringLiteral("Save changes to Chat file?"));
        QVERIFY(!w.frmText);
        QVERIFY(!w.isVisible());
    }
};

QTEST_MAIN(MainWindowFilesTest)
#include "MainWindowFiles_test.moc"
