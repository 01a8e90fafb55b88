// A buffered writer over a ByteSink: output is gathered and handed on in pieces
// of at most 64 KiB, so a large document never sits in memory. After a failed write
// everything else is dropped and failed() stays true.
#pragma once

#include <string>
#include <string_view>

#include "exportconv/byte_sink.h"

namespace exportconv {

class TextOut {
public:
    explicit TextOut(ByteSink& sink) : sink_(sink) { buffer_.reserve(kPiece + 1024); }
    TextOut(const TextOut&) = delete;
    TextOut& operator=(const TextOut&) = delete;

    void put(char c) {
        if (buffer_.size() >= kPiece) {
            flushPiece();
        }
        buffer_ += c;
    }
    void put(std::string_view text) {
        if (buffer_.size() + text.size() > kPiece) {
            flushPiece();
        }
        if (text.size() >= kPiece) {
            writeDirect(text);
            return;
        }
        buffer_.append(text);
    }
    // Hands everything on; false when any write failed.
    [[nodiscard]] bool flush() {
        flushPiece();
        return !failed_;
    }
    [[nodiscard]] bool failed() const noexcept { return failed_; }

private:
    static constexpr std::size_t kPiece = std::size_t{64} * 1024;

    void writeDirect(std::string_view text) {
        if (!failed_ && !sink_.write(text)) {
            failed_ = true;
        }
    }

    void flushPiece() {
        if (!failed_ && !buffer_.empty() && !sink_.write(buffer_)) {
            failed_ = true;
        }
        buffer_.clear();
    }

    ByteSink& sink_;
    std::string buffer_;
    bool failed_ = false;
};

}  // namespace exportconv
