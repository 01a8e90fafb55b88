/*
 * Compresses a byte span into one raw deflate stream with zlib, growing the output vector as
 * needed and feeding zlib input and output in pieces small enough for its counters.
 */
#include "deflate.h"

#include <algorithm>
#include <climits>

#include <zlib.h>

namespace dcm {

bool DeflateRaw(std::span<const uint8_t> input, std::vector<uint8_t>& out) {
    out.clear();
    z_stream z{};
    // Negative window bits: a raw deflate stream without header or checksum.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        return false;
    }
    // Starts from zlib's worst-case bound plus slack, so most inputs finish without a resize.
    out.resize(
        deflateBound(&z, static_cast<uLong>(std::min<std::size_t>(input.size(), ULONG_MAX))) + 64);
    std::size_t consumed = 0;
    std::size_t produced = 0;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        // A full buffer doubles; Z_BUF_ERROR only means no progress, so the loop retries with more
        // room.
        if (produced == out.size()) {
            out.resize(out.size() * 2);
        }
        // zlib counts in uInt, so larger spans go in pieces, and Z_FINISH is passed only with the
        // last one.
        const std::size_t inChunk = std::min<std::size_t>(input.size() - consumed, UINT_MAX);
        const std::size_t outChunk = std::min<std::size_t>(out.size() - produced, UINT_MAX);
        z.next_in = const_cast<Bytef*>(input.data() + consumed);
        z.avail_in = static_cast<uInt>(inChunk);
        z.next_out = out.data() + produced;
        z.avail_out = static_cast<uInt>(outChunk);
        const bool last = consumed + inChunk == input.size();
        rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
        consumed += inChunk - z.avail_in;
        produced += outChunk - z.avail_out;
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
            break;
        }
    }
    deflateEnd(&z);
    out.resize(rc == Z_STREAM_END ? produced : 0);
    return rc == Z_STREAM_END;
}

}  // namespace dcm
