// What a screen reader sees of a chat screen: read-only, multi-line text with
// a selection, asked for by character offsets ("\n" between lines).
#pragma once

namespace velmo {

// Registers the screens' accessible interface with Qt (once; later calls do
// nothing).
void InstallChatScreenAccessibility();

} // namespace velmo
