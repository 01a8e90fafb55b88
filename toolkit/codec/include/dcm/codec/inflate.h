// Raw deflate (RFC 1951, no zlib or gzip wrapper), as deflated transfer syntaxes store the
// data set after the file meta information.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace dcm {

// Inflates input into out. false when the data are not a complete deflate stream or would
// inflate to more than maxSize bytes (out is then unspecified). Memory grows with the data
// actually produced, never with a size announced by the input.
[[nodiscard]] bool InflateRaw(std::span<const uint8_t> input, uint64_t maxSize,
                              std::vector<uint8_t>& out);

}  // namespace dcm
