#include "platform/Registry.h"

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/ProfileFile.h"

namespace velmo {

namespace {

// Profile values never hold a line break, so this default marks a missing key.
constexpr const char *kMissing = "\n";

} // namespace

RegistryFile RegistryFile::BesideSettings(const std::string &settingsFile) {
    return RegistryFile(DirectoryPart(settingsFile) + kRegistryFileName);
}

RegistryValue RegistryFile::ReadString(const std::string &key, const std::string &value) const {
    // The profile layer reads a missing and an unreadable file alike as empty;
    // only the second is an error.
    std::string probe;
    switch (ReadFileBytes(path_, probe, 1)) {
    case ReadResult::Missing:
        return {};
    case ReadResult::Unreadable:
        return {RegistryResult::Error, std::string()};
    case ReadResult::Ok:
        break;
    }
    const ProfileFile file(path_);
    std::string text = file.ReadString(key, value, kMissing);
    if (text == kMissing && !key.empty() && key.back() == '\\')
        text = file.ReadString(key.substr(0, key.size() - 1), value, kMissing);
    if (text == kMissing)
        return {};
    return {RegistryResult::Ok, std::move(text)};
}

} // namespace velmo
