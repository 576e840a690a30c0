// The launch window's actions (TfrmToolBar's four pictures) and the main
// window's link to the service's site (Image1, Label1): the web sites open in
// the browser, the games are found through the registry stand-in and started.
#pragma once

#include "platform/Registry.h"
#include "platform/ShellOpen.h"

#include <functional>
#include <string>

namespace velmo {

inline constexpr const char *kServiceSite = "https://www.battle.net/";
inline constexpr const char *kMakerSite = "https://www.blizzard.com/";

// Where the games' installers leave their paths.
inline constexpr const char *kStarcraftKey = "SOFTWARE\\Blizzard Entertainment\\Starcraft\\";
inline constexpr const char *kStarcraftValue = "Program";
inline constexpr const char *kDiabloKey = "SOFTWARE\\Blizzard Entertainment\\archives\\";
inline constexpr const char *kDiabloValue = "DiabloInstall";
inline constexpr const char *kDiabloProgram = "Diablo.exe";

inline constexpr const char *kStarcraftNotFound = "Starcraft was not found on your system";
inline constexpr const char *kDiabloNotFound = "Diablo was not found on your system";

class GameLauncher {
  public:
    // registryPath gives the registry stand-in's file at the time of a click
    // (it sits beside the settings file); showMessage shows a message box.
    GameLauncher(Shell &shell, std::function<std::string()> registryPath,
                 std::function<void(const std::string &)> showMessage)
        : shell_(shell), registryPath_(std::move(registryPath)),
          showMessage_(std::move(showMessage)) {}

    void imgSCClick();        // StarCraft
    void imgDiabloClick();    // Diablo
    void imgBlizzardClick();  // the maker's web site
    void imgBattlenetClick(); // the service's web site
    void OpenServiceSite();   // also Image1 and Label1 of the main window

    // Opens a program file as the shell would: a Windows program (".exe", any
    // case) through wine when wine is on PATH and not at all otherwise, any
    // other file started directly. Whether it started is not reported.
    void OpenProgram(const std::string &path);

  private:
    RegistryValue Read(const char *key, const char *value) const;

    Shell &shell_;
    std::function<std::string()> registryPath_;
    std::function<void(const std::string &)> showMessage_;
};

} // namespace velmo
