// Display frames made smaller for thumbnails: each output pixel is the area-weighted mean of
// the input pixels it covers, so thin structures fade instead of flickering away.
#pragma once

#include <cstdint>

#include "imaging/image.h"

namespace tarvex::reportimages {

// The frame scaled to fit inside maxSide x maxSide (aspect kept, never enlarged).
[[nodiscard]] imaging::DisplayFrame scaledToFit(const imaging::DisplayFrame& frame,
                                                uint32_t maxSide);

}  // namespace tarvex::reportimages
