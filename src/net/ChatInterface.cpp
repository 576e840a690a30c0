#include "net/ChatInterface.h"
#include "net/LineCutter.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace velmo {

namespace {

// One read takes at most this many bytes. A line may end in a later read than
// it started in (a burst crosses TCP segments): the text after a read's last
// line end is kept and joined with the next read.
constexpr size_t ReceiveBufferSize = 16384;
// A kept tail is still delivered on its own when nothing more has come for
// this long (servers send "Username: " and "Password: " prompts without a line
// end) and when the connection closes; tLineCutter bounds its size.
constexpr int StaleTailMs = 250;
// While more has come, the reader goes on reading (without waiting) up to this
// many reads and hands them over together, so a busy connection switches
// threads once per batch instead of once per 16 KB (a thread switch can cost
// far more than the lines it carries). Each read is still cut into pieces on
// its own.
constexpr size_t MaxReadsPerHandOver = 32;
// The window thread delivers whole reads of a batch for at most about this
// long before it lets its loop run again (input, painting, timers); the reader
// then hands the rest over at once. A flood therefore holds the window no
// longer than this and one read.
constexpr auto HandOverTimeSlice = std::chrono::milliseconds(10);
constexpr int ReadinessWaitMs = 1000;
constexpr int ConnectTickMs = 500;
constexpr int ConnectPollMs = 200;     // how soon an abandoned connect thread notices
constexpr int ConnectWaitSliceMs = 50; // Connect's wait for work between flag checks
// A Send that cannot hand all its text to the system within this time of the
// loop's clock fails (OnSendError) instead of freezing the window thread behind
// a peer that has stopped reading.
constexpr int64_t SendTimeOutMs = 5000;
// Send waits for room in steps of at most this long (real time), looking at
// the loop's clock after each step.
constexpr int64_t SendWaitStepMs = 50;
const char *const NoResponseText = "No response from server.";

// Worker threads that are still running (both kinds); tests wait for it to drop.
std::atomic<int> liveWorkers{0};

// Copy before calling: a handler may reassign or clear the very event it runs in.
void Raise(const tChatEvent &event) {
    tChatEvent copy = event;
    if (copy)
        copy();
}

// "Digits and dots" addresses are converted, not looked up; an empty address
// counts as numeric.
bool IsNumericAddress(const std::string &address) {
    for (char c : address)
        if (!((c >= '0' && c <= '9') || c == '.'))
            return false;
    return true;
}

// Runs run(state) on a detached thread, counted in liveWorkers. run takes the
// state by value, so the thread has let go of it when it counts itself out.
// False when the system refuses a new thread.
template <class S> bool StartWorker(void (*run)(std::shared_ptr<S>), std::shared_ptr<S> state) {
    ++liveWorkers;
    try {
        std::thread([run, state = std::move(state)]() mutable {
            run(std::move(state));
            --liveWorkers;
        }).detach();
    } catch (const std::system_error &) {
        --liveWorkers;
        return false;
    }
    return true;
}

} // namespace

// One connect attempt. The component and the connect thread share it; the
// thread never sees the component. Whoever comes second in the hand-over of
// the connected socket decides its fate: the window thread adopts it, or the
// thread finds the attempt abandoned and closes it.
struct TChatInterface::tConnectThread {
    std::shared_ptr<Dispatcher> dispatcher;
    std::string address;
    uint16_t port = 0;
    std::atomic<bool> succeeded{false};
    std::atomic<bool> failed{false};

    std::mutex mutex;
    bool abandoned = false; // guarded by mutex
    int fd = -1;            // guarded by mutex: the connected socket until adopted

    bool Abandoned() {
        std::lock_guard lock(mutex);
        return abandoned;
    }

    // Window thread: ends the attempt and takes the connected socket, if any.
    int Abandon() {
        std::lock_guard lock(mutex);
        abandoned = true;
        return std::exchange(fd, -1);
    }

    void Fail() {
        succeeded = false;
        failed = true;
        Notify();
    }

    // Lets a Connect waiting in processPending look at the flags at once. An
    // empty job rather than a bare wake(): a wake that lands just before the
    // loop takes its queue is forgotten, and the wait would run its full slice.
    void Notify() {
        dispatcher->post([] {});
    }

    static void Run(std::shared_ptr<tConnectThread> self);
};

// One connection. The component and the reader share it; the descriptor is
// closed when the last of them lets go, so neither ever uses a number that
// the system may already have handed out again.
struct TChatInterface::tChatThread {
    tChatThread(int f, std::shared_ptr<Dispatcher> d) : fd(f), dispatcher(std::move(d)) {}
    ~tChatThread() { ::close(fd); }
    tChatThread(const tChatThread &) = delete;
    tChatThread &operator=(const tChatThread &) = delete;

    const int fd;
    const std::shared_ptr<Dispatcher> dispatcher;
    std::atomic<bool> closed{false}; // the component has let go; the reader stops
    // Set by the reader when the socket has become readable, cleared by the
    // window thread once it has delivered the reads: bytes have come that the
    // window thread has not seen yet.
    std::atomic<bool> reading{false};
    // A batch of reads, back to back, where each read ends, and how many of
    // them the window thread has delivered. The reader fills them between
    // hand-overs and the window thread uses them during one (invokeAndWait),
    // whose locks order the two. The buffer grows only as far as a busy
    // connection needs, and keeps its size.
    std::vector<char> received;
    size_t readEnds[MaxReadsPerHandOver] = {};
    size_t readCount = 0;
    size_t readsDelivered = 0;
    // Window thread only: cuts the reads into lines and keeps the start of a
    // line whose end has not come yet.
    tLineCutter cutter;
    // Window thread only (the reader never reads it): the component while it
    // holds this connection, cleared by Disconnect and by its destruction.
    TChatInterface *owner = nullptr;
    bool lostRaised = false; // window thread only

    static void Run(std::shared_ptr<tChatThread> self);
};

void TChatInterface::tConnectThread::Run(std::shared_ptr<tConnectThread> self) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(self->port);

    const std::string &address = self->address;
    if (IsNumericAddress(address)) {
        // inet_addr semantics: shorthand forms ("127.1") are accepted; what
        // does not convert becomes INADDR_NONE, whose connect fails.
        in_addr a{};
        if (inet_aton(address.c_str(), &a) != 0)
            sa.sin_addr = a;
        else
            sa.sin_addr.s_addr = INADDR_NONE;
    } else {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_protocol = IPPROTO_TCP;
        addrinfo *found = nullptr;
        // A name with a NUL byte in it would be looked up cut short.
        const bool plain = address.find('\0') == std::string::npos;
        if (!plain || getaddrinfo(address.c_str(), nullptr, &hints, &found) != 0 ||
            found == nullptr) {
            self->Fail();
            return;
        }
        bool copied = false;
        for (addrinfo *ai = found; ai != nullptr && !copied; ai = ai->ai_next) {
            if (ai->ai_family == AF_INET && ai->ai_addr != nullptr &&
                ai->ai_addrlen >= sizeof(sockaddr_in)) {
                sa.sin_addr = reinterpret_cast<const sockaddr_in *>(ai->ai_addr)->sin_addr;
                copied = true;
            }
        }
        freeaddrinfo(found);
        if (!copied) {
            self->Fail();
            return;
        }
    }

    // From here a failure only ends this thread: Connect keeps waiting until
    // the time-out or a cancel ends the attempt.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0)
        return;

    // Connect without blocking, so that an abandoned attempt lets go of its
    // thread and socket within a moment instead of after the system's own
    // time-out.
    const int flags = fcntl(fd, F_GETFL);
    bool ok = false;
    if (flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0) {
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) == 0) {
            ok = true;
        } else if (errno == EINPROGRESS) {
            while (!self->Abandoned()) {
                pollfd p{fd, POLLOUT, 0};
                const int r = ::poll(&p, 1, ConnectPollMs);
                if (r < 0 && errno == EINTR)
                    continue;
                if (r < 0)
                    break;
                if (r == 0)
                    continue;
                int err = 0;
                socklen_t len = sizeof err;
                ok = getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
                break;
            }
        }
        ok = ok && fcntl(fd, F_SETFL, flags) == 0;
    }
    if (!ok) {
        ::close(fd);
        return;
    }

    {
        std::lock_guard lock(self->mutex);
        if (self->abandoned) {
            ::close(fd);
            return;
        }
        self->fd = fd;
    }
    self->succeeded = true;
    self->Notify();
}

void TChatInterface::tChatThread::Run(std::shared_ptr<tChatThread> self) {
    std::vector<char> &buffer = self->received;
    for (;;) {
        if (self->closed)
            return;
        pollfd p{self->fd, POLLIN, 0};
        const int r = ::poll(&p, 1, ReadinessWaitMs);
        if (r == 0 || (r < 0 && errno == EINTR))
            continue;
        if (self->closed)
            return;
        self->reading = true;
        // The first read waits for data; the ones after it take only what has
        // already come (the sender may still be adding to it), until nothing is
        // left or the batch is full.
        size_t count = 0;
        size_t used = 0;
        bool lost = r < 0;
        while (!lost && count < MaxReadsPerHandOver) {
            if (buffer.size() < used + ReceiveBufferSize)
                buffer.resize(used + ReceiveBufferSize);
            const ssize_t n = ::recv(self->fd, buffer.data() + used, ReceiveBufferSize,
                                     count == 0 ? 0 : MSG_DONTWAIT);
            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            if (n <= 0) {
                lost = true;
                break;
            }
            used += static_cast<size_t>(n);
            self->readEnds[count++] = used;
        }
        if (count == 0 && !lost)
            self->reading = false; // interrupted before anything came
        if (count > 0) {
            self->readCount = count;
            self->readsDelivered = 0;
            // The window thread cuts each read and delivers its pieces in order,
            // as many reads per hand-over as its time slice allows.
            while (self->readsDelivered < self->readCount) {
                if (!self->dispatcher->invokeAndWait([self] { DeliverRead(self); }))
                    return; // the loop has gone
                if (self->closed)
                    return;
            }
        }
        if (self->closed)
            return;
        if (lost) {
            // The server closed the connection, or the socket failed: stop
            // reading (a dead socket would be readable forever) and tell the
            // window thread after everything delivered so far.
            self->dispatcher->post([self] { DeliverLost(self); });
            return;
        }
    }
}

TChatInterface::TChatInterface(EventLoop &loop) : loop_(loop), life_(std::make_shared<char>(0)) {
    // Sockets need no start-up here, so there is no start-up failure or
    // version mismatch to report. The time-out timer runs from now on.
    timer_ = loop_.createTimer(
        ConnectTickMs, [this] { TimerTick(); }, true);
    tailTimer_ = loop_.createTimer(
        StaleTailMs, [this] { TailTimerTick(); }, false);
}

TChatInterface::~TChatInterface() {
    life_.reset();
    timer_.reset();
    tailTimer_.reset();
    if (connectThread_) {
        const int fd = connectThread_->Abandon();
        if (fd >= 0)
            ::close(fd);
        connectThread_.reset();
    }
    // Never waits: the reader is woken and lets go of the socket by itself.
    CloseConnection();
}

void TChatInterface::SetLoginScript(const std::vector<std::string> &lines) {
    loginScript_ = lines;
}

std::vector<std::string> &TChatInterface::LoginScript() {
    return loginScript_;
}

int TChatInterface::LiveWorkerThreads() {
    return liveWorkers.load();
}

bool TChatInterface::Connected() const {
    return connected_;
}
bool TChatInterface::LoggedIn() const {
    return loggedIn_;
}
bool TChatInterface::Connecting() const {
    return connecting_;
}

bool TChatInterface::Connect() {
    if (connecting_)
        return false;

    auto attempt = std::make_shared<tConnectThread>();
    attempt->dispatcher = loop_.dispatcher();
    attempt->address = Address;
    attempt->port = Port;
    connectThread_ = attempt;
    connecting_ = true;
    tickCount_ = 0;
    if (!StartWorker(&tConnectThread::Run, attempt))
        attempt->failed = true;

    // The timer and a cancel button run inside this loop. Pending work is
    // handled at least once, so a cancel already waiting is seen even when a
    // loopback connect completes before the first look at the flags.
    const std::weak_ptr<char> life = life_;
    do {
        loop_.processPending(ConnectWaitSliceMs);
        if (life.expired()) {
            // Destroyed by something that ran in the loop: touch nothing.
            const int fd = attempt->Abandon();
            if (fd >= 0)
                ::close(fd);
            return false;
        }
    } while (!attempt->succeeded && !attempt->failed);

    // The connect thread is let go without waiting for it; if it connects
    // after this point it closes its own socket.
    const int fd = attempt->Abandon();
    if (connectThread_ == attempt)
        connectThread_.reset();
    connecting_ = false;
    // The count must not carry a late tick's time-out into an attempt that
    // has already ended.
    tickCount_ = 0;

    if (attempt->failed || !attempt->succeeded || fd < 0) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    StartReader(fd);
    if (!chatThread_) { // no thread to read with: the socket is closed again
        connected_ = false;
        loggedIn_ = false;
        return false;
    }
    connected_ = true;
    loggedIn_ = false; // a fresh connection has not logged on, whatever came before
    Raise(OnConnect);
    return true;
}

void TChatInterface::StartReader(int fd) {
    // A new connection replaces one we still hold; there is one reader, and it
    // reads the newest socket.
    CloseConnection();
    auto conn = std::make_shared<tChatThread>(fd, loop_.dispatcher());
    conn->owner = this;
    if (!StartWorker(&tChatThread::Run, conn)) {
        conn->owner = nullptr;
        return; // conn closes the socket
    }
    chatThread_ = std::move(conn);
}

void TChatInterface::CloseConnection() {
    if (!chatThread_)
        return;
    auto conn = std::move(chatThread_);
    conn->owner = nullptr;
    conn->closed = true;
    if (tailTimer_)
        tailTimer_->setEnabled(false); // a line left open on it is dropped with it
    // Wakes a reader in poll or recv; the descriptor itself stays open until
    // the reader has let go of it too.
    ::shutdown(conn->fd, SHUT_RDWR);
}

void TChatInterface::CancelConnect() {
    if (connecting_ && connectThread_)
        connectThread_->failed = true;
}

void TChatInterface::Disconnect() {
    loggedIn_ = false;
    connected_ = false;
    if (!chatThread_)
        return;
    CloseConnection();
    Raise(OnDisconnect);
}

bool TChatInterface::Send(const std::string &text) {
    if (!Connected())
        return false;
    if (!chatThread_) {
        Raise(OnSendError);
        return false;
    }
    const int fd = chatThread_->fd;
    const char *p = text.data();
    size_t left = text.size();
    // The deadline is on the loop's clock, so that a manual clock decides it.
    const int64_t deadline = loop_.nowMs() + SendTimeOutMs;
    while (left > 0) {
        // MSG_NOSIGNAL: a peer that has gone must not end the process.
        const ssize_t n = ::send(fd, p, left, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            p += n;
            left -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The socket's buffer is full: wait for room, but not forever. The
            // wait runs no other work (a timer's send must not cut into this
            // one); poll returns at once only when there is room or an error,
            // which the next send takes, so the steps never spin.
            const int64_t wait = deadline - loop_.nowMs();
            if (wait > 0) {
                pollfd pfd{fd, POLLOUT, 0};
                ::poll(&pfd, 1, static_cast<int>(std::min(wait, SendWaitStepMs)));
                loop_.blockedWaitStep();
                continue;
            }
        }
        Raise(OnSendError);
        return false;
    }
    return true;
}

bool TChatInterface::Login() {
    if (!Connected())
        return false;
    // A copy: an OnSendError handler may edit the script.
    const std::vector<std::string> script = loginScript_;
    for (const std::string &line : script)
        if (!Send(line + '\r'))
            return false;
    loggedIn_ = true;
    Raise(OnLogin);
    return true;
}

void TChatInterface::TimerTick() {
    // The count is tested before it is counted up, so an attempt that neither
    // succeeds nor fails ends on the 22nd tick after it started.
    if (tickCount_ > TimeOutLimit) {
        tickCount_ = 0;
        connecting_ = false;
        if (connectThread_)
            connectThread_->failed = true;
        Message(NoResponseText);
    } else if (connecting_) {
        ++tickCount_;
    }
}

void TChatInterface::Message(const std::string &text) {
    auto show = ShowMessage;
    if (show)
        show(text);
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

void TChatInterface::DeliverRead(const std::shared_ptr<tChatThread> &conn) {
    // Bytes have come: a kept tail waits afresh for the rest of its line (and
    // no stale-tail tick may cut in while a handler runs a nested loop).
    if (conn->owner != nullptr && conn->owner->tailTimer_)
        conn->owner->tailTimer_->setEnabled(false);
    const auto start = std::chrono::steady_clock::now();
    const char *const base = conn->received.data();
    while (conn->readsDelivered < conn->readCount) {
        const size_t i = conn->readsDelivered++;
        const size_t begin = i == 0 ? 0 : conn->readEnds[i - 1];
        if (!DeliverPieces(conn, base + begin, base + conn->readEnds[i]))
            return;
        if (std::chrono::steady_clock::now() - start >= HandOverTimeSlice)
            break;
    }
    if (conn->readsDelivered == conn->readCount)
        conn->reading = false;
    TChatInterface *const self = conn->owner;
    if (self != nullptr && self->tailTimer_ && conn->cutter.HasTail())
        self->tailTimer_->setEnabled(true);
}

bool TChatInterface::DeliverPiece(const std::shared_ptr<tChatThread> &conn, std::string &piece) {
    TChatInterface *const self = conn->owner;
    if (self == nullptr)
        return false; // a handler called Disconnect, reconnected or destroyed it
    // A piece holds at most one terminator, as its last byte.
    if (self->NoLineFeed && !piece.empty() && piece.back() == '\n')
        piece.pop_back();
    if (self->NoReturn && !piece.empty() && piece.back() == '\r')
        piece.pop_back();
    if (!piece.empty() && self->OnDataReceived) {
        // A copy: the handler may reassign or clear the very event it runs in.
        const tDataReceived handler = self->OnDataReceived;
        handler(piece);
    }
    return conn->owner != nullptr;
}

void TChatInterface::DeliverTail(const std::shared_ptr<tChatThread> &conn) {
    conn->cutter.Flush([&conn](std::string &piece) { return DeliverPiece(conn, piece); });
}

bool TChatInterface::DeliverPieces(const std::shared_ptr<tChatThread> &conn, const char *p,
                                   const char *const end) {
    return conn->cutter.Feed(p, end,
                             [&conn](std::string &piece) { return DeliverPiece(conn, piece); });
}

void TChatInterface::TailTimerTick() {
    tailTimer_->setEnabled(false);
    const std::shared_ptr<tChatThread> conn = chatThread_;
    if (!conn || !conn->cutter.HasTail())
        return;
    // Bytes that have reached the socket, or that the reader holds, may end
    // the line: they are on their way to this thread, and their hand-over
    // starts the wait afresh. (The socket first: the reader marks itself
    // busy before it takes the bytes out.)
    pollfd p{conn->fd, POLLIN, 0};
    if (::poll(&p, 1, 0) > 0 || conn->reading) {
        tailTimer_->setEnabled(true);
        return;
    }
    DeliverTail(conn);
}

void TChatInterface::DeliverLost(const std::shared_ptr<tChatThread> &conn) {
    if (conn->owner == nullptr || conn->lostRaised)
        return;
    conn->lostRaised = true;
    if (conn->owner->tailTimer_)
        conn->owner->tailTimer_->setEnabled(false);
    // The last line's start, which no line end will follow now, comes first.
    DeliverTail(conn);
    TChatInterface *const self = conn->owner;
    if (self == nullptr)
        return;
    Raise(self->OnConnectionLost);
}

} // namespace velmo
