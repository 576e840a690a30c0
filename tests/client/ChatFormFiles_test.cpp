// The main window's File menu over the real TfrmChat: New, Save, Save As,
// Open and Open Text File reach the chat file, the log-on data, lstDef, the
// status bar and the text-file player through the window itself; the chat
// file named on the command line replaces the last one at the first show.
#include "bot/ChatFiles.h"
#include "client/ChatForm.h"
#include "client/FakeConnection.h"
#include "client/FakeView.h"
#include "platform/ProfileFile.h"
#include "platform/StandaloneLoop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace velmo::test {
namespace {

namespace fs = std::filesystem;

const std::string kChatDialog = "Chat Files (*.cht)|*.cht cht";
const std::string kTextDialog = "Text Files (*.txt)|*.txt txt";

std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class ChatFormFilesTest : public ::testing::Test {
  protected:
    ChatFormFilesTest() {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~ChatFormFilesTest() override {
        frm.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::string Path(const std::string &name) const { return (dir_ / name).string(); }
    std::string Ini() const { return Path("VelmoChat.ini"); }

    // The window as the program builds it, first shown with the given
    // settings file (none when empty).
    void Start(const std::string &ini = {}, const std::string &startChatFile = {}) {
        if (!ini.empty())
            std::ofstream(Ini(), std::ios::binary) << ini;
        auto c = std::make_unique<FakeConnection>(loop);
        conn = c.get();
        TfrmChatOptions options;
        options.Connection = std::move(c);
        options.SettingsFile = Ini();
        frm = std::make_unique<TfrmChat>(loop, view, std::move(options));
        frm->Files().StartChatFile = startChatFile;
        frm->FormShow();
    }

    // A chat file on disk with one owner and one custom user, written through
    // a window of its own so that the window under test stays as it is.
    std::string SavedChatFile(const std::string &name, const std::string &owner,
                              const std::string &userName) {
        FakeView otherView;
        TfrmChatOptions options;
        options.SettingsFile = Path("other.ini");
        TfrmChat other(loop, otherView, std::move(options));
        other.BotData().OwnerList = {owner};
        other.BotData().CustomUserList = {owner + "Friend"};
        other.bcChat().UserName = userName;
        const std::string path = Path(name);
        otherView.saveAnswers = {path};
        other.SaveAs1Click();
        EXPECT_TRUE(otherView.messages.empty());
        EXPECT_EQ(other.Files().LastFile, path);
        return path;
    }

    const fs::path dir_ = fs::temp_directory_path() /
                          ("velmo_chatform_files_" + std::to_string(::getpid()) + "_" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    StandaloneLoop loop{StandaloneLoop::ClockKind::Manual};
    FakeView view;
    FakeConnection *conn = nullptr;
    std::unique_ptr<TfrmChat> frm;
};

TEST_F(ChatFormFilesTest, SaveWithoutChatFileAsksForOneThenWritesThere) {
    Start(); // first run: no chat file, the configuration counts as changed
    EXPECT_EQ(frm->Files().LastFile, "ERROR");
    EXPECT_TRUE(frm->Files().SettingsChanged);

    // F2 with no chat file is Save As; a cancelled dialog writes nothing.
    view.saveAnswers = {std::nullopt};
    frm->SaveConfig1Click();
    EXPECT_EQ(view.fileDialogs, (std::vector<std::string>{"save " + kChatDialog}));
    EXPECT_EQ(frm->Files().LastFile, "ERROR");
    EXPECT_TRUE(frm->Files().SettingsChanged);

    // The log-on data the window holds go into the record.
    const std::string path = Path("Bot.cht");
    frm->bcChat().UserName = "Ann";
    frm->bcChat().Password = "pw";
    frm->SetServer("chat.example.net:6200");
    frm->BotData().OwnerList = {"Owner1"};
    view.saveAnswers = {path};
    frm->SaveConfig1Click();
    EXPECT_EQ(view.fileDialogs.size(), 2u);
    EXPECT_EQ(frm->Files().LastFile, path);
    EXPECT_FALSE(frm->Files().SettingsChanged);
    ASSERT_EQ(ReadAll(path).size(), 8200u);
    {
        FakeView v;
        TfrmChatOptions options;
        options.SettingsFile = Path("check.ini");
        TfrmChat check(loop, v, std::move(options));
        ASSERT_TRUE(check.Files().OpenChatFilePath(path));
        EXPECT_EQ(check.bcChat().UserName, "Ann");
        EXPECT_EQ(check.bcChat().Password, "pw");
        EXPECT_EQ(check.Server(), "chat.example.net:6200");
        EXPECT_EQ(check.BotData().OwnerList, (std::vector<std::string>{"Owner1"}));
    }

    // Now F2 writes to that file without a dialog.
    frm->BotData().OwnerList = {"Owner2"};
    frm->SetSettingsChanged();
    frm->SaveConfig1Click();
    EXPECT_EQ(view.fileDialogs.size(), 2u) << "no dialog";
    EXPECT_FALSE(frm->Files().SettingsChanged);
    FakeView v;
    TfrmChatOptions options;
    options.SettingsFile = Path("check2.ini");
    TfrmChat check(loop, v, std::move(options));
    ASSERT_TRUE(check.Files().OpenChatFilePath(path));
    EXPECT_EQ(check.BotData().OwnerList, (std::vector<std::string>{"Owner2"}));

    // Ctrl+F2 always asks, and moves the current file.
    const std::string copy = Path("Copy.cht");
    view.saveAnswers = {copy};
    frm->SaveAs1Click();
    EXPECT_EQ(view.fileDialogs.size(), 3u);
    EXPECT_EQ(view.fileDialogs.back(), "save " + kChatDialog);
    EXPECT_EQ(frm->Files().LastFile, copy);
    EXPECT_EQ(ReadAll(copy).size(), 8200u);
}

TEST_F(ChatFormFilesTest, OpenReplacesTheConfigurationAndShowsTheFile) {
    const std::string first = SavedChatFile("First.cht", "Ann", "AnnBot");
    const std::string second = SavedChatFile("Second.cht", "Bob", "BobBot");
    Start("[Last File]\r\nLast File=" + first + "\r\n");
    EXPECT_EQ(view.status[1], first);
    EXPECT_EQ(frm->bcChat().UserName, "AnnBot");
    EXPECT_EQ(frm->CustomItems(), (std::vector<std::string>{"AnnFriend"}));

    // Unchanged: no question; the open dialog with the chat files' filter.
    const int resets = view.customListResets;
    view.openAnswers = {second};
    frm->Open1Click();
    EXPECT_TRUE(view.questions.empty());
    EXPECT_EQ(view.fileDialogs, (std::vector<std::string>{"open " + kChatDialog}));
    EXPECT_EQ(frm->Files().LastFile, second);
    EXPECT_FALSE(frm->Files().SettingsChanged);
    EXPECT_EQ(view.status[1], second);
    EXPECT_EQ(frm->bcChat().UserName, "BobBot");
    EXPECT_EQ(frm->BotData().OwnerList, (std::vector<std::string>{"Bob"}));
    EXPECT_GT(view.customListResets, resets) << "lstDef shows the new custom list";
    EXPECT_EQ(frm->CustomItems(), (std::vector<std::string>{"BobFriend"}));

    // Changed: the question first; Cancel ends the command before any dialog.
    frm->SetSettingsChanged();
    view.yesNoCancelAnswers = {TAnswer::Cancel};
    frm->Open1Click();
    EXPECT_EQ(view.questions, (std::vector<std::string>{"Save changes to Chat file?"}));
    EXPECT_EQ(view.fileDialogs.size(), 1u);

    // No, then a cancelled dialog: nothing loaded, panel 1 shows the file again.
    view.SetStatusText(1, "something else");
    view.yesNoCancelAnswers = {TAnswer::No};
    view.openAnswers = {std::nullopt};
    frm->Open1Click();
    EXPECT_EQ(view.fileDialogs.size(), 2u);
    EXPECT_EQ(view.status[1], second);
    EXPECT_EQ(frm->Files().LastFile, second);
    EXPECT_TRUE(frm->Files().SettingsChanged);

    // A file that is not a chat file: the message, no current chat file.
    const std::string broken = Path("Broken.cht");
    std::ofstream(broken, std::ios::binary) << std::string(100, 'x');
    view.yesNoCancelAnswers = {TAnswer::No};
    view.openAnswers = {broken};
    frm->Open1Click();
    EXPECT_EQ(view.messages, (std::vector<std::string>{"Unable to open Chat files"}));
    EXPECT_EQ(frm->Files().LastFile, "ERROR");
    EXPECT_TRUE(frm->Files().SettingsChanged);
    EXPECT_EQ(view.status[1], second) << "the panel keeps its text after a failed open";
}

TEST_F(ChatFormFilesTest, NewResetsTheLogonDataAndKeepsTheCurrentFile) {
    const std::string file = SavedChatFile("Bot.cht", "Ann", "AnnBot");
    Start("[Last File]\r\nLast File=" + file + "\r\n");
    frm->bcChat().Password = "secret";
    frm->SetServer("chat.example.net:6200");

    // Changed and Cancel: nothing happens.
    frm->SetSettingsChanged();
    view.yesNoCancelAnswers = {TAnswer::Cancel};
    frm->New1Click();
    EXPECT_EQ(frm->bcChat().UserName, "AnnBot");
    EXPECT_EQ(view.status[1], file);

    view.yesNoCancelAnswers = {TAnswer::No};
    const int resets = view.customListResets;
    frm->New1Click();
    EXPECT_EQ(frm->bcChat().UserName, "Guest");
    EXPECT_EQ(frm->bcChat().Password, "");
    EXPECT_EQ(frm->ChatInterface().Address, kDefaultServerHost);
    EXPECT_EQ(frm->ChatInterface().Port, 6112);
    EXPECT_TRUE(frm->BotData().OwnerList.empty());
    EXPECT_TRUE(frm->CustomItems().empty());
    EXPECT_GT(view.customListResets, resets);
    EXPECT_EQ(view.status[1], "");
    EXPECT_EQ(frm->Files().LastFile, file);
    EXPECT_TRUE(view.fileDialogs.empty());

    // F2 now writes the new configuration over the file that was open.
    frm->SaveConfig1Click();
    EXPECT_TRUE(view.fileDialogs.empty());
    EXPECT_FALSE(frm->Files().SettingsChanged);
    FakeView v;
    TfrmChatOptions options;
    options.SettingsFile = Path("check.ini");
    TfrmChat check(loop, v, std::move(options));
    ASSERT_TRUE(check.Files().OpenChatFilePath(file));
    EXPECT_EQ(check.bcChat().UserName, "Guest");
    EXPECT_TRUE(check.BotData().OwnerList.empty());
}

TEST_F(ChatFormFilesTest, NewShowsTheDefaultsItSets) {
    // A configuration with the tool strip minimised, hints off and a red screen.
    Start();
    TChatSettings &s = frm->BotData().ChatSettings;
    s.SetShowHints(false);
    view.SetShowHints(false);
    frm->ShowToolStrip(false);
    s.SetChatBackground(0x0000FF);
    s.SetEntryColor(0x00FF00);
    frm->ApplyColors();
    ASSERT_EQ(view.toolBarShown, std::optional<bool>(false));
    ASSERT_EQ(view.colors.ChatBackground, 0x0000FF);

    view.yesNoCancelAnswers = {TAnswer::No};
    frm->New1Click();
    EXPECT_TRUE(s.ShowToolBar());
    EXPECT_EQ(view.toolBarShown, std::optional<bool>(true)) << "the strip the settings now hold";
    EXPECT_TRUE(view.showHints);
    EXPECT_EQ(view.colors.ChatBackground, s.ChatBackground());
    EXPECT_EQ(view.colors.EntryColor, s.EntryColor());
    EXPECT_NE(view.colors.ChatBackground, 0x0000FF);
}

TEST_F(ChatFormFilesTest, OpenTextFileLoadsWithoutPlaying) {
    Start();
    const std::string text = Path("lines.txt");
    std::ofstream(text, std::ios::binary) << "one\r\ntwo\r\n";
    frm->Player().BatchIndex = 5;
    view.openAnswers = {text};
    frm->OpenBatchFile1Click();
    EXPECT_EQ(view.fileDialogs, (std::vector<std::string>{"open " + kTextDialog}));
    EXPECT_EQ(frm->Player().BatchFile, text);
    EXPECT_EQ(frm->Player().BatchLines, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(frm->Player().BatchIndex, 0);
    EXPECT_FALSE(frm->Player().BatchPlaying);

    // Cancelled: the loaded file stays.
    view.openAnswers = {std::nullopt};
    frm->OpenBatchFile1Click();
    EXPECT_EQ(frm->Player().BatchFile, text);

    // A file that cannot be read: the message, and no file any more.
    view.openAnswers = {Path("missing.txt")};
    frm->OpenBatchFile1Click();
    EXPECT_EQ(view.messages, (std::vector<std::string>{"Could not open text file"}));
    EXPECT_EQ(frm->Player().BatchFile, "");
    EXPECT_TRUE(frm->Player().BatchLines.empty());

    // The settings file keeps the loaded file for the next run.
    view.openAnswers = {text};
    frm->OpenBatchFile1Click();
    view.yesNoCancelAnswers = {TAnswer::No};
    EXPECT_TRUE(frm->FormCloseQuery());
    EXPECT_EQ(ProfileFile(Ini()).ReadString("Batch File", "Batch File", ""), text);
}

TEST_F(ChatFormFilesTest, FileItemsStayEnabledTextDialogNeedsALogOn) {
    Start();
    const auto check = [&](bool loggedOn, const char *state) {
        SCOPED_TRACE(state);
        for (Control c : {Control::New1, Control::SaveConfig1, Control::SaveAs1, Control::Open1,
                          Control::OpenBatchFile1, Control::Exit1})
            EXPECT_TRUE(view.IsEnabled(c)) << ControlName(c);
        EXPECT_EQ(view.IsEnabled(Control::TextFile1), loggedOn);
        EXPECT_EQ(view.IsEnabled(Control::btnText), loggedOn);
    };
    check(false, "start");
    conn->FakeConnect();
    check(false, "connected");
    frm->btnLogonClick();
    check(true, "logged on");
    frm->btnConnectClick();
    check(false, "disconnected");
}

// --- the chat file named on the command line ----------------------------------------------

TEST_F(ChatFormFilesTest, StartChatFileReplacesTheLastFile) {
    const std::string last = SavedChatFile("Last.cht", "Ann", "AnnBot");
    const std::string given = SavedChatFile("Given.cht", "Bob", "BobBot");
    Start("[Last File]\r\nLast File=" + last + "\r\n", given);
    EXPECT_EQ(frm->Files().LastFile, given);
    EXPECT_FALSE(frm->Files().SettingsChanged);
    EXPECT_EQ(frm->bcChat().UserName, "BobBot");
    EXPECT_EQ(frm->BotData().OwnerList, (std::vector<std::string>{"Bob"}));
    EXPECT_EQ(frm->CustomItems(), (std::vector<std::string>{"BobFriend"}));
    EXPECT_EQ(view.status[1], given);
    EXPECT_TRUE(view.messages.empty());

    // Closing unchanged writes the given file as the last one.
    EXPECT_TRUE(frm->FormCloseQuery());
    EXPECT_TRUE(view.questions.empty());
    EXPECT_EQ(ProfileFile(Ini()).ReadString("Last File", "Last File", ""), given);
}

TEST_F(ChatFormFilesTest, StartChatFileThatCannotBeLoaded) {
    const std::string last = SavedChatFile("Last.cht", "Ann", "AnnBot");
    // A stale last file would show its own message: it is not even tried.
    Start("[Last File]\r\nLast File=" + last + "\r\n", Path("missing.cht"));
    EXPECT_EQ(view.messages, (std::vector<std::string>{"Unable to open Chat files"}));
    EXPECT_EQ(frm->Files().LastFile, "ERROR");
    EXPECT_TRUE(frm->Files().SettingsChanged);
    EXPECT_EQ(frm->bcChat().UserName, "Guest") << "the last file was not loaded";
    EXPECT_TRUE(frm->BotData().OwnerList.empty());
    EXPECT_EQ(view.status.count(1), 0u);

    // Closing asks; No keeps the settings file's "Last File".
    view.yesNoCancelAnswers = {TAnswer::No};
    EXPECT_TRUE(frm->FormCloseQuery());
    EXPECT_EQ(view.questions, (std::vector<std::string>{"Save changes to Chat file?"}));
    EXPECT_EQ(ProfileFile(Ini()).ReadString("Last File", "Last File", ""), last);
}

TEST_F(ChatFormFilesTest, OpenChatFilePathAfterTheFirstShow) {
    const std::string file = SavedChatFile("Bot.cht", "Ann", "AnnBot");
    Start();
    EXPECT_TRUE(frm->Files().OpenChatFilePath(file));
    EXPECT_EQ(frm->Files().LastFile, file);
    EXPECT_FALSE(frm->Files().SettingsChanged);
    EXPECT_EQ(view.status[1], file);
    EXPECT_EQ(frm->bcChat().UserName, "AnnBot");
    EXPECT_TRUE(view.fileDialogs.empty());
    EXPECT_TRUE(view.questions.empty()) << "opening a given path does not ask";

    EXPECT_FALSE(frm->Files().OpenChatFilePath(Path("missing.cht")));
    EXPECT_EQ(frm->Files().LastFile, "ERROR");
    EXPECT_TRUE(frm->Files().SettingsChanged);
    EXPECT_EQ(view.status[1], file);
}

// The command line's --server is for this session only: the connection uses
// it, a save keeps the chat file's own server, and a chat file opened later
// leaves the session's server in place.
TEST_F(ChatFormFilesTest, ASessionServerIsNeverSavedIntoTheChatFile) {
    const std::string file = SavedChatFile("Bot.cht", "Ann", "AnnBot");
    Start("[Last File]\r\nLast File=" + file + "\r\n");
    const std::string fileServer = frm->Server();
    frm->SetSessionServer("127.0.0.1:7000");
    EXPECT_EQ(frm->Server(), "127.0.0.1:7000");
    EXPECT_EQ(frm->StoredServer(), fileServer);

    frm->BotData().OwnerList = {"Changed"};
    frm->SetSettingsChanged();
    frm->SaveConfig1Click();
    EXPECT_FALSE(frm->Files().SettingsChanged);
    auto serverIn = [&](const std::string &path) {
        FakeView v;
        TfrmChatOptions options;
        options.SettingsFile = Path("check.ini");
        TfrmChat check(loop, v, std::move(options));
        EXPECT_TRUE(check.Files().OpenChatFilePath(path));
        return check.Server();
    };
    EXPECT_EQ(serverIn(file), fileServer);

    const std::string other = SavedChatFile("Other.cht", "Bob", "BobBot");
    ASSERT_TRUE(frm->Files().OpenChatFilePath(other));
    EXPECT_EQ(frm->Server(), "127.0.0.1:7000") << "still this session's server";
    frm->SaveAs1Click(); // no answer: nothing happens
    view.saveAnswers = {Path("Copy.cht")};
    frm->SaveAs1Click();
    EXPECT_EQ(serverIn(Path("Copy.cht")), serverIn(other));
}

// The first show reads the send queue's flood quota from [Flood]; without the
// section the defaults hold, and saving the window's settings leaves it alone.
TEST_F(ChatFormFilesTest, FirstShowReadsTheFloodQuota) {
    Start("[Flood]\r\nUnits=0\r\nWindow=8000\r\nBytes Per Unit=50\r\n");
    EXPECT_EQ(frm->bcChat().FloodQuota(), (TFloodQuota{0, 8000, 50}));
    ASSERT_TRUE(frm->Files().SaveWindowSettings());
    EXPECT_NE(ReadAll(Ini()).find("[Flood]\r\nUnits=0\r\nWindow=8000\r\nBytes Per Unit=50\r\n"),
              std::string::npos);

    frm.reset();
    fs::remove(Ini());
    Start();
    EXPECT_EQ(frm->bcChat().FloodQuota(), TFloodQuota{});
}

} // namespace
} // namespace velmo::test
