// The whole receive path on arbitrary bytes: the stream is cut into reads of
// random sizes, the connection's line cutting and joining (tLineCutter, with
// the window's NoLineFeed and NoReturn) makes lines of them, and each line
// goes through TfrmChat's handler to ParseLine, the event display (a recording
// view) and the bot engine, with every option on, owners, phrases, greetings,
// whisper responses and timed phrases set. The manual clock moves between
// reads, so the flood queue and the timers run too.
//
// Input: two bytes that seed the cutting, then the stream. Properties checked:
// every byte is delivered once (none lost, none twice), no delivered line holds
// a CR or LF, every line sent to the server is one line (one CR, at its end),
// and what the console front-end would print for every screen line is valid
// UTF-8.
#include "client/ChatForm.h"
#include "client/FakeConnection.h"
#include "client/FakeView.h"
#include "headless/HeadlessView.h"
#include "net/LineCutter.h"
#include "platform/StandaloneLoop.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

using namespace velmo;
using velmo::test::FakeConnection;
using velmo::test::FakeView;

namespace {

[[noreturn]] void Fail(const char *what) {
    std::fprintf(stderr, "receive_path: %s\n", what);
    std::abort();
}

bool IsValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t n = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + n >= s.size())
            return false;
        for (size_t k = 1; k <= n; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

// A small deterministic generator for the cuts and the clock.
struct Random {
    uint32_t state;
    uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

void Configure(TfrmChat &frm) {
    TBotData &d = frm.BotData();
    TChatSettings &s = d.ChatSettings;
    s.SetDoResponse(true);
    s.SetAutoBan(true);
    s.SetRespondToJoin(true);
    s.SetWhoisOnJoin(true);
    s.SetRespondToPhrases(true);
    s.SetRespondToAtSigns(true);
    s.SetRespondToCaps(true);
    s.SetRespondToRepeats(true);
    s.SetLogAccounts(true);
    s.SetDisplayAccounts(true);
    s.SetDoTimer(true);
    s.SetAutoRejoin(true);
    s.SetNotify(true);
    s.SetRespondToWhispers(true);
    s.SetAcceptUrls(true);
    s.SetHomeChannel("Lobby");
    for (int g = 0; g < 3; ++g)
        for (int n = 0; n < 3; ++n)
            s.SetSpecialResponse(g, n, "stop it <USER> " + std::to_string(g * 3 + n));
    d.OwnerList = {"Owner", "ann"};
    d.NoBanList = {"Owner", "Friend"};
    d.PhraseList = {"hello", "bot", "!help", "<user>"};
    // Response n of entry i is Responses[n][i].
    d.PhraseResponses[0] = {"Hi <USER>", "I am a bot, <USER>", "/me helps <USER>", "you said"};
    d.PhraseResponses[1] = {"<RANDOM> says hi", "", "commands: !help", ""};
    d.PhraseResponses[2] = {"hey", "beep", "<DRANDOM>", "<USER>"};
    d.JoinUserList = {"Ann", "*"};
    d.JoinResponses[0] = {"Welcome back <USER>", ""};
    d.JoinResponses[1] = {"hi all", "Hello <USER>"};
    d.JoinResponses[2] = {"", ""};
    d.WhisperPhraseList = {"help", "where"};
    d.WhisperResponses[0] = {"/w <USER> ask in channel", "Lobby"};
    d.WhisperResponses[1] = {"", ""};
    d.WhisperResponses[2] = {"", ""};
    d.TimerPhraseList = {"timed <RANDOM>", "/me ticks"};
    // Every 4th and 9th tick: a run sees each of them once or twice, which is
    // all the coverage they give; saying them every tick only slows the fuzzer.
    d.TimerIntervalList = {"4", "9"};
    d.TimerCountList = {"0", "0"};
}

struct Run {
    StandaloneLoop loop{StandaloneLoop::ClockKind::Manual};
    FakeView view;
    FakeConnection *conn = nullptr;
    std::unique_ptr<TfrmChat> frm;

    Run() {
        auto c = std::make_unique<FakeConnection>(loop);
        conn = c.get();
        TfrmChatOptions options;
        options.Connection = std::move(c);
        options.SettingsFile = "/nonexistent/velmo-fuzz/VelmoChat.ini";
        frm = std::make_unique<TfrmChat>(loop, view, std::move(options));
        Configure(*frm);
        conn->FakeConnect();
        frm->btnLogonClick();
        conn->sent.clear(); // the log-on line holds CRs of its own
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2)
        return 0;
    Random random{static_cast<uint32_t>(data[0] | data[1] << 8)};
    const char *const stream = reinterpret_cast<const char *>(data + 2);
    const size_t length = size - 2;

    Run run;
    tLineCutter cutter;
    size_t delivered = 0;
    auto sink = [&](std::string &piece) {
        delivered += piece.size();
        // As the window's connection does: NoLineFeed and NoReturn are set.
        if (!piece.empty() && piece.back() == '\n')
            piece.pop_back();
        if (!piece.empty() && piece.back() == '\r')
            piece.pop_back();
        if (piece.find_first_of("\r\n") != std::string::npos)
            Fail("a delivered line holds a line end");
        if (!piece.empty())
            run.conn->Receive(piece);
        return true;
    };

    size_t at = 0;
    while (at < length) {
        // Mostly short reads (segments cut anywhere), now and then a long one.
        const uint32_t r = random.Next();
        size_t n = (r & 3) == 0 ? 1 + r % 16384 : 1 + r % 64;
        if (n > length - at)
            n = length - at;
        cutter.Feed(stream + at, stream + at + n, sink);
        at += n;
        if (cutter.TailSize() >= tLineCutter::MaxKeptTail)
            Fail("the kept tail grew past its bound");
        if ((random.Next() & 7) == 0)
            run.loop.advance(random.Next() % 2000);
    }
    cutter.Flush(sink); // as when the connection closes
    if (delivered != length)
        Fail("bytes lost or delivered twice");
    run.loop.advance(10000);

    for (const auto &line : run.view.written)
        if (!IsValidUtf8(TerminalText(line.Text())))
            Fail("a screen line is not valid UTF-8 on the console");
    for (const auto &text : run.conn->sent) {
        const size_t cr = text.find('\r');
        if (text.find('\n') != std::string::npos ||
            (cr != std::string::npos && cr + 1 != text.size()))
            Fail("a line sent to the server is more than one line");
    }
    return 0;
}
