#include "dcm/codec/inflate.h"

#include <algorithm>
#include <climits>

#include <zlib.h>

namespace dcm {

bool InflateRaw(std::span<const uint8_t> input, uint64_t maxSize, std::vector<uint8_t>& out) {
    out.clear();
    z_stream z{};
    // Negative window bits: a raw deflate stream without header or checksum.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
        return false;
    }
    std::size_t consumed = 0;
    int rc = Z_OK;
    std::size_t produced = 0;
    std::size_t capacity =
        std::min<uint64_t>(maxSize, std::max<std::size_t>(input.size() * 4, 4096));
    out.resize(capacity);
    while (rc != Z_STREAM_END) {
        if (produced == out.size()) {
            if (out.size() >= maxSize) {
                rc = Z_BUF_ERROR;  // would grow past the limit
                break;
            }
            out.resize(static_cast<std::size_t>(std::min<uint64_t>(maxSize, out.size() * 2)));
        }
        const std::size_t inChunk = std::min<std::size_t>(input.size() - consumed, UINT_MAX);
        const std::size_t outChunk = std::min<std::size_t>(out.size() - produced, UINT_MAX);
        z.next_in = const_cast<Bytef*>(input.data() + consumed);
        z.avail_in = static_cast<uInt>(inChunk);
        z.next_out = out.data() + produced;
        z.avail_out = static_cast<uInt>(outChunk);
        rc = inflate(&z, Z_NO_FLUSH);
        consumed += inChunk - z.avail_in;
        produced += outChunk - z.avail_out;
        if (rc == Z_STREAM_END) {
            break;
        }
        if (rc == Z_BUF_ERROR && z.avail_out != 0) {
            break;  // the input ended before the stream did
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            break;
        }
    }
    inflateEnd(&z);
    out.resize(produced);
    return rc == Z_STREAM_END;
}

}  // namespace dcm
