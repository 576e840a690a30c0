// Cuts a byte stream into lines for the chat server.
//
// A line ends at CR, at LF or at CR LF (counted once, even when the CR and the
// LF arrive in different reads). The terminator is not part of the line. An
// unterminated line may grow to `maxLine` bytes; one byte more and feed()
// gives up, so a client that never sends a line end cannot make us buffer
// without bound.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace chatserver {

class LineBuffer {
  public:
    explicit LineBuffer(std::size_t maxLine) : maxLine_(maxLine) {}

    // Calls onLine(std::string_view) for every complete line in `bytes`, in order.
    // Returns false (and stops) when an unterminated line grows beyond maxLine.
    template <class OnLine> bool feed(std::string_view bytes, OnLine &&onLine) {
        std::size_t start = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (c != '\r' && c != '\n')
                continue;
            if (c == '\n' && skipLf_ && i == start && partial_.empty()) {
                // The LF of a CR LF whose CR ended the previous line.
                skipLf_ = false;
                start = i + 1;
                continue;
            }
            skipLf_ = (c == '\r');
            const std::string_view piece = bytes.substr(start, i - start);
            start = i + 1;
            if (partial_.empty()) {
                if (piece.size() > maxLine_)
                    return false;
                onLine(piece);
            } else {
                if (partial_.size() + piece.size() > maxLine_)
                    return false;
                partial_.append(piece);
                std::string line;
                line.swap(partial_);
                onLine(std::string_view(line));
            }
        }
        if (start < bytes.size()) {
            skipLf_ = false;
            const std::string_view tail = bytes.substr(start);
            if (partial_.size() + tail.size() > maxLine_)
                return false;
            partial_.append(tail);
        }
        return true;
    }

    std::size_t pending() const { return partial_.size(); }

  private:
    std::size_t maxLine_;
    std::string partial_;
    bool skipLf_ = false;
};

} // namespace chatserver
