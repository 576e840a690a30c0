#include "platform/ShellOpen.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char **environ;

namespace velmo {

bool OpenInBrowser(const std::string &url) {
    // An address that starts with '-' would read as an option to the opener.
    if (url.empty() || url.front() == '-')
        return false;
    const char *env = std::getenv("VELMO_OPENER");
    const std::string opener = (env && *env) ? env : "xdg-open";
    std::string arg = url;
    char *argv[] = {const_cast<char *>(opener.c_str()), arg.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The opener must not read our terminal (headless mode) nor inherit stdin.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, opener.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    // Reap it when it ends so no zombie is left; xdg-open returns quickly.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

} // namespace velmo
