// ParseLine over a mix of server lines as a busy channel produces them, with
// every event handled by a small counting handler. Reports lines per second.
#include "platform/StandaloneLoop.h"
#include "protocol/Interpreters.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

using namespace velmo;

namespace {

// Roughly what a busy public channel sends: mostly talk, a steady trickle of
// joins and leaves, flag changes, keep-alives and information lines.
std::vector<std::string> ChannelMix() {
    const std::vector<std::string> base = {
        R"(1005 TALK Ann 0010 "hello everybody")",
        R"(1005 TALK Bob#2 0010 "anyone up for a game of melee tonight? we need two more")",
        R"(1002 JOIN Carla 0010 [SEXP])",
        R"(1005 TALK Carla 0010 "hi")",
        R"(1023 EMOTE Ann 0010 "waves at Carla")",
        R"(1005 TALK Dmitri 0000 "lol")",
        R"(1009 USER Dmitri 0020)",
        R"(1003 LEAVE Bob#2 0010 [STAR])",
        R"(1005 TALK Ann 0010 "see you later Bob")",
        R"(2000 NULL)",
        R"(1004 WHISPER Eve 0010 "are you the bot?")",
        R"(1010 WHISPER Eve 0010 "yes, type !help for the commands")",
        R"(1018 INFO "Eve is logged on from account #1234.")",
        R"(1001 USER Frank 0002 [DRTL])",
        R"(1005 TALK Frank 0002 "welcome to the channel, please keep it civil")",
        R"(1019 ERROR "That user is not logged on.")",
        R"(1016 UNKNOWN "an unusual line")",
        R"(1005 TALK Carla 0010 "brb")",
    };
    return base;
}

struct Counters {
    std::size_t events = 0;
    std::size_t bytes = 0;
};

void Bind(TVantor &v, Counters &c) {
    auto one = [&c](const std::string &a) {
        ++c.events;
        c.bytes += a.size();
    };
    auto two = [&c](const std::string &a, const std::string &b) {
        ++c.events;
        c.bytes += a.size() + b.size();
    };
    auto three = [&c](const std::string &a, const std::string &b, const std::string &t) {
        ++c.events;
        c.bytes += a.size() + b.size() + t.size();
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

void BM_ParseLine(benchmark::State &state) {
    StandaloneLoop loop(StandaloneLoop::ClockKind::Manual);
    TVantor v(loop);
    Counters c;
    Bind(v, c);
    const auto lines = ChannelMix();
    std::size_t i = 0;
    for (auto _ : state) {
        v.ParseLine(lines[i]);
        if (++i == lines.size())
            i = 0;
    }
    benchmark::DoNotOptimize(c.bytes);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseLine);

// The same mix in an order the processor cannot learn (a long pseudo-random
// run, as a real channel sends it), each line first copied into one reused
// string as the connection delivers it.
void BM_ParseLineShuffled(benchmark::State &state) {
    StandaloneLoop loop(StandaloneLoop::ClockKind::Manual);
    TVantor v(loop);
    Counters c;
    Bind(v, c);
    const auto mix = ChannelMix();
    std::vector<const std::string *> order(4096);
    unsigned seed = 12345;
    for (auto &line : order) {
        seed = seed * 1103515245u + 12345u;
        line = &mix[(seed >> 16) % mix.size()];
    }
    std::string piece;
    std::size_t i = 0;
    for (auto _ : state) {
        piece.assign(*order[i]);
        v.ParseLine(piece);
        if (++i == order.size())
            i = 0;
    }
    benchmark::DoNotOptimize(c.bytes);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseLineShuffled);

// The pure extractors alone on the same mix (no strings built, no events).
void BM_Fields(benchmark::State &state) {
    const auto lines = ChannelMix();
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string &l = lines[i];
        benchmark::DoNotOptimize(TVantor::LineCode(l));
        benchmark::DoNotOptimize(TVantor::UserField(l));
        benchmark::DoNotOptimize(TVantor::MessageField(l));
        benchmark::DoNotOptimize(TVantor::FlagsField(l));
        benchmark::DoNotOptimize(TVantor::UserTypeField(l));
        if (++i == lines.size())
            i = 0;
    }
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Fields);

} // namespace

BENCHMARK_MAIN();
