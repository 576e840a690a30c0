#include "platform/ShellOpen.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace velmo {

namespace {

// Spawns argv (looked up on PATH unless it holds a "/") with /dev/null as its
// standard input, and reaps it in the background so that no zombie is left.
bool Spawn(const std::vector<std::string> &args) {
    if (args.empty() || args.front().empty())
        return false;
    std::vector<std::string> copy = args;
    std::vector<char *> argv;
    argv.reserve(copy.size() + 1);
    for (std::string &a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child must not read our terminal (headless mode) nor inherit stdin.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

bool IsExecutableFile(const std::string &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

} // namespace

bool OpenInBrowser(const std::string &url) {
    // An address that starts with '-' would read as an option to the opener.
    if (url.empty() || url.front() == '-')
        return false;
    const char *env = std::getenv("VELMO_OPENER");
    const std::string opener = (env && *env) ? env : "xdg-open";
    return Spawn({opener, url});
}

bool StartProgram(const std::vector<std::string> &argv) {
    return Spawn(argv);
}

bool IsOnPath(const std::string &name) {
    if (name.empty() || name.find('/') != std::string::npos)
        return false;
    // Unset, PATH is what posix_spawnp searches then.
    const char *env = std::getenv("PATH");
    const std::string path = env ? env : "/bin:/usr/bin";
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos)
            end = path.size();
        // An empty entry stands for the working directory.
        const std::string dir = end > start ? path.substr(start, end - start) : ".";
        if (IsExecutableFile(dir + "/" + name))
            return true;
        start = end + 1;
    }
    return false;
}

bool SystemShell::FileExists(const std::string &path) const {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace velmo
