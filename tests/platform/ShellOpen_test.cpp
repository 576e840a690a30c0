#include "platform/ShellOpen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A stand-in opener that records each argument on its own line.
struct RecordingOpener {
    fs::path dir = fs::temp_directory_path() / ("velmo-opener-" + std::to_string(::getpid()));
    fs::path out = dir / "args.txt";
    RecordingOpener() {
        fs::create_directories(dir);
        const fs::path script = dir / "opener.sh";
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > "
                              << (dir / "tmp").string() << "\nmv " << (dir / "tmp").string() << " "
                              << out.string() << "\n";
        fs::permissions(script, fs::perms::owner_all);
        ::setenv("VELMO_OPENER", script.c_str(), 1);
    }
    ~RecordingOpener() {
        ::unsetenv("VELMO_OPENER");
        fs::remove_all(dir);
    }
    // Waits (bounded) for the opener to have run; returns what it recorded.
    std::string Recorded() const {
        for (int i = 0; i < 500 && !fs::exists(out); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(out);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

} // namespace

TEST(ShellOpen, TheAddressIsOneArgumentAndNothingIsInterpreted) {
    RecordingOpener opener;
    const std::string url = "http://example.com/a b;touch /tmp/x$(id)`id`|cat";
    ASSERT_TRUE(velmo::OpenInBrowser(url));
    EXPECT_EQ(opener.Recorded(), url + "\n");
}

TEST(ShellOpen, RefusesWhatTheOpenerWouldReadAsAnOption) {
    RecordingOpener opener;
    EXPECT_FALSE(velmo::OpenInBrowser(""));
    EXPECT_FALSE(velmo::OpenInBrowser("--help"));
}

TEST(ShellOpen, AMissingOpenerIsReportedNotFatal) {
    ::setenv("VELMO_OPENER", "/nonexistent/velmo-opener", 1);
    EXPECT_FALSE(velmo::OpenInBrowser("http://example.com/"));
    ::unsetenv("VELMO_OPENER");
}

TEST(ShellOpen, AProgramGetsItsArgumentsAsTheyAre) {
    RecordingOpener recorder; // its script records its arguments
    const fs::path script = recorder.dir / "opener.sh";
    const std::vector<std::string> argv = {script.string(), "/games/Star Craft/StarCraft.exe",
                                           "$(id);x"};
    ASSERT_TRUE(velmo::StartProgram(argv));
    EXPECT_EQ(recorder.Recorded(), "/games/Star Craft/StarCraft.exe\n$(id);x\n");
    EXPECT_FALSE(velmo::StartProgram({}));
    EXPECT_FALSE(velmo::StartProgram({"/nonexistent/velmo-program"}));
}

TEST(ShellOpen, ProgramsAreFoundOnThePath) {
    RecordingOpener recorder;
    const char *old = std::getenv("PATH");
    const std::string saved = old ? old : "";
    ::setenv("PATH", ("/nonexistent:" + recorder.dir.string()).c_str(), 1);
    EXPECT_TRUE(velmo::IsOnPath("opener.sh"));
    std::ofstream(recorder.dir / "plain") << "not a program\n";
    EXPECT_FALSE(velmo::IsOnPath("plain")); // there, but not executable
    EXPECT_FALSE(velmo::IsOnPath("velmo-no-such-program"));
    EXPECT_FALSE(velmo::IsOnPath(""));
    EXPECT_FALSE(velmo::IsOnPath((recorder.dir / "opener.sh").string())); // a path, not a name
    ::setenv("PATH", saved.c_str(), 1);
}
