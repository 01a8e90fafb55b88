/*
 * Shrinks a frame with a separable box filter. spansFor lists, for each output pixel along one
 * axis, the input pixels it overlaps and their weights. scaledToFit applies those weights along
 * rows into a float buffer, then down columns into the 8-bit result.
 */
#include "frame_scale.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tarvex::reportimages {

namespace {

// The input pixels an output pixel covers along one axis, with their weights.
struct Span {
    uint32_t first = 0;
    std::vector<float> weights;
};

// Output pixel o covers input [o·in/out, (o+1)·in/out), and each weight is the overlap divided by
// that width, so a span's weights add up to 1. For 512 → 360 (width ≈ 1.422), output 0 takes input
// 0 at ≈ 0.703 and input 1 at ≈ 0.297.
std::vector<Span> spansFor(uint32_t in, uint32_t out) {
    std::vector<Span> spans(out);
    const double scale = static_cast<double>(in) / out;
    for (uint32_t o = 0; o < out; ++o) {
        const double from = o * scale;
        const double to = (o + 1) * scale;
        Span& span = spans[o];
        span.first = static_cast<uint32_t>(std::floor(from));
        // Clamped to in, so that rounding in the computed end never indexes past the last input
        // pixel.
        const auto last = std::min(in, static_cast<uint32_t>(std::ceil(to)));
        for (uint32_t i = span.first; i < last; ++i) {
            const double overlap = std::min<double>(i + 1, to) - std::max<double>(i, from);
            span.weights.push_back(static_cast<float>(overlap / scale));
        }
    }
    return spans;
}

}  // namespace

imaging::DisplayFrame scaledToFit(const imaging::DisplayFrame& frame, uint32_t maxSide) {
    const uint32_t longSide = std::max(frame.rows, frame.columns);
    if (longSide <= maxSide || maxSide == 0 || frame.rows == 0 || frame.columns == 0) {
        return frame;
    }
    const double scale = static_cast<double>(maxSide) / longSide;
    imaging::DisplayFrame out;
    out.channels = frame.channels;
    // Each axis gets its own rounded size of at least 1, and spansFor uses that axis's exact
    // in/out ratio, so the spans cover the whole input. A 512 × 256 frame at maxSide 360 becomes
    // 360 × 180.
    out.columns = std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(frame.columns * scale)));
    out.rows = std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(frame.rows * scale)));
    const std::vector<Span> across = spansFor(frame.columns, out.columns);
    const std::vector<Span> down = spansFor(frame.rows, out.rows);
    const uint32_t c = frame.channels;

    // Rows first (full height, output width), then columns.
    std::vector<float> narrow(static_cast<std::size_t>(frame.rows) * out.columns * c);
    // The intermediate stays in float, so rounding happens only once, after the second pass.
    for (uint32_t y = 0; y < frame.rows; ++y) {
        const uint8_t* row = frame.pixels.data() + static_cast<std::size_t>(y) * frame.columns * c;
        float* target = narrow.data() + static_cast<std::size_t>(y) * out.columns * c;
        for (uint32_t x = 0; x < out.columns; ++x) {
            const Span& s = across[x];
            for (uint32_t k = 0; k < c; ++k) {
                float sum = 0;
                for (std::size_t i = 0; i < s.weights.size(); ++i) {
                    sum += s.weights[i] * row[(s.first + i) * c + k];
                }
                target[x * c + k] = sum;
            }
        }
    }
    out.pixels.resize(static_cast<std::size_t>(out.rows) * out.columns * c);
    const std::size_t stride = static_cast<std::size_t>(out.columns) * c;
    for (uint32_t y = 0; y < out.rows; ++y) {
        const Span& s = down[y];
        for (std::size_t x = 0; x < stride; ++x) {
            float sum = 0;
            for (std::size_t i = 0; i < s.weights.size(); ++i) {
                sum += s.weights[i] * narrow[(s.first + i) * stride + x];
            }
            // Weights summing to 1 keep each sum within 0..255 up to float error, which the clamp
            // absorbs.
            out.pixels[y * stride + x] = static_cast<uint8_t>(std::clamp(std::lround(sum), 0L, 255L));
        }
    }
    return out;
}

}  // namespace tarvex::reportimages
