// A connection that stands in for the network: it records what the interpreter
// sends and the login scripts it is asked to send, on the loop's clock.
#pragma once

#include "net/ChatInterface.h"
#include "platform/EventLoop.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::test {

// Bytes in double quotes, with quotes, backslashes and control or 8-bit bytes
// escaped, so a failing case shows exactly what was compared.
inline std::string Quoted(std::string_view s) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c >= 0x7f) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

class FakeChatInterface : public TChatInterface {
  public:
    explicit FakeChatInterface(EventLoop &loop) : TChatInterface(loop), loop_(loop) {}

    struct Sent {
        int64_t at;
        std::string text;
        bool operator==(const Sent &) const = default;
        friend void PrintTo(const Sent &s, std::ostream *os) {
            *os << "{" << s.at << " ms, " << Quoted(s.text) << "}";
        }
    };

    bool connected = true;                        // what Connected() reports
    bool sendResult = true;                       // what Send returns while connected
    bool loginResult = true;                      // what Login returns
    std::vector<Sent> sent;                       // every Send call, connected or not
    std::vector<std::vector<std::string>> logins; // the script at each Login call
    // Runs inside Send, as the connection's OnSendError handler would.
    std::function<void(const std::string &text)> duringSend;

    bool Connected() const override { return connected; }
    bool Send(const std::string &text) override {
        sent.push_back({loop_.nowMs(), text});
        if (duringSend)
            duringSend(text);
        return connected && sendResult;
    }
    bool Login() override {
        logins.push_back(LoginScript());
        return loginResult;
    }

  private:
    EventLoop &loop_;
};

} // namespace velmo::test
