// Raw deflate (RFC 1951, no zlib or gzip wrapper), as deflated transfer syntaxes store the
// data set after the file meta information: an input filter that the decoder reads the data set
// through, inflating as it goes.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "dcm/core/stream.h"

namespace dcm {

class InflateStream final : public DCMStream {
public:
    // Why no more bytes come.
    enum class End : uint8_t {
        Open,        // more may come
        Complete,    // the deflate stream ended properly
        InputEnded,  // the compressed bytes ran out before the deflate stream ended
        Corrupt,     // the compressed bytes are not valid deflate data (message())
        TooLarge,    // the data inflate to more than the limit
    };

    // Inflates prefix (compressed bytes already taken from source) and then what source
    // delivers, never more than maxSize bytes in all. source must outlive the filter.
    InflateStream(DCMStream& source, std::span<const uint8_t> prefix, uint64_t maxSize);
    ~InflateStream() override;

    // Inflated bytes, at most size of them; -1 once the end is reached (see end()).
    int ReadRaw(uint8_t* buffer, uint32_t size) override;
    // Writes nothing: the filter only reads.
    int WriteRaw(const uint8_t* data, uint32_t size) override;

    [[nodiscard]] End end() const noexcept { return end_; }
    [[nodiscard]] bool failed() const noexcept { return end_ == End::Corrupt || end_ == End::TooLarge; }
    [[nodiscard]] uint64_t produced() const noexcept { return produced_; }
    [[nodiscard]] uint64_t limit() const noexcept { return maxSize_; }
    // zlib's description of corrupt data.
    [[nodiscard]] const std::string& message() const noexcept { return message_; }

private:
    struct Z;
    // Moves up to one step of compressed bytes from the source into the input buffer; false
    // when the source has no more.
    bool feed();
    // true when the deflate stream would produce another byte (probed once at the limit).
    bool moreAfterLimit();

    DCMStream& source_;
    std::unique_ptr<Z> z_;
    std::vector<uint8_t> input_;
    uint64_t maxSize_;
    uint64_t produced_ = 0;
    End end_ = End::Open;
    std::string message_;
};

}  // namespace dcm
