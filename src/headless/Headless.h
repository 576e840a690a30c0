// The program without a window: `velmochat --headless ...` runs the bot on a
// console. main() parses the command line and calls this before anything of
// the window toolkit exists, so no display is needed.
#pragma once

#include "client/CommandLine.h"

// Runs the bot as options ask (options.Mode is RunMode::Headless); the
// program's exit status.
int RunHeadless(const velmo::CommandLineOptions &options);
