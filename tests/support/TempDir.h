// A temporary directory for tests that write files, removed with its content.
#pragma once

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velmo::testing {

class TempDir {
  public:
    TempDir() {
        char tmpl[] = "/tmp/velmo-test-XXXXXX";
        const char *p = ::mkdtemp(tmpl);
        EXPECT_NE(p, nullptr);
        path_ = p ? p : "/tmp";
    }
    ~TempDir() { RemoveTree(path_); }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        if (DIR *d = ::opendir(path_.c_str())) {
            while (const dirent *e = ::readdir(d)) {
                const std::string n = e->d_name;
                if (n != "." && n != "..")
                    names.push_back(n);
            }
            ::closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    static void RemoveTree(const std::string &p) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0)
            return;
        if (S_ISDIR(st.st_mode)) {
            ::chmod(p.c_str(), 0700);
            if (DIR *d = ::opendir(p.c_str())) {
                while (const dirent *e = ::readdir(d)) {
                    const std::string n = e->d_name;
                    if (n != "." && n != "..")
                        RemoveTree(p + "/" + n);
                }
                ::closedir(d);
            }
            ::rmdir(p.c_str());
        } else {
            ::unlink(p.c_str());
        }
    }
    std::string path_;
};

inline void WriteBytes(const std::string &path, std::string_view bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    ASSERT_TRUE(f.good()) << path;
}

inline std::string ReadBytes(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

} // namespace velmo::testing
