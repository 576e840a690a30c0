#include "ui/main/MainMenu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <iterator>

namespace velmo {

namespace {

constexpr int Ctrl = int(Qt::CTRL);
constexpr int Shift = int(Qt::SHIFT);

constexpr MenuItemSpec kFile[] = {
    {"New1", "&New", 0},
    {"SaveConfig1", "&Save Chat Settings", Qt::Key_F2},
    {"SaveAs1", "Save Settings &As...", Ctrl | Qt::Key_F2},
    {"Open1", "&Open Chat File...", Qt::Key_F3},
    {"OpenBatchFile1", "Open &Text File...", Ctrl | Qt::Key_F3},
    {nullptr, nullptr, 0},
    {"Exit1", "E&xit", 0},
};

constexpr MenuItemSpec kOptions[] = {
    {"Connect1", "&Connect", Qt::Key_F4},
    {"Logon1", "&Log On", Qt::Key_F5},
    {nullptr, nullptr, 0},
    {"Join1", "&Join Channel", Qt::Key_F6},
    {"ListUsersinChannel1", "List &Users in Channel", Qt::Key_F7},
    {nullptr, nullptr, 0},
    {"ChatConfiguration1", "Chat C&onfiguration", Qt::Key_F8},
    {"SetupMacros1", "Setup &Macros", Qt::Key_F9},
    {nullptr, nullptr, 0},
    {"ClearChatScreen1", "Cl&ear Chat Screen", Ctrl | Qt::Key_E},
    {"ClearWhisperScreen1", "Clear  &Whisper Screen", Ctrl | Qt::Key_W},
    {nullptr, nullptr, 0},
    {"TextFile1", "&Text File...", Qt::Key_F10},
};

constexpr MenuItemSpec kAppearance[] = {
    {"Colors1", "&Colors", Ctrl | Qt::Key_F1},
    {nullptr, nullptr, 0},
    {"ChatScreenFont1", "Chat Screen &Font", Shift | Qt::Key_F2},
    {"WhisperScreenFont1", "&Whisper Screen Font", Shift | Qt::Key_F3},
};

constexpr MenuItemSpec kHelp[] = {
    {"Help1", "&Help", Qt::Key_F1},
    {"About1", "&About", 0},
};

constexpr MenuSpec kMainMenu[] = {
    {"File1", "&File", kFile, int(std::size(kFile))},
    {"Options1", "&Options", kOptions, int(std::size(kOptions))},
    {"Appearance1", "&Appearance", kAppearance, int(std::size(kAppearance))},
    {"Help2", "&Help", kHelp, int(std::size(kHelp))},
};

constexpr MenuItemSpec kUser[] = {
    {"Copy2", "&Copy", 0},
    {"Whois2", "&Whois", 0},
    {nullptr, nullptr, 0},
    {"Squelch1", "&Squelch", 0},
    {"Unsquelch1", "&Unsquelch", 0},
    {nullptr, nullptr, 0},
    {"Kick1", "&Kick", 0},
    {"Ban1", "&Ban", 0},
    {"Designate1", "&Designate", 0},
    {nullptr, nullptr, 0},
    {"ChatWindow1", "C&hat Window", 0},
    {"SendURL1", "Send UR&L", 0},
};

constexpr MenuItemSpec kUserDef[] = {
    {"Copy1", "&Copy", 0},
    {"Whois1", "&Whois", 0},
    {nullptr, nullptr, 0},
    {"AddUser1", "&Add User", 0},
    {"DeleteUser1", "&Delete User", 0},
    {nullptr, nullptr, 0},
    {"Clear1", "C&lear", 0},
    {nullptr, nullptr, 0},
    {"ChatWindow2", "C&hat Window", 0},
    {"SendURL2", "Send UR&L", 0},
};

constexpr MenuItemSpec kChat[] = {
    {"users1", "&Users", 0},   {"Time1", "&Time", 0},
    {nullptr, nullptr, 0},     {"Rejoin1", "&Rejoin", 0},
    {"Resign1", "R&esign", 0}, {nullptr, nullptr, 0},
    {"Clear2", "&Clear", 0},   {"SavetoFile1", "&Save to File...", 0},
};

constexpr MenuSpec kUserPopup{"mnuUser", "", kUser, int(std::size(kUser))};
constexpr MenuSpec kUserDefPopup{"mnuUserDef", "", kUserDef, int(std::size(kUserDef))};
constexpr MenuSpec kChatPopup{"mnuChat", "", kChat, int(std::size(kChat))};

void Fill(QMenu *menu, const MenuSpec &menuDef, QHash<QString, QAction *> &actions) {
    for (int i = 0; i < menuDef.count; ++i) {
        const MenuItemSpec &item = menuDef.items[i];
        if (!item.name) {
            menu->addSeparator();
            continue;
        }
        auto *action = new QAction(QString::fromLatin1(item.caption), menu);
        action->setObjectName(QString::fromLatin1(item.name));
        if (item.key)
            action->setShortcut(QKeySequence(item.key));
        menu->addAction(action);
        actions.insert(action->objectName(), action);
    }
}

} // namespace

const MenuSpec *MainMenuSpecs(int &count) {
    count = int(std::size(kMainMenu));
    return kMainMenu;
}
const MenuSpec &UserPopupSpec() {
    return kUserPopup;
}
const MenuSpec &UserDefPopupSpec() {
    return kUserDefPopup;
}
const MenuSpec &ChatPopupSpec() {
    return kChatPopup;
}

void BuildMainMenu(QMenuBar *bar, QHash<QString, QAction *> &actions) {
    bar->setObjectName(QStringLiteral("MainMenu1"));
    for (const MenuSpec &menuDef : kMainMenu) {
        QMenu *menu = bar->addMenu(QString::fromLatin1(menuDef.caption));
        menu->setObjectName(QString::fromLatin1(menuDef.name));
        Fill(menu, menuDef, actions);
    }
}

QMenu *BuildPopupMenu(const MenuSpec &menuDef, QWidget *parent,
                      QHash<QString, QAction *> &actions) {
    auto *menu = new QMenu(parent);
    menu->setObjectName(QString::fromLatin1(menuDef.name));
    Fill(menu, menuDef, actions);
    return menu;
}

} // namespace velmo
