// Shared pieces of the chat server's tests: a server per test on a port the
// system picked (the server reports it), and users logged on with the chat
// client's bytes.
#pragma once

#include "support/LineClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace servertest {

using velmo::test::ChatServerProcess;
using velmo::test::LineClient;

inline bool contains(const std::vector<std::string> &lines, std::string_view needle) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string &l) { return l.find(needle) != l.npos; });
}

inline std::string show(const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &l : lines)
        text += "\n  " + l;
    return text;
}

// The leading decimal code of a server line, as the client reads it (0 without one).
inline int codeOf(std::string_view line) {
    int code = 0;
    std::size_t i = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9' && i < 6; ++i)
        code = code * 10 + (line[i] - '0');
    return code;
}

// The quoted text of a line as the client takes it: after the first double
// quote, without the last character of the line.
inline std::string quotedText(std::string_view line) {
    const auto q = line.find('"');
    if (q == line.npos || q + 1 >= line.size())
        return {};
    return std::string(line.substr(q + 1, line.size() - q - 2));
}

// A user logged on to `server`. Listing holds what came after the 2010 line
// up to the log-on's end: the 1007 line and the 1001 lines.
struct User {
    LineClient client;
    std::string name; // the unique name the server gave
    std::vector<std::string> listing;
};

inline User logOn(const ChatServerProcess &server, std::string_view name,
                  std::string_view password = {}) {
    User u;
    if (!u.client.connect(server.port())) {
        ADD_FAILURE() << "connect: " << u.client.error();
        return u;
    }
    auto unique = u.client.logOn(name, password);
    if (!unique) {
        ADD_FAILURE() << "no 2010 line for " << name << u.client.transcriptText();
        return u;
    }
    u.name = *unique;
    auto rest = u.client.sync();
    if (!rest)
        ADD_FAILURE() << "no answer to /time for " << name << u.client.transcriptText();
    else
        u.listing = *rest;
    return u;
}

// Reads every user's pending lines (the joins of those who came later), so
// that what a test waits for next is the answer to what it does next.
inline void settle(std::initializer_list<User *> users) {
    for (User *u : users)
        if (!u->client.sync())
            ADD_FAILURE() << "no answer to /time for " << u->name << u->client.transcriptText();
}

class ServerTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(server.started()) << server.error(); }
    ChatServerProcess server;
};

} // namespace servertest
