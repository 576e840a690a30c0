// Shared by the configuration dialogs' Qt tests: a main window over the real
// TfrmChat with a stand-in connection, and answers to modal windows.
#pragma once

#include "client/ChatForm.h"
#include "client/FakeConnection.h"
#include "ui/main/MainWindow.h"
#include "ui/platform/QtEventLoop.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace velmo::test {

struct DialogWindow {
    // fake: a stand-in connection; false gives the real one.
    explicit DialogWindow(bool fake = true) {
        TfrmChatOptions options;
        if (fake) {
            auto c = std::make_unique<FakeConnection>(loop);
            conn = c.get();
            options.Connection = std::move(c);
        }
        options.SettingsFile = Bytes(dir.filePath(QStringLiteral("VelmoChat.ini")));
        form = std::make_unique<TfrmChat>(loop, w, std::move(options));
        w.SetForm(form.get());
    }
    ~DialogWindow() {
        w.SetForm(nullptr);
        form.reset();
    }
    static std::string Bytes(const QString &path) { return QFile::encodeName(path).toStdString(); }
    void ShowAndWait() {
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }
    QTemporaryDir dir;
    QtEventLoop loop;
    MainWindow w;
    FakeConnection *conn = nullptr;
    std::unique_ptr<TfrmChat> form;
};

// Runs handle on the next modal window of type T once it is up (from a timer,
// so that handle may itself open the next modal window). Deleting the returned
// timer gives up; DropModalAnswers gives up the ones left.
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

inline void DropModalAnswers() {
    for (QTimer *timer :
         qApp->findChildren<QTimer *>(QStringLiteral("modalAnswer"), Qt::FindDirectChildrenOnly))
        delete timer;
}

// Answers the next message box with button and keeps its text.
inline QPointer<QTimer> AnswerBox(QMessageBox::StandardButton button, QString *text) {
    return WhenModal<QMessageBox>([button, text](QMessageBox *box) {
        if (text)
            *text = box->text();
        box->button(button)->click();
    });
}

} // namespace velmo::test
