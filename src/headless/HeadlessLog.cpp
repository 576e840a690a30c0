#include "headless/HeadlessLog.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace velmo {

HeadlessLog::HeadlessLog(std::FILE *err, Clock now) : err_(err), now_(std::move(now)) {
    if (!now_)
        now_ = [] { return std::chrono::system_clock::now(); };
}

HeadlessLog::~HeadlessLog() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool HeadlessLog::Open(const std::string &path, std::string &error) {
    if (path.empty()) {
        error = "the log file name is empty";
        return false;
    }
    // O_APPEND: every write lands at the end, whoever else writes there too.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) {
        error = "cannot open the log file " + path + ": " + std::strerror(errno);
        return false;
    }
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
    path_ = path;
    reported_ = false;
    return true;
}

std::string HeadlessLog::Stamp(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    if (::localtime_r(&t, &local) == nullptr)
        return "0000-00-00 00:00:00";
    char text[32];
    if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0)
        return "0000-00-00 00:00:00";
    return text;
}

void HeadlessLog::Write(const std::string &line) {
    if (fd_ < 0)
        return;
    const std::string record = Stamp(now_()) + " " + line + "\n";
    size_t done = 0;
    int failure = 0;
    while (done < record.size()) {
        const ssize_t n = ::write(fd_, record.data() + done, record.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            failure = n < 0 ? errno : ENOSPC;
            break;
        }
    }
    if (failure == 0 || reported_)
        return;
    reported_ = true;
    if (err_ != nullptr) {
        std::fprintf(err_,
                     "velmochat: cannot write to the log file %s: %s (the bot goes on; "
                     "further failures are not reported)\n",
                     path_.c_str(), std::strerror(failure));
        std::fflush(err_);
    }
}

} // namespace velmo
