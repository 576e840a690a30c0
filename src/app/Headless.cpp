// Stand-in until the console front-end exists.
#include "app/Headless.h"

#include <cstdio>

int RunHeadless(int, char **) {
    std::fputs("headless mode is not available yet\n", stderr);
    return 2;
}
