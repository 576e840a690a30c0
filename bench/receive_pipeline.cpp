// The receive pipeline against a bare read loop, over loopback.
//
// A sender in this program streams 200 000 realistic server lines (CR LF
// ended) over a loopback TCP connection and closes it; the clock runs from the
// receiver's go-ahead byte (after connecting) to the end of the stream. We measure:
//   pipeline: TChatInterface's reader (reads of 16384 bytes, several handed over
//             together when more is waiting) -> the window thread (StandaloneLoop)
//             -> cut into lines (a line a read cut off joined with its rest from
//             the next read) -> TVantor::ParseLine -> a handler that counts
//             events;
//   bare:     recv(16384) and cut at CR / LF on one thread (with the same scan as
//             the component), copying each line out and counting the non-empty ones.
//   hand-over only: the pipeline with a handler that counts lines without
//             parsing them, to tell the hand-over's cost from ParseLine's.
// Each is run several times, alternating; medians, best rounds and ratios are
// printed, and the median of each round's own ratio (the two runs of a round
// are close in time, so a change in the machine's load hurts them alike).
// Figures, not asserts.
//
//   cmake -S . -B build-bench -G Ninja -DVELMO_GUI=OFF -DVELMO_BENCH=ON
//   cmake --build build-bench --target bench_receive_pipeline
//   build-bench/bench_receive_pipeline [rounds]
#include "net/ChatInterface.h"
#include "net/LineScan.h"
#include "platform/StandaloneLoop.h"
#include "protocol/Interpreters.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace velmo;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int LineCount = 200000;

// A channel's worth of traffic: talk dominates, with joins, leaves, user
// listings, emotes, whispers, info and the odd keep-alive.
std::string MakeStream() {
    const char *names[] = {"Ann",       "Bob",      "xX_Sniper_Xx", "Guest#12",
                           "Lord_Baal", "mumble",   "DarkTemplar",  "zergling_rush",
                           "Tassadar",  "Kerrigan", "Diablo2Fan",   "q"};
    const char *products[] = {"CHAT", "STAR", "SEXP", "DRTL", "DSHR", "SSHR"};
    const char *talk[] = {"hello",
                          "anyone up for a game?",
                          "lol",
                          "gg",
                          "the bot is back, say !help for commands",
                          "brb",
                          "who wants to 2v2 on Lost Temple? need a partner with good micro",
                          "ok"};
    std::string out;
    out.reserve(static_cast<size_t>(LineCount) * 56);
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    for (int i = 0; i < LineCount; ++i) {
        const std::string user = names[next() % 12];
        const std::string product = products[next() % 6];
        const unsigned kind = next() % 100;
        if (kind < 55)
            out += "1005 TALK " + user + " 0010 \"" + talk[next() % 8] + "\"";
        else if (kind < 65)
            out += "1002 JOIN " + user + " 0010 [" + product + "]";
        else if (kind < 75)
            out += "1003 LEAVE " + user + " 0010";
        else if (kind < 82)
            out += "1001 USER " + user + " 0010 [" + product + "]";
        else if (kind < 87)
            out += "1023 EMOTE " + user + " 0010 \"" + talk[next() % 8] + "\"";
        else if (kind < 91)
            out += "1004 WHISPER " + user + " 0010 \"" + talk[next() % 8] + "\"";
        else if (kind < 95)
            out += "1018 INFO \"" + user + " is using Starcraft in a private game.\"";
        else if (kind < 97)
            out += "1009 USER " + user + " 0012";
        else
            out += "2000 NULL";
        out += "\r\n";
    }
    return out;
}

// Listens on 127.0.0.1, accepts one connection, writes the stream, closes.
class Sender {
  public:
    explicit Sender(const std::string &stream) {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listenFd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
            ::listen(listenFd_, 1) != 0) {
            std::perror("sender");
            std::exit(1);
        }
        socklen_t len = sizeof a;
        getsockname(listenFd_, reinterpret_cast<sockaddr *>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this, &stream] {
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            // Stream only once the receiver has started its clock.
            char go = 0;
            if (fd >= 0 && ::recv(fd, &go, 1, 0) != 1) {
                ::close(fd);
                return;
            }
            size_t off = 0;
            while (fd >= 0 && off < stream.size()) {
                const ssize_t n =
                    ::send(fd, stream.data() + off, stream.size() - off, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                off += static_cast<size_t>(n);
            }
            if (fd >= 0)
                ::close(fd);
        });
    }
    ~Sender() {
        thread_.join();
        ::close(listenFd_);
    }
    uint16_t port() const { return port_; }

  private:
    int listenFd_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
};

// CPU time of the whole process (all threads, the sender's included), in seconds.
double ProcessCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Result {
    long handOvers = 0;
    double cpuSeconds = 0;
    double seconds = 0;
    long lines = 0;
    long events = 0;
};

Result RunPipeline(const std::string &stream, bool parse = true) {
    Sender sender(stream);
    StandaloneLoop loop(StandaloneLoop::ClockKind::Real);
    TChatInterface chat(loop);
    TVantor vantor(loop);
    vantor.ChatInterface = &chat;
    Result r;
    auto count2 = [&r](const std::string &, const std::string &) { ++r.events; };
    auto count3 = [&r](const std::string &, const std::string &, const std::string &) {
        ++r.events;
    };
    auto count1 = [&r](const std::string &) { ++r.events; };
    vantor.OnTalk = vantor.OnWhisper = vantor.OnWhisperSent = vantor.OnEmote = count2;
    vantor.OnShowUser = vantor.OnJoin = vantor.OnLeave = count3;
    vantor.OnUserFlags = count2;
    vantor.OnInfo = vantor.OnBroadcast = vantor.OnChannel = vantor.OnError = count1;
    vantor.OnUnHandled = count1;
    // The window binds its handler with one pointer ([this]), as here.
    struct Window {
        Result &r;
        TVantor &vantor;
        bool parse;
        void DataReceived(const std::string &line) {
            ++r.lines;
            if (parse)
                vantor.ParseLine(line);
        }
    } window{r, vantor, parse};
    chat.OnDataReceived = [w = &window](const std::string &line) { w->DataReceived(line); };
    bool done = false;
    chat.OnConnectionLost = [&] {
        done = true;
        loop.quit();
    };
    chat.Address = "127.0.0.1";
    chat.Port = sender.port();
    if (!chat.Connect()) {
        std::fprintf(stderr, "pipeline: connect failed\n");
        std::exit(1);
    }
    std::atomic<long> posts{0};
    loop.dispatcher()->setNotifier([&posts] { ++posts; });
    const auto start = Clock::now();
    const double cpuStart = ProcessCpuSeconds();
    chat.Send("g");
    loop.run();
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    r.cpuSeconds = ProcessCpuSeconds() - cpuStart;
    loop.dispatcher()->setNotifier(nullptr);
    r.handOvers = posts;
    if (!done)
        std::fprintf(stderr, "pipeline: ended early\n");
    chat.Disconnect();
    return r;
}

Result RunBare(const std::string &stream) {
    Sender sender(stream);
    Result r;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(sender.port());
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        std::perror("bare: connect");
        std::exit(1);
    }
    const auto start = Clock::now();
    const double cpuStart = ProcessCpuSeconds();
    if (::send(fd, "g", 1, MSG_NOSIGNAL) != 1) {
        std::perror("bare: send");
        std::exit(1);
    }
    std::vector<char> buf(16384);
    std::string piece;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0)
            continue;
        const ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
        if (n <= 0)
            break;
        // Cut at every CR and LF, as the component does; count the pieces
        // that keep text once the terminator is dropped (what the pipeline
        // delivers), copying each out as the component does.
        const char *at = buf.data();
        const char *const end = at + n;
        while (at != end) {
            const char *const lineEnd = FindLineEnd(at, end);
            piece.assign(at, static_cast<size_t>(lineEnd - at));
            if (!piece.empty())
                ++r.lines;
            at = lineEnd == end ? end : lineEnd + 1;
        }
    }
    ::close(fd);
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    r.cpuSeconds = ProcessCpuSeconds() - cpuStart;
    return r;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string stream = MakeStream();
    std::printf("stream: %d lines, %zu bytes, over 127.0.0.1\n", LineCount, stream.size());

    std::vector<double> pipeline, bare, handOver, roundRatio;
    std::vector<double> cpuPipeline, cpuBare, cpuHandOver; // CPU ns per line
    long pipeLines = 0, pipeEvents = 0, bareLines = 0;
    RunBare(stream); // warm-up
    for (int i = 0; i < rounds; ++i) {
        const Result p = RunPipeline(stream);
        const Result b = RunBare(stream);
        const Result h = RunPipeline(stream, false);
        pipeline.push_back(p.lines / p.seconds);
        bare.push_back(b.lines / b.seconds);
        handOver.push_back(h.lines / h.seconds);
        roundRatio.push_back(pipeline.back() / bare.back());
        cpuPipeline.push_back(p.cpuSeconds * 1e9 / p.lines);
        cpuBare.push_back(b.cpuSeconds * 1e9 / b.lines);
        cpuHandOver.push_back(h.cpuSeconds * 1e9 / h.lines);
        pipeLines = p.lines;
        pipeEvents = p.events;
        bareLines = b.lines;
        std::printf(
            "round %2d: pipeline %9.0f lines/s (%ld lines, %ld events, %ld hand-overs, %.3f s)  "
            "bare %9.0f lines/s (%.3f s)  hand-over only %9.0f lines/s (%.3f s)\n",
            i + 1, pipeline.back(), p.lines, p.events, p.handOvers, p.seconds, bare.back(),
            b.seconds, handOver.back(), h.seconds);
    }
    // The best round of each is the least disturbed by other work on the
    // machine; the median shows the typical case.
    auto best = [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); };
    const double mp = Median(pipeline), mb = Median(bare), mh = Median(handOver);
    const double bp = best(pipeline), bb = best(bare), bh = best(handOver);
    std::printf("median of %d rounds: pipeline %.0f, bare recv+split %.0f, hand-over only %.0f "
                "lines/s; pipeline/bare %.2f, hand-over/bare %.2f\n",
                rounds, mp, mb, mh, mp / mb, mh / mb);
    std::printf("best of %d rounds:   pipeline %.0f, bare recv+split %.0f, hand-over only %.0f "
                "lines/s; pipeline/bare %.2f, hand-over/bare %.2f\n",
                rounds, bp, bb, bh, bp / bb, bh / bb);
    std::printf("median of the rounds' own pipeline/bare ratios: %.2f\n", Median(roundRatio));
    // CPU time per line hardly depends on what else the machine is doing.
    const double cp = Median(cpuPipeline), cb = Median(cpuBare), ch = Median(cpuHandOver);
    std::printf("median CPU per line (all threads, sender included): pipeline %.0f ns, bare "
                "%.0f ns, hand-over only %.0f ns; pipeline/bare in lines per CPU second %.2f, "
                "hand-over/bare %.2f\n",
                cp, cb, ch, cb / cp, cb / ch);
    std::printf("target: pipeline >= 0.5 x bare\n");
    if (pipeLines < LineCount || pipeEvents < LineCount * 97 / 100 || bareLines < LineCount)
        std::printf("note: fewer lines than sent (pipeline %ld, events %ld, bare %ld): some "
                    "lines were cut by a read\n",
                    pipeLines, pipeEvents, bareLines);
    return 0;
}
