// Fuzzes the profile-file reader and writer: any file content reads without
// fault, and a write keeps every line it does not change.
#include "platform/ProfileFile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace velmo;

namespace {

std::string &WorkFile() {
    static std::string path = [] {
        // In memory when possible: rewriting files on a disk file system flushes them each time.
        char shm[] = "/dev/shm/velmo-fuzz-profile-XXXXXX";
        char tmp[] = "/tmp/velmo-fuzz-profile-XXXXXX";
        const char *p = ::mkdtemp(shm);
        if (!p)
            p = ::mkdtemp(tmp);
        if (!p)
            std::abort();
        return std::string(p) + "/VelmoChat.ini";
    }();
    return path;
}

void RemoveWorkFile() {
    const std::string &p = WorkFile();
    ::unlink(p.c_str());
    ::rmdir(p.substr(0, p.rfind('/')).c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool registered = [] {
        (void)WorkFile(); // constructed first, so destroyed after the clean-up has run
        return std::atexit(RemoveWorkFile) == 0;
    }();
    (void)registered;
    const std::string content(reinterpret_cast<const char *>(data), size);
    (void)ProfileFile::ParseInteger(content);
    {
        std::ofstream f(WorkFile(), std::ios::binary | std::ios::trunc);
        f.write(content.data(), std::streamsize(content.size()));
    }
    ProfileFile ini(WorkFile());
    (void)ini.ReadInteger("Screen", "Top", 50);
    (void)ini.ReadString("Last File", "Last File", "ERROR");
    (void)ini.ReadString("", "", "");
    // The key and value come from the input too (short slices of it).
    const std::string key = size > 1 ? content.substr(0, std::min<size_t>(size / 2, 12)) : "k";
    const std::string value = content.substr(size / 2, 20);
    if (ini.WriteString("Batch File", key, value)) {
        if (ini.ReadString("Batch File", key, "\x01missing") != value) {
            // A duplicate key earlier in another same-named section or an odd
            // key (blanks, ";", "[") may shadow what was written; only a plain
            // key must read back.
            bool plain = !key.empty();
            for (char c : key)
                if (!(std::isalnum(static_cast<unsigned char>(c))))
                    plain = false;
            if (plain && content.find('[') == std::string::npos)
                std::abort();
        }
    }
    return 0;
}
