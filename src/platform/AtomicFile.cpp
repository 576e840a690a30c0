#include "platform/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo {

namespace {

std::string ErrnoText(const char *what, int err) {
    return std::string(what) + ": " + std::strerror(err);
}

void SetError(std::string *error, std::string text) {
    if (error)
        *error = std::move(text);
}

// Directory part of a path ("." when it has none) and the file name.
void SplitPath(const std::string &path, std::string &dir, std::string &name) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        dir = ".";
        name = path;
    } else {
        dir = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

bool WriteAll(int fd, std::string_view data) {
    const char *p = data.data();
    size_t left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= size_t(n);
    }
    return true;
}

// The umask cannot be read without changing it; open() applies it for us
// when the temporary file is created with 0666.
std::string TempNameFor(const std::string &dir, const std::string &name, unsigned attempt) {
    static thread_local std::mt19937 rng{std::random_device{}()};
    const unsigned r = unsigned(rng());
    std::string base = name;
    if (base.size() > 200) // keep the temporary name within NAME_MAX
        base.resize(200);
    return dir + "/." + base + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(r) + "-" +
           std::to_string(attempt);
}

} // namespace

bool WriteFileAtomically(const std::string &pathIn, std::string_view data, std::string *error) {
    if (pathIn.empty()) {
        SetError(error, "empty file name");
        return false;
    }
    std::string path = pathIn;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char *real = ::realpath(path.c_str(), nullptr)) {
            path = real;
            std::free(real);
        }
    }
    bool haveMode = false;
    mode_t oldMode = 0;
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            SetError(error, "is a directory");
            return false;
        }
        haveMode = S_ISREG(st.st_mode);
        oldMode = st.st_mode & 07777;
    }

    std::string dir, name;
    SplitPath(path, dir, name);
    if (name.empty()) {
        SetError(error, "no file name");
        return false;
    }

    std::string temp;
    int fd = -1;
    for (unsigned attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = TempNameFor(dir, name, attempt);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            SetError(error, ErrnoText("cannot create temporary file", errno));
            return false;
        }
    }
    if (fd < 0) {
        SetError(error, "cannot create temporary file");
        return false;
    }

    auto fail = [&](const char *what, int err) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temp.c_str());
        SetError(error, ErrnoText(what, err));
        return false;
    };

    if (haveMode && ::fchmod(fd, oldMode) != 0)
        return fail("cannot set mode", errno);
    if (!WriteAll(fd, data))
        return fail("cannot write", errno);
    if (::fsync(fd) != 0)
        return fail("cannot flush", errno);
    const int closeResult = ::close(fd);
    fd = -1;
    if (closeResult != 0)
        return fail("cannot close", errno);
    if (::rename(temp.c_str(), path.c_str()) != 0)
        return fail("cannot replace file", errno);

    // Make the rename itself durable; a failure here no longer loses data.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        (void)::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

ReadResult ReadFileBytes(const std::string &path, std::string &out, size_t maxBytes) {
    out.clear();
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Unreadable;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ReadResult::Unreadable;
    }
    char buffer[65536];
    while (out.size() < maxBytes) {
        const size_t want = std::min(sizeof buffer, maxBytes - out.size());
        const ssize_t n = ::read(fd, buffer, want);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            out.clear();
            return ReadResult::Unreadable;
        }
        if (n == 0)
            break;
        out.append(buffer, size_t(n));
    }
    ::close(fd);
    return ReadResult::Ok;
}

bool PathExists(const std::string &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace velmo
