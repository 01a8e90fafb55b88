/*
 * Inflates a raw deflate stream read from another DCMStream and hands the result out through
 * ReadRaw. Compressed input starts with the prefix bytes given to the constructor, after which
 * feed refills it from the source in steps of at most 64 KiB. ReadRaw inflates until it yields at
 * least one byte or reaches an end state, which end_ keeps from then on. Once produced_ reaches
 * maxSize, a one-byte probe tells a stream ending exactly there from one that goes on.
 */
#include "dcm/codec/inflate.h"

#include <algorithm>

#include <zlib.h>

namespace dcm {
namespace {

// Compressed bytes taken from the source per step, and inflated bytes handed out per raw read.
constexpr uint32_t kInputStep = 64u << 10;
constexpr uint32_t kOutputStep = 256u << 10;

}  // namespace

// open records that inflateInit2 succeeded, so the destructor calls inflateEnd only then.
struct InflateStream::Z {
    z_stream stream{};
    bool open = false;
};

InflateStream::InflateStream(DCMStream& source, std::span<const uint8_t> prefix, uint64_t maxSize)
    : source_(source), z_(std::make_unique<Z>()), input_(prefix.begin(), prefix.end()),
      maxSize_(maxSize) {
    setRawReadLimit(kOutputStep);
    // Negative window bits: a raw deflate stream without header or checksum.
    if (inflateInit2(&z_->stream, -MAX_WBITS) != Z_OK) {
        end_ = End::Corrupt;
        message_ = "zlib could not be initialised";
        return;
    }
    z_->open = true;
    z_->stream.next_in = input_.data();
    z_->stream.avail_in = static_cast<uInt>(input_.size());
}

InflateStream::~InflateStream() {
    if (z_->open) {
        inflateEnd(&z_->stream);
    }
}

bool InflateStream::feed() {
    if (source_.Available() == 0) {
        (void)source_.ReadAhead(kInputStep);  // keeps what arrived even when short
    }
    const uint32_t n = std::min(source_.Available(), kInputStep);
    if (n == 0) {
        return false;
    }
    // Called only once avail_in is 0, so resizing input_ drops no byte zlib still points at.
    input_.resize(n);
    if (!source_.ReadExact(input_.data(), n)) {
        return false;
    }
    source_.GiveBackTaken();
    z_->stream.next_in = input_.data();
    z_->stream.avail_in = n;
    return true;
}

// Inflates into a single probe byte: true once any byte past the limit comes out; false at stream
// end, on an error or when input runs out.
bool InflateStream::moreAfterLimit() {
    uint8_t probe = 0;
    z_stream& z = z_->stream;
    for (;;) {
        if (z.avail_in == 0 && !feed()) {
            return false;
        }
        z.next_out = &probe;
        z.avail_out = 1;
        const int rc = inflate(&z, Z_NO_FLUSH);
        if (z.avail_out == 0) {
            return true;
        }
        // Z_BUF_ERROR with no input left only means more must be fed.
        if (rc != Z_OK && !(rc == Z_BUF_ERROR && z.avail_in == 0)) {
            return false;
        }
    }
}

int InflateStream::ReadRaw(uint8_t* buffer, uint32_t size) {
    if (end_ != End::Open) {
        return -1;
    }
    if (produced_ >= maxSize_) {
        end_ = moreAfterLimit() ? End::TooLarge : End::Complete;
        return -1;
    }
    z_stream& z = z_->stream;
    // For example, size 65536, maxSize 100 and produced_ 40 give room 60.
    const auto room = static_cast<uInt>(std::min<uint64_t>(size, maxSize_ - produced_));
    z.next_out = buffer;
    z.avail_out = room;
    while (z.avail_out == room) {
        if (z.avail_in == 0 && !feed()) {
            end_ = End::InputEnded;
            break;
        }
        const int rc = inflate(&z, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) {
            end_ = End::Complete;
            break;
        }
        // No progress with input left, or an error: the data are not what deflate writes.
        if ((rc != Z_OK && rc != Z_BUF_ERROR) || (rc == Z_BUF_ERROR && z.avail_in != 0)) {
            end_ = End::Corrupt;
            message_ = z.msg != nullptr ? z.msg : "invalid deflate data";
            break;
        }
    }
    const uint32_t got = room - z.avail_out;
    produced_ += got;
    // Returns -1 when nothing came out; end_ says why.
    return got > 0 ? static_cast<int>(got) : -1;
}

int InflateStream::WriteRaw(const uint8_t* /*data*/, uint32_t /*size*/) {
    return 0;
}

}  // namespace dcm
