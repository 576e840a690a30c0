// velmochat [--server HOST[:PORT]] [CHATFILE]
// velmochat --headless ...
#include "headless/Headless.h"
#include "headless/HeadlessBot.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#ifdef VELMO_WITH_GUI
#include "client/ChatForm.h"
#include "ui/main/AppIcon.h"
#include "ui/main/MainWindow.h"
#include "ui/platform/QtEventLoop.h"

#include <QApplication>
#endif

namespace {

constexpr const char *kUsage =
    "Usage: velmochat [--server HOST[:PORT]] [CHATFILE]\n"
    "       velmochat --headless ...\n"
    "\n"
    "A chat client and chat bot for the Battle.net chat protocol.\n"
    "\n"
    "  --server HOST[:PORT]  the chat server to connect to (port 6112 when none\n"
    "                        is given); overrides the chat file's server\n"
    "  CHATFILE              a chat file (.cht) to load instead of the last one\n"
    "  --headless            run the bot without a window (see --headless --help)\n"
    "  --help                show this help and exit\n"
    "  --version             show the version and exit\n";

struct Options {
    std::optional<std::string> server;
    std::optional<std::string> chatFile;
};

// Returns an exit code when the program should stop here.
std::optional<int> ParseArguments(int argc, char **argv, Options &options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::puts("VelmoChat 4.00b");
            return 0;
        }
        std::string server;
        if (arg == "--server") {
            if (i + 1 >= argc) {
                std::fputs("velmochat: --server needs a value HOST[:PORT]\n", stderr);
                return 2;
            }
            server = argv[++i];
        } else if (arg.rfind("--server=", 0) == 0) {
            server = arg.substr(9);
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "velmochat: unknown option %s\n%s", arg.c_str(), kUsage);
            return 2;
        } else {
            if (arg.empty()) {
                std::fprintf(stderr, "velmochat: the chat file name is empty\n%s", kUsage);
                return 2;
            }
            if (options.chatFile) {
                std::fprintf(stderr, "velmochat: only one chat file may be given\n%s", kUsage);
                return 2;
            }
            options.chatFile = arg;
            continue;
        }
        if (!velmo::ValidServerArgument(server)) {
            std::fprintf(stderr, "velmochat: bad server \"%s\" (HOST or HOST:PORT, port 1-65535)\n",
                         server.c_str());
            return 2;
        }
        options.server = server;
    }
    return std::nullopt;
}

#ifdef VELMO_WITH_GUI

int RunWindow(int argc, char **argv, const Options &options) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VelmoChat"));
    QApplication::setApplicationDisplayName(QStringLiteral("VelmoChat"));
    velmo::SetApplicationIdentity();
    velmo::QtEventLoop loop;
    velmo::MainWindow window;
    velmo::TfrmChat form(loop, window);
    window.SetForm(&form);
    // The first show reads the settings file and opens the last chat file, or
    // the one named here instead, as Open Chat File opens one.
    if (options.chatFile)
        form.Files().StartChatFile = *options.chatFile;
    window.show();
    if (options.server)
        form.SetServer(*options.server);
    const int rc = QApplication::exec();
    window.SetForm(nullptr);
    return rc;
}

#endif

} // namespace

int main(int argc, char **argv) {
    // Headless runs need no display: decide before any window toolkit starts.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--headless") == 0)
            return RunHeadless(argc, argv);
    Options options;
    if (const std::optional<int> rc = ParseArguments(argc, argv, options))
        return *rc;
#ifdef VELMO_WITH_GUI
    return RunWindow(argc, argv, options);
#else
    std::fputs("velmochat: this build has no window; run it with --headless\n", stderr);
    return 2;
#endif
}
