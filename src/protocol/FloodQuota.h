// What the servers people run count against a client's flood quota, as the
// send queue models it.
//
// PvPGN and its forks count every line a client sends, commands included: a
// line costs one unit per started 40 bytes of its text (at least one), and an
// emote's text ("/me ...") is counted a second time. At 5 units within 5
// seconds a line is refused ("Your message quota has been exceeded!"; the
// refused line still counts), at 10 the connection is dropped. The queue keeps
// what it releases under Units per WindowMs, a margin under those limits.
#pragma once

#include <cstdint>
#include <string_view>

namespace velmo {

class ProfileFile;

struct TFloodQuota {
    // Units that may leave within any WindowMs; 0 turns the model off (one
    // line per flood tick, whatever its length).
    int Units = 4;
    int WindowMs = 5500;
    int BytesPerUnit = 40;

    bool Enabled() const { return Units > 0; }
    bool operator==(const TFloodQuota &) const = default;
};

// The units one piece of text handed to SendText costs: each line in it (cut
// at CR and LF) one per started bytesPerUnit bytes, at least one, and an
// emote's text once more. Text with no line in it costs one unit.
int FloodCost(std::string_view text, int bytesPerUnit);

// Section "Flood" of the settings file: "Units", "Window" (milliseconds) and
// "Bytes Per Unit". Missing keys keep the defaults; values out of range are
// brought into it (a negative Units is 0, the other two at least 1).
TFloodQuota ReadFloodQuota(const ProfileFile &ini);

} // namespace velmo
