// The line cutting of the reader on its own: however the bytes are cut into
// reads, the pieces are the same, and what is kept stays bounded.
#include "net/LineCutter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace velmo;

namespace {

// Feeds bytes in reads of the given sizes (the last read takes the rest),
// then flushes; every piece, in order.
std::vector<std::string> Cut(const std::string &bytes, const std::vector<size_t> &reads) {
    tLineCutter cutter;
    std::vector<std::string> pieces;
    auto sink = [&](std::string &piece) {
        pieces.push_back(piece);
        return true;
    };
    size_t at = 0;
    for (size_t n : reads) {
        n = std::min(n, bytes.size() - at);
        cutter.Feed(bytes.data() + at, bytes.data() + at + n, sink);
        at += n;
    }
    cutter.Feed(bytes.data() + at, bytes.data() + bytes.size(), sink);
    cutter.Flush(sink);
    return pieces;
}

} // namespace

TEST(LineCutter, RandomReadsGiveThePiecesOfOneRead) {
    const std::string bytes = "1002 JOIN Ann 0010 [CHAT]\r\n1005 TALK Ann 0010 \"a\rb\"\n\n\r\r\n"
                              "no end in sight " +
                              std::string(9000, 'g') + "\r\nUsername: ";
    const std::vector<std::string> whole = Cut(bytes, {});
    // Nothing kept beyond the 8 KiB rule: the long line is the only one cut.
    EXPECT_EQ(whole.size(), 11u);
    std::mt19937 random(7);
    for (int round = 0; round < 500; ++round) {
        std::vector<size_t> reads;
        for (size_t left = bytes.size(); left > 0;) {
            const size_t n = 1 + random() % (round % 2 ? 16 : 3000);
            reads.push_back(n);
            left -= std::min(n, left);
        }
        const std::vector<std::string> got = Cut(bytes, reads);
        // Only where the 8 KiB pieces of the long line fall may differ: joined,
        // everything is the same, and every other piece is the same.
        std::string a, b;
        for (const auto &p : got)
            a += p;
        for (const auto &p : whole)
            b += p;
        ASSERT_EQ(a, b) << "round " << round;
        for (const auto &p : got) {
            ASSERT_LE(p.size(), 16u + 9000u + 1u) << "round " << round;
            const size_t end = p.find_first_of("\r\n");
            ASSERT_TRUE(end == std::string::npos || end == p.size() - 1) << "round " << round;
        }
        ASSERT_EQ(got.front(), "1002 JOIN Ann 0010 [CHAT]\r");
        ASSERT_EQ(got.back(), "Username: ");
    }
}

TEST(LineCutter, WhatIsKeptStaysUnder8KiBAndAStoppedSinkDropsTheRest) {
    tLineCutter cutter;
    std::vector<size_t> sizes;
    auto sink = [&](std::string &piece) {
        sizes.push_back(piece.size());
        return true;
    };
    const std::string garbage(100000, 'x');
    for (size_t at = 0; at < garbage.size(); at += 777) {
        const size_t n = std::min<size_t>(777, garbage.size() - at);
        cutter.Feed(garbage.data() + at, garbage.data() + at + n, sink);
        ASSERT_LT(cutter.TailSize(), tLineCutter::MaxKeptTail);
    }
    EXPECT_EQ(sizes, std::vector<size_t>(100000 / 8192, 8192));
    EXPECT_EQ(cutter.TailSize(), 100000u % 8192);

    int calls = 0;
    auto stop = [&](std::string &) { return ++calls < 2; };
    const std::string lines = "a\r\nb\r\nc\r\n";
    EXPECT_FALSE(cutter.Feed(lines.data(), lines.data() + lines.size(), stop));
    EXPECT_EQ(calls, 2);
}
