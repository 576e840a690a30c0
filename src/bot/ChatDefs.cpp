/*
 * Reads and writes the chat-settings record and edits the bot's parallel lists. Two little-endian
 * int32 helpers and two length-prefixed string helpers work on raw bytes. TChatFont uses them to
 * decode and encode its 280-byte sub-record, and TChatSettings' private accessors pass offsets
 * into its image to the same helpers. For the lists, Family maps a TListFamily to pointers at
 * TBotData's lists, key list first; append, insert, delete and clear go through InsertInStep and
 * DeleteInStep so entry i of every list in a family stays together.
 */
#include "bot/ChatDefs.h"

#include <algorithm>
#include <cstring>

namespace velmo {

namespace {

// Builds the value from single bytes, so the result does not depend on the host's byte order or
// alignment. For example, bytes FF FF FF FF give 0xFFFFFFFF, which the cast turns into -1.
int32_t ReadLE32(const uint8_t *p) {
    const uint32_t v =
        uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    return static_cast<int32_t>(v);
}

// The inverse of ReadLE32: -1 is stored as the four bytes FF FF FF FF, lowest byte first.
void WriteLE32(uint8_t *p, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// A length-prefixed string of at most max characters at p (max+1 bytes). A
// length byte larger than the field (a damaged file) reads as the maximum.
std::string ReadShortString(const uint8_t *p, size_t max) {
    const size_t len = std::min<size_t>(p[0], max);
    return std::string(reinterpret_cast<const char *>(p + 1), len);
}

// Stores the length and the characters only: the bytes after them stay as
// they were, as the record's format leaves them uninterpreted.
void WriteShortString(uint8_t *p, size_t max, std::string_view value) {
    const size_t len = std::min(value.size(), max);
    // len is at most max, and max is at most 255, so it fits the length byte. A 300-character
    // value stores length 255 and its first 255 characters.
    p[0] = uint8_t(len);
    if (len > 0)
        std::memcpy(p + 1, value.data(), len);
}

// Has static storage, so At and Response can return a reference to it that stays valid after they
// return.
const std::string kEmpty;

} // namespace

TChatFont TChatFont::Decode(const uint8_t *record) {
    TChatFont f;
    f.PixelsPerInch = ReadLE32(record + kPixelsPerInchOffset);
    f.Color = ReadLE32(record + kColorOffset);
    f.Height = ReadLE32(record + kHeightOffset);
    f.Name = ReadShortString(record + kNameOffset, kNameMax);
    // Pitch and Style are single bytes. The three padding bytes after each are neither read here
    // nor written by Encode.
    f.Pitch = record[kPitchOffset];
    f.Size = ReadLE32(record + kSizeOffset);
    f.Style = record[kStyleOffset];
    return f;
}

void TChatFont::Encode(uint8_t *record) const {
    WriteLE32(record + kPixelsPerInchOffset, PixelsPerInch);
    WriteLE32(record + kColorOffset, Color);
    WriteLE32(record + kHeightOffset, Height);
    WriteShortString(record + kNameOffset, kNameMax, Name);
    record[kPitchOffset] = Pitch;
    WriteLE32(record + kSizeOffset, Size);
    record[kStyleOffset] = Style;
}

// No bounds check here. Offsets come from the field list, which the header's static_asserts keep
// inside the 8200-byte image.
int32_t TChatSettings::GetInt32(size_t offset) const {
    return ReadLE32(image_.data() + offset);
}

void TChatSettings::PutInt32(size_t offset, int32_t value) {
    WriteLE32(image_.data() + offset, value);
}

std::string TChatSettings::GetString(size_t offset, size_t max) const {
    return ReadShortString(image_.data() + offset, max);
}

void TChatSettings::PutString(size_t offset, size_t max, std::string_view value) {
    WriteShortString(image_.data() + offset, max, value);
}

// Linear scan with an exact, case-sensitive name match. Reserved fields can be looked up too. An
// unknown name gives Offset 0 and Size 0.
TChatSettings::FieldSpan TChatSettings::FieldByName(std::string_view name) {
    for (const auto &f : chatdefs_detail::kFields) {
        if (name == f.Name)
            return FieldSpan{f.Offset, f.Size};
    }
    return FieldSpan{};
}

void InsertInStep(const std::vector<std::vector<std::string> *> &lists, size_t index,
                  const std::vector<std::string> &values) {
    for (size_t k = 0; k < lists.size(); ++k) {
        std::vector<std::string> &list = *lists[k];
        // Example: key list size 5, second list size 3, index 5. The second list is padded to 5,
        // both get the new entry at 5, and both end at size 6.
        if (list.size() < index)
            list.resize(index);
        // Lists beyond the values given get an empty string, and values beyond the lists are
        // ignored.
        const std::string value = k < values.size() ? values[k] : std::string();
        list.insert(list.begin() + std::ptrdiff_t(index), value);
    }
}

void DeleteInStep(const std::vector<std::vector<std::string> *> &lists, size_t index) {
    for (std::vector<std::string> *list : lists) {
        // A list too short to have entry index is left alone. Sizes 4 and 2, deleting index 3,
        // become 3 and 2.
        if (index < list->size())
            list->erase(list->begin() + std::ptrdiff_t(index));
    }
}

const std::string &TBotData::At(const std::vector<std::string> &list, size_t i) {
    return i < list.size() ? list[i] : kEmpty;
}

const std::string &TBotData::Response(const std::array<std::vector<std::string>, 3> &responses,
                                      size_t n, size_t i) {
    return n < responses.size() ? At(responses[n], i) : kEmpty;
}

// The pointers point into this TBotData, so the returned vector must not outlive it.
std::vector<std::vector<std::string> *> TBotData::Family(TListFamily family) {
    switch (family) {
    case TListFamily::Phrases:
        return {&PhraseList, &PhraseResponses[0], &PhraseResponses[1], &PhraseResponses[2]};
    case TListFamily::JoinUsers:
        return {&JoinUserList, &JoinResponses[0], &JoinResponses[1], &JoinResponses[2]};
    case TListFamily::Whispers:
        return {&WhisperPhraseList, &WhisperResponses[0], &WhisperResponses[1],
                &WhisperResponses[2]};
    case TListFamily::Accounts:
        return {&AccountNameList, &AccountNumberList};
    case TListFamily::Timers:
        return {&TimerPhraseList, &TimerIntervalList, &TimerCountList};
    }
    return {};
}

void TBotData::FamilyAppend(TListFamily family, const std::vector<std::string> &values) {
    const auto lists = Family(family);
    // The index is the key list's size. If another list in the family is longer, its new entry
    // lands at that index, not at its end. Key size 3 with a response list of 5 inserts at
    // position 3 in both.
    if (!lists.empty())
        InsertInStep(lists, lists.front()->size(), values);
}

void TBotData::FamilyInsert(TListFamily family, size_t index,
                            const std::vector<std::string> &values) {
    InsertInStep(Family(family), index, values);
}

void TBotData::FamilyDelete(TListFamily family, size_t index) {
    DeleteInStep(Family(family), index);
}

// Clears every list of the family, including TimerCountList for Timers.
void TBotData::FamilyClear(TListFamily family) {
    for (std::vector<std::string> *list : Family(family))
        list->clear();
}

} // namespace velmo
