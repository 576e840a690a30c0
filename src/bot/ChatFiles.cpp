// Defaults, the chat file and its list files.
#include "bot/ChatFiles.h"

#include "platform/AsciiText.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <new>

namespace velmo {

namespace {

// The three response files of a family: stem + n + ".txt".
std::string NumberedName(const char *stem, int n) {
    // Example: stem "res" with n 1 gives "res1.txt". The callers append this directly to the
    // data-file prefix.
    return std::string(stem) + std::to_string(n) + ".txt";
}

// A list file that exists but cannot be read ends the load.
struct LoadFailed {};

// Missing lets a caller choose a fallback, as LoadChatFiles does for the channel list.
enum class ListLoad { Loaded, Missing };

// Replaces list by the file's lines when the file exists.
ListLoad LoadList(const std::string &prefix, const char *name, std::vector<std::string> &list) {
    // An empty path means no file matched, even case-insensitively.
    const std::string path = FindListFile(prefix, name);
    if (path.empty())
        return ListLoad::Missing;
    std::string text;
    // Thrown to end the whole load; LoadChatFiles catches it.
    if (ReadFileBytes(path, text) != ReadResult::Ok)
        throw LoadFailed{};
    // The list is replaced whole. A file with no lines leaves it empty.
    list = SplitListText(text);
    return ListLoad::Loaded;
}

bool SaveList(const std::string &prefix, const std::string &name,
              const std::vector<std::string> &list) {
    return WriteFileAtomically(prefix + name, JoinListText(list));
}

} // namespace

// Sets every named field except the Reserved kinds. Version is stamped with kSettingsVersion, so
// UpgradeSettings applies none of its steps to a record fresh from here.
void ResetToDefaults(TChatSettings &s, const TChatFont &defaultFont) {
    s.SetInfoColor(0xFFFF00);
    s.SetTextColor(0xFFFFFF);
    s.SetEmoteColor(0x00FF00);
    s.SetErrorColor(0x0000FF);
    s.SetNameColor(0x00FFFF);
    s.SetWhisperColor(0xC0C0C0);
    s.SetUserListColor(0xFFFF00);
    s.SetEntryColor(0xFFFF00);
    s.SetChatIcons(true);
    for (int i = 0; i < TChatSettings::SpecialResponsesCount; ++i)
        s.SetSpecialResponses(i, "");
    s.SetUserName(kPublicAccountName);
    s.SetPassword(kPublicAccountPassword);
    s.SetHomeChannel("");
    s.SetServer(kDefaultServerHost);
    s.SetChatBackground(0);
    s.SetWhisperBackground(0);
    s.SetEntryBackground(0);
    s.SetUserListBackground(0);
    s.SetCustomUserBackground(0);
    s.SetCustomUserColor(0xFFFF00);
    s.SetWhisperFont(defaultFont);
    s.SetChatFont(defaultFont);
    s.SetDoResponse(false);
    s.SetAutoBan(false);
    s.SetRespondToJoin(false);
    s.SetWhoisOnJoin(false);
    s.SetRespondToPhrases(false);
    s.SetRespondToAtSigns(false);
    s.SetRespondToCaps(false);
    s.SetRespondToRepeats(false);
    s.SetDoubleClickAction(0);
    for (int i = 0; i < TChatSettings::MacroSendOnPressCount; ++i)
        s.SetMacroSendOnPress(i, false);
    s.SetLogAccounts(false);
    s.SetDisplayAccounts(false);
    s.SetYourNameColor(0xFFFF00);
    s.SetVersion(kSettingsVersion);
    s.SetTextFileDelay(4);
    s.SetDoTimer(false);
    s.SetAutoRejoin(false);
    s.SetNotify(false);
    s.SetShowHints(true);
    s.SetRespondToWhispers(false);
    s.SetShowToolBar(true);
    s.SetAcceptUrls(true);
    // Only Reserved110E is zeroed; Reserved0921, Reserved1010 and the padding fields keep their
    // bytes. If the name were not found, FieldByName's size 0 would make fill_n write nothing.
    const auto reserved = TChatSettings::FieldByName("Reserved110E");
    std::fill_n(s.Image().begin() + std::ptrdiff_t(reserved.Offset), reserved.Size, uint8_t(0));
}

const std::vector<std::string> &DefaultChannels() {
    // Built once on the first call and shared by later calls. LoadDefaultChannels copies it, so
    // edits to ChannelList leave it unchanged.
    static const std::vector<std::string> channels = {
        "Blizzard Tech Support", "Open Tech Support", "Beginners Only",    "Blizzard Chat 1",
        "Blizzard Chat 2",       "Town Square",       "Trading Post",      "Adventurers Wanted",
        "Bounty Hunters",        "Guild Recruitment", "Guild Members",     "Starcraft Newbies",
        "Opponents Wanted",      "Clan Recruitment",  "Ladder Challenges", "Terran Strategy",
        "Zerg Strategy",         "Protoss Strategy",  "Custom SCMs"};
    return channels;
}

void LoadDefaultChannels(TBotData &data) {
    data.ChannelList = DefaultChannels();
}

std::string DataFilePrefix(const std::string &chatFilePath) {
    // Both separators are accepted, so Windows-style and POSIX-style paths split the same way.
    const size_t sep = chatFilePath.find_last_of("/\\");
    const size_t nameStart = sep == std::string::npos ? 0 : sep + 1;
    std::string prefix = chatFilePath.substr(0, nameStart);
    for (size_t i = nameStart; i < chatFilePath.size(); ++i) {
        const char c = chatFilePath[i];
        // Example: "C:\bots\my*bot.v2.cht" keeps "C:\bots\" and then adds m, y, b, o, t, each
        // passed through ascii::Upper. The '*' is skipped and everything from the first '.' is
        // dropped.
        if (c == '*')
            continue;
        if (c == '.')
            break;
        prefix += ascii::Upper(c);
    }
    return prefix;
}

std::vector<std::string> SplitListText(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    const size_t n = text.size();
    // The next CR and the next LF, found with memchr (a list file is mostly
    // text between line ends; a byte-by-byte loop is many times slower).
    const char *const base = text.data();
    auto next = [&](char c, size_t from) {
        const void *p = from < n ? std::memchr(base + from, c, n - from) : nullptr;
        return p ? size_t(static_cast<const char *>(p) - base) : n;
    };
    // The positions of the next CR and the next LF are cached. Each is searched again only once
    // start has passed it, so every memchr call scans forward from the current line.
    size_t nextCr = next('\r', 0);
    size_t nextLf = next('\n', 0);
    // The loop ends when start reaches n. A final line end therefore adds no empty last line, and
    // empty text gives no lines.
    while (start < n) {
        if (nextCr < start)
            nextCr = next('\r', start);
        if (nextLf < start)
            nextLf = next('\n', start);
        // When neither character remains, i is n and the last line runs to the end of the text.
        size_t i = std::min(nextCr, nextLf);
        lines.emplace_back(text.substr(start, i - start));
        // CR LF counts as one break, while LF followed by CR counts as two. "a\n\rb" gives "a",
        // "", "b".
        if (i < n && text[i] == '\r' && i + 1 < n && text[i + 1] == '\n')
            i += 2;
        else if (i < n)
            i += 1;
        start = i;
    }
    return lines;
}

std::string JoinListText(const std::vector<std::string> &lines) {
    // Two bytes per line for the CR LF, so out is allocated once.
    size_t total = 0;
    for (const std::string &l : lines)
        total += l.size() + 2;
    std::string out;
    out.reserve(total);
    for (const std::string &l : lines) {
        out += l;
        // Every line, the last included, ends with CR LF. SplitListText therefore returns the same
        // lines, e.g. {""} becomes "\r\n", which splits back to {""}.
        out += "\r\n";
    }
    return out;
}

// Compares bytes as unsigned values, and a prefix sorts first: "3.0" is less than "3.01".
bool ShortStringLess(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

void UpgradeSettings(TChatSettings &s) {
    const std::string version = s.Version();
    auto olderThan = [&](std::string_view v) {
        // An empty version counts as older than every threshold, so all steps run.
        return version.empty() || ShortStringLess(version, v);
    };
    // The comparison is byte-wise, not numeric. "3.00" is not older than "2.040" ('3' > '2') but
    // is older than "3.010" and "3.020", so it gets ShowToolBar and AcceptUrls set. "4.00b" gets
    // none.
    if (olderThan("2.040"))
        s.SetYourNameColor(0xFFFF00);
    if (olderThan("3.010"))
        s.SetShowToolBar(true);
    if (olderThan("3.020"))
        s.SetAcceptUrls(true);
}

std::string FindListFile(const std::string &prefix, const std::string &name) {
    const std::string exact = prefix + name;
    if (PathExists(exact))
        return exact;
    // Files copied from a Windows machine may differ in case only.
    const size_t slash = exact.rfind('/');
    const std::string dir =
        slash == std::string::npos ? std::string(".") : exact.substr(0, slash == 0 ? 1 : slash);
    const std::string base = slash == std::string::npos ? exact : exact.substr(slash + 1);
    DIR *d = ::opendir(dir.c_str());
    if (!d)
        return std::string();
    std::string best;
    while (const dirent *e = ::readdir(d)) {
        const std::string_view entry = e->d_name;
        // Among case-insensitive matches, the byte-wise smallest name wins, so the result does not
        // depend on readdir's order.
        if (ascii::SameText(entry, base) && (best.empty() || entry < best))
            best = entry;
    }
    ::closedir(d);
    if (best.empty())
        return std::string();
    // Without a slash, the bare matched name is returned, relative to the current directory.
    return slash == std::string::npos ? best : exact.substr(0, slash + 1) + best;
}

bool SaveChatFiles(TBotData &data, const std::string &chatFilePath, ChatFilesHost &host) {
    const std::string prefix = DataFilePrefix(chatFilePath);
    TChatSettings &s = data.ChatSettings;
    // The host's current credentials and address are copied into the record first, so the written
    // file carries them.
    s.SetUserName(host.UserName());
    s.SetPassword(host.Password());
    s.SetServer(host.Address());
    s.SetVersion(kSettingsVersion);

    bool ok = true;
    // The loop and the && chain stop at the first failed write; later files are not attempted.
    // TimerCountList is never written.
    for (int n = 1; n <= 3 && ok; ++n) {
        ok = SaveList(prefix, NumberedName("res", n), data.PhraseResponses[size_t(n - 1)]) &&
             SaveList(prefix, NumberedName("userres", n), data.JoinResponses[size_t(n - 1)]) &&
             SaveList(prefix, NumberedName("whispres", n), data.WhisperResponses[size_t(n - 1)]);
    }
    ok = ok && SaveList(prefix, "Scripts.txt", data.ScriptList) &&
         SaveList(prefix, "phrase.txt", data.PhraseList) &&
         SaveList(prefix, "whisper.txt", data.WhisperPhraseList) &&
         SaveList(prefix, "join.txt", data.JoinUserList) &&
         SaveList(prefix, "ban.txt", data.NoBanList) &&
         SaveList(prefix, "owner.txt", data.OwnerList) &&
         SaveList(prefix, "account.txt", data.AccountNameList) &&
         SaveList(prefix, "number.txt", data.AccountNumberList) &&
         SaveList(prefix, "userdef.txt", data.CustomUserList) &&
         SaveList(prefix, "channel.txt", data.ChannelList) &&
         SaveList(prefix, "macro.txt", data.MacroList) &&
         SaveList(prefix, "interval.txt", data.TimerIntervalList) &&
         SaveList(prefix, "timer.txt", data.TimerPhraseList);
    // The record is written last, only after every list file has been written.
    ok = ok && WriteFileAtomically(
                   chatFilePath, std::string_view(reinterpret_cast<const char *>(s.Image().data()),
                                                  s.Image().size()));
    // One message covers any failed file.
    if (!ok)
        host.ShowMessage(kUnableToSaveChatFiles);
    return ok;
}

bool LoadChatFiles(TBotData &data, const std::string &chatFilePath, ChatFilesHost &host) {
    bool ok = true;
    try {
        const std::string prefix = DataFilePrefix(chatFilePath);
        TChatSettings &s = data.ChatSettings;

        // The record is taken only when all 8200 bytes are there; a longer
        // file gives its first 8200 bytes.
        std::string bytes;
        // A read failure or fewer than 8200 bytes rejects the file before anything in data
        // changes.
        if (ReadFileBytes(chatFilePath, bytes, TChatSettings::kSize) != ReadResult::Ok ||
            bytes.size() < TChatSettings::kSize)
            throw LoadFailed{};
        std::copy(bytes.begin(), bytes.end(), s.Image().begin());

        // Applied as soon as the record is read, so the hint setting reaches the host even if a
        // list file fails later.
        host.ApplyShowHints(s.ShowHints());

        // The response lists are emptied first, so a missing response file leaves its list empty
        // rather than stale.
        for (auto *family : {&data.PhraseResponses, &data.JoinResponses, &data.WhisperResponses})
            for (auto &list : *family)
                list.clear();
        for (int n = 1; n <= 3; ++n) {
            LoadList(prefix, NumberedName("res", n).c_str(), data.PhraseResponses[size_t(n - 1)]);
            LoadList(prefix, NumberedName("userres", n).c_str(), data.JoinResponses[size_t(n - 1)]);
            LoadList(prefix, NumberedName("whispres", n).c_str(),
                     data.WhisperResponses[size_t(n - 1)]);
        }

        // ScriptList, MacroList, AccountNameList and AccountNumberList are not cleared. When their
        // files are missing they keep what they held.
        for (auto *list : {&data.OwnerList, &data.NoBanList, &data.JoinUserList, &data.PhraseList,
                           &data.WhisperPhraseList, &data.CustomUserList, &data.ChannelList,
                           &data.TimerIntervalList, &data.TimerPhraseList})
            list->clear();
        // Zero or negative becomes 4, the same value ResetToDefaults uses.
        if (s.TextFileDelay() < 1)
            s.SetTextFileDelay(4);

        LoadList(prefix, "phrase.txt", data.PhraseList);
        LoadList(prefix, "Scripts.txt", data.ScriptList);
        LoadList(prefix, "whisper.txt", data.WhisperPhraseList);
        LoadList(prefix, "macro.txt", data.MacroList);
        // The macro keys index MacroList 0..25: a short file must not leave keys without entries.
        if (data.MacroList.size() < TBotData::kMacroCount)
            data.MacroList.resize(TBotData::kMacroCount);
        LoadList(prefix, "join.txt", data.JoinUserList);
        // Only a missing file brings in the defaults; an existing empty channel.txt leaves the
        // list empty.
        if (LoadList(prefix, "channel.txt", data.ChannelList) == ListLoad::Missing)
            LoadDefaultChannels(data);
        LoadList(prefix, "timer.txt", data.TimerPhraseList);
        LoadList(prefix, "interval.txt", data.TimerIntervalList);

        // One "0" per interval keeps TimerCountList in step with TimerIntervalList. It must run
        // after interval.txt is loaded.
        data.TimerCountList.assign(data.TimerIntervalList.size(), "0");

        LoadList(prefix, "account.txt", data.AccountNameList);
        LoadList(prefix, "number.txt", data.AccountNumberList);
        LoadList(prefix, "ban.txt", data.NoBanList);
        LoadList(prefix, "owner.txt", data.OwnerList);
        LoadList(prefix, "userdef.txt", data.CustomUserList);

        host.SetUserName(s.UserName());
        host.SetPassword(s.Password());
        host.SetAddress(s.Server());
        // Runs after the host received the credentials and before host.ShowToolBar, so an upgraded
        // ShowToolBar value reaches the host.
        UpgradeSettings(s);
        host.ShowToolBar(s.ShowToolBar());
    } catch (const LoadFailed &) {
        ok = false;
    } catch (const std::bad_alloc &) {
        ok = false; // a list file too large to hold
    }
    // A failure part way leaves the record and the lists read so far in place.
    if (!ok)
        host.ShowMessage(kUnableToOpenChatFiles);
    // Colors are applied on both success and failure, from whatever the record holds then.
    host.ApplyColors(data.ChatSettings);
    return ok;
}

} // namespace velmo
