// velmochat --headless: the bot on a console, without a window toolkit.
#include "headless/Headless.h"

#include "client/ChatForm.h"
#include "headless/HeadlessBot.h"
#include "headless/HeadlessLog.h"
#include "headless/HeadlessSignals.h"
#include "headless/HeadlessView.h"
#include "platform/StandaloneLoop.h"

#include <csignal>
#include <cstdio>
#include <string>

int RunHeadless(const velmo::CommandLineOptions &options) {
    using namespace velmo;
    // A reader of our output that goes away must not end the bot (and lose
    // its unsaved settings): writes to it fail quietly instead.
    std::signal(SIGPIPE, SIG_IGN);

    StandaloneLoop loop(StandaloneLoop::ClockKind::Real);
    HeadlessLog log(stderr); // outlives the view that writes to it
    HeadlessView view(stdout, stderr, HeadlessView::ColorWanted(stdout));
    if (options.LogFile) {
        std::string error;
        if (!log.Open(*options.LogFile, error)) {
            view.Log(error);
            return 1;
        }
        view.SetLog(&log);
    }
    TfrmChat form(loop, view);
    HeadlessBot bot(loop, form, view, options);
    SignalWatcher signals(loop,
                          [&bot](int number) { bot.RequestStop(SignalWatcher::Name(number)); });
    if (!signals.Active()) {
        view.Log("cannot watch for stop signals: " + signals.Error());
        return 1;
    }
    return bot.Run();
}
