#include "client/GameLaunch.h"

#include "platform/AsciiText.h"

namespace velmo {

namespace {

bool EndsWithExe(const std::string &path) {
    return path.size() >= 4 &&
           ascii::SameText(std::string_view(path).substr(path.size() - 4), ".exe");
}

} // namespace

RegistryValue GameLauncher::Read(const char *key, const char *value) const {
    return RegistryFile(registryPath_()).ReadString(key, value);
}

void GameLauncher::OpenProgram(const std::string &path) {
    if (path.empty())
        return;
    if (EndsWithExe(path)) {
        if (shell_.OnPath("wine"))
            shell_.Start({"wine", path});
        return;
    }
    shell_.Start({path});
}

void GameLauncher::imgSCClick() {
    RegistryValue v = Read(kStarcraftKey, kStarcraftValue);
    if (v.Result == RegistryResult::Error) {
        showMessage_(kStarcraftNotFound);
        v.Text.clear();
    }
    if (!v.Text.empty())
        OpenProgram(v.Text);
}

void GameLauncher::imgDiabloClick() {
    RegistryValue v = Read(kDiabloKey, kDiabloValue);
    if (v.Result == RegistryResult::Error) {
        showMessage_(kDiabloNotFound);
        v.Text.clear();
    }
    if (v.Text.empty())
        return;
    // The value is the installation directory with its trailing separator;
    // none is inserted.
    const std::string program = v.Text + kDiabloProgram;
    if (shell_.FileExists(program))
        OpenProgram(program);
    else
        showMessage_(kDiabloNotFound);
}

void GameLauncher::imgBlizzardClick() {
    shell_.OpenUrl(kMakerSite);
}

void GameLauncher::imgBattlenetClick() {
    OpenServiceSite();
}

void GameLauncher::OpenServiceSite() {
    shell_.OpenUrl(kServiceSite);
}

} // namespace velmo
