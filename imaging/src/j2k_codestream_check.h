// A JPEG 2000 codestream's marker segments, checked before a decoder that trusts
// them sees the data: OpenJPH sizes its buffers from the lengths and counts in the
// headers, so one that disagrees with the rest sends it past their ends.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tarvex::imaging {

// True when the main header and every tile-part header are consistent: known
// markers only, each segment's length what its contents say, component indices
// inside the image, quantization that matches the decomposition levels in force,
// tile-parts that lie inside the data. On false, error says what is wrong.
[[nodiscard]] bool checkJ2kCodestream(std::span<const uint8_t> codestream, std::string& error);

}  // namespace tarvex::imaging
