// Appending server talk to the real chat screen through the real event path:
// a reader thread hands over whole reads (as the connection does), the window
// thread parses each line, TfrmChat's bcChatTalk writes it with WriteLine and
// the Qt view appends it to ChatScreen. Offscreen, window shown.
//
// The same process runs, on the same input, a baseline: the same window whose
// WriteLine puts the line into a plain QPlainTextEdit instead (a block per
// line, one QTextCursor::insertText per coloured run; a read's lines in one
// edit and the view scrolled to the end after it),
// the way a straightforward client writes it. Each case reports:
//   lines_per_s        lines through the whole path per second of wall time;
//   longest_stall_ms   the longest gap between two ticks of a 1 ms timer on
//                      the window thread while lines arrive;
//   longest_busy_ms    the most CPU the window thread used between two ticks
//                      (the stall without the time the thread waited for a
//                      core on a busy machine);
//   longest_own_stall_ms  the longest gap between two ticks less the time the
//                      window thread waited for a core in it (its run-queue
//                      wait from /proc/thread-self/schedstat);
//   paints_per_s       repaints of the screen per second;
//   ui_cpu_us_per_line CPU time of the window thread per line (parsing, the
//                      form, the screen and its painting);
//   cpu_us_per_line    CPU time of the whole process per line (the reader too);
//   rss_bytes_per_line growth of the peak resident memory above the empty
//                      shown window, per line;
//   heap_bytes_per_line growth of the allocated heap per line (what is still
//                      held at the end, independent of what the process had
//                      freed before);
//   peak_rss_mb        the process's peak resident memory;
//   scroll_back_ms     (ours) opening the scroll-back view over all the lines.
// After the cases main prints the ratios of ours to the baseline.
//
// Environment: VELMO_BENCH_LINES (default 100 000) and
// VELMO_BENCH_LINES_PER_READ (default: both 128, a flood, and 8, a trickle).
#include "client/ChatForm.h"
#include "net/ChatInterface.h"
#include "ui/main/ChatScreenWidget.h"
#include "ui/main/FontRecord.h"
#include "ui/main/MainWindow.h"
#include "ui/main/TextCodec.h"
#include "ui/platform/QtEventLoop.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include <fcntl.h>
#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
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

// The same window, but ChatScreen's lines go into a plain QPlainTextEdit
// shown in its place.
class BaselineWindow : public MainWindow {
  public:
    BaselineWindow() {
        edit_ = new QPlainTextEdit(stkChat);
        edit_->setReadOnly(true);
        edit_->setUndoRedoEnabled(false);
        edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        QPalette pal = edit_->palette();
        pal.setColor(QPalette::Base, Qt::black);
        pal.setColor(QPalette::Text, Qt::white);
        edit_->setPalette(pal);
        stkChat->addWidget(edit_);
        stkChat->setCurrentWidget(edit_);
        cursor_ = QTextCursor(edit_->document());
    }
    void WriteLine(ScreenId screen, const std::string &text1, const std::string &text2,
                   const std::string &text3, TColor color1, TColor color2, TColor color3,
                   const TChatFont &font, TColor background) override {
        if (screen != ScreenId::ChatScreen) {
            MainWindow::WriteLine(screen, text1, text2, text3, color1, color2, color3, font,
                                  background);
            return;
        }
        const TextEncoding enc = DetectEncoding(text1 + text2 + text3);
        const QString texts[3] = {DecodeProtocolText(text1, enc), DecodeProtocolText(text2, enc),
                                  DecodeProtocolText(text3, enc)};
        const TColor colors[3] = {color1, color2, color3};
        const QFont f = FontFromRecord(font, edit_->font());
        if (!scrollQueued_)
            cursor_.beginEditBlock(); // one edit per read; see below
        QTextCursor &end = cursor_;
        if (lines_ > 0)
            end.insertBlock();
        for (int i = 0; i < 3; ++i) {
            if (texts[i].isEmpty())
                continue;
            QTextCharFormat format;
            format.setFont(f);
            format.setForeground(ToQColor(colors[i]));
            end.insertText(texts[i], format);
        }
        ++lines_;
        // The read's lines go in as one edit, and the view is scrolled to
        // the newest line once the read has been written (once per turn of
        // the event loop): an edit and a scroll per line would lay out and
        // adjust the view for every line and make the baseline a straw man.
        if (!scrollQueued_) {
            scrollQueued_ = true;
            QMetaObject::invokeMethod(
                edit_,
                [this] {
                    scrollQueued_ = false;
                    cursor_.endEditBlock();
                    edit_->verticalScrollBar()->setValue(edit_->verticalScrollBar()->maximum());
                },
                Qt::QueuedConnection);
        }
    }
    int Lines() const { return lines_; }

  private:
    QPlainTextEdit *edit_ = nullptr;
    QTextCursor cursor_; // kept at the end
    int lines_ = 0;
    bool scrollQueued_ = false;
};

// The process's peak resident memory (VmHWM) or current (VmRSS), in bytes.
double StatusBytes(const char *field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(strlen(field))).trimmed().split(' ').value(0).toDouble() * 1024.0;
    return 0;
}

// Starts the peak over from the current resident size, so each run counts alone.
void ResetPeakRss() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

double HeapBytes() {
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd);
}

// Nanoseconds the calling thread has spent runnable but waiting for a core
// (the second field of its schedstat): on a busy machine, the part of a stall
// that is the machine's and not the program's.
class RunQueueWait {
  public:
    RunQueueWait() : fd_(open("/proc/thread-self/schedstat", O_RDONLY)) {}
    ~RunQueueWait() {
        if (fd_ >= 0)
            close(fd_);
    }
    long long Now() const {
        char buf[128];
        const ssize_t n = fd_ >= 0 ? pread(fd_, buf, sizeof buf - 1, 0) : -1;
        if (n <= 0)
            return 0;
        buf[n] = 0;
        long long run = 0, wait = 0;
        std::sscanf(buf, "%lld %lld", &run, &wait);
        return wait;
    }

  private:
    int fd_;
};

double CpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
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

struct Result {
    double rate = 0, stallMs = 0, uiCpuUs = 0, cpuUs = 0, rssPerLine = 0, heapPerLine = 0,
           peakMb = 0, busyStallMs = 0, paintsPerS = 0, scrollBackMs = 0, ownStallMs = 0;
    bool complete = false;
};
// Every run's figures, by case name and lines per read.
std::map<std::pair<std::string, int>, std::vector<Result>> g_results;

template <class Window> Result RunOnce(int total, int perRead) {
    Result r;
    QTemporaryDir dir;
    QtEventLoop loop;
    Window window;
    auto conn = std::make_unique<BenchConnection>(loop);
    BenchConnection *c = conn.get();
    TfrmChatOptions options;
    options.Connection = std::move(conn);
    options.SettingsFile = dir.filePath(QStringLiteral("VelmoChat.ini")).toStdString();
    TfrmChat form(loop, window, std::move(options));
    window.SetForm(&form);
    window.show();
    QCoreApplication::processEvents();
    malloc_trim(0);
    ResetPeakRss();
    const double rssBefore = StatusBytes("VmRSS:");
    const double heapBefore = HeapBytes();
    const double uiCpuBefore = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double cpuBefore = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);

    // The window thread's responsiveness: gaps between ticks of a 1 ms timer.
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0, longest = 0, longestOwn = 0;
    double lastCpu = 0, longestBusy = 0;
    const RunQueueWait runQueue;
    long long lastWait = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const double cpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const long long wait = runQueue.Now();
        if (lastTick) {
            longest = std::max(longest, now - lastTick);
            longestBusy = std::max(longestBusy, cpu - lastCpu);
            longestOwn = std::max(longestOwn, now - lastTick - qint64(wait - lastWait));
        }
        lastTick = now;
        lastCpu = cpu;
        lastWait = wait;
    });
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *e) override {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } painted;
    QWidget *screenView = window.ChatScreen->isVisible() ? window.ChatScreen->viewport()
                                                         : window.stkChat->currentWidget();
    if (auto *area = qobject_cast<QAbstractScrollArea *>(screenView))
        screenView = area->viewport();
    screenView->installEventFilter(&painted);
    ticker.start(1);

    QEventLoop events;
    std::thread reader([&, d = loop.dispatcher()] {
        std::vector<std::string> read;
        for (int start = 0; start < total; start += perRead) {
            const int end = std::min(total, start + perRead);
            read.clear();
            for (int i = start; i < end; ++i)
                read.push_back(TalkLine(i));
            d->invokeAndWait([&] {
                for (const std::string &line : read)
                    c->Receive(line);
            });
        }
        d->post([&] { events.quit(); });
    });
    events.exec();
    reader.join();
    // Whatever the screen still has to do before it shows the last line.
    window.ChatScreen->Flush();
    QCoreApplication::processEvents();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    ticker.stop();
    if constexpr (std::is_same_v<Window, BaselineWindow>)
        r.complete = window.Lines() >= total;
    else
        r.complete = window.ChatScreen->LineCount() >= total;

    screenView->removeEventFilter(&painted);
    r.rate = total / seconds;
    r.stallMs = double(longest) / 1e6;
    r.busyStallMs = longestBusy * 1e3;
    r.ownStallMs = double(longestOwn) / 1e6;
    r.paintsPerS = painted.paints / seconds;
    r.uiCpuUs = (CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - uiCpuBefore) * 1e6 / total;
    r.cpuUs = (CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore) * 1e6 / total;
    r.rssPerLine = (StatusBytes("VmHWM:") - rssBefore) / total;
    r.heapPerLine = (HeapBytes() - heapBefore) / total;
    r.peakMb = StatusBytes("VmHWM:") / 1048576.0;
    if constexpr (!std::is_same_v<Window, BaselineWindow>) {
        // The scroll-back view over all those lines: btnChatUp to shown.
        QElapsedTimer open;
        open.start();
        form.btnChatUpClick();
        window.ChatHistory->viewport()->repaint();
        r.scrollBackMs = double(open.nsecsElapsed()) / 1e6;
        form.btnChatDownClick();
    }
    window.SetForm(nullptr);
    return r;
}

void Report(benchmark::State &state, const std::string &name, int perRead, const Result &r) {
    if (!r.complete)
        state.SkipWithError("lines missing from the chat screen");
    g_results[{name, perRead}].push_back(r);
    state.counters["lines_per_s"] = r.rate;
    state.counters["longest_stall_ms"] = r.stallMs;
    state.counters["longest_busy_ms"] = r.busyStallMs;
    state.counters["longest_own_stall_ms"] = r.ownStallMs;
    state.counters["paints_per_s"] = r.paintsPerS;
    state.counters["ui_cpu_us_per_line"] = r.uiCpuUs;
    state.counters["cpu_us_per_line"] = r.cpuUs;
    state.counters["rss_bytes_per_line"] = r.rssPerLine;
    state.counters["heap_bytes_per_line"] = r.heapPerLine;
    state.counters["peak_rss_mb"] = r.peakMb;
    if (name == "ours")
        state.counters["scroll_back_ms"] = r.scrollBackMs;
}

void BM_ChatScreen(benchmark::State &state) {
    const int total = int(state.range(0)), perRead = int(state.range(1));
    for (auto _ : state) {
        const Result r = RunOnce<MainWindow>(total, perRead);
        state.PauseTiming();
        Report(state, "ours", perRead, r);
        malloc_trim(0);
        state.ResumeTiming();
    }
}

void BM_Baseline(benchmark::State &state) {
    const int total = int(state.range(0)), perRead = int(state.range(1));
    for (auto _ : state) {
        const Result r = RunOnce<BaselineWindow>(total, perRead);
        state.PauseTiming();
        Report(state, "baseline", perRead, r);
        malloc_trim(0);
        state.ResumeTiming();
    }
}

// Start-up: from the window's construction to its first paint, shown; then
// the CPU a connected, quiet window uses in two seconds.
void BM_StartUpAndIdle(benchmark::State &state) {
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QTemporaryDir dir;
        QtEventLoop loop;
        MainWindow window;
        auto conn = std::make_unique<BenchConnection>(loop);
        TfrmChatOptions options;
        options.Connection = std::move(conn);
        options.SettingsFile = dir.filePath(QStringLiteral("VelmoChat.ini")).toStdString();
        TfrmChat form(loop, window, std::move(options));
        window.SetForm(&form);
        window.show();
        struct PaintSeen : QObject {
            bool seen = false;
            bool eventFilter(QObject *, QEvent *e) override {
                seen = seen || e->type() == QEvent::Paint;
                return false;
            }
        } paint;
        window.ChatScreen->viewport()->installEventFilter(&paint);
        while (!paint.seen)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double shownMs = double(clock.nsecsElapsed()) / 1e6;
        window.ChatScreen->viewport()->removeEventFilter(&paint);

        // Timer events while idle, by receiver (the bench's own one-shot aside).
        struct TimerCounter : QObject {
            std::map<std::string, int> byReceiver;
            int total = 0;
            bool eventFilter(QObject *o, QEvent *e) override {
                if (e->type() == QEvent::Timer) {
                    ++total;
                    const QObject *parent = o->parent();
                    ++byReceiver[o->metaObject()->className() + std::string(" of ") +
                                 (parent ? parent->metaObject()->className() : "-")];
                }
                return false;
            }
        } timers;
        const double cpuBefore = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        QEventLoop idle;
        QTimer::singleShot(2000, &idle, &QEventLoop::quit);
        qApp->installEventFilter(&timers);
        idle.exec();
        qApp->removeEventFilter(&timers);
        if (qEnvironmentVariableIsSet("VELMO_BENCH_VERBOSE"))
            for (const auto &[name, n] : timers.byReceiver)
                std::fprintf(stderr, "idle timer events: %s: %d\n", name.c_str(), n);
        state.counters["idle_timer_events"] = timers.total;
        const double idleCpuMsPerS = (CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore) * 1e3 / 2;
        state.counters["shown_ms"] = shownMs;
        state.counters["idle_cpu_ms_per_s"] = idleCpuMsPerS;
        window.SetForm(nullptr);
    }
}

int EnvInt(const char *name, int fallback) {
    const char *v = std::getenv(name);
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : fallback;
}

double Median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void PrintRatios() {
    for (const auto &[key, ours] : g_results) {
        if (key.first != "ours")
            continue;
        const auto base = g_results.find({"baseline", key.second});
        if (base == g_results.end())
            continue;
        const auto med = [](const std::vector<Result> &rs, double Result::*field) {
            std::vector<double> v;
            for (const Result &r : rs)
                v.push_back(r.*field);
            return Median(v);
        };
        const auto worst = [](const std::vector<Result> &rs, double Result::*field) {
            double m = 0;
            for (const Result &r : rs)
                m = std::max(m, r.*field);
            return m;
        };
        std::printf("\n%d lines per read: ours / baseline (medians of %zu and %zu runs)\n",
                    key.second, ours.size(), base->second.size());
        std::printf("  lines/s             %10.0f / %10.0f  = %.2fx\n", med(ours, &Result::rate),
                    med(base->second, &Result::rate),
                    med(ours, &Result::rate) / med(base->second, &Result::rate));
        std::printf("  window CPU us/line  %10.2f / %10.2f  = %.2fx\n", med(ours, &Result::uiCpuUs),
                    med(base->second, &Result::uiCpuUs),
                    med(ours, &Result::uiCpuUs) / med(base->second, &Result::uiCpuUs));
        std::printf("  longest stall ms    %10.1f / %10.1f  (max over the runs)\n",
                    worst(ours, &Result::stallMs), worst(base->second, &Result::stallMs));
        std::printf("  longest busy ms     %10.1f / %10.1f  (max over the runs)\n",
                    worst(ours, &Result::busyStallMs), worst(base->second, &Result::busyStallMs));
        std::printf("  own stall ms        %10.1f / %10.1f  (max over the runs)\n",
                    worst(ours, &Result::ownStallMs), worst(base->second, &Result::ownStallMs));
        std::printf("  paints/s            %10.1f / %10.1f\n", med(ours, &Result::paintsPerS),
                    med(base->second, &Result::paintsPerS));
        std::printf("  RSS bytes/line      %10.1f / %10.1f  = %.2fx\n",
                    med(ours, &Result::rssPerLine), med(base->second, &Result::rssPerLine),
                    med(ours, &Result::rssPerLine) / med(base->second, &Result::rssPerLine));
        std::printf("  heap bytes/line     %10.1f / %10.1f  = %.2fx\n",
                    med(ours, &Result::heapPerLine), med(base->second, &Result::heapPerLine),
                    med(ours, &Result::heapPerLine) / med(base->second, &Result::heapPerLine));
    }
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int total = EnvInt("VELMO_BENCH_LINES", 100000);
    std::vector<int> perRead = {128, 8};
    if (const int n = EnvInt("VELMO_BENCH_LINES_PER_READ", 0))
        perRead = {n};
    for (int n : perRead) {
        // Ours first: what the baseline frees is not counted in our memory.
        benchmark::RegisterBenchmark("BM_ChatScreen", BM_ChatScreen)
            ->Args({total, n})
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("BM_Baseline", BM_Baseline)
            ->Args({total, n})
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("BM_StartUpAndIdle", BM_StartUpAndIdle)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintRatios();
    std::fflush(stdout);
    return 0;
}
