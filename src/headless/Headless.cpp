// velmochat --headless: the bot on a console, without a window toolkit.
#include "headless/Headless.h"

#include "client/ChatForm.h"
#include "headless/HeadlessBot.h"
#include "headless/HeadlessSignals.h"
#include "headless/HeadlessView.h"
#include "platform/StandaloneLoop.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

int RunHeadless(int argc, char **argv) {
    using namespace velmo;
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const HeadlessArguments parsed = ParseHeadlessArguments(args);
    if (!parsed.Options) {
        std::fputs(parsed.Output.c_str(), stdout);
        std::fputs(parsed.Error.c_str(), stderr);
        std::fflush(stdout);
        return parsed.ExitCode;
    }

    // A reader of our output that goes away must not end the bot (and lose
    // its unsaved settings): writes to it fail quietly instead.
    std::signal(SIGPIPE, SIG_IGN);

    StandaloneLoop loop(StandaloneLoop::ClockKind::Real);
    HeadlessView view(stdout, stderr, HeadlessView::ColorWanted(stdout));
    TfrmChat form(loop, view);
    HeadlessBot bot(loop, form, view, *parsed.Options);
    SignalWatcher signals(loop,
                          [&bot](int number) { bot.RequestStop(SignalWatcher::Name(number)); });
    if (!signals.Active()) {
        view.Log("cannot watch for stop signals: " + signals.Error());
        return 1;
    }
    return bot.Run();
}
