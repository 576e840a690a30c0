// The program's icon and its name on the desktop.
#pragma once

#include <QIcon>
#include <QList>
#include <QString>

namespace velmo {

// The name of the installed desktop entry, without ".desktop"; desktops match
// windows to their menu entry (and its icon) by it.
inline constexpr const char *kDesktopFileName = "velmochat";

// The sizes the program icon is drawn at (the hicolor theme's sizes).
QList<int> ProgramIconSizes();

// The program icon, built into the program at every size of
// ProgramIconSizes(), so a window shows it before (and without) an install.
QIcon ProgramIcon();

// Gives every window of the application the program icon and tells the
// desktop which entry the program is. Call once the QApplication exists.
void SetApplicationIdentity();

} // namespace velmo
