// Opening a web address in the user's browser, in place of the shell's "open".
#pragma once

#include <string>

namespace velmo {

// Starts the desktop's opener (xdg-open, or $VELMO_OPENER when set, for tests)
// with the address as its single argument: no shell, nothing interpreted.
// Returns false when the opener could not be started. Never waits for it.
bool OpenInBrowser(const std::string &url);

} // namespace velmo
