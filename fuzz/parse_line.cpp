// ParseLine and the field extractors on arbitrary bytes: nothing may read
// outside the line, overflow or fail, and every event's arguments must be
// pieces of the line.
#include "platform/StandaloneLoop.h"
#include "protocol/Interpreters.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace velmo;

namespace {

// An argument is always a run of the line's own bytes, at most the whole line.
void Check(const std::string &line, const std::string &arg) {
    if (arg.size() > line.size() || line.find(arg) == std::string::npos)
        std::abort();
}

struct Harness {
    StandaloneLoop loop{StandaloneLoop::ClockKind::Manual};
    TVantor v{loop};
    const std::string *line = nullptr;
    std::size_t events = 0;

    Harness() {
        auto one = [this](const std::string &a) {
            ++events;
            Check(*line, a);
        };
        auto two = [this](const std::string &a, const std::string &b) {
            ++events;
            Check(*line, a);
            Check(*line, b);
        };
        auto three = [this](const std::string &a, const std::string &b, const std::string &c) {
            ++events;
            Check(*line, a);
            Check(*line, b);
            Check(*line, c);
        };
        v.OnTalk = two;
        v.OnWhisper = two;
        v.OnWhisperSent = two;
        v.OnEmote = two;
        v.OnUserFlags = two;
        v.OnShowUser = three;
        v.OnJoin = three;
        v.OnLeave = three;
        v.OnUniqueName = one;
        v.OnInfo = one;
        v.OnBroadcast = one;
        v.OnChannel = one;
        v.OnChannelFull = one;
        v.OnChanNotExist = one;
        v.OnRestricted = one;
        v.OnError = one;
        v.OnUnHandled = one;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static Harness h;
    const std::string line(reinterpret_cast<const char *>(data), size);
    h.line = &line;

    const std::size_t before = h.events;
    h.v.ParseLine(line);
    const int code = TVantor::LineCode(line);
    // With every event assigned: exactly one event per line, none for codes 0 and 2000.
    const std::size_t raised = h.events - before;
    if (raised != ((code == 0 || code == 2000) ? 0u : 1u))
        std::abort();

    // The extractors' fixed-size fields never exceed their width.
    if (TVantor::FlagsField(line).size() > 4 || TVantor::UserTypeField(line).size() > 4)
        std::abort();
    Check(line, h.v.GetUser(line));
    Check(line, h.v.GetMessage(line));
    Check(line, h.v.GetFlags(line));
    Check(line, h.v.GetUserType(line));
    return 0;
}
