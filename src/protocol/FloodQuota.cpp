#include "protocol/FloodQuota.h"

#include "platform/AsciiText.h"
#include "platform/ProfileFile.h"

#include <algorithm>

namespace velmo {

namespace {

constexpr const char *kFloodSection = "Flood";
// Generous bounds: an hour's window, a thousand units; beyond them a value can
// only be a slip of the keyboard.
constexpr int kMaxUnits = 1000;
constexpr int kMaxWindowMs = 3600 * 1000;
constexpr int kMaxBytesPerUnit = 1 << 20;

int Units(std::size_t bytes, int bytesPerUnit) {
    const auto per = static_cast<std::size_t>(std::max(1, bytesPerUnit));
    return static_cast<int>(std::max<std::size_t>(1, (bytes + per - 1) / per));
}

// The text of an emote command ("/me waves", "/emote waves", any case), without
// the blanks after the command; false for any other line.
bool EmoteText(std::string_view line, std::string_view &text) {
    for (std::string_view command : {std::string_view("/me "), std::string_view("/emote ")}) {
        if (ascii::StartsWithText(line, command)) {
            text = line.substr(command.size());
            while (!text.empty() && text.front() == ' ')
                text.remove_prefix(1);
            return true;
        }
    }
    return false;
}

} // namespace

int FloodCost(std::string_view text, int bytesPerUnit) {
    long long cost = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        if (!line.empty()) {
            cost += Units(line.size(), bytesPerUnit);
            std::string_view said;
            if (EmoteText(line, said) && !said.empty())
                cost += Units(said.size(), bytesPerUnit);
        }
        start = end + 1;
    }
    return static_cast<int>(std::clamp<long long>(cost, 1, 1 << 30));
}

TFloodQuota ReadFloodQuota(const ProfileFile &ini) {
    const TFloodQuota defaults;
    TFloodQuota q;
    q.Units = std::clamp(ini.ReadInteger(kFloodSection, "Units", defaults.Units), 0, kMaxUnits);
    q.WindowMs =
        std::clamp(ini.ReadInteger(kFloodSection, "Window", defaults.WindowMs), 1, kMaxWindowMs);
    q.BytesPerUnit =
        std::clamp(ini.ReadInteger(kFloodSection, "Bytes Per Unit", defaults.BytesPerUnit), 1,
                   kMaxBytesPerUnit);
    return q;
}

} // namespace velmo
