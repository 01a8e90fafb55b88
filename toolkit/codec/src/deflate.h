// Raw deflate (no zlib header or checksum), as a deflated transfer syntax
// stores its data set.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace dcm {

// Compresses input into out; false when zlib fails (out is then empty).
// Throws std::bad_alloc.
[[nodiscard]] bool DeflateRaw(std::span<const uint8_t> input, std::vector<uint8_t>& out);

}  // namespace dcm
