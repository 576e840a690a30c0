// The colour dialog and the screen-font commands without a toolkit: the
// fifteen items and their fields, what a confirmed or cancelled choice
// stores, and that only lines written afterwards take a new colour or font.
#include "bot/ChatFiles.h"
#include "client/ChatForm.h"
#include "client/ColorDialog.h"
#include "client/ConfigHost.h"
#include "client/FakeConfigHost.h"
#include "client/FakeConnection.h"
#include "client/FakeView.h"
#include "platform/StandaloneLoop.h"

#include <gtest/gtest.h>

#include <set>

namespace velmo::test {
namespace {

TEST(ColorDialog, TheFifteenItemsInTheirOrderEachWithItsOwnField) {
    const char *captions[] = {"Info Color",           "Text Color",
                              "Emote Color",          "Error Color",
                              "Whisper Color",        "User List Color",
                              "Custom User Color",    "Entry Color",
                              "Name Color",           "Chat Background",
                              "Whisper Background",   "Entry Background",
                              "User List Background", "Custom User Background",
                              "Your Name Color"};
    ASSERT_EQ(ColorDialogModel::kItems.size(), std::size(captions));
    // Every item writes its own field and no other: give each a distinct
    // colour and read all back.
    TChatSettings s;
    for (size_t i = 0; i < ColorDialogModel::kItems.size(); ++i) {
        EXPECT_STREQ(ColorDialogModel::kItems[i].Caption, captions[i]);
        (s.*ColorDialogModel::kItems[i].Set)(int32_t(0x010101 * (i + 1)));
    }
    std::set<int32_t> seen;
    for (size_t i = 0; i < ColorDialogModel::kItems.size(); ++i) {
        EXPECT_EQ((s.*ColorDialogModel::kItems[i].Get)(), int32_t(0x010101 * (i + 1)));
        seen.insert((s.*ColorDialogModel::kItems[i].Get)());
    }
    EXPECT_EQ(seen.size(), 15u);
    EXPECT_EQ(s.NameColor(), 0x010101 * 9);       // listed after "Entry Color"
    EXPECT_EQ(s.CustomUserColor(), 0x010101 * 7); // among the text colours
}

TEST(ColorDialog, OpeningSelectsTheFirstItemAndCountsAsAChange) {
    FakeConfigHost host;
    ResetToDefaults(host.data.ChatSettings, TChatFont{});
    ColorDialogModel m(host);
    EXPECT_EQ(m.Selected(), 0);
    EXPECT_EQ(m.PanelColor(), 0xFFFF00);
    EXPECT_EQ(host.settingsChanged, 1);
    m.Select(9);
    EXPECT_EQ(m.PanelColor(), 0);
    m.Select(15); // past the end: nothing
    EXPECT_EQ(m.Selected(), 9);
}

TEST(ColorDialog, AConfirmedColourIsStoredAndEveryClickRecolours) {
    FakeConfigHost host;
    ResetToDefaults(host.data.ChatSettings, TChatFont{});
    const TChatSettings before = host.data.ChatSettings;
    ColorDialogModel m(host);
    m.Select(9); // "Chat Background"
    int32_t preset = -1;
    m.PanelClick([&](int32_t &c) {
        preset = c;
        c = 0x0000FF;
        return false; // cancelled
    });
    EXPECT_EQ(preset, 0);
    EXPECT_EQ(m.PanelColor(), 0);
    EXPECT_EQ(host.data.ChatSettings, before);
    EXPECT_EQ(host.applyColors, 1);
    m.PanelClick([](int32_t &c) {
        c = 0x0000FF;
        return true;
    });
    EXPECT_EQ(m.PanelColor(), 0x0000FF);
    EXPECT_EQ(host.data.ChatSettings.ChatBackground(), 0x0000FF);
    EXPECT_EQ(host.applyColors, 2);
}

TEST(ScreenFont, ConfirmedReplacesTheRecordCancelledKeepsItButMarksTheChange) {
    for (const TScreenFont which : {TScreenFont::Chat, TScreenFont::Whisper}) {
        FakeConfigHost host;
        TChatFont original;
        original.Name = "Arial";
        original.Size = 9;
        ResetToDefaults(host.data.ChatSettings, original);
        const TChatSettings before = host.data.ChatSettings;
        EditScreenFont(host, which, [](TChatFont &f) {
            f.Size = 30;
            return false;
        });
        EXPECT_EQ(host.data.ChatSettings, before);
        EXPECT_EQ(host.settingsChanged, 1);
        TChatFont seen;
        EditScreenFont(host, which, [&](TChatFont &f) {
            seen = f;
            f.Size = 14;
            f.Style = 1;
            return true;
        });
        EXPECT_EQ(seen, original);
        const TChatSettings &s = host.data.ChatSettings;
        const TChatFont changed = which == TScreenFont::Chat ? s.ChatFont() : s.WhisperFont();
        const TChatFont other = which == TScreenFont::Chat ? s.WhisperFont() : s.ChatFont();
        EXPECT_EQ(changed.Size, 14);
        EXPECT_EQ(changed.Style, 1);
        EXPECT_EQ(other, original);
    }
}

// Through the real window: a new colour or font affects only the lines
// written afterwards.
struct Window : ::testing::Test {
    StandaloneLoop loop;
    FakeView view;
    std::unique_ptr<TfrmChat> frm;
    Window() {
        TfrmChatOptions options;
        options.Connection = std::make_unique<FakeConnection>(loop);
        options.SettingsFile = "/nonexistent/VelmoChat.ini";
        frm = std::make_unique<TfrmChat>(loop, view, std::move(options));
    }
};

TEST_F(Window, NewFontsAndColoursReachOnlyNewLines) {
    TfrmChatConfigHost host(*frm);
    frm->WriteLine(ScreenId::ChatScreen, "before", frm->ChatSettings().TextColor());
    const WrittenLine first = view.written.back();

    EditScreenFont(host, TScreenFont::Chat, [](TChatFont &f) {
        f.Name = "DejaVu Sans Mono";
        f.Size = 16;
        return true;
    });
    ColorDialogModel colors(host);
    colors.Select(9); // "Chat Background"
    colors.PanelClick([](int32_t &c) {
        c = 0x0000FF;
        return true;
    });
    colors.Select(1); // "Text Color"
    colors.PanelClick([](int32_t &c) {
        c = 0x00FF00;
        return true;
    });
    // The controls at once: the chat screen's background is red now.
    EXPECT_EQ(view.colors.ChatBackground, 0x0000FF);
    EXPECT_TRUE(frm->Files().SettingsChanged);

    frm->WriteLine(ScreenId::ChatScreen, "after", frm->ChatSettings().TextColor());
    const WrittenLine &second = view.written.back();
    // The line already there keeps what it was written with.
    EXPECT_EQ(view.written.front().font, first.font);
    EXPECT_EQ(view.written.front().color1, 0xFFFFFF);
    EXPECT_NE(first.font.Name, "DejaVu Sans Mono");
    EXPECT_EQ(second.font.Name, "DejaVu Sans Mono");
    EXPECT_EQ(second.font.Size, 16);
    EXPECT_EQ(second.color1, 0x00FF00);
    EXPECT_EQ(second.background, 0x0000FF);
    // The whisper screen's font is its own.
    frm->WriteLine(ScreenId::WhisperScreen, "whisper", 0);
    EXPECT_EQ(view.written.back().font, first.font);
}

} // namespace
} // namespace velmo::test
