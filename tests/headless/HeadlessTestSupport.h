// What the headless bot's tests share: a temporary directory, a bot's chat
// file written with the program's own writer (these tests are not about the
// format) and an in-memory output stream.
#pragma once

#include "bot/ChatDefs.h"
#include "bot/ChatFiles.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace velmo::test {

class TempDir {
  public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velmo-headless-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    bool ok() const { return !path_.empty(); }
    const std::string &path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// The log-on data the chat file is written with, and what loading gives back.
class SimpleFilesHost : public ChatFilesHost {
  public:
    std::string name = "Bot", password, address = "127.0.0.1";
    std::vector<std::string> messages;

    std::string UserName() const override { return name; }
    void SetUserName(const std::string &n) override { name = n; }
    std::string Password() const override { return password; }
    void SetPassword(const std::string &p) override { password = p; }
    std::string Address() const override { return address; }
    void SetAddress(const std::string &a) override { address = a; }
    void ApplyShowHints(bool) override {}
    void ShowToolBar(bool) override {}
    void ApplyColors(const TChatSettings &) override {}
    void ShowMessage(const std::string &text) override { messages.push_back(text); }
};

// A bot's configuration: the defaults, then whatever configure sets.
inline TBotData BotConfiguration(const std::function<void(TBotData &)> &configure = {}) {
    TBotData data;
    TChatFont font;
    font.PixelsPerInch = 96;
    font.Height = -11;
    font.Name = "Arial";
    font.Size = 8;
    ResetToDefaults(data.ChatSettings, font);
    LoadDefaultChannels(data);
    if (configure)
        configure(data);
    return data;
}

inline bool WriteChatFile(const std::string &path, TBotData data, SimpleFilesHost host = {}) {
    return SaveChatFiles(data, path, host);
}

// The lines of a text file ("" lines included); empty when it cannot be read.
inline std::vector<std::string> FileLines(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return SplitListText(text.str());
}

inline bool WriteTextFile(const std::string &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return bool(out);
}

// An in-memory FILE whose text the test can read back.
class MemoryStream {
  public:
    MemoryStream() : file_(::open_memstream(&buffer_, &size_)) {}
    ~MemoryStream() {
        if (file_)
            std::fclose(file_);
        std::free(buffer_);
    }
    MemoryStream(const MemoryStream &) = delete;
    MemoryStream &operator=(const MemoryStream &) = delete;
    std::FILE *file() { return file_; }
    std::string text() {
        std::fflush(file_);
        return std::string(buffer_ ? buffer_ : "", size_);
    }
    // The text's lines (without their line ends).
    std::vector<std::string> lines() {
        std::vector<std::string> result;
        std::stringstream in(text());
        for (std::string line; std::getline(in, line);)
            result.push_back(line);
        return result;
    }

  private:
    char *buffer_ = nullptr;
    size_t size_ = 0;
    std::FILE *file_;
};

} // namespace velmo::test
