// velmochat --headless: the bot on a console, without a window toolkit.
#include "headless/Headless.h"

#include "client/ChatForm.h"
#include "headless/HeadlessBot.h"
#include "headless/HeadlessSignals.h"
#include "headless/HeadlessView.h"
#include "platform/StandaloneLoop.h"

#include <csignal>
#include <cstdio>

int RunHeadless(const velmo::CommandLineOptions &options) {
    using namespace velmo;
    // A reader of our output that goes away must not end the bot (and lose
    // its unsaved settings): writes to it fail quietly instead.
    std::signal(SIGPIPE, SIG_IGN);

    StandaloneLoop loop(StandaloneLoop::ClockKind::Real);
    HeadlessView view(stdout, stderr, HeadlessView::ColorWanted(stdout));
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
