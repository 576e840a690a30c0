#include "client/Persistence.h"

#include "bot/ChatDefs.h"
#include "bot/ChatFiles.h"
#include "platform/Paths.h"
#include "platform/ProfileFile.h"

namespace velmo {

namespace {

constexpr const char *kSaveQuestion = "Save changes to Chat file?";

// Sections and keys of the settings file.
constexpr const char *kScreen = "Screen";
constexpr const char *kBatchSection = "Batch File";
constexpr const char *kBatchFileKey = "Batch File";
constexpr const char *kBatchUserKey = "Batch User";
constexpr const char *kLastSection = "Last File";
constexpr const char *kLastFileKey = "Last File";

// A splitter-sized control read back as 0 gets this height instead.
constexpr int kMinPaneHeight = 20;

} // namespace

Persistence::Persistence(PersistenceHost &host, TextFilePlayer &player, std::string settingsFile)
    : host_(host), player_(player),
      settingsFile_(settingsFile.empty() ? DefaultSettingsFile() : std::move(settingsFile)) {}

std::string Persistence::DefaultSettingsFile() {
    return SettingsFilePath();
}

bool Persistence::HasChatFile() const {
    return !LastFile.empty() && LastFile != kNoFile;
}

void Persistence::LoadWindowSettings() {
    if (settingsLoaded_)
        return;
    settingsLoaded_ = true;
    const ProfileFile ini(settingsFile_);
    const TWindowLayout defaults;

    TWindowLayout layout = host_.WindowLayout();
    layout.Top = ini.ReadInteger(kScreen, "Top", defaults.Top);
    layout.Left = ini.ReadInteger(kScreen, "Left", defaults.Left);
    layout.Width = ini.ReadInteger(kScreen, "Width", defaults.Width);
    layout.Height = ini.ReadInteger(kScreen, "Height", defaults.Height);
    layout.ChatHeight = ini.ReadInteger(kScreen, "Chat Height", defaults.ChatHeight);
    layout.UserHeight = ini.ReadInteger(kScreen, "User Height", defaults.UserHeight);
    layout.ChatWidth = ini.ReadInteger(kScreen, "Chat Width", defaults.ChatWidth);
    host_.SetWindowLayout(layout);
    // The rule applies to the heights the view ended up with, so a value the
    // view clamped to 0 is caught as well.
    TWindowLayout applied = host_.WindowLayout();
    if (applied.ChatHeight == 0 || applied.UserHeight == 0) {
        if (applied.ChatHeight == 0)
            applied.ChatHeight = kMinPaneHeight;
        if (applied.UserHeight == 0)
            applied.UserHeight = kMinPaneHeight;
        host_.SetWindowLayout(applied);
    }

    LoadSession(StartChatFile, ChatFileRule::Lenient);
}

Persistence::SessionLoad Persistence::LoadSession(const std::string &chatFile, ChatFileRule rule) {
    const ProfileFile ini(settingsFile_);
    LastFile = ini.ReadString(kLastSection, kLastFileKey, kNoFile);
    // An empty value names no file; saving to "" could only fail.
    if (LastFile.empty())
        LastFile = kNoFile;
    const std::string batchFile = ini.ReadString(kBatchSection, kBatchFileKey, "");
    player_.BatchUser = ini.ReadString(kBatchSection, kBatchUserKey, "");
    player_.BatchFile = batchFile;
    if (!batchFile.empty())
        player_.LoadTextFile(batchFile); // not played; on failure BatchFile is emptied

    TBotData &data = host_.BotData();
    SessionLoad result = SessionLoad::Loaded;
    if (!chatFile.empty()) {
        // The command line's file replaces the last one; a failure leaves no
        // current chat file, as a failed Open does.
        if (!LoadChatFile(chatFile))
            result = SessionLoad::Failed;
    } else if (HasChatFile()) {
        // On failure LoadChatFiles has shown its message; LastFile keeps the
        // name, so F2 writes the configuration in memory there.
        if (!LoadChatFiles(data, LastFile, host_.FilesHost()))
            result = SessionLoad::Failed;
        host_.CustomUserListChanged();
    } else {
        SettingsChanged = true;
        result = SessionLoad::NoChatFile;
    }
    if (result == SessionLoad::Failed && rule == ChatFileRule::Required)
        return result;

    data.LastRandomName.clear();
    host_.SeedRandom();
    if (HasChatFile())
        host_.SetStatusText(1, LastFile);
    return result;
}

bool Persistence::SaveWindowSettings() {
    // A window closed before its first show never read the file; writing the
    // defaults now would wipe the stored layout and file names.
    if (!settingsLoaded_)
        return true;
    ProfileFile ini(settingsFile_);
    const TWindowLayout layout = host_.WindowLayout();
    bool ok = true;
    // Each key is tried even after a failure: a value that cannot be stored
    // (a file name with a line break) must not cost the others.
    ok &= ini.WriteInteger(kScreen, "Width", layout.Width);
    ok &= ini.WriteInteger(kScreen, "Height", layout.Height);
    ok &= ini.WriteInteger(kScreen, "Top", layout.Top);
    ok &= ini.WriteInteger(kScreen, "Left", layout.Left);
    ok &= ini.WriteInteger(kScreen, "Chat Height", layout.ChatHeight);
    ok &= ini.WriteInteger(kScreen, "User Height", layout.UserHeight);
    ok &= ini.WriteInteger(kScreen, "Chat Width", layout.ChatWidth);
    ok &= ini.WriteString(kBatchSection, kBatchFileKey, player_.BatchFile);
    ok &= ini.WriteString(kBatchSection, kBatchUserKey, player_.BatchUser);
    if (HasChatFile())
        ok &= ini.WriteString(kLastSection, kLastFileKey, LastFile);
    if (!ok)
        host_.ShowMessage("Unable to write to " + settingsFile_);
    return ok;
}

TAnswer Persistence::AskToSaveChanges() {
    if (!SettingsChanged)
        return TAnswer::No;
    return host_.AskYesNoCancel(kSaveQuestion);
}

void Persistence::SaveChatFile() {
    if (!HasChatFile()) {
        SaveChatFileAs();
        return;
    }
    if (SaveChatFiles(host_.BotData(), LastFile, host_.FilesHost()))
        SettingsChanged = false;
}

void Persistence::SaveChatFileAs() {
    std::string path;
    if (!host_.SaveFileDialog(kChatFileDialog, path) || path.empty())
        return;
    if (SaveChatFiles(host_.BotData(), path, host_.FilesHost())) {
        LastFile = path;
        SettingsChanged = false;
    } else {
        LastFile = kNoFile;
    }
}

void Persistence::OpenChatFile() {
    const TAnswer answer = AskToSaveChanges();
    if (answer == TAnswer::Cancel)
        return;
    if (answer == TAnswer::Yes)
        SaveChatFile();
    std::string path;
    if (host_.OpenFileDialog(kChatFileDialog, path) && !path.empty())
        LoadChatFile(path);
    if (HasChatFile())
        host_.SetStatusText(1, LastFile);
}

bool Persistence::OpenChatFilePath(const std::string &path) {
    const bool loaded = LoadChatFile(path);
    if (HasChatFile())
        host_.SetStatusText(1, LastFile);
    return loaded;
}

bool Persistence::LoadChatFile(const std::string &path) {
    const bool loaded = LoadChatFiles(host_.BotData(), path, host_.FilesHost());
    if (loaded) {
        LastFile = path;
        SettingsChanged = false;
    } else {
        SettingsChanged = true;
        LastFile = kNoFile;
    }
    // Even a failed load may have replaced lstDef's items.
    host_.CustomUserListChanged();
    return loaded;
}

void Persistence::NewChatFile() {
    const TAnswer answer = AskToSaveChanges();
    if (answer == TAnswer::Cancel)
        return;
    if (answer == TAnswer::Yes)
        SaveChatFile();

    TBotData &data = host_.BotData();
    ResetToDefaults(data.ChatSettings, host_.DefaultFont());
    // The window shows the new configuration as it shows a loaded one.
    ChatFilesHost &files = host_.FilesHost();
    files.ApplyShowHints(data.ChatSettings.ShowHints());
    files.ShowToolBar(data.ChatSettings.ShowToolBar());
    files.ApplyColors(data.ChatSettings);
    data.CustomUserList.clear();
    for (auto &list : data.PhraseResponses)
        list.clear();
    for (auto &list : data.JoinResponses)
        list.clear();
    data.OwnerList.clear();
    data.PhraseList.clear();
    data.NoBanList.clear();
    data.JoinUserList.clear();
    data.AccountNameList.clear();
    data.AccountNumberList.clear();
    data.MacroList.assign(TBotData::kMacroCount, std::string());
    host_.CustomUserListChanged();
    LoadDefaultChannels(data);
    host_.SetLogonData("Guest", "", kDefaultServerHost);
    host_.SetStatusText(1, "");
    // WhisperPhraseList, WhisperResponses, the timer lists and ScriptList stay;
    // LastFile and SettingsChanged stay, so F2 writes over the previous file.
}

void Persistence::OpenTextFile() {
    std::string path;
    if (host_.OpenFileDialog(kTextFileDialog, path) && !path.empty())
        player_.LoadTextFile(path);
}

bool Persistence::CloseMainWindow() {
    if (closed_)
        return true;
    const TAnswer answer = AskToSaveChanges();
    if (answer == TAnswer::Cancel)
        return false;
    if (answer == TAnswer::Yes) {
        if (HasChatFile())
            SaveChatFiles(host_.BotData(), LastFile, host_.FilesHost()); // result not examined
        else
            SaveChatFileAs(); // a cancelled dialog saves nothing; the close goes on
    }
    closed_ = true;
    // From here on the window is going away: nothing more is played or said.
    player_.Shutdown();
    host_.CloseWhisperWindows();
    SaveWindowSettings();
    return true;
}

} // namespace velmo
