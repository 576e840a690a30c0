#include "platform/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velmo {

std::string ProgramDirectory() {
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return std::string();
        if (size_t(n) < buffer.size())
            return DirectoryPart(std::string(buffer.data(), size_t(n)));
        if (buffer.size() >= (1u << 20))
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

std::string DirectoryPart(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FileNamePart(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool DirectoryWritable(const std::string &dir) {
    const std::string d = dir.empty() ? std::string(".") : dir;
    struct stat st {};
    if (::stat(d.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return ::access(d.c_str(), W_OK | X_OK) == 0;
}

bool MakeDirectories(const std::string &dir) {
    if (dir.empty())
        return true;
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    std::string path = dir;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakeDirectories(path.substr(0, slash)))
        return false;
    if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST)
        return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    return false;
}

bool SystemProgramDirectory(const std::string &dir) {
    for (const char *root : {"/usr", "/bin", "/sbin"}) {
        const std::string r = root;
        if (dir.compare(0, r.size(), r) == 0 && (dir.size() == r.size() || dir[r.size()] == '/'))
            return true;
    }
    return false;
}

std::string SettingsFilePathFor(const std::string &programDir, const std::string &xdgConfigHome,
                                const std::string &home) {
    if (!programDir.empty() && !SystemProgramDirectory(programDir) && DirectoryWritable(programDir))
        return programDir + kSettingsFileName;
    std::string base;
    // The XDG rules ignore a relative XDG_CONFIG_HOME.
    if (!xdgConfigHome.empty() && xdgConfigHome.front() == '/')
        base = xdgConfigHome;
    else if (!home.empty())
        base = home + "/.config";
    else
        return programDir + kSettingsFileName; // nowhere better to go
    if (base.back() != '/')
        base += '/';
    return base + "VelmoChat/" + kSettingsFileName;
}

std::string SettingsFilePath() {
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    const char *home = std::getenv("HOME");
    std::string homeDir = home ? home : "";
    if (homeDir.empty()) {
        if (const passwd *pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
            homeDir = pw->pw_dir;
    }
    return SettingsFilePathFor(ProgramDirectory(), xdg ? xdg : "", homeDir);
}

} // namespace velmo
