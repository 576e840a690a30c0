// The bot's data: the settings record (which is also the chat-file format) and
// the bot's lists.
//
// TChatSettings holds the 8200-byte record image itself and reads and writes
// its fields in place. That way every byte no operation sets (reserved areas,
// padding, the bytes after a string's length, a bool byte that is neither 0
// nor 1) goes back to disk exactly as it was read.
//
// Every field is listed once, in VELMO_CHAT_SETTINGS_FIELDS, with its offset
// and size; the accessors are generated from that list and the list is
// checked at compile time (fields follow each other without gap or overlap,
// sizes match their kinds, the record ends at 8200 bytes).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

// Fixed values of the configuration.
inline constexpr const char *kSettingsVersion = "4.00b"; // written into every saved record
inline constexpr const char *kDefaultServerHost = "useast.battle.net";
inline constexpr const char *kPublicAccountName = "anonymous"; // the service's visitor account
inline constexpr const char *kPublicAccountPassword = "kelsu";

// A screen font as stored in the record (decoded value).
struct TChatFont {
    int32_t PixelsPerInch = 0;
    int32_t Color = 0;
    int32_t Height = 0; // negative: pixels
    std::string Name;   // face name; stored cut to 255 bytes
    uint8_t Pitch = 0;  // 0 default, 1 variable, 2 fixed
    int32_t Size = 0;   // point size
    uint8_t Style = 0;  // bits: 1 bold, 2 italic, 4 underline, 8 strike-out

    // Byte layout of the 280-byte stored font record.
    static constexpr size_t kPixelsPerInchOffset = 0;
    static constexpr size_t kColorOffset = 4;
    static constexpr size_t kHeightOffset = 8;
    static constexpr size_t kNameOffset = 12; // string[255]: length byte + 255
    static constexpr size_t kNameMax = 255;
    static constexpr size_t kPitchOffset = 268; // then 3 bytes padding
    static constexpr size_t kSizeOffset = 272;
    static constexpr size_t kStyleOffset = 276; // then 3 bytes padding
    static constexpr size_t kRecordSize = 280;

    // Reads a 280-byte font record. Never reads past it.
    static TChatFont Decode(const uint8_t *record);
    // Writes the fields into a 280-byte font record; the padding bytes and the
    // bytes after the name's length are left as they were.
    void Encode(uint8_t *record) const;

    bool operator==(const TChatFont &) const = default;
};
static_assert(TChatFont::kNameOffset + 1 + TChatFont::kNameMax + 0 == TChatFont::kPitchOffset);
static_assert(TChatFont::kPitchOffset + 1 + 3 == TChatFont::kSizeOffset);
static_assert(TChatFont::kSizeOffset + 4 == TChatFont::kStyleOffset);
static_assert(TChatFont::kStyleOffset + 1 + 3 == TChatFont::kRecordSize);

// The record's fields, in file order: F(Kind, Name, Offset, Size, Max).
// Kinds: Int32 (little-endian), Bool (one byte; any non-zero byte reads as
// true), UInt8, String (length-prefixed, Max characters at most, Size = Max+1),
// Font (280 bytes), BoolArray (Size booleans), StringArray (Size/(Max+1)
// strings), Reserved (never interpreted).
#define VELMO_CHAT_SETTINGS_FIELDS(F)                                                              \
    F(Int32, InfoColor, 0x000, 4, 0)                                                               \
    F(Int32, TextColor, 0x004, 4, 0)                                                               \
    F(Int32, EmoteColor, 0x008, 4, 0)                                                              \
    F(Int32, ErrorColor, 0x00C, 4, 0)                                                              \
    F(Int32, NameColor, 0x010, 4, 0)                                                               \
    F(Int32, WhisperColor, 0x014, 4, 0)                                                            \
    F(Int32, UserListColor, 0x018, 4, 0)                                                           \
    F(Int32, EntryColor, 0x01C, 4, 0)                                                              \
    F(Bool, ChatIcons, 0x020, 1, 0)                                                                \
    F(StringArray, SpecialResponses, 0x021, 2304, 255)                                             \
    F(Reserved, Reserved0921, 0x921, 103, 0)                                                       \
    F(String, UserName, 0x988, 256, 255)                                                           \
    F(String, Password, 0xA88, 256, 255)                                                           \
    F(String, HomeChannel, 0xB88, 256, 255)                                                        \
    F(String, Server, 0xC88, 256, 255)                                                             \
    F(Int32, ChatBackground, 0xD88, 4, 0)                                                          \
    F(Int32, WhisperBackground, 0xD8C, 4, 0)                                                       \
    F(Int32, EntryBackground, 0xD90, 4, 0)                                                         \
    F(Int32, UserListBackground, 0xD94, 4, 0)                                                      \
    F(Int32, CustomUserBackground, 0xD98, 4, 0)                                                    \
    F(Int32, CustomUserColor, 0xD9C, 4, 0)                                                         \
    F(Font, WhisperFont, 0xDA0, 280, 0)                                                            \
    F(Font, ChatFont, 0xEB8, 280, 0)                                                               \
    F(Bool, DoResponse, 0xFD0, 1, 0)                                                               \
    F(Bool, AutoBan, 0xFD1, 1, 0)                                                                  \
    F(Bool, RespondToJoin, 0xFD2, 1, 0)                                                            \
    F(Bool, WhoisOnJoin, 0xFD3, 1, 0)                                                              \
    F(Bool, RespondToPhrases, 0xFD4, 1, 0)                                                         \
    F(Bool, RespondToAtSigns, 0xFD5, 1, 0)                                                         \
    F(Bool, RespondToCaps, 0xFD6, 1, 0)                                                            \
    F(Bool, RespondToRepeats, 0xFD7, 1, 0)                                                         \
    F(UInt8, DoubleClickAction, 0xFD8, 1, 0)                                                       \
    F(BoolArray, MacroSendOnPress, 0xFD9, 26, 0)                                                   \
    F(Bool, LogAccounts, 0xFF3, 1, 0)                                                              \
    F(Bool, DisplayAccounts, 0xFF4, 1, 0)                                                          \
    F(Reserved, Padding0FF5, 0xFF5, 3, 0)                                                          \
    F(Int32, YourNameColor, 0xFF8, 4, 0)                                                           \
    F(String, Version, 0xFFC, 11, 10)                                                              \
    F(Reserved, Padding1007, 0x1007, 1, 0)                                                         \
    F(Int32, TextFileDelay, 0x1008, 4, 0)                                                          \
    F(Bool, DoTimer, 0x100C, 1, 0)                                                                 \
    F(Bool, AutoRejoin, 0x100D, 1, 0)                                                              \
    F(Bool, Notify, 0x100E, 1, 0)                                                                  \
    F(Bool, ShowHints, 0x100F, 1, 0)                                                               \
    F(Reserved, Reserved1010, 0x1010, 1, 0)                                                        \
    F(String, AwayReason, 0x1011, 250, 249)                                                        \
    F(Bool, RespondToWhispers, 0x110B, 1, 0)                                                       \
    F(Bool, ShowToolBar, 0x110C, 1, 0)                                                             \
    F(Bool, AcceptUrls, 0x110D, 1, 0)                                                              \
    F(Reserved, Reserved110E, 0x110E, 3832, 0)                                                     \
    F(Reserved, Padding2006, 0x2006, 2, 0)

namespace chatdefs_detail {

enum class FieldKind { Int32, Bool, UInt8, String, Font, BoolArray, StringArray, Reserved };

struct FieldInfo {
    const char *Name;
    FieldKind Kind;
    size_t Offset;
    size_t Size;
    size_t Max; // String / StringArray: characters per string
};

inline constexpr FieldInfo kFields[] = {
#define VELMO_FIELD_INFO(Kind, Name, Offset, Size, Max)                                            \
    FieldInfo{#Name, FieldKind::Kind, Offset, Size, Max},
    VELMO_CHAT_SETTINGS_FIELDS(VELMO_FIELD_INFO)
#undef VELMO_FIELD_INFO
};

constexpr bool SizeFitsKind(const FieldInfo &f) {
    switch (f.Kind) {
    case FieldKind::Int32:
        return f.Size == 4;
    case FieldKind::Bool:
    case FieldKind::UInt8:
        return f.Size == 1;
    case FieldKind::String:
        return f.Max >= 1 && f.Max <= 255 && f.Size == f.Max + 1;
    case FieldKind::Font:
        return f.Size == TChatFont::kRecordSize;
    case FieldKind::BoolArray:
        return f.Size >= 1;
    case FieldKind::StringArray:
        return f.Max >= 1 && f.Max <= 255 && f.Size % (f.Max + 1) == 0 && f.Size > 0;
    case FieldKind::Reserved:
        return f.Size >= 1;
    }
    return false;
}

// Index of the first field that does not start where the previous one ended
// or whose size does not fit its kind; the number of fields when all is well.
constexpr size_t FirstBadField() {
    size_t expected = 0;
    size_t i = 0;
    for (const FieldInfo &f : kFields) {
        if (f.Offset != expected || !SizeFitsKind(f))
            return i;
        expected = f.Offset + f.Size;
        ++i;
    }
    return i;
}

constexpr size_t RecordEnd() {
    const FieldInfo &last = kFields[std::size(kFields) - 1];
    return last.Offset + last.Size;
}

} // namespace chatdefs_detail

class TChatSettings {
  public:
    static constexpr size_t kSize = 8200;
    using Image_t = std::array<uint8_t, kSize>;

    // Special-event response groups, in the record's order (not the order of
    // the enabling switches).
    static constexpr int kAtSignsGroup = 0;
    static constexpr int kRepeatGroup = 1;
    static constexpr int kCapsGroup = 2;

    // All bytes zero; ResetToDefaults fills in the defaults.
    TChatSettings() : image_{} {}

    const Image_t &Image() const { return image_; }
    Image_t &Image() { return image_; }

    // Typed accessors, one pair per field (see the field list above):
    //   Int32:  int32_t X() const;           void SetX(int32_t);
    //   Bool:   bool X() const;              void SetX(bool);      (writes 0 or 1)
    //   UInt8:  uint8_t X() const;           void SetX(uint8_t);
    //   String: std::string X() const;       void SetX(std::string_view);  (cut, never refused)
    //   Font:   TChatFont X() const;         void SetX(const TChatFont &);
    //   BoolArray:   bool X(int i) const;         void SetX(int i, bool);
    //   StringArray: std::string X(int i) const;  void SetX(int i, std::string_view);
    // Indexes out of range read as false / "" and are ignored when written.
#define VELMO_ACCESSOR_Int32(Name, Offset, Size, Max)                                              \
    int32_t Name() const {                                                                         \
        return GetInt32(Offset);                                                                   \
    }                                                                                              \
    void Set##Name(int32_t value) {                                                                \
        PutInt32(Offset, value);                                                                   \
    }
#define VELMO_ACCESSOR_Bool(Name, Offset, Size, Max)                                               \
    bool Name() const {                                                                            \
        return image_[Offset] != 0;                                                                \
    }                                                                                              \
    void Set##Name(bool value) {                                                                   \
        image_[Offset] = value ? 1 : 0;                                                            \
    }
#define VELMO_ACCESSOR_UInt8(Name, Offset, Size, Max)                                              \
    uint8_t Name() const {                                                                         \
        return image_[Offset];                                                                     \
    }                                                                                              \
    void Set##Name(uint8_t value) {                                                                \
        image_[Offset] = value;                                                                    \
    }
#define VELMO_ACCESSOR_String(Name, Offset, Size, Max)                                             \
    std::string Name() const {                                                                     \
        return GetString(Offset, Max);                                                             \
    }                                                                                              \
    void Set##Name(std::string_view value) {                                                       \
        PutString(Offset, Max, value);                                                             \
    }
#define VELMO_ACCESSOR_Font(Name, Offset, Size, Max)                                               \
    TChatFont Name() const {                                                                       \
        return TChatFont::Decode(image_.data() + (Offset));                                        \
    }                                                                                              \
    void Set##Name(const TChatFont &font) {                                                        \
        font.Encode(image_.data() + (Offset));                                                     \
    }
#define VELMO_ACCESSOR_BoolArray(Name, Offset, Size, Max)                                          \
    static constexpr int Name##Count = (Size);                                                     \
    bool Name(int i) const {                                                                       \
        return i >= 0 && i < (Size) && image_[(Offset) + i] != 0;                                  \
    }                                                                                              \
    void Set##Name(int i, bool value) {                                                            \
        if (i >= 0 && i < (Size))                                                                  \
            image_[(Offset) + i] = value ? 1 : 0;                                                  \
    }
#define VELMO_ACCESSOR_StringArray(Name, Offset, Size, Max)                                        \
    static constexpr int Name##Count = (Size) / ((Max) + 1);                                       \
    std::string Name(int i) const {                                                                \
        if (i < 0 || i >= Name##Count)                                                             \
            return std::string();                                                                  \
        return GetString((Offset) + size_t(i) * ((Max) + 1), Max);                                 \
    }                                                                                              \
    void Set##Name(int i, std::string_view value) {                                                \
        if (i >= 0 && i < Name##Count)                                                             \
            PutString((Offset) + size_t(i) * ((Max) + 1), Max, value);                             \
    }
#define VELMO_ACCESSOR_Reserved(Name, Offset, Size, Max)
#define VELMO_ACCESSOR(Kind, Name, Offset, Size, Max) VELMO_ACCESSOR_##Kind(Name, Offset, Size, Max)
    VELMO_CHAT_SETTINGS_FIELDS(VELMO_ACCESSOR)
#undef VELMO_ACCESSOR
#undef VELMO_ACCESSOR_Int32
#undef VELMO_ACCESSOR_Bool
#undef VELMO_ACCESSOR_UInt8
#undef VELMO_ACCESSOR_String
#undef VELMO_ACCESSOR_Font
#undef VELMO_ACCESSOR_BoolArray
#undef VELMO_ACCESSOR_StringArray
#undef VELMO_ACCESSOR_Reserved

    // Special-event responses by group (kAtSignsGroup, kRepeatGroup,
    // kCapsGroup) and response n (0..2).
    std::string SpecialResponse(int group, int n) const {
        return InRange3(group, n) ? SpecialResponses(group * 3 + n) : std::string();
    }
    void SetSpecialResponse(int group, int n, std::string_view value) {
        if (InRange3(group, n))
            SetSpecialResponses(group * 3 + n, value);
    }

    // Offset and size of a field by its name, for tests and tools; {0, 0} when unknown.
    struct FieldSpan {
        size_t Offset = 0;
        size_t Size = 0;
    };
    static FieldSpan FieldByName(std::string_view name);

    bool operator==(const TChatSettings &) const = default;

  private:
    static bool InRange3(int group, int n) {
        return group >= 0 && group < 3 && n >= 0 && n < 3;
    }
    int32_t GetInt32(size_t offset) const;
    void PutInt32(size_t offset, int32_t value);
    std::string GetString(size_t offset, size_t max) const;
    void PutString(size_t offset, size_t max, std::string_view value);

    Image_t image_;
};

static_assert(chatdefs_detail::FirstBadField() == std::size(chatdefs_detail::kFields),
              "a chat-settings field does not start where the previous one ends, or its size "
              "does not fit its kind");
static_assert(chatdefs_detail::RecordEnd() == TChatSettings::kSize,
              "the chat-settings record must be 8200 bytes");

// Parallel list families: entry i of each list of a family belongs together.
enum class TListFamily {
    Phrases,   // PhraseList + PhraseResponses[0..2]
    JoinUsers, // JoinUserList + JoinResponses[0..2]
    Whispers,  // WhisperPhraseList + WhisperResponses[0..2]
    Accounts,  // AccountNameList + AccountNumberList
    Timers,    // TimerPhraseList + TimerIntervalList + TimerCountList
};

// Editors that keep parallel lists in step. Every list is touched at the same
// index; a list that is shorter than the index (a damaged configuration) is
// first padded with empty entries, so the new entries line up.
void InsertInStep(const std::vector<std::vector<std::string> *> &lists, size_t index,
                  const std::vector<std::string> &values);
// Removes entry index from every list that has it.
void DeleteInStep(const std::vector<std::vector<std::string> *> &lists, size_t index);

// The bot's data: the settings record and every list. Owned by the main window
// (or the headless runner) and passed by reference; window thread only.
struct TBotData {
    static constexpr size_t kMacroCount = 26; // Ctrl+Alt+A .. Ctrl+Alt+Z

    TChatSettings ChatSettings;

    std::vector<std::string> OwnerList;
    std::vector<std::string> PhraseList;
    std::array<std::vector<std::string>, 3> PhraseResponses;
    std::vector<std::string> JoinUserList;
    std::array<std::vector<std::string>, 3> JoinResponses;
    std::vector<std::string> WhisperPhraseList;
    std::array<std::vector<std::string>, 3> WhisperResponses;
    std::vector<std::string> NoBanList;
    std::vector<std::string> AccountNameList;
    std::vector<std::string> AccountNumberList;
    std::vector<std::string> CustomUserList;
    std::vector<std::string> ChannelList;
    std::vector<std::string> MacroList = std::vector<std::string>(kMacroCount);
    std::vector<std::string> TimerPhraseList;
    std::vector<std::string> TimerIntervalList;
    std::vector<std::string> TimerCountList; // run-time, not saved
    std::vector<std::string> ScriptList;

    // Run-time strings, not saved.
    std::string LastSpeaker;
    std::string LastMessage;
    std::string LastRandomName;

    // Safe readers: entry i of a list, or "" when the list is shorter.
    static const std::string &At(const std::vector<std::string> &list, size_t i);
    // Response n (0..2) of entry i of a response family; "" when missing.
    static const std::string &Response(const std::array<std::vector<std::string>, 3> &responses,
                                       size_t n, size_t i);

    // The lists of a family, key list first.
    std::vector<std::vector<std::string> *> Family(TListFamily family);
    // Appends one entry to every list of the family, at the key list's end.
    // values: one per list in Family() order; missing values are empty.
    void FamilyAppend(TListFamily family, const std::vector<std::string> &values);
    // Inserts one entry at index in every list of the family.
    void FamilyInsert(TListFamily family, size_t index, const std::vector<std::string> &values);
    // Deletes entry index from every list of the family.
    void FamilyDelete(TListFamily family, size_t index);
    // Empties every list of the family.
    void FamilyClear(TListFamily family);
};

} // namespace velmo
