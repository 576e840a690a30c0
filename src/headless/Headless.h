// The program without a window: `velmochat --headless ...` runs the bot on a
// console. main() hands the whole command line over before anything of the
// window toolkit exists, so no display is needed.
#pragma once

int RunHeadless(int argc, char **argv);
