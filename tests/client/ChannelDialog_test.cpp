// The channel list dialog's rules without a toolkit: what it selects and
// shows on opening, Ok / Cancel / the close box, add, delete and clear, and
// what goes back into ChannelList.
#include "client/ChannelDialog.h"
#include "client/FakeConfigHost.h"

#include <gtest/gtest.h>

namespace velmo::test {
namespace {

using Items = std::vector<std::string>;

struct OpenCase {
    const char *name;
    Items list;
    std::string start;
    int selected;
    std::string field;
};

class ChannelOpen : public ::testing::TestWithParam<OpenCase> {};

TEST_P(ChannelOpen, SelectsAndShows) {
    const OpenCase &c = GetParam();
    FakeConfigHost host;
    host.data.ChannelList = c.list;
    ChannelDialogModel m(host, c.start);
    EXPECT_EQ(m.Selected(), c.selected);
    EXPECT_EQ(m.FieldText(), c.field);
    EXPECT_EQ(m.Items(), c.list);
    EXPECT_EQ(host.settingsChanged, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChannelOpen,
    ::testing::Values(
        OpenCase{"Exact", {"Town Square", "Trading Post"}, "Trading Post", 1, "Trading Post"},
        // Letter case aside: the entry as listed.
        OpenCase{"OtherCase", {"Town Square", "Trading Post"}, "tRADING post", 1, "Trading Post"},
        // Not in the list: the first entry, not the starting channel.
        OpenCase{"NotListed", {"Town Square", "Trading Post"}, "Elsewhere", 0, "Town Square"},
        OpenCase{"EmptyStart", {"Town Square"}, "", 0, "Town Square"},
        // Nothing to select: the field offers the starting channel.
        OpenCase{"EmptyList", {}, "Elsewhere", -1, "Elsewhere"},
        OpenCase{"EmptyListEmptyStart", {}, "", -1, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ChannelDialog, OkReturnsTheFieldWhateverWasTyped) {
    FakeConfigHost host;
    host.data.ChannelList = {"Town Square", "Trading Post"};
    ChannelDialogModel m(host, "Elsewhere");
    m.SetFieldText("My Own Channel");
    m.Ok();
    std::string channel = "Elsewhere";
    EXPECT_TRUE(m.Finish(channel));
    EXPECT_EQ(channel, "My Own Channel");
    // Typed, not added.
    EXPECT_EQ(host.data.ChannelList, (Items{"Town Square", "Trading Post"}));
    EXPECT_EQ(host.settingsChanged, 0);
}

TEST(ChannelDialog, ConfirmingWithoutTypingGivesTheFirstEntry) {
    FakeConfigHost host;
    host.data.ChannelList = {"Town Square", "Trading Post"};
    ChannelDialogModel m(host, "Not Listed");
    m.Ok();
    std::string channel = "Not Listed";
    EXPECT_TRUE(m.Finish(channel));
    EXPECT_EQ(channel, "Town Square");
}

TEST(ChannelDialog, ClickShowsTheEntry) {
    FakeConfigHost host;
    host.data.ChannelList = {"A", "B", "C"};
    ChannelDialogModel m(host, "A");
    m.Click(2);
    EXPECT_EQ(m.Selected(), 2);
    EXPECT_EQ(m.FieldText(), "C");
    m.Click(7); // past the end: nothing
    EXPECT_EQ(m.Selected(), 2);
    m.Click(-1);
    EXPECT_EQ(m.FieldText(), "C");
}

TEST(ChannelDialog, CancelAndTheCloseBoxLeaveTheChannelButKeepListChanges) {
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Cancel");
        FakeConfigHost host;
        host.data.ChannelList = {"A", "B", "C"};
        ChannelDialogModel m(host, "B");
        host.answers = {true};
        m.Delete(); // B, after Yes
        m.SetFieldText("Typed");
        if (closeBox)
            m.CloseBox();
        else
            m.Cancel();
        std::string channel = "B";
        EXPECT_FALSE(m.Finish(channel));
        EXPECT_EQ(channel, "B");
        EXPECT_EQ(host.data.ChannelList, (Items{"A", "C"}));
        EXPECT_EQ(host.questions, (Items{"Delete channel B?"}));
        EXPECT_EQ(host.settingsChanged, 1);
    }
}

TEST(ChannelDialog, AddIgnoresLetterCaseButAlwaysMarksTheChange) {
    struct Case {
        std::string typed;
        Items after;
    };
    for (const Case &c :
         {Case{"town square", {"Town Square"}}, Case{"Town Square", {"Town Square"}},
          Case{"Town Squares", {"Town Square", "Town Squares"}}}) {
        SCOPED_TRACE(c.typed);
        FakeConfigHost host;
        host.data.ChannelList = {"Town Square"};
        ChannelDialogModel m(host, "");
        m.SetFieldText(c.typed);
        m.Add();
        EXPECT_EQ(m.Items(), c.after);
        EXPECT_EQ(host.settingsChanged, 1);
        m.Ok();
        std::string channel;
        EXPECT_TRUE(m.Finish(channel));
        EXPECT_EQ(host.data.ChannelList, c.after);
    }
}

TEST(ChannelDialog, ALineBreakNeverReachesTheListNorTheChannel) {
    FakeConfigHost host;
    host.data.ChannelList = {"A"};
    ChannelDialogModel m(host, "A");
    m.SetFieldText("Op\r\nban Bob");
    m.Add();
    ASSERT_EQ(m.Items().size(), 2u);
    EXPECT_EQ(m.Items()[1], "Op  ban Bob");
    m.Ok();
    std::string channel;
    ASSERT_TRUE(m.Finish(channel));
    EXPECT_EQ(channel.find_first_of("\r\n"), std::string::npos);
}

TEST(ChannelDialog, DeleteAndClearAskAndNeedASelection) {
    FakeConfigHost host;
    host.data.ChannelList = {"A", "B"};
    ChannelDialogModel m(host, "B");

    m.Delete(); // answered No
    EXPECT_EQ(m.Items(), (Items{"A", "B"}));
    EXPECT_EQ(m.Selected(), 1);
    EXPECT_EQ(host.settingsChanged, 0);

    host.answers = {true};
    m.Delete();
    EXPECT_EQ(m.Items(), (Items{"A"}));
    EXPECT_EQ(m.Selected(), -1);

    // Nothing selected after a delete: Delete and Clear do nothing, ask nothing.
    m.Delete();
    m.Clear();
    EXPECT_EQ(host.questions, (Items{"Delete channel B?", "Delete channel B?"}));
    EXPECT_EQ(m.Items(), (Items{"A"}));

    m.Click(0);
    m.Clear(); // No
    EXPECT_EQ(m.Items(), (Items{"A"}));
    host.answers = {true};
    m.Clear();
    EXPECT_TRUE(m.Items().empty());
    EXPECT_EQ(host.questions.back(), "Clear channel list?");
    EXPECT_EQ(host.settingsChanged, 2);
    m.Ok();
    std::string channel;
    EXPECT_TRUE(m.Finish(channel));
    EXPECT_TRUE(host.data.ChannelList.empty());
}

} // namespace
} // namespace velmo::test
