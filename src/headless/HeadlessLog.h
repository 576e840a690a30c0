// The headless bot's log file (--log-file PATH): every screen line, with the
// local date and time in front, for users without a journal.
//
// The file is opened for appending and never truncated, so a restarted bot
// goes on where the last one stopped; each line goes out in one write, so two
// bots may share one file without mixing their lines. A write that fails (a
// full disk, a removed mount) loses that line, is reported once on the error
// stream, and never stops the bot: the next lines are tried again.
//
// Window thread only.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace velmo {

class HeadlessLog {
  public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // err: where the one failure report goes. now: the time stamped on each
    // line (the wall clock unless a test gives its own).
    explicit HeadlessLog(std::FILE *err, Clock now = {});
    ~HeadlessLog();
    HeadlessLog(const HeadlessLog &) = delete;
    HeadlessLog &operator=(const HeadlessLog &) = delete;

    // Opens path for appending, creating it (mode 0600: chats are private)
    // when it does not exist. false, with the reason in error, when it cannot.
    bool Open(const std::string &path, std::string &error);
    bool IsOpen() const { return fd_ >= 0; }
    const std::string &Path() const { return path_; }

    // Appends "YYYY-MM-DD HH:MM:SS " + line + "\n". line holds no line end.
    void Write(const std::string &line);

    // Whether a write has failed (and been reported).
    bool Failed() const { return reported_; }

    // "2026-12-12 20:35:49": local time, as the log stamps it.
    static std::string Stamp(std::chrono::system_clock::time_point when);

  private:
    std::FILE *err_;
    Clock now_;
    std::string path_;
    int fd_ = -1;
    bool reported_ = false;
};

} // namespace velmo
