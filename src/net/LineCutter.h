// Cutting received bytes into lines, read by read: the connection's reader
// uses it on the window thread, and the fuzz target of the receive path uses
// the very same code without a socket.
//
// Every CR and every LF ends a piece and stays in it, so a piece holds at most
// one terminator, as its last byte (the LF of a CR LF pair is a piece of its
// own). A line that a read cuts off is kept and joined with the rest of it
// from the next read, so every line comes out whole and once. What is kept
// never holds CR or LF and never reaches MaxKeptTail bytes: once that much has
// come without a line end it goes on in pieces of MaxKeptTail bytes. The owner
// hands the kept rest over with Flush when it decides that no end will come.
#pragma once

#include "net/LineScan.h"

#include <cstddef>
#include <string>

namespace velmo {

class tLineCutter {
  public:
    static constexpr std::size_t MaxKeptTail = 8192;

    // Cuts one read into pieces and gives each to sink (bool(std::string &),
    // which may change the piece; false stops: the rest of the read is
    // dropped). The text after the read's last line end is kept. False when
    // the sink stopped.
    template <class Sink> bool Feed(const char *p, const char *const end, Sink &&sink) {
        if (!tail_.empty() && p != end) {
            // The line the last read left open goes on here.
            const char *const lineEnd = FindLineEnd(p, end);
            if (lineEnd == end)
                return Keep(p, end, sink);
            piece_.assign(tail_).append(p, lineEnd + 1);
            tail_.clear();
            p = lineEnd + 1;
            if (!sink(piece_))
                return false;
        }
        while (p != end) {
            // The LF of a CR LF pair is a piece of its own, found without a search.
            const char *const lineEnd = *p == '\n' || *p == '\r' ? p : FindLineEnd(p, end);
            if (lineEnd == end)
                return Keep(p, end, sink); // the rest of this line is still to come
            const char *const next = lineEnd + 1;
            // Filled in place: its capacity is kept from piece to piece, so
            // cutting allocates nothing once it has grown.
            piece_.assign(p, static_cast<std::size_t>(next - p));
            if (!sink(piece_))
                return false;
            p = next;
        }
        return true;
    }

    // Gives the kept start of a line to sink as it is (nothing when none is kept).
    template <class Sink> bool Flush(Sink &&sink) {
        if (tail_.empty())
            return true;
        piece_.assign(tail_);
        tail_.clear();
        return sink(piece_);
    }

    bool HasTail() const { return !tail_.empty(); }
    std::size_t TailSize() const { return tail_.size(); }

  private:
    template <class Sink> bool Keep(const char *p, const char *const end, Sink &sink) {
        while (static_cast<std::size_t>(end - p) >= MaxKeptTail - tail_.size()) {
            const std::size_t take = MaxKeptTail - tail_.size();
            piece_.assign(tail_).append(p, take);
            tail_.clear();
            p += take;
            if (!sink(piece_))
                return false;
        }
        tail_.append(p, end);
        return true;
    }

    std::string piece_;
    std::string tail_;
};

} // namespace velmo
