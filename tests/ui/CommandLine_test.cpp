// velmochat's command line: help, version and refused arguments are answered
// before any window toolkit starts, so they work without a display.
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

class CommandLineTest : public QObject {
    Q_OBJECT

    QString program_;

    struct Result {
        int code = -1;
        QString out, err;
    };

    Result Run(const QStringList &args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name)); // a window would fail to start
        p.setProcessEnvironment(env);
        p.start(program_, args);
        Result r;
        if (!p.waitForFinished(20000)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
        r.err = QString::fromLocal8Bit(p.readAllStandardError());
        return r;
    }

  private slots:
    void initTestCase() {
        program_ = QCoreApplication::applicationDirPath() + QStringLiteral("/velmochat");
        if (!QFileInfo(program_).isExecutable())
            QSKIP("velmochat is not built next to this test");
    }

    void helpAndVersion() {
        const Result help = Run({QStringLiteral("--help")});
        QCOMPARE(help.code, 0);
        QVERIFY2(help.out.startsWith(
                     QStringLiteral("Usage: velmochat [--server HOST[:PORT]] [CHATFILE]\n")),
                 qPrintable(help.out));
        const Result late =
            Run({QStringLiteral("--server"), QStringLiteral("h:1"), QStringLiteral("--help")});
        QCOMPARE(late.code, 0);
        const Result version = Run({QStringLiteral("--version")});
        QCOMPARE(version.code, 0);
        QCOMPARE(version.out, QStringLiteral("VelmoChat 4.00b\n"));
    }

    void refusedArguments_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("says");
        QTest::newRow("server without value")
            << QStringList{QStringLiteral("--server")} << QStringLiteral("--server needs a value");
        QTest::newRow("empty port")
            << QStringList{QStringLiteral("--server"), QStringLiteral("host:")}
            << QStringLiteral("bad server");
        QTest::newRow("port 0") << QStringList{QStringLiteral("--server=host:0")}
                                << QStringLiteral("bad server");
        QTest::newRow("port too big")
            << QStringList{QStringLiteral("--server"), QStringLiteral("host:65536")}
            << QStringLiteral("bad server");
        QTest::newRow("port not a number")
            << QStringList{QStringLiteral("--server"), QStringLiteral("host:61x2")}
            << QStringLiteral("bad server");
        QTest::newRow("no host") << QStringList{QStringLiteral("--server"), QStringLiteral(":6112")}
                                 << QStringLiteral("bad server");
        QTest::newRow("empty server")
            << QStringList{QStringLiteral("--server=")} << QStringLiteral("bad server");
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("--colour")} << QStringLiteral("unknown option --colour");
        QTest::newRow("two chat files")
            << QStringList{QStringLiteral("a.cht"), QStringLiteral("b.cht")}
            << QStringLiteral("only one chat file");
        QTest::newRow("empty chat file name")
            << QStringList{QString()} << QStringLiteral("the chat file name is empty");
    }
    void refusedArguments() {
        QFETCH(QStringList, args);
        QFETCH(QString, says);
        const Result r = Run(args);
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(says), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "CommandLine_test.moc"
