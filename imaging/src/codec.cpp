/*
 * Checks a codec frame's own size against the layout the data set promises, and places a smaller
 * decoded frame into a zero-filled buffer of the full layout size.
 */
#include "codec.h"

#include <algorithm>

namespace tarvex::imaging {

bool frameFits(uint32_t width, uint32_t height, uint32_t components, const FrameLayout& layout,
               const char* codec, std::string& error) {
    // Zero width or height is refused, each side may be at most the layout's, and the component
    // count must match exactly.
    if (width >= 1 && height >= 1 && width <= layout.columns && height <= layout.rows &&
        components == layout.samples) {
        return true;
    }
    error = std::string("the ") + codec + " frame is " + std::to_string(width) + "x" +
            std::to_string(height) + " with " + std::to_string(components) +
            " components; the image is " + std::to_string(layout.columns) + "x" +
            std::to_string(layout.rows) + " with " + std::to_string(layout.samples);
    return false;
}

// Needs out.values to hold width * height * samples values, which frameFits guarantees fits inside
// the layout. When both sizes already match, the values are left untouched.
void padToLayout(DecodedSamples& out, uint32_t width, uint32_t height, const FrameLayout& layout) {
    if (width == layout.columns && height == layout.rows) {
        return;
    }
    const std::size_t samples = layout.samples;
    std::vector<int32_t> full(layout.sampleCount(), 0);
    // Each decoded row is copied to the start of its layout row, so the image sits top-left.
    // Example: layout 4x3, one sample, frame 2x2: row 1 moves from offset 2 to offset 4, and the
    // third row and the right half stay zero.
    for (std::size_t y = 0; y < height; ++y) {
        const auto from = out.values.begin() + static_cast<std::ptrdiff_t>(y * width * samples);
        std::copy(from, from + static_cast<std::ptrdiff_t>(width * samples),
                  full.begin() + static_cast<std::ptrdiff_t>(y * layout.columns * samples));
    }
    out.values = std::move(full);
}

}  // namespace tarvex::imaging
