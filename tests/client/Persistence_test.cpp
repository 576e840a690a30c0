// The settings file, the File menu's flows and the close sequence, against a
// fake main window and a temporary directory.

#include "client/Persistence.h"

#include "bot/ChatDefs.h"
#include "bot/ChatFiles.h"
#include "platform/ProfileFile.h"
#include "platform/StandaloneLoop.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace velmo {
namespace {

namespace fs = std::filesystem;

// The main window as the persistence flows, the chat files and the player see
// it. Everything it is asked is logged in order; answers come from queues.
class FakeWindow : public PersistenceHost, public ChatFilesHost, public TextFilePlayerHost {
  public:
    // --- PersistenceHost ---
    TBotData &BotData() override { return data; }
    ChatFilesHost &FilesHost() override { return *this; }
    TChatFont DefaultFont() const override {
        TChatFont f;
        f.Name = "Button Font";
        f.Size = 8;
        return f;
    }
    TWindowLayout WindowLayout() const override { return layout; }
    void SetWindowLayout(const TWindowLayout &l) override {
        layout = l;
        // Like a widget, the view takes no negative height.
        layout.ChatHeight = std::max(0, layout.ChatHeight);
        layout.UserHeight = std::max(0, layout.UserHeight);
    }
    void SetStatusText(int panel, const std::string &text) override {
        log.push_back("status" + std::to_string(panel) + ":" + text);
    }
    void ShowMessage(const std::string &text) override { log.push_back("message:" + text); }
    TAnswer AskYesNoCancel(const std::string &text) override {
        log.push_back("ask:" + text);
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question";
            return TAnswer::Cancel;
        }
        const TAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    bool OpenFileDialog(const FileDialogSpec &dialog, std::string &path) override {
        return Dialog("open", dialog, path);
    }
    bool SaveFileDialog(const FileDialogSpec &dialog, std::string &path) override {
        return Dialog("save", dialog, path);
    }
    void SetLogonData(const std::string &userName, const std::string &password,
                      const std::string &address) override {
        user = userName;
        pass = password;
        addr = address;
        log.push_back("logon:" + userName + "/" + password + "/" + address);
    }
    void CustomUserListChanged() override { log.push_back("lstDef"); }
    void CloseWhisperWindows() override { log.push_back("whispers closed"); }
    void SeedRandom() override { log.push_back("seed"); }

    // --- ChatFilesHost ---
    std::string UserName() const override { return user; }
    void SetUserName(const std::string &name) override { user = name; }
    std::string Password() const override { return pass; }
    void SetPassword(const std::string &password) override { pass = password; }
    std::string Address() const override { return addr; }
    void SetAddress(const std::string &address) override { addr = address; }
    void ApplyShowHints(bool) override {}
    void ShowToolBar(bool) override {}
    void ApplyColors(const TChatSettings &) override {}

    // --- TextFilePlayerHost ---
    bool Connected() const override { return false; }
    void SendText(const std::string &) override {}
    void WriteLine(const std::string &, const std::string &, const std::string &, TColor, TColor,
                   TColor) override {}
    std::string BotName() const override { return "Bot"; }
    std::string SelectedUserName() const override { return ""; }
    std::string ExpandCodes(const std::string &text, const std::string &) override { return text; }

    // Only the entries of one kind ("ask", "open", "message" ...).
    std::vector<std::string> Log(const std::string &kind) const {
        std::vector<std::string> out;
        for (const auto &e : log)
            if (e.rfind(kind, 0) == 0)
                out.push_back(e);
        return out;
    }

    TBotData data;
    TWindowLayout layout{1, 2, 3, 4, 5, 6, 7}; // whatever the window had before
    std::string user = "Ann", pass = "secret", addr = "chat.example.net";
    std::deque<TAnswer> answers;
    // One per dialog: the chosen path, or nullopt for Cancel.
    std::deque<std::optional<std::string>> dialogs;
    std::vector<std::string> log;

  private:
    bool Dialog(const char *kind, const FileDialogSpec &dialog, std::string &path) {
        log.push_back(std::string(kind) + ":" + dialog.Filter + "/" + dialog.DefaultExt);
        if (dialogs.empty()) {
            ADD_FAILURE() << "unexpected " << kind << " dialog";
            return false;
        }
        const auto r = dialogs.front();
        dialogs.pop_front();
        if (!r)
            return false;
        path = *r;
        return true;
    }
};

const std::string kAsk = "ask:Save changes to Chat file?";
const std::string kSaveDlg = "save:Chat Files (*.cht)|*.cht/cht";
const std::string kOpenDlg = "open:Chat Files (*.cht)|*.cht/cht";

std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class PersistenceTest : public ::testing::Test {
  protected:
    PersistenceTest() {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ResetToDefaults(win.data.ChatSettings, win.DefaultFont());
        LoadDefaultChannels(win.data);
    }
    ~PersistenceTest() override { fs::remove_all(dir_); }

    std::string Path(const std::string &name) const { return (dir_ / name).string(); }
    void WriteIni(const std::string &bytes) { std::ofstream(ini_, std::ios::binary) << bytes; }
    std::string Ini(const char *section, const char *key) const {
        return ProfileFile(ini_).ReadString(section, key, "<missing>");
    }
    // A saved configuration on disk with one owner, written through a
    // separate data set so that the window's data stays as it is.
    std::string SavedChatFile(const std::string &name, const std::string &owner) {
        FakeWindow other;
        ResetToDefaults(other.data.ChatSettings, other.DefaultFont());
        other.data.OwnerList = {owner};
        const std::string path = Path(name);
        EXPECT_TRUE(SaveChatFiles(other.data, path, other));
        return path;
    }
    // Opens a session the way the first show does, with a settings file naming
    // a chat file (or none).
    void StartWith(const std::string &lastFile) {
        WriteIni(lastFile.empty() ? "" : "[Last File]\r\nLast File=" + lastFile + "\r\n");
        persist.LoadWindowSettings();
        win.log.clear();
    }

    static fs::path TestDir() {
        return fs::temp_directory_path() /
               ("velmo_persist_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }

    // (declared before the members that use them)
    const fs::path dir_ = TestDir();
    const std::string ini_ = (dir_ / "VelmoChat.ini").string();
    StandaloneLoop loop{StandaloneLoop::ClockKind::Manual};
    FakeWindow win;
    TextFilePlayer player{loop, win};
    Persistence persist{win, player, ini_};
};

// --- the settings file ------------------------------------------------------------

TEST_F(PersistenceTest, FirstRunWithoutSettingsFile) {
    persist.LoadWindowSettings();
    EXPECT_EQ(win.layout.Top, 50);
    EXPECT_EQ(win.layout.Left, 50);
    EXPECT_EQ(win.layout.Width, 640);
    EXPECT_EQ(win.layout.Height, 480);
    EXPECT_EQ(win.layout.ChatHeight, 82);
    EXPECT_EQ(win.layout.UserHeight, 82);
    EXPECT_EQ(win.layout.ChatWidth, 151);
    EXPECT_EQ(persist.LastFile, "ERROR");
    EXPECT_TRUE(persist.SettingsChanged);
    EXPECT_EQ(player.BatchFile, "");
    EXPECT_EQ(player.BatchUser, "");
    EXPECT_EQ(win.log, (std::vector<std::string>{"seed"})) << "no message, no status text";

    win.answers = {TAnswer::No};
    EXPECT_TRUE(persist.CloseMainWindow());
    EXPECT_EQ(win.log, (std::vector<std::string>{"seed", kAsk, "whispers closed"}));
    EXPECT_EQ(Ini("Screen", "Width"), "640");
    EXPECT_EQ(Ini("Screen", "Chat Width"), "151");
    EXPECT_EQ(Ini("Batch File", "Batch File"), "");
    EXPECT_EQ(Ini("Batch File", "Batch User"), "");
    EXPECT_EQ(Ini("Last File", "Last File"), "<missing>");
    EXPECT_EQ(ReadAll(ini_).find("Last File]"), std::string::npos) << ReadAll(ini_);
}

TEST_F(PersistenceTest, LayoutValuesFromTheSettingsFile) {
    struct Case {
        std::string chatHeight, userHeight; // "" = key missing
        int wantChat, wantUser;
    };
    const std::vector<Case> cases = {
        {"0", "0", 20, 20},  {"0x40", "0X10", 64, 16}, {"-5", "7", 20, 7},
        {"abc", "", 82, 82}, {" 33 ", "1", 33, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("Chat Height \"" + c.chatHeight + "\" User Height \"" + c.userHeight + "\"");
        WriteIni("[Screen]\r\nTop=10\r\nLeft=0x14\r\nWidth=800\r\nHeight=600\r\n" +
                 (c.chatHeight.empty() ? "" : "Chat Height=" + c.chatHeight + "\r\n") +
                 (c.userHeight.empty() ? "" : "User Height=" + c.userHeight + "\r\n") +
                 "Chat Width=200\r\n");
        StandaloneLoop loop(StandaloneLoop::ClockKind::Manual);
        FakeWindow win;
        TextFilePlayer player(loop, win);
        Persistence persist(win, player, ini_);
        persist.LoadWindowSettings();
        EXPECT_EQ(win.layout.Top, 10);
        EXPECT_EQ(win.layout.Left, 20);
        EXPECT_EQ(win.layout.Width, 800);
        EXPECT_EQ(win.layout.Height, 600);
        EXPECT_EQ(win.layout.ChatHeight, c.wantChat);
        EXPECT_EQ(win.layout.UserHeight, c.wantUser);
        EXPECT_EQ(win.layout.ChatWidth, 200);
    }
}

TEST_F(PersistenceTest, RoundTripKeepsForeignLines) {
    const std::string chat = SavedChatFile("Mybot.cht", "Owner1");
    const std::string text = Path("song.txt");
    std::ofstream(text, std::ios::binary) << "la\r\nla\r\n";
    WriteIni("; written by hand\r\n[Screen]\r\nTop=15\r\nFoo=bar\r\n\r\n[Other]\r\nx = y\r\n"
             "[Batch File]\r\nBatch File=" +
             text + "\r\nBatch User=Bob\r\n[Last File]\r\nLast File=" + chat + "\r\n");
    persist.LoadWindowSettings();
    EXPECT_EQ(persist.LastFile, chat);
    EXPECT_FALSE(persist.SettingsChanged);
    EXPECT_EQ(win.data.OwnerList, (std::vector<std::string>{"Owner1"})) << "chat file loaded";
    EXPECT_EQ(player.BatchFile, text);
    EXPECT_EQ(player.BatchLines, (std::vector<std::string>{"la", "la"}));
    EXPECT_FALSE(player.BatchPlaying) << "loaded, not played";
    EXPECT_EQ(player.BatchUser, "Bob");
    EXPECT_EQ(win.log, (std::vector<std::string>{"lstDef", "seed", "status1:" + chat}));

    win.layout = {11, 12, 700, 500, 90, 0, 160};
    player.BatchUser = "";
    EXPECT_TRUE(persist.CloseMainWindow());
    const std::string after = ReadAll(ini_);
    for (const char *kept : {"; written by hand\r\n", "Foo=bar\r\n", "[Other]\r\nx = y\r\n"})
        EXPECT_NE(after.find(kept), std::string::npos) << kept << " lost:\n" << after;
    EXPECT_EQ(Ini("Screen", "Top"), "11");
    EXPECT_EQ(Ini("Screen", "Left"), "12");
    EXPECT_EQ(Ini("Screen", "Width"), "700");
    EXPECT_EQ(Ini("Screen", "Height"), "500");
    EXPECT_EQ(Ini("Screen", "Chat Height"), "90");
    EXPECT_EQ(Ini("Screen", "User Height"), "0");
    EXPECT_EQ(Ini("Screen", "Chat Width"), "160");
    EXPECT_EQ(Ini("Batch File", "Batch File"), text);
    EXPECT_EQ(Ini("Batch File", "Batch User"), "");
    EXPECT_EQ(Ini("Last File", "Last File"), chat);
}

TEST_F(PersistenceTest, UnreadableFilesNamedInTheSettingsFile) {
    const std::string missingChat = Path("Gone.cht");
    WriteIni("[Batch File]\r\nBatch File=" + Path("gone.txt") + "\r\nBatch User=Bob\r\n" +
             "[Last File]\r\nLast File=" + missingChat + "\r\n");
    persist.LoadWindowSettings();
    EXPECT_EQ(win.Log("message"), (std::vector<std::string>{"message:Could not open text file",
                                                            "message:Unable to open Chat files"}));
    EXPECT_EQ(player.BatchFile, "");
    EXPECT_EQ(player.BatchUser, "Bob");
    EXPECT_EQ(persist.LastFile, missingChat) << "the name is kept";
    EXPECT_FALSE(persist.SettingsChanged);
    EXPECT_EQ(win.Log("status"), (std::vector<std::string>{"status1:" + missingChat}));

    // F2 writes the configuration in memory to that name.
    persist.SaveChatFile();
    EXPECT_TRUE(fs::exists(missingChat));
    EXPECT_TRUE(persist.CloseMainWindow());
    EXPECT_EQ(Ini("Batch File", "Batch File"), "");
}

TEST_F(PersistenceTest, EmptyLastFileMeansNoChatFile) {
    WriteIni("[Last File]\r\nLast File=\r\n");
    persist.LoadWindowSettings();
    EXPECT_EQ(persist.LastFile, "ERROR");
    EXPECT_TRUE(persist.SettingsChanged);
    EXPECT_TRUE(win.Log("message").empty());
}

TEST_F(PersistenceTest, SettingsFileThatCannotBeWritten) {
    // The settings file's directory is a regular file.
    const std::string blocker = Path("blocker");
    std::ofstream(blocker) << "x";
    const std::string ini = blocker + "/VelmoChat.ini";
    Persistence persist(win, player, ini);
    persist.LoadWindowSettings();
    persist.SettingsChanged = false;
    EXPECT_TRUE(persist.CloseMainWindow()) << "the close still completes";
    EXPECT_EQ(win.Log("message"), (std::vector<std::string>{"message:Unable to write to " + ini}));
}

TEST_F(PersistenceTest, NothingIsWrittenBeforeTheFirstShow) {
    WriteIni("[Screen]\r\nTop=77\r\n");
    EXPECT_TRUE(persist.SaveWindowSettings());
    EXPECT_EQ(ReadAll(ini_), "[Screen]\r\nTop=77\r\n");
}

// --- closing ------------------------------------------------------------------------

TEST_F(PersistenceTest, CloseWithEveryAnswer) {
    struct Case {
        const char *name;
        bool changed;
        bool haveFile;                                   // LastFile names a chat file
        std::vector<TAnswer> answers;                    // to the close question
        std::vector<std::optional<std::string>> dialogs; // to the Save As dialog
        bool closes;
        std::vector<std::string> log; // "<file>" / "<new>" stand for the paths
        bool fileSaved;               // the current chat file was written
        bool newSaved;                // the chosen new file was written
        std::string lastFileKey;      // "<file>", "<new>" or "<missing>"
    };
    const std::string newFile = "New.cht";
    const std::vector<Case> cases = {
        {"unchanged: no question",
         false,
         true,
         {},
         {},
         true,
         {"whispers closed"},
         false,
         false,
         "<file>"},
        {"Cancel keeps the window",
         true,
         true,
         {TAnswer::Cancel},
         {},
         false,
         {kAsk},
         false,
         false,
         "<file>"},
        {"No",
         true,
         true,
         {TAnswer::No},
         {},
         true,
         {kAsk, "whispers closed"},
         false,
         false,
         "<file>"},
        {"Yes saves the current file",
         true,
         true,
         {TAnswer::Yes},
         {},
         true,
         {kAsk, "whispers closed"},
         true,
         false,
         "<file>"},
        {"Yes without a file: Save As",
         true,
         false,
         {TAnswer::Yes},
         {newFile},
         true,
         {kAsk, kSaveDlg, "whispers closed"},
         false,
         true,
         "<new>"},
        {"Yes without a file, dialog cancelled: still closes",
         true,
         false,
         {TAnswer::Yes},
         {std::nullopt},
         true,
         {kAsk, kSaveDlg, "whispers closed"},
         false,
         false,
         "<missing>"},
        {"Yes without a file, Save As fails: still closes",
         true,
         false,
         {TAnswer::Yes},
         {"no-such-dir/x.cht"},
         true,
         {kAsk, kSaveDlg, "message:Unable to save Chat files", "whispers closed"},
         false,
         false,
         "<missing>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        StandaloneLoop loop(StandaloneLoop::ClockKind::Manual);
        FakeWindow win;
        ResetToDefaults(win.data.ChatSettings, win.DefaultFont());
        TextFilePlayer player(loop, win);
        Persistence persist(win, player, ini_);
        const std::string file = Path("Current.cht");
        const std::string chosen = Path(newFile);
        if (c.haveFile)
            WriteIni("[Last File]\r\nLast File=" + file + "\r\n");
        persist.LoadWindowSettings(); // (fails to load the file: not there yet)
        persist.SettingsChanged = c.changed;
        win.log.clear();
        win.data.OwnerList = {"Me"};
        win.answers.assign(c.answers.begin(), c.answers.end());
        for (const auto &d : c.dialogs)
            win.dialogs.push_back(d ? std::optional(Path(*d)) : std::nullopt);

        EXPECT_EQ(persist.CloseMainWindow(), c.closes);
        EXPECT_EQ(win.log, c.log);
        EXPECT_EQ(fs::exists(file), c.fileSaved);
        EXPECT_EQ(fs::exists(chosen), c.newSaved);
        EXPECT_EQ(fs::exists(ini_), c.closes || c.haveFile) << "written only by a completed close";
        const std::string key = c.lastFileKey == "<file>"  ? file
                                : c.lastFileKey == "<new>" ? chosen
                                                           : c.lastFileKey;
        EXPECT_EQ(Ini("Last File", "Last File"), key);
        EXPECT_EQ(player.Timer1().enabled(), !c.closes) << "a completed close stops the player";
        EXPECT_TRUE(win.answers.empty());
        EXPECT_TRUE(win.dialogs.empty());
        if (c.fileSaved) {
            TBotData back;
            ASSERT_TRUE(LoadChatFiles(back, file, win));
            EXPECT_EQ(back.OwnerList, (std::vector<std::string>{"Me"}));
        }
    }
}

TEST_F(PersistenceTest, CancelledCloseChangesNothingAndMayBeRepeated) {
    StartWith("");
    win.answers = {TAnswer::Cancel, TAnswer::No};
    EXPECT_FALSE(persist.CloseMainWindow());
    EXPECT_FALSE(fs::exists(ini_) && ReadAll(ini_).find("Screen") != std::string::npos);
    EXPECT_TRUE(persist.SettingsChanged);
    EXPECT_TRUE(persist.CloseMainWindow());
    EXPECT_TRUE(persist.CloseMainWindow()) << "a finished close is not asked again";
    EXPECT_EQ(win.log, (std::vector<std::string>{kAsk, kAsk, "whispers closed"}));
}

// --- Save, Save As ------------------------------------------------------------------

TEST_F(PersistenceTest, SaveAndSaveAs) {
    StartWith("");
    ASSERT_EQ(persist.LastFile, "ERROR");

    // F2 without a chat file runs Save As; a cancelled dialog does nothing.
    win.dialogs = {std::nullopt};
    persist.SaveChatFile();
    EXPECT_EQ(win.log, (std::vector<std::string>{kSaveDlg}));
    EXPECT_EQ(persist.LastFile, "ERROR");
    EXPECT_TRUE(persist.SettingsChanged);

    // A failed Save As: LastFile stays "ERROR", so F2 asks for a name again.
    win.log.clear();
    win.dialogs = {Path("missing-dir/a.cht"), Path("Bot.cht")};
    persist.SaveChatFileAs();
    EXPECT_EQ(persist.LastFile, "ERROR");
    EXPECT_TRUE(persist.SettingsChanged);
    persist.SaveChatFile();
    EXPECT_EQ(win.log,
              (std::vector<std::string>{kSaveDlg, "message:Unable to save Chat files", kSaveDlg}))
        << "Save As does not touch the status bar";
    EXPECT_EQ(persist.LastFile, Path("Bot.cht"));
    EXPECT_FALSE(persist.SettingsChanged);
    EXPECT_EQ(fs::file_size(Path("Bot.cht")), 8200u);

    // F2 with a chat file writes it without a dialog.
    win.log.clear();
    win.data.PhraseList = {"hello"};
    persist.SettingsChanged = true;
    persist.SaveChatFile();
    EXPECT_TRUE(win.log.empty());
    EXPECT_FALSE(persist.SettingsChanged);
    TBotData back;
    ASSERT_TRUE(LoadChatFiles(back, Path("Bot.cht"), win));
    EXPECT_EQ(back.PhraseList, (std::vector<std::string>{"hello"}));

    // A failed F2 changes nothing.
    fs::remove_all(dir_);
    persist.SettingsChanged = true;
    persist.SaveChatFile();
    EXPECT_EQ(win.Log("message"), (std::vector<std::string>{"message:Unable to save Chat files"}));
    EXPECT_EQ(persist.LastFile, Path("Bot.cht"));
    EXPECT_TRUE(persist.SettingsChanged);
}

// --- Open ---------------------------------------------------------------------------

TEST_F(PersistenceTest, OpenWithEveryAnswer) {
    const std::string current = SavedChatFile("Current.cht", "CurrentOwner");
    const std::string other = SavedChatFile("Other.cht", "OtherOwner");

    // Cancel at the question: no dialog.
    StartWith(current);
    persist.SettingsChanged = true;
    win.answers = {TAnswer::Cancel};
    persist.OpenChatFile();
    EXPECT_EQ(win.log, (std::vector<std::string>{kAsk}));

    // Dialog cancelled: nothing loaded, panel 1 shows the current file again.
    win.log.clear();
    win.answers = {TAnswer::No};
    win.dialogs = {std::nullopt};
    persist.OpenChatFile();
    EXPECT_EQ(win.log, (std::vector<std::string>{kAsk, kOpenDlg, "status1:" + current}));
    EXPECT_EQ(persist.LastFile, current);
    EXPECT_TRUE(persist.SettingsChanged);

    // Yes saves first, then opens.
    win.log.clear();
    win.data.OwnerList = {"Edited"};
    win.answers = {TAnswer::Yes};
    win.dialogs = {other};
    persist.OpenChatFile();
    EXPECT_EQ(win.log, (std::vector<std::string>{kAsk, kOpenDlg, "lstDef", "status1:" + other}));
    EXPECT_EQ(persist.LastFile, other);
    EXPECT_FALSE(persist.SettingsChanged);
    EXPECT_EQ(win.data.OwnerList, (std::vector<std::string>{"OtherOwner"}));
    TBotData back;
    ASSERT_TRUE(LoadChatFiles(back, current, win));
    EXPECT_EQ(back.OwnerList, (std::vector<std::string>{"Edited"})) << "saved before opening";

    // Unchanged: no question. A failed load: "ERROR", SettingsChanged, and the
    // panel keeps its text.
    win.log.clear();
    win.dialogs = {Path("Broken.cht")};
    std::ofstream(Path("Broken.cht"), std::ios::binary) << std::string(8199, '\0');
    persist.OpenChatFile();
    EXPECT_EQ(win.log,
              (std::vector<std::string>{kOpenDlg, "message:Unable to open Chat files", "lstDef"}));
    EXPECT_EQ(persist.LastFile, "ERROR");
    EXPECT_TRUE(persist.SettingsChanged);

    // ... so closing now asks, and Yes goes to Save As.
    win.log.clear();
    win.answers = {TAnswer::Yes};
    win.dialogs = {std::nullopt};
    EXPECT_TRUE(persist.CloseMainWindow());
    EXPECT_EQ(win.log, (std::vector<std::string>{kAsk, kSaveDlg, "whispers closed"}));
    EXPECT_EQ(Ini("Last File", "Last File"), current) << "the key keeps what it held";
}

// --- New ----------------------------------------------------------------------------

TEST_F(PersistenceTest, NewResetsPartOfTheConfiguration) {
    const std::string current = SavedChatFile("Current.cht", "Owner");
    StartWith(current);
    TBotData &d = win.data;
    d.ChatSettings.SetInfoColor(0x123456);
    d.ChatSettings.SetDoResponse(true);
    auto fill = [](std::vector<std::string> &l, const char *v) { l = {v}; };
    fill(d.CustomUserList, "custom");
    for (auto &l : d.PhraseResponses)
        fill(l, "pr");
    for (auto &l : d.JoinResponses)
        fill(l, "jr");
    for (auto &l : d.WhisperResponses)
        fill(l, "wr");
    fill(d.OwnerList, "o");
    fill(d.PhraseList, "p");
    fill(d.NoBanList, "n");
    fill(d.JoinUserList, "j");
    fill(d.AccountNameList, "an");
    fill(d.AccountNumberList, "42");
    fill(d.WhisperPhraseList, "w");
    fill(d.TimerPhraseList, "t");
    fill(d.TimerIntervalList, "30");
    fill(d.TimerCountList, "3");
    fill(d.ScriptList, "s");
    fill(d.ChannelList, "Mine");
    d.MacroList = {"a", "b"};
    persist.SettingsChanged = true;

    win.answers = {TAnswer::Cancel};
    persist.NewChatFile();
    EXPECT_EQ(d.OwnerList, (std::vector<std::string>{"o"})) << "Cancel changes nothing";

    win.log.clear();
    win.answers = {TAnswer::No};
    persist.NewChatFile();
    EXPECT_EQ(win.log,
              (std::vector<std::string>{
                  kAsk, "lstDef", "logon:Guest//" + std::string(kDefaultServerHost), "status1:"}));
    EXPECT_EQ(d.ChatSettings.InfoColor(), 0xFFFF00);
    EXPECT_FALSE(d.ChatSettings.DoResponse());
    EXPECT_EQ(d.ChatSettings.ChatFont().Name, "Button Font");
    for (const auto *l :
         {&d.CustomUserList, &d.OwnerList, &d.PhraseList, &d.NoBanList, &d.JoinUserList,
          &d.AccountNameList, &d.AccountNumberList, &d.PhraseResponses[0], &d.PhraseResponses[1],
          &d.PhraseResponses[2], &d.JoinResponses[0], &d.JoinResponses[1], &d.JoinResponses[2]})
        EXPECT_TRUE(l->empty());
    EXPECT_EQ(d.MacroList, std::vector<std::string>(26));
    EXPECT_EQ(d.ChannelList, DefaultChannels());
    EXPECT_EQ(d.WhisperPhraseList, (std::vector<std::string>{"w"}));
    EXPECT_EQ(d.WhisperResponses[2], (std::vector<std::string>{"wr"}));
    EXPECT_EQ(d.TimerPhraseList, (std::vector<std::string>{"t"}));
    EXPECT_EQ(d.TimerIntervalList, (std::vector<std::string>{"30"}));
    EXPECT_EQ(d.TimerCountList, (std::vector<std::string>{"3"}));
    EXPECT_EQ(d.ScriptList, (std::vector<std::string>{"s"}));
    EXPECT_EQ(persist.LastFile, current);
    EXPECT_TRUE(persist.SettingsChanged);

    // F2 now writes the new configuration over the file that was current.
    persist.SaveChatFile();
    TBotData back;
    ASSERT_TRUE(LoadChatFiles(back, current, win));
    EXPECT_TRUE(back.OwnerList.empty());
    EXPECT_EQ(back.ChatSettings.UserName(), "Guest");
    EXPECT_EQ(back.TimerPhraseList, (std::vector<std::string>{"t"}));
}

TEST_F(PersistenceTest, NewWithYesSavesFirst) {
    const std::string current = SavedChatFile("Current.cht", "Owner");
    StartWith(current);
    win.data.OwnerList = {"Changed"};
    persist.SettingsChanged = true;
    win.answers = {TAnswer::Yes};
    persist.NewChatFile();
    EXPECT_TRUE(win.data.OwnerList.empty());
    TBotData back;
    ASSERT_TRUE(LoadChatFiles(back, current, win));
    EXPECT_EQ(back.OwnerList, (std::vector<std::string>{"Changed"}));
}

// --- Open Text File -----------------------------------------------------------------

TEST_F(PersistenceTest, OpenTextFile) {
    StartWith("");
    win.dialogs = {std::nullopt};
    persist.OpenTextFile();
    EXPECT_EQ(win.log, (std::vector<std::string>{"open:Text Files (*.txt)|*.txt/txt"}));
    EXPECT_EQ(player.BatchFile, "");

    const std::string text = Path("t.txt");
    std::ofstream(text, std::ios::binary) << "one\ntwo";
    win.dialogs = {text};
    persist.OpenTextFile();
    EXPECT_EQ(player.BatchFile, text);
    EXPECT_EQ(player.BatchLines.size(), 2u);
    EXPECT_FALSE(player.BatchPlaying);
}

} // namespace
} // namespace velmo
