// The main window's menu bar and its three popup menus, with the captions,
// accelerators, shortcuts and separators of the main window. Every item's
// object name is its name in TfrmChat ("Connect1", "SaveAs1", "Whois2").
#pragma once

#include <QHash>
#include <QKeySequence>
#include <QString>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace velmo {

struct MenuItemSpec {
    const char *name;    // object name; nullptr marks a separator
    const char *caption; // with its & accelerator
    int key;             // shortcut as a Qt key combination, 0 for none
};

struct MenuSpec {
    const char *name;
    const char *caption;
    const MenuItemSpec *items;
    int count;
};

// The tables themselves (the tests check every item against them).
const MenuSpec *MainMenuSpecs(int &count);
const MenuSpec &UserPopupSpec();    // mnuUser on lstUser
const MenuSpec &UserDefPopupSpec(); // mnuUserDef on lstDef
const MenuSpec &ChatPopupSpec();    // mnuChat on both screens

// Builds the main menu into bar; every action is also put into actions by
// its object name. Shortcuts work while any widget of the window has focus.
void BuildMainMenu(QMenuBar *bar, QHash<QString, QAction *> &actions);

// Builds a popup menu owned by parent.
QMenu *BuildPopupMenu(const MenuSpec &menuDef, QWidget *parent, QHash<QString, QAction *> &actions);

} // namespace velmo
