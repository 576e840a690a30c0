// Appending server talk to the real chat screen through the real event path:
// a reader thread hands over whole reads (as the connection does), the window
// thread parses each line, TfrmChat's bcChatTalk writes it with WriteLine and
// the Qt view appends it to ChatScreen. Offscreen, window shown.
//
// Reports: lines per second, the longest stall of the window thread (the
// longest gap between two ticks of a 1 ms timer while lines arrive), and the
// process's peak resident memory.
#include "client/ChatForm.h"
#include "net/ChatInterface.h"
#include "ui/main/ChatScreenWidget.h"
#include "ui/main/MainWindow.h"
#include "ui/platform/QtEventLoop.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace velmo;

// Connected without a socket; lines are handed in by the bench's reader.
class BenchConnection : public TChatInterface {
  public:
    using TChatInterface::TChatInterface;
    bool Connected() const override { return true; }
    bool Send(const std::string &) override { return true; }
    void Receive(const std::string &line) {
        if (OnDataReceived)
            OnDataReceived(line);
    }
};

// The process's peak resident memory (VmHWM), in MB.
double PeakRssMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Starts the peak over from the current resident size, so each run counts alone.
void ResetPeakRss() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Talk line number i: one of 40 players saying 3 to 11 words. Made as the
// reader needs them, so the bench's own data does not count in the memory.
std::string TalkLine(int i) {
    static const char *const kWords[] = {
        "hello", "anyone", "up",   "for", "a",   "game",   "of",  "starcraft", "tonight", "lol",
        "brb",   "gg",     "nice", "try", "map", "ladder", "who", "wants",     "2v2"};
    uint32_t seed = uint32_t(i) * 2654435761u + 12345u;
    std::string text;
    const int words = 3 + int(seed % 9);
    for (int w = 0; w < words; ++w) {
        seed = seed * 1103515245u + 12345u;
        if (w)
            text += ' ';
        text += kWords[(seed >> 16) % std::size(kWords)];
    }
    return "1005 TALK Player" + std::to_string(i % 40) + " 0010 \"" + text + "\"";
}

void BM_ChatScreenAppend(benchmark::State &state) {
    const int total = int(state.range(0));
    const int perRead = int(state.range(1)); // lines in one hand-over from the reader
    double rate = 0, stallMs = 0, rssBefore = 0, rssAfter = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        QtEventLoop loop;
        MainWindow window;
        auto conn = std::make_unique<BenchConnection>(loop);
        BenchConnection *c = conn.get();
        TfrmChatOptions options;
        options.Connection = std::move(conn);
        options.SettingsFile = dir.filePath(QStringLiteral("VelmoChat.ini")).toStdString();
        TfrmChat form(loop, window, std::move(options));
        window.SetForm(&form);
        window.show();
        QCoreApplication::processEvents();
        ResetPeakRss();
        rssBefore = PeakRssMb();
        state.ResumeTiming();

        // The window thread's responsiveness: gaps between ticks of a 1 ms timer.
        QElapsedTimer clock;
        clock.start();
        qint64 lastTick = 0, longest = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            if (lastTick)
                longest = std::max(longest, now - lastTick);
            lastTick = now;
        });
        ticker.start(1);

        QEventLoop events;
        std::atomic<bool> done{false};
        std::thread reader([&, d = loop.dispatcher()] {
            for (int start = 0; start < total; start += perRead) {
                const int end = std::min(total, start + perRead);
                std::vector<std::string> read;
                for (int i = start; i < end; ++i)
                    read.push_back(TalkLine(i));
                d->invokeAndWait([&] {
                    for (const std::string &line : read)
                        c->Receive(line);
                });
            }
            done = true;
            d->post([&] { events.quit(); });
        });
        events.exec();
        reader.join();
        // Whatever the screen still has to do before it shows the last line.
        QCoreApplication::processEvents();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        ticker.stop();

        state.PauseTiming();
        if (window.ChatScreen->LineCount() < total)
            state.SkipWithError("lines missing from the chat screen");
        rate = total / seconds;
        stallMs = double(longest) / 1e6;
        rssAfter = PeakRssMb();
        window.SetForm(nullptr);
        state.ResumeTiming();
    }
    state.counters["lines_per_s"] = rate;
    state.counters["longest_stall_ms"] = stallMs;
    state.counters["peak_rss_mb"] = rssAfter;
    state.counters["rss_before_mb"] = rssBefore;
}

// One case per process, so that the peak memory is this run's alone. The
// lines per read default to 128 (a flood: a 16 KB read holds a few hundred
// talk lines); VELMO_BENCH_LINES_PER_READ=8 shows a slower trickle.
int LinesPerRead() {
    const char *v = std::getenv("VELMO_BENCH_LINES_PER_READ");
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : 128;
}

BENCHMARK(BM_ChatScreenAppend)
    ->Args({100000, LinesPerRead()})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
