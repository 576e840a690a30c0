// velmochat: reads the command line once (client/CommandLine.h holds the
// options of both modes) and runs the window or, with --headless, the bot on
// a console. Help, version and bad arguments are answered before any window
// toolkit starts, so they need no display.
#include "client/CommandLine.h"
#include "headless/Headless.h"

#include <cstdio>
#include <string>
#include <vector>

#ifdef VELMO_WITH_GUI
#include "client/ChatForm.h"
#include "ui/main/AppIcon.h"
#include "ui/main/MainWindow.h"
#include "ui/platform/QtEventLoop.h"

#include <QApplication>
#endif

namespace {

#ifdef VELMO_WITH_GUI

int RunWindow(int argc, char **argv, const velmo::CommandLineOptions &options) {
    QApplication app(argc, argv);
    // No display name: Qt would append it to every window title on X11
    // ("Define Macros - VelmoChat"); the application and desktop file names
    // identify the program to the desktop.
    QApplication::setApplicationName(QStringLiteral("VelmoChat"));
    velmo::SetApplicationIdentity();
    velmo::QtEventLoop loop;
    velmo::MainWindow window;
    velmo::TfrmChat form(loop, window);
    window.SetForm(&form);
    // The first show reads the settings file and opens the last chat file, or
    // the one named here instead, as Open Chat File opens one.
    if (options.ChatFile)
        form.Files().StartChatFile = *options.ChatFile;
    window.show();
    if (options.Server)
        form.SetSessionServer(*options.Server); // never saved into the chat file
    const int rc = QApplication::exec();
    window.SetForm(nullptr);
    return rc;
}

#endif

} // namespace

int main(int argc, char **argv) {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const velmo::ParsedCommandLine parsed = velmo::ParseCommandLine(args);
    if (!parsed.Options) {
        std::fputs(parsed.Output.c_str(), stdout);
        std::fputs(parsed.Error.c_str(), stderr);
        std::fflush(stdout);
        return parsed.ExitCode;
    }
    if (parsed.Options->Mode == velmo::RunMode::Headless)
        return RunHeadless(*parsed.Options);
#ifdef VELMO_WITH_GUI
    return RunWindow(argc, argv, *parsed.Options);
#else
    std::fputs("velmochat: this build has no window; run it with --headless\n", stderr);
    return 2;
#endif
}
