// A recording Shell: what the window would have opened or started, and which
// programs are on PATH and which files exist, as the test says.
#pragma once

#include "platform/ShellOpen.h"

#include <set>
#include <string>
#include <vector>

namespace velmo::test {

class FakeShell : public Shell {
  public:
    std::vector<std::string> opened;               // OpenUrl, in order
    std::vector<std::vector<std::string>> started; // Start, in order
    std::set<std::string> onPath;                  // names OnPath finds
    std::set<std::string> files;                   // paths FileExists finds
    bool startWorks = true;

    bool OpenUrl(const std::string &url) override {
        opened.push_back(url);
        return startWorks;
    }
    bool Start(const std::vector<std::string> &argv) override {
        started.push_back(argv);
        return startWorks;
    }
    bool OnPath(const std::string &name) const override { return onPath.count(name) > 0; }
    bool FileExists(const std::string &path) const override { return files.count(path) > 0; }
};

} // namespace velmo::test
