// The flood quota of the local chat server, counted as PvPGN counts it.
//
// Every line a logged-on user sends, commands included, costs one unit per
// started `wrapLine` bytes of its text (at least one); an emote's text is
// charged once more when the emote runs. A line's units stay in the window
// until `window` has passed since it was sent. When a line brings the window
// to `lines` units or more, it is refused (its units still count); at `dobae`
// units the connection is dropped. A line longer than `maxLine` bytes is
// refused before any counting and costs nothing.
//
// PvPGN keeps its clock in whole seconds, so there a line drops out 4 to 5
// seconds after it was sent; here it drops out after exactly `window`, which
// is never more lenient.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <string_view>

namespace chatserver {

using Clock = std::chrono::steady_clock;

struct QuotaRules {
    bool enabled = false;
    unsigned lines = 5; // units within `window` that refuse a line
    std::chrono::milliseconds window{5000};
    unsigned wrapLine = 40; // bytes per unit
    unsigned maxLine = 200; // longer lines are refused (0: no limit)
    unsigned dobae = 10;    // units within `window` that drop the connection
};

enum class QuotaVerdict {
    Accepted,
    Refused, // "Your message quota has been exceeded!"
    TooLong, // "Your line length quota has been exceeded!"
    Dropped, // refused, and the connection goes
};

// The units a text costs: one per started wrapLine bytes, at least one.
inline unsigned quotaCost(std::string_view text, unsigned wrapLine) {
    const std::size_t per = wrapLine == 0 ? 1 : wrapLine;
    const std::size_t units = (text.size() + per - 1) / per;
    return units == 0 ? 1u : static_cast<unsigned>(units);
}

// One connection's window of recent lines.
class QuotaWindow {
  public:
    QuotaVerdict charge(std::string_view text, Clock::time_point now, const QuotaRules &rules) {
        if (!rules.enabled)
            return QuotaVerdict::Accepted;
        if (rules.maxLine > 0 && text.size() > rules.maxLine)
            return QuotaVerdict::TooLong;
        // The oldest lines come first: drop those whose time is up.
        while (!entries_.empty() && now >= entries_.front().at + rules.window) {
            total_ -= entries_.front().units;
            entries_.pop_front();
        }
        const unsigned cost = quotaCost(text, rules.wrapLine);
        entries_.push_back({now, cost});
        total_ += cost;
        if (total_ < rules.lines)
            return QuotaVerdict::Accepted;
        // As in PvPGN, the drop is looked at only once the line is refused: a
        // `dobae` at or below `lines` drops without a refusal before it.
        return total_ >= rules.dobae ? QuotaVerdict::Dropped : QuotaVerdict::Refused;
    }

    // The units in the window as of the last charge.
    unsigned units() const { return total_; }

  private:
    struct Entry {
        Clock::time_point at;
        unsigned units;
    };
    // Bounded: every line costs at least one unit, and a connection is
    // dropped once max(lines, dobae) units are in the window.
    std::deque<Entry> entries_;
    unsigned total_ = 0;
};

} // namespace chatserver
