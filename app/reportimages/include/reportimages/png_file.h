// 8-bit gray or RGB pictures as PNG, in memory or in a file (libpng).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/image.h"

namespace tarvex::reportimages {

// The PNG bytes of a display frame (1 channel: gray, 3: RGB); empty with error set on failure.
[[nodiscard]] std::vector<uint8_t> encodePng(const imaging::DisplayFrame& frame,
                                             std::string& error);

// Writes a display frame as a PNG file, replacing what was at the path. The bytes go to a
// fresh file beside it that is renamed over it, so a failure leaves nothing at the path and a
// symlink planted there is replaced, not followed.
[[nodiscard]] bool writePngFile(const std::string& path, const imaging::DisplayFrame& frame,
                                std::string& error);

}  // namespace tarvex::reportimages
