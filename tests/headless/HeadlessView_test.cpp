// The terminal view: one output line per screen line, plain or coloured, the
// whisper screen marked, remote bytes made harmless, messages on stderr and
// the safe answers.
#include "headless/HeadlessView.h"

#include "bot/ChatDefs.h"
#include "headless/HeadlessTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace velmo::test {
namespace {

std::string Visible(const std::string &text) {
    std::string out;
    for (const char c : text) {
        if (c == '\x1b')
            out += "<ESC>";
        else if (c == '\n')
            out += "<LF>\n";
        else
            out += c;
    }
    return out;
}

struct Decoded {
    std::string bytes;
    std::string shown;
};

TEST(TerminalText, RemoteBytesBecomeSafeUtf8) {
    const Decoded cases[] = {
        {"plain text", "plain text"},
        {"tab\tstays", "tab\tstays"},
        // Valid UTF-8 is kept.
        {"gr\xC3\xBC\xC3\x9F dich \xE2\x82\xAC \xF0\x9F\x98\x80",
         "gr\xC3\xBC\xC3\x9F dich \xE2\x82\xAC \xF0\x9F\x98\x80"},
        // Other bytes are Windows-1252: e-acute, euro sign, right single quote.
        {"caf\xE9 \x80 it\x92s", "caf\xC3\xA9 \xE2\x82\xAC it\xE2\x80\x99s"},
        // Bytes Windows-1252 leaves undefined, and C1 controls written as UTF-8.
        {"\x81\x8D\x8F\x90\x9D", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xC2\x9B"
         "2J",
         "\xEF\xBF\xBD"
         "2J"},
        // Terminal escapes and line breaks from a remote user are shown, not obeyed.
        {"\x1b[2J\x1b]0;owned\x07", "^[[2J^[]0;owned^G"},
        {"one\r\ntwo\rthree\nfour", "one^M^Jtwo^Mthree^Jfour"},
        {std::string("nul\0byte", 8), "nul^@byte"},
        {"del\x7F", "del^?"},
        // Broken, overlong and surrogate sequences fall back byte by byte.
        {"\xC3", "\xC3\x83"},
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
        {"\xF4\x90\x80\x80", "\xC3\xB4\xEF\xBF\xBD\xE2\x82\xAC\xE2\x82\xAC"},
    };
    for (const Decoded &c : cases)
        EXPECT_EQ(TerminalText(c.bytes), c.shown) << Visible(c.bytes);
}

TEST(AnsiColor, WindowsColourValuesBecome24BitEscapes) {
    EXPECT_EQ(AnsiColorParameters(0x0000FF, false), "38;2;255;0;0"); // red in the low byte
    EXPECT_EQ(AnsiColorParameters(0xFF0000, false), "38;2;0;0;255"); // blue in the high byte
    EXPECT_EQ(AnsiColorParameters(0x102030, true), "48;2;48;32;16");
    EXPECT_EQ(AnsiColorParameters(0, true), "48;2;0;0;0");
    // System colours and "none" are not colours of their own.
    EXPECT_EQ(AnsiColorParameters(TColor(0x80000005), false), "");
    EXPECT_EQ(AnsiColorParameters(0x1FFFFFFF, false), "");
}

class HeadlessViewTest : public ::testing::Test {
  protected:
    TChatFont font;
    MemoryStream out, err;
};

TEST_F(HeadlessViewTest, PlainLinesOnePerWriteWhisperScreenMarked) {
    HeadlessView view(out.file(), err.file(), false);
    view.WriteLine(ScreenId::ChatScreen, "<Ann> ", "hello", "", 0x00FFFF, 0xFFFFFF, 0, font, 0);
    view.WriteLine(ScreenId::WhisperScreen, "<FROM: Ann> ", "psst", "", 0x00FFFF, 0xC0C0C0, 0, font,
                   0);
    view.WriteLine(ScreenId::ChatScreen, "User ", "Bob", " has joined the channel.", 1, 2, 3, font,
                   0);
    view.WriteLine(ScreenId::FirstWhisperWindow, "<TO: Ann> ", "hi", "", 1, 2, 0, font, 0);
    view.WriteLine(ScreenId::ChatScreen, "evil\r\n\x1b[2J", "", "", 1, 0, 0, font, 0);
    EXPECT_EQ(out.text(), "<Ann> hello\n"
                          "[whisper] <FROM: Ann> psst\n"
                          "User Bob has joined the channel.\n"
                          "[whisper] <TO: Ann> hi\n"
                          "evil^M^J^[[2J\n");
    EXPECT_EQ(err.text(), "");
}

TEST_F(HeadlessViewTest, ColouredLinesCarryEachTextsColourOverTheBackground) {
    HeadlessView view(out.file(), err.file(), true);
    view.WriteLine(ScreenId::ChatScreen, "<Ann> ", "hello", "", 0x00FFFF, 0xFFFFFF, 0x123456, font,
                   0x000000);
    font.Style = 1 | 4; // bold, underlined
    view.WriteLine(ScreenId::WhisperScreen, "<FROM: Ann> ", "psst", "", 0x0000FF, 0xC0C0C0, 0, font,
                   0x402010);
    font.Style = 0;
    // A system colour leaves the terminal's own colour.
    view.WriteLine(ScreenId::ChatScreen, "x", "\x1b", "", TColor(0x80000008), 0x00FF00, 0, font,
                   TColor(0x80000005));
    EXPECT_EQ(Visible(out.text()),
              Visible("\x1b[0;48;2;0;0;0m\x1b[38;2;255;255;0m<Ann> \x1b[38;2;255;255;255mhello"
                      "\x1b[0m\n"
                      "[whisper] \x1b[0;1;4;48;2;16;32;64m\x1b[38;2;255;0;0m<FROM: Ann> "
                      "\x1b[38;2;192;192;192mpsst\x1b[0m\n"
                      "\x1b[0mx\x1b[38;2;0;255;0m^[\x1b[0m\n"));
}

TEST_F(HeadlessViewTest, MessagesGoToStderrAndQuestionsGetTheSafeAnswer) {
    HeadlessView view(out.file(), err.file(), true);
    view.ShowMessage("Log on failed.  Please check your name and password\r"
                     "and be sure you are using a name and password\r"
                     "you have already set up with Diablo or Starcraft");
    EXPECT_FALSE(view.AskYesNo("Delete everything?"));
    EXPECT_EQ(view.AskYesNoCancel("Save changes to Chat file?"), TAnswer::Cancel);
    std::string value = "default";
    EXPECT_FALSE(view.InputQuery("Away", "Reason:", value));
    std::string path;
    EXPECT_FALSE(view.OpenFileDialog("Chat Files (*.cht)|*.cht", "cht", path));
    EXPECT_FALSE(view.SaveFileDialog("Chat Files (*.cht)|*.cht", "cht", path));
    view.Log("stopping (SIGTERM)");
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(err.text(), "Log on failed.  Please check your name and password and be sure you "
                          "are using a name and password you have already set up with Diablo or "
                          "Starcraft\n"
                          "Delete everything? (answered No)\n"
                          "Save changes to Chat file? (answered Cancel)\n"
                          "velmochat: stopping (SIGTERM)\n");

    // The runner may answer Yes/No questions itself.
    std::string asked;
    view.OnQuestion = [&](const std::string &q) {
        asked = q;
        return false;
    };
    EXPECT_FALSE(view.AskYesNo("Go?"));
    EXPECT_EQ(asked, "Go?");
}

TEST_F(HeadlessViewTest, TogglesAndLayoutAreKeptTheRestIgnored) {
    HeadlessView view(out.file(), err.file(), false);
    EXPECT_FALSE(view.IsDown(Control::btnLock));
    view.SetDown(Control::btnConnect, true);
    view.SetDown(Control::btnAway, true);
    view.SetDown(Control::btnAway, false);
    EXPECT_TRUE(view.IsDown(Control::btnConnect));
    EXPECT_FALSE(view.IsDown(Control::btnAway));
    TWindowLayout layout;
    layout.ChatHeight = 0x40;
    view.SetLayout(layout);
    EXPECT_EQ(view.Layout().ChatHeight, 0x40);
    EXPECT_EQ(view.Selection(ListId::lstUser), -1);
    EXPECT_EQ(view.EntryText(), "");
    EXPECT_TRUE(view.ScreenLines(ScreenId::ChatScreen).empty());
    int closes = 0;
    view.OnCloseWindow = [&] { ++closes; };
    view.CloseWindow();
    EXPECT_EQ(closes, 1);
}

} // namespace
} // namespace velmo::test
