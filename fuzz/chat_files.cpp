// Fuzzes what a configuration on disk can hand the program: the chat-file
// record (every accessor on an arbitrary image), the list-file reader, and
// LoadChatFiles over a chat file and list files made of the input.
#include "bot/ChatFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace velmo;

namespace {

class NullHost : public ChatFilesHost {
  public:
    std::string UserName() const override { return "Guest"; }
    void SetUserName(const std::string &) override {}
    std::string Password() const override { return std::string(); }
    void SetPassword(const std::string &) override {}
    std::string Address() const override { return std::string(); }
    void SetAddress(const std::string &) override {}
    void ApplyShowHints(bool) override {}
    void ShowToolBar(bool) override {}
    void ApplyColors(const TChatSettings &) override {}
    void ShowMessage(const std::string &) override {}
};

std::string &WorkDir() {
    static std::string dir = [] {
        // In memory when possible: rewriting files on a disk file system flushes them each time.
        char shm[] = "/dev/shm/velmo-fuzz-chatfiles-XXXXXX";
        char tmp[] = "/tmp/velmo-fuzz-chatfiles-XXXXXX";
        const char *p = ::mkdtemp(shm);
        if (!p)
            p = ::mkdtemp(tmp);
        if (!p)
            std::abort();
        return std::string(p);
    }();
    return dir;
}

const char *const kListNames[] = {"res1.txt",  "userres2.txt", "phrase.txt",   "Scripts.txt",
                                  "macro.txt", "channel.txt",  "interval.txt", "account.txt"};

void RemoveWorkFiles() {
    const std::string &dir = WorkDir();
    ::unlink((dir + "/F.cht").c_str());
    for (const char *n : kListNames)
        ::unlink((dir + "/F" + n).c_str());
    ::rmdir(dir.c_str());
}

void WriteFile(const std::string &path, const uint8_t *data, size_t size) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char *>(data), std::streamsize(size));
}

// Reads every field of the record; the sanitizers catch a read outside it.
size_t ReadAllFields(const TChatSettings &s) {
    size_t sum = 0;
#define READ_Int32(Name) sum += size_t(uint32_t(s.Name()));
#define READ_Bool(Name) sum += s.Name() ? 1 : 0;
#define READ_UInt8(Name) sum += s.Name();
#define READ_String(Name) sum += s.Name().size();
#define READ_Font(Field) sum += s.Field().Name.size();
#define READ_BoolArray(Name)                                                                       \
    for (int i = -1; i <= TChatSettings::Name##Count; ++i)                                         \
        sum += s.Name(i) ? 1 : 0;
#define READ_StringArray(Name)                                                                     \
    for (int i = -1; i <= TChatSettings::Name##Count; ++i)                                         \
        sum += s.Name(i).size();
#define READ_Reserved(Name)
#define READ_FIELD(Kind, Name, Offset, Size, Max) READ_##Kind(Name)
    VELMO_CHAT_SETTINGS_FIELDS(READ_FIELD)
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool registered = [] {
        (void)WorkDir(); // constructed first, so destroyed after the clean-up has run
        return std::atexit(RemoveWorkFiles) == 0;
    }();
    (void)registered;

    // 1. The record on an arbitrary image (short inputs padded with zeros).
    TChatSettings s;
    std::copy_n(data, std::min(size, TChatSettings::kSize), s.Image().begin());
    ReadAllFields(s);
    for (int g = -1; g <= 3; ++g)
        for (int n = -1; n <= 3; ++n)
            (void)s.SpecialResponse(g, n);
    // Writing a decoded value back changes nothing.
    const TChatSettings before = s;
    s.SetChatFont(s.ChatFont());
    s.SetAwayReason(s.AwayReason());
    s.SetVersion(s.Version());
    s.SetUserName(s.UserName());
    if (size >= TChatSettings::kSize && !(s == before)) {
        // Only a damaged length byte may be rewritten (to the field's maximum).
        const auto &a = s.Image();
        const auto &b = before.Image();
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i] && i != 0xFFC && i != 0x1011)
                std::abort();
    }

    // 2. The list reader.
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const std::vector<std::string> lines = SplitListText(text);
    for (const std::string &l : lines)
        if (l.find_first_of("\r\n") != std::string::npos)
            std::abort();
    if (SplitListText(JoinListText(lines)) != lines)
        std::abort();

    // 3. LoadChatFiles on files made of the input: the chat file is the input
    // itself, each list file its own slice of it (the slices do not overlap,
    // so a run reads each input byte once as list text, not several times).
    const std::string &dir = WorkDir();
    const std::string chat = dir + "/F.cht";
    WriteFile(chat, data, size);
    constexpr size_t kLists = std::size(kListNames);
    for (size_t k = 0; k < kLists; ++k) {
        const size_t from = size * k / kLists;
        const size_t to = size * (k + 1) / kLists;
        WriteFile(dir + "/F" + kListNames[k], data + from, to - from);
    }
    TBotData d;
    d.AccountNumberList = {"kept"};
    NullHost host;
    const bool ok = LoadChatFiles(d, chat, host);
    if (ok != (size >= TChatSettings::kSize))
        std::abort();
    if (d.MacroList.size() < TBotData::kMacroCount)
        std::abort();
    if (ok && (d.TimerCountList.size() != d.TimerIntervalList.size() ||
               d.ChatSettings.TextFileDelay() < 1 || d.AccountNumberList.size() != 1))
        std::abort();
    for (size_t i = 0; i < d.PhraseList.size() + 2; ++i)
        (void)TBotData::Response(d.JoinResponses, i % 4, i);
    ReadAllFields(d.ChatSettings);
    return 0;
}
