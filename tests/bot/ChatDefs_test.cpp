// The settings record: every field read from and written to the offsets of the
// chat-file format. The expected offsets here are written out by hand from the
// format, independently of the field table in ChatDefs.h.
#include "bot/ChatDefs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace velmo {
namespace {

using Image = TChatSettings::Image_t;

void Put32(Image &img, size_t off, uint32_t v) {
    img[off] = uint8_t(v);
    img[off + 1] = uint8_t(v >> 8);
    img[off + 2] = uint8_t(v >> 16);
    img[off + 3] = uint8_t(v >> 24);
}

void PutStr(Image &img, size_t off, std::string_view s) {
    img[off] = uint8_t(s.size());
    std::memcpy(img.data() + off + 1, s.data(), s.size());
}

struct Int32Field {
    const char *name;
    size_t offset;
    std::function<int32_t(const TChatSettings &)> get;
    std::function<void(TChatSettings &, int32_t)> set;
};

#define INT32_FIELD(Name, Off)                                                                     \
    Int32Field {                                                                                   \
#Name, Off,                                                                                \
            [](const TChatSettings &s) { return s.Name(); }, [](TChatSettings & s,                 \
                                                                int32_t v) { s.Set##Name(v); }     \
    }

const std::vector<Int32Field> &Int32Fields() {
    static const std::vector<Int32Field> fields = {
        INT32_FIELD(InfoColor, 0x000),
        INT32_FIELD(TextColor, 0x004),
        INT32_FIELD(EmoteColor, 0x008),
        INT32_FIELD(ErrorColor, 0x00C),
        INT32_FIELD(NameColor, 0x010),
        INT32_FIELD(WhisperColor, 0x014),
        INT32_FIELD(UserListColor, 0x018),
        INT32_FIELD(EntryColor, 0x01C),
        INT32_FIELD(ChatBackground, 0xD88),
        INT32_FIELD(WhisperBackground, 0xD8C),
        INT32_FIELD(EntryBackground, 0xD90),
        INT32_FIELD(UserListBackground, 0xD94),
        INT32_FIELD(CustomUserBackground, 0xD98),
        INT32_FIELD(CustomUserColor, 0xD9C),
        INT32_FIELD(YourNameColor, 0xFF8),
        INT32_FIELD(TextFileDelay, 0x1008),
    };
    return fields;
}

struct BoolField {
    const char *name;
    size_t offset;
    std::function<bool(const TChatSettings &)> get;
    std::function<void(TChatSettings &, bool)> set;
};

#define BOOL_FIELD(Name, Off)                                                                      \
    BoolField {                                                                                    \
#Name, Off, [](const TChatSettings &s) { return s.Name(); },                               \
                                                                  [](TChatSettings & s,            \
                                                                     bool v) { s.Set##Name(v); }   \
    }

const std::vector<BoolField> &BoolFields() {
    static const std::vector<BoolField> fields = {
        BOOL_FIELD(ChatIcons, 0x020),        BOOL_FIELD(DoResponse, 0xFD0),
        BOOL_FIELD(AutoBan, 0xFD1),          BOOL_FIELD(RespondToJoin, 0xFD2),
        BOOL_FIELD(WhoisOnJoin, 0xFD3),      BOOL_FIELD(RespondToPhrases, 0xFD4),
        BOOL_FIELD(RespondToAtSigns, 0xFD5), BOOL_FIELD(RespondToCaps, 0xFD6),
        BOOL_FIELD(RespondToRepeats, 0xFD7), BOOL_FIELD(LogAccounts, 0xFF3),
        BOOL_FIELD(DisplayAccounts, 0xFF4),  BOOL_FIELD(DoTimer, 0x100C),
        BOOL_FIELD(AutoRejoin, 0x100D),      BOOL_FIELD(Notify, 0x100E),
        BOOL_FIELD(ShowHints, 0x100F),       BOOL_FIELD(RespondToWhispers, 0x110B),
        BOOL_FIELD(ShowToolBar, 0x110C),     BOOL_FIELD(AcceptUrls, 0x110D),
    };
    return fields;
}

struct StringField {
    const char *name;
    size_t offset;
    size_t max;
    std::function<std::string(const TChatSettings &)> get;
    std::function<void(TChatSettings &, std::string_view)> set;
};

#define STRING_FIELD(Name, Off, Max)                                                               \
    StringField {                                                                                  \
#Name, Off, Max,                                                                           \
            [](const TChatSettings &s) { return s.Name(); }, [](TChatSettings & s,                 \
                                                                std::string_view                   \
                                                                    v) { s.Set##Name(v); }         \
    }

std::vector<StringField> StringFields() {
    std::vector<StringField> fields = {
        STRING_FIELD(UserName, 0x988, 255),    STRING_FIELD(Password, 0xA88, 255),
        STRING_FIELD(HomeChannel, 0xB88, 255), STRING_FIELD(Server, 0xC88, 255),
        STRING_FIELD(Version, 0xFFC, 10),      STRING_FIELD(AwayReason, 0x1011, 249),
    };
    // The nine special responses: group 0 '@' at 0x021, group 1 repeat at 0x321,
    // group 2 caps at 0x621, each group responses 1..3 at +0x000, +0x100, +0x200.
    for (int g = 0; g < 3; ++g) {
        for (int n = 0; n < 3; ++n) {
            fields.push_back(StringField{
                "SpecialResponse", size_t(0x021 + g * 0x300 + n * 0x100), 255,
                [g, n](const TChatSettings &s) { return s.SpecialResponse(g, n); },
                [g, n](TChatSettings &s, std::string_view v) { s.SetSpecialResponse(g, n, v); }});
        }
    }
    return fields;
}

// The bytes that differ between two images, as offsets.
std::vector<size_t> ChangedBytes(const Image &a, const Image &b) {
    std::vector<size_t> out;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            out.push_back(i);
    return out;
}

TEST(ChatSettings, ReadsInt32FieldsLittleEndianAtTheirOffsets) {
    TChatSettings s;
    for (const auto &f : Int32Fields())
        Put32(s.Image(), f.offset, 0x80000000u | uint32_t(f.offset) << 8 | 0x5Au);
    for (const auto &f : Int32Fields()) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(uint32_t(f.get(s)), 0x80000000u | uint32_t(f.offset) << 8 | 0x5Au);
    }
}

TEST(ChatSettings, EachBoolFieldReadsItsOwnByte) {
    for (const auto &f : BoolFields()) {
        SCOPED_TRACE(f.name);
        TChatSettings s;
        s.Image()[f.offset] = 1;
        for (const auto &other : BoolFields())
            EXPECT_EQ(other.get(s), &other == &f) << other.name;
        for (int i = 0; i < 26; ++i)
            EXPECT_FALSE(s.MacroSendOnPress(i));
    }
}

TEST(ChatSettings, MacroSendOnPressIsTwentySixBytesInLetterOrder) {
    for (int i = 0; i < 26; ++i) {
        TChatSettings s;
        s.Image()[0xFD9 + size_t(i)] = 1;
        for (int j = 0; j < 26; ++j)
            EXPECT_EQ(s.MacroSendOnPress(j), i == j) << "set " << i << " read " << j;
    }
    TChatSettings s;
    s.Image().fill(1);
    EXPECT_FALSE(s.MacroSendOnPress(-1));
    EXPECT_FALSE(s.MacroSendOnPress(26));
    const Image before = s.Image();
    s.SetMacroSendOnPress(26, false);
    s.SetMacroSendOnPress(-1, false);
    EXPECT_EQ(s.Image(), before);
}

TEST(ChatSettings, DoubleClickActionIsOneByteAt0xFD8) {
    TChatSettings s;
    s.Image()[0xFD8] = 5;
    EXPECT_EQ(s.DoubleClickAction(), 5);
    s.SetDoubleClickAction(3);
    EXPECT_EQ(ChangedBytes(TChatSettings().Image(), s.Image()), std::vector<size_t>{0xFD8});
}

TEST(ChatSettings, ReadsLengthPrefixedStringsAtTheirOffsets) {
    TChatSettings s;
    const auto fields = StringFields();
    for (const auto &f : fields)
        PutStr(s.Image(), f.offset, "v" + std::to_string(f.offset));
    for (const auto &f : fields) {
        SCOPED_TRACE(std::string(f.name) + " at " + std::to_string(f.offset));
        EXPECT_EQ(f.get(s), "v" + std::to_string(f.offset));
    }
}

TEST(ChatSettings, StringsAreCutToTheirFieldAndDamagedLengthsReadAsTheMaximum) {
    for (const auto &f : StringFields()) {
        SCOPED_TRACE(std::string(f.name) + " at " + std::to_string(f.offset));
        TChatSettings s;
        s.Image().fill('x');
        // A length byte beyond the field: the field's characters, never more.
        s.Image()[f.offset] = 255;
        EXPECT_EQ(f.get(s), std::string(f.max, 'x'));

        // A value too long is cut, and only the field's bytes change.
        TChatSettings t;
        t.Image().fill(0xEE);
        const Image before = t.Image();
        f.set(t, std::string(400, 'a'));
        EXPECT_EQ(f.get(t), std::string(f.max, 'a'));
        const auto changed = ChangedBytes(before, t.Image());
        ASSERT_FALSE(changed.empty());
        EXPECT_EQ(changed.front(), f.offset);
        EXPECT_EQ(changed.back(), f.offset + f.max);
    }
}

TEST(ChatSettings, SettingAStringKeepsTheBytesAfterItsLength) {
    TChatSettings s;
    s.Image().fill(0x77);
    const Image before = s.Image();
    s.SetUserName("ab");
    EXPECT_EQ(s.UserName(), "ab");
    EXPECT_EQ(ChangedBytes(before, s.Image()), (std::vector<size_t>{0x988, 0x989, 0x98A}));
}

TEST(ChatSettings, SettersChangeOnlyTheirOwnBytes) {
    for (const auto &f : Int32Fields()) {
        SCOPED_TRACE(f.name);
        TChatSettings s;
        s.Image().fill(0xA5);
        const Image before = s.Image();
        f.set(s, 0x01020304);
        EXPECT_EQ(ChangedBytes(before, s.Image()),
                  (std::vector<size_t>{f.offset, f.offset + 1, f.offset + 2, f.offset + 3}));
        EXPECT_EQ(f.get(s), 0x01020304);
    }
    for (const auto &f : BoolFields()) {
        SCOPED_TRACE(f.name);
        TChatSettings s;
        s.Image().fill(0xA5);
        const Image before = s.Image();
        f.set(s, false);
        EXPECT_EQ(ChangedBytes(before, s.Image()), std::vector<size_t>{f.offset});
        f.set(s, true);
        EXPECT_EQ(s.Image()[f.offset], 1);
    }
}

TEST(ChatSettings, ABoolByteOtherThanZeroOrOneReadsTrueAndIsKept) {
    TChatSettings s;
    s.Image()[0xFD0] = 0x02;
    EXPECT_TRUE(s.DoResponse());
    EXPECT_EQ(s.Image()[0xFD0], 0x02);
}

TEST(ChatSettings, FontsAreDecodedFromTheirRecords) {
    for (size_t base : {size_t(0xDA0), size_t(0xEB8)}) {
        SCOPED_TRACE(base);
        TChatSettings s;
        s.Image().fill(0xCC); // the padding bytes hold garbage
        Put32(s.Image(), base + 0, 96);
        Put32(s.Image(), base + 4, 0x00123456);
        Put32(s.Image(), base + 8, uint32_t(-13));
        PutStr(s.Image(), base + 12, "MS Sans Serif");
        s.Image()[base + 268] = 2;
        Put32(s.Image(), base + 272, 10);
        s.Image()[base + 276] = 1 | 4;
        const TChatFont f = base == 0xDA0 ? s.WhisperFont() : s.ChatFont();
        EXPECT_EQ(f.PixelsPerInch, 96);
        EXPECT_EQ(f.Color, 0x00123456);
        EXPECT_EQ(f.Height, -13);
        EXPECT_EQ(f.Name, "MS Sans Serif");
        EXPECT_EQ(f.Pitch, 2);
        EXPECT_EQ(f.Size, 10);
        EXPECT_EQ(f.Style, 5);
        // The other font is not this one.
        const TChatFont other = base == 0xDA0 ? s.ChatFont() : s.WhisperFont();
        EXPECT_NE(other.Name, "MS Sans Serif");
    }
}

TEST(ChatSettings, WritingAFontKeepsItsPaddingAndTheBytesAfterItsName) {
    TChatSettings s;
    s.Image().fill(0xCC);
    const Image before = s.Image();
    TChatFont f{96, 0xFF, -11, "Arial", 1, 8, 2};
    s.SetChatFont(f);
    EXPECT_EQ(s.ChatFont(), f);
    for (size_t i : ChangedBytes(before, s.Image())) {
        const size_t rel = i - 0xEB8;
        ASSERT_LT(rel, 280u) << "byte " << i << " outside the chat font";
        const bool field = rel < 12 || (rel >= 12 && rel <= 12 + 5) || rel == 268 ||
                           (rel >= 272 && rel < 276) || rel == 276;
        EXPECT_TRUE(field) << "padding or name tail byte " << rel << " changed";
    }
    TChatFont longName = f;
    longName.Name = std::string(300, 'n');
    s.SetWhisperFont(longName);
    EXPECT_EQ(s.WhisperFont().Name, std::string(255, 'n'));
    EXPECT_EQ(s.ChatFont(), f);
}

TEST(ChatSettings, OutOfRangeSpecialResponsesReadEmptyAndAreNotWritten) {
    TChatSettings s;
    s.Image().fill('z');
    const Image before = s.Image();
    EXPECT_EQ(s.SpecialResponse(3, 0), "");
    EXPECT_EQ(s.SpecialResponse(0, 3), "");
    EXPECT_EQ(s.SpecialResponse(-1, 0), "");
    s.SetSpecialResponse(3, 0, "x");
    s.SetSpecialResponse(0, -1, "x");
    EXPECT_EQ(s.Image(), before);
}

TEST(ChatSettings, FieldTableNamesTheReservedAreas) {
    EXPECT_EQ(TChatSettings::FieldByName("Reserved0921").Offset, 0x921u);
    EXPECT_EQ(TChatSettings::FieldByName("Reserved0921").Size, 103u);
    EXPECT_EQ(TChatSettings::FieldByName("Reserved110E").Offset, 0x110Eu);
    EXPECT_EQ(TChatSettings::FieldByName("Reserved110E").Size, 3832u);
    EXPECT_EQ(TChatSettings::FieldByName("NoSuchField").Size, 0u);
}

// --- the lists ---

TEST(BotData, SafeReadersGiveEmptyPastTheEnd) {
    TBotData d;
    d.PhraseList = {"hi"};
    d.PhraseResponses[0] = {"r1"};
    EXPECT_EQ(TBotData::At(d.PhraseList, 0), "hi");
    EXPECT_EQ(TBotData::At(d.PhraseList, 1), "");
    EXPECT_EQ(TBotData::At(d.PhraseList, size_t(-1)), "");
    EXPECT_EQ(TBotData::Response(d.PhraseResponses, 0, 0), "r1");
    EXPECT_EQ(TBotData::Response(d.PhraseResponses, 1, 0), "");
    EXPECT_EQ(TBotData::Response(d.PhraseResponses, 3, 0), "");
}

TEST(BotData, StartsWithTwentySixEmptyMacrosAndEmptyRunTimeStrings) {
    TBotData d;
    EXPECT_EQ(d.MacroList, std::vector<std::string>(26));
    EXPECT_TRUE(d.LastSpeaker.empty());
    EXPECT_TRUE(d.LastMessage.empty());
    EXPECT_TRUE(d.LastRandomName.empty());
    EXPECT_TRUE(d.ChannelList.empty());
}

TEST(BotData, FamilyEditorsKeepParallelListsInStep) {
    TBotData d;
    d.FamilyAppend(TListFamily::Phrases, {"hello", "r1", "r2", "r3"});
    d.FamilyAppend(TListFamily::Phrases, {"bye", "b1"}); // missing responses are empty
    d.FamilyInsert(TListFamily::Phrases, 1, {"mid", "m1", "m2", "m3"});
    EXPECT_EQ(d.PhraseList, (std::vector<std::string>{"hello", "mid", "bye"}));
    EXPECT_EQ(d.PhraseResponses[0], (std::vector<std::string>{"r1", "m1", "b1"}));
    EXPECT_EQ(d.PhraseResponses[1], (std::vector<std::string>{"r2", "m2", ""}));
    EXPECT_EQ(d.PhraseResponses[2], (std::vector<std::string>{"r3", "m3", ""}));

    d.FamilyDelete(TListFamily::Phrases, 0);
    EXPECT_EQ(d.PhraseList, (std::vector<std::string>{"mid", "bye"}));
    EXPECT_EQ(d.PhraseResponses[0], (std::vector<std::string>{"m1", "b1"}));
    EXPECT_EQ(d.PhraseResponses[2], (std::vector<std::string>{"m3", ""}));

    d.FamilyAppend(TListFamily::Timers, {"say", "30", "0"});
    EXPECT_EQ(d.TimerPhraseList, std::vector<std::string>{"say"});
    EXPECT_EQ(d.TimerIntervalList, std::vector<std::string>{"30"});
    EXPECT_EQ(d.TimerCountList, std::vector<std::string>{"0"});

    d.FamilyClear(TListFamily::Phrases);
    for (auto *l : d.Family(TListFamily::Phrases))
        EXPECT_TRUE(l->empty());
}

TEST(BotData, FamilyEditorsLineUpListsOfDifferentLengths) {
    // A damaged configuration: the response lists are shorter than the phrases.
    TBotData d;
    d.JoinUserList = {"ann", "bob", "cid"};
    d.JoinResponses[0] = {"hi ann"};
    d.FamilyAppend(TListFamily::JoinUsers, {"dan", "hi dan", "yo dan", "hey dan"});
    ASSERT_EQ(d.JoinUserList.size(), 4u);
    for (const auto &r : d.JoinResponses)
        ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(d.JoinResponses[0][3], "hi dan");
    EXPECT_EQ(d.JoinResponses[1][3], "yo dan");
    EXPECT_EQ(d.JoinResponses[0][0], "hi ann");

    // Deleting past the end of a short list touches only the lists that have the entry.
    TBotData e;
    e.AccountNameList = {"a", "b"};
    e.AccountNumberList = {"1"};
    e.FamilyDelete(TListFamily::Accounts, 1);
    EXPECT_EQ(e.AccountNameList, std::vector<std::string>{"a"});
    EXPECT_EQ(e.AccountNumberList, std::vector<std::string>{"1"});
}

} // namespace
} // namespace velmo
