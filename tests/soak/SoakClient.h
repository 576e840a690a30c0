// One scripted chat user of the soak run: a non-blocking loopback connection
// that logs on with the chat client's bytes and hands each server line over.
#pragma once

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

namespace soak {

class LineConnection {
  public:
    LineConnection() = default;
    ~LineConnection() { close(); }
    LineConnection(const LineConnection &) = delete;
    LineConnection &operator=(const LineConnection &) = delete;

    // Starts a connection to 127.0.0.1:port and queues the log-on bytes.
    bool open(std::uint16_t port, std::string_view name) {
        close();
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd_ < 0)
            return false;
        const int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 &&
            errno != EINPROGRESS) {
            close();
            return false;
        }
        out_ = "\x03\x04";
        out_ += name;
        out_ += "\rsoak\r\r";
        return true;
    }

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    bool wantsToWrite() const { return !out_.empty(); }

    void sendLine(std::string_view text) {
        out_ += text;
        out_ += '\r';
    }

    // Sends what is queued; false when the connection failed.
    bool flush() {
        while (fd_ >= 0 && !out_.empty()) {
            const ssize_t n = ::send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                out_.erase(0, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOTCONN))
                return true; // still connecting, or the socket is full
            if (n < 0 && errno == EINTR)
                continue;
            return false;
        }
        return fd_ >= 0;
    }

    // Reads what has arrived and hands each line (without CR LF) to onLine.
    // False when the connection has ended.
    template <class OnLine> bool readSome(OnLine &&onLine) {
        char buf[16384];
        for (;;) {
            if (fd_ < 0)
                return false;
            const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) {
                in_.append(buf, static_cast<std::size_t>(n));
                std::size_t start = 0;
                for (std::size_t end;
                     (end = in_.find_first_of("\r\n", start)) != std::string::npos;) {
                    if (end > start)
                        onLine(std::string_view(in_).substr(start, end - start));
                    start = end + 1;
                }
                in_.erase(0, start);
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                return true;
            return false;
        }
    }

    void close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        in_.clear();
        out_.clear();
    }

  private:
    int fd_ = -1;
    std::string in_, out_;
};

// A server line's parts: "1005 TALK Ann 0010 "text"" gives code 1005, the
// name Ann and the text between the first double quote and the last byte.
struct ServerLine {
    int code = 0;
    std::string name;
    std::string text;
};

inline ServerLine parseServerLine(std::string_view line) {
    ServerLine l;
    std::size_t i = 0;
    while (i < line.size() && i < 5 && line[i] >= '0' && line[i] <= '9')
        l.code = l.code * 10 + (line[i++] - '0');
    const std::size_t q = line.find('"');
    if (q != std::string_view::npos && q + 1 < line.size())
        l.text = std::string(line.substr(q + 1, line.size() - q - 2));
    // The name is the third word for user lines (code WORD NAME ...).
    std::size_t s1 = line.find(' ');
    if (s1 != std::string_view::npos) {
        const std::size_t s2 = line.find(' ', s1 + 1);
        if (s2 != std::string_view::npos) {
            const std::size_t s3 = line.find(' ', s2 + 1);
            l.name =
                std::string(line.substr(s2 + 1, s3 == std::string_view::npos ? s3 : s3 - s2 - 1));
        }
    }
    return l;
}

} // namespace soak
