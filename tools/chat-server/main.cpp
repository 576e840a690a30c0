// chat-server: the local chat server for VelmoChat's tests and `make run`.
//
//   chat-server [--port N] [--accounts FILE] [--channel NAME] [--banner TEXT]...
//               [--quota[=L,S,W,M,D]] [--exit-on-stdin-eof] [--verbose]
//
// Listens on 127.0.0.1 (port 6112 unless told otherwise; 0 picks a free one)
// and prints the port it listens on as the first line on standard output.
// SIGINT and SIGTERM stop it cleanly with exit code 0.
#include "ChatServer.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Self-pipe for stopping: the signal handler writes to end [1] and the read end [0] goes to
// chat.run(). Both stay -1 until pipe2() succeeds, and the handlers are installed only after that.
int stopPipe[2] = {-1, -1};

// Writes one byte and nothing else, since write() may be called from a signal handler. errno is
// saved and restored so that the interrupted code does not see a value changed by this write. The
// pipe is non-blocking, so a full pipe cannot hang the handler, and the result is ignored.
extern "C" void onStopSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(stopPipe[1], &byte, 1);
    errno = saved;
}

// Installed, the server is velmochat-server; in the build folder, chat-server.
std::string programName(const char *argv0) {
    // A null or empty argv[0] falls back to the build-folder name.
    const std::string path = argv0 != nullptr && argv0[0] != '\0' ? argv0 : "chat-server";
    // Keeps only the part after the last slash, e.g. "/usr/bin/velmochat-server" gives
    // "velmochat-server".
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void usage(std::FILE *to, const std::string &name) {
    // Spaces as wide as the name, so the second usage line's options line up under the first
    // line's, e.g. 11 spaces for "chat-server".
    const std::string pad(name.size(), ' ');
    std::fprintf(
        to,
        "usage: %s [--port N] [--accounts FILE] [--channel NAME] [--banner TEXT]...\n"
        "       %s [--quota[=L,S,W,M,D]] [--exit-on-stdin-eof] [--verbose]\n"
        "A small local chat server for trying the VelmoChat client and bot without an\n"
        "outside server (and for VelmoChat's tests).\n"
        "  --port N             listen on 127.0.0.1:N (default 6112; 0 picks a free port)\n"
        "  --accounts FILE      only these accounts log on; lines \"name password\"\n"
        "  --channel NAME       the channel users enter after log-on (default Chat)\n"
        "  --banner TEXT        an uncoded line sent to each new connection (repeatable)\n"
        "  --quota[=L,S,W,M,D]  apply the flood quota PvPGN applies by default: every\n"
        "                       line a user sends, commands included, costs one unit\n"
        "                       per started W bytes (at least 1), an emote's text once\n"
        "                       more; a line that brings the last S seconds to L units\n"
        "                       is refused with \"Your message quota has been exceeded!\"\n"
        "                       (it still counts), at D units the connection is dropped;\n"
        "                       a line over M bytes is refused for its length and costs\n"
        "                       nothing (M 0: no limit). Defaults 5,5,40,200,10; numbers\n"
        "                       left out keep theirs (--quota=,,,0)\n"
        "  --exit-on-stdin-eof  stop when standard input ends (for test harnesses)\n"
        "  --verbose            log connections to standard error\n"
        "The port is printed as the first line on standard output.\n",
        name.c_str(), pad.c_str());
}

bool parsePort(const std::string &text, std::uint16_t &port) {
    // At most five digits, so the loop's value stays at or below 99999 and cannot overflow.
    // Leading zeros pass ("06112" is 6112), and "0" is accepted so the server can pick a free
    // port.
    if (text.empty() || text.size() > 5)
        return false;
    unsigned long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    if (value > 65535)
        return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

// "L,S,W,M,D" (lines, seconds, wrap, max line, dobae); a number left out
// (empty, or missing at the end) keeps its default.
bool parseQuota(const std::string &text, chatserver::QuotaRules &rules) {
    struct Field {
        unsigned min, max;
        unsigned value;
    };
    // Each field starts from the current rules, so an empty field keeps that value. The window is
    // stored in milliseconds and shown here in whole seconds (5000 gives 5).
    Field fields[] = {{1, 1000, rules.lines},
                      {1, 3600, static_cast<unsigned>(rules.window.count() / 1000)},
                      {1, 4096, rules.wrapLine},
                      {0, 4096, rules.maxLine},
                      {1, 1000, rules.dobae}};
    std::size_t field = 0;
    std::size_t start = 0;
    // The loop runs once more after a trailing comma, so "1," counts as two fields, the second
    // empty. "" counts as one empty field. A sixth field, even an empty one as in ",,,,,", is
    // rejected.
    while (start <= text.size()) {
        if (field >= std::size(fields))
            return false;
        std::size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string part = text.substr(start, end - start);
        if (!part.empty()) {
            // Five digits keep value at or below 99999 before the range check.
            if (part.size() > 5)
                return false;
            unsigned value = 0;
            for (const char c : part) {
                if (c < '0' || c > '9')
                    return false;
                value = value * 10 + static_cast<unsigned>(c - '0');
            }
            // Only M may be 0. The other fields must be at least 1.
            if (value < fields[field].min || value > fields[field].max)
                return false;
            fields[field].value = value;
        }
        ++field;
        start = end + 1;
    }
    rules.lines = fields[0].value;
    // The window is set from whole seconds.
    rules.window = std::chrono::seconds(fields[1].value);
    rules.wrapLine = fields[2].value;
    rules.maxLine = fields[3].value;
    rules.dobae = fields[4].value;
    return true;
}

// Many test clients at once need more than the usual 1024 descriptors.
void raiseDescriptorLimit() {
    rlimit limit{};
    // Raises only the soft limit, and only up to the hard limit. If getrlimit or setrlimit fails,
    // the limit is left as it is.
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

int main(int argc, char **argv) {
    chatserver::ServerOptions server;
    chatserver::WorldOptions world;

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasValue = false;
        // Only "--name=value" is split, so "--port=6112" sets value to "6112". "--port=" gives an
        // empty value that parsePort rejects. "-h=x" is not split and ends up as an unknown
        // argument.
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
            hasValue = true;
        }
        // Without "=", takes the next argument as the value and advances i past it, so that
        // argument is not parsed as an option.
        auto needValue = [&]() -> bool {
            if (hasValue)
                return true;
            if (i + 1 >= argc) {
                std::fprintf(stderr, "chat-server: %s needs a value\n", arg.c_str());
                return false;
            }
            value = argv[++i];
            return true;
        };
        // Usage mistakes exit with 2. A file or socket that cannot be used exits with 1.
        if (arg == "--port") {
            if (!needValue())
                return 2;
            if (!parsePort(value, server.port)) {
                std::fprintf(stderr, "chat-server: bad port '%s'\n", value.c_str());
                return 2;
            }
        } else if (arg == "--accounts") {
            if (!needValue())
                return 2;
            std::string error;
            // On failure the result tests false and error holds the message.
            world.accounts = chatserver::Accounts::load(value, &error);
            if (!world.accounts) {
                std::fprintf(stderr, "chat-server: %s\n", error.c_str());
                return 1;
            }
        } else if (arg == "--channel") {
            if (!needValue())
                return 2;
            // The name must be non-empty, no longer than the world's limit, and free of CR and LF.
            if (value.empty() || value.size() > chatserver::ChatWorld::MaxChannelNameLength ||
                value.find_first_of("\r\n") != std::string::npos) {
                std::fprintf(stderr, "chat-server: bad channel name\n");
                return 2;
            }
            world.defaultChannel = value;
        } else if (arg == "--banner") {
            if (!needValue())
                return 2;
            // A CR or LF would split the banner into extra lines on the wire.
            if (value.find_first_of("\r\n") != std::string::npos) {
                std::fprintf(stderr, "chat-server: a banner line cannot hold a line end\n");
                return 2;
            }
            world.banner.push_back(value);
        } else if (arg == "--quota") {
            // Without a value the quota is enabled with its defaults. A repeated --quota=...
            // starts from the values the previous one set.
            world.quota.enabled = true;
            if (hasValue && !parseQuota(value, world.quota)) {
                std::fprintf(stderr,
                             "chat-server: bad quota '%s' (L 1-1000, S 1-3600, W 1-4096, "
                             "M 0-4096, D 1-1000)\n",
                             value.c_str());
                return 2;
            }
        } else if (arg == "--exit-on-stdin-eof" && !hasValue) {
            server.exitOnStdinEof = true;
        } else if (arg == "--verbose" && !hasValue) {
            server.verbose = true;
        } else if ((arg == "--help" || arg == "-h") && !hasValue) {
            usage(stdout, programName(argv[0]));
            return 0;
        } else {
            // Prints the argument as given, including any "=value".
            std::fprintf(stderr, "chat-server: unknown argument '%s'\n", argv[i]);
            usage(stderr, programName(argv[0]));
            return 2;
        }
    }

    // A peer that vanishes must not kill us with SIGPIPE (sends also say MSG_NOSIGNAL).
    std::signal(SIGPIPE, SIG_IGN);
    raiseDescriptorLimit();
    // O_CLOEXEC and O_NONBLOCK are set in one call. This must happen before sigaction so that the
    // handler never writes to descriptor -1.
    if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("chat-server: pipe");
        return 1;
    }
    // Value-initialized, so sa_flags is 0.
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);

    chatserver::ChatServer chat(server, std::move(world));
    std::string error;
    if (!chat.listen(&error)) {
        std::fprintf(stderr, "chat-server: %s\n", error.c_str());
        return 1;
    }
    // The port is printed after listen(), so with --port 0 it is the port actually chosen. The
    // flush matters because stdout is fully buffered when it is a pipe, and a harness waiting for
    // this line would otherwise block.
    std::printf("%u\n", static_cast<unsigned>(chat.port()));
    std::fflush(stdout);
    if (server.verbose)
        std::fprintf(stderr, "chat-server: listening on 127.0.0.1:%u\n",
                     static_cast<unsigned>(chat.port()));

    // The server watches the pipe's read end for the byte the signal handler writes, and its
    // return value becomes the exit code.
    return chat.run(stopPipe[0]);
}
