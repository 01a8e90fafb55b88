// Graphics drawn into the pixels of a frame, for pictures that leave the program as files.
//
// A line is two pixels wide, centred on the exact coordinates: a pixel whose centre lies within
// half a pixel of the line takes the colour fully, the next half pixel blends into it, and a
// darker halo one pixel wide around it keeps the line visible on bright and dark gray alike.
// Pixels whose centre is 2.5 pixels or more from every line keep their value. Points are
// crosses with arms of 6 pixels.
#pragma once

#include <cstdint>

#include "imaging/image.h"
#include "reportimages/graphic.h"

namespace tarvex::reportimages {

struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

// Saturated yellow stands out on every gray; the item a user chose is drawn in cyan.
inline constexpr Rgb kGraphicColour{255, 212, 0};
inline constexpr Rgb kHighlightColour{0, 220, 255};
inline constexpr Rgb kHaloColour{0, 0, 0};
inline constexpr double kHaloOpacity = 0.6;

inline constexpr double kLineHalfWidth = 1.0;  // pixels
inline constexpr double kHaloReach = 2.0;      // pixels from the centre line
inline constexpr double kCrossArm = 6.0;       // pixels

// The frame with three channels (a gray frame's value copied into each).
[[nodiscard]] imaging::DisplayFrame toRgb(const imaging::DisplayFrame& frame);

// Draws shape on an RGB frame; scale: frame pixels per unit of the shape's coordinates
// (1 for a shape given on this frame at full size). Line widths and arms do not scale.
void drawShape(imaging::DisplayFrame& rgb, const Shape& shape, Rgb colour, double scale = 1.0);

}  // namespace tarvex::reportimages
