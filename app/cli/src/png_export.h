// Image files to PNG: every frame of a DICOM image through the display pipeline,
// 8-bit gray or RGB at full size.
#pragma once

#include <string>

#include "imaging/image.h"

namespace tarvex::cli {

struct PngOutcome {
    bool ok = false;
    std::string message;  // when !ok: why the file or which frames failed
};

// Writes OUTPUTSTEM.png for a single frame, OUTPUTSTEM.0001.png, .0002.png ... (1-based)
// for several. Frames that fail are named in the message; the others are written.
[[nodiscard]] PngOutcome exportPngs(const std::string& input, const std::string& outputStem);

}  // namespace tarvex::cli
