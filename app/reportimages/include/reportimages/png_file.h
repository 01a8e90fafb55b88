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

// Writes a display frame as a PNG file, replacing what was at the path as
// platform::streamFileReplacing does: a failure leaves the path as it was, a symlink planted
// there is replaced, not followed, and a device or named pipe is written into.
[[nodiscard]] bool writePngFile(const std::string& path, const imaging::DisplayFrame& frame,
                                std::string& error);

}  // namespace tarvex::reportimages
