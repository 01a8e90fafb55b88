// What every frame decoder shares: the layout the data set promises for a
// frame, and the samples a decoder hands back.
//
// A decoder checks the frame's own header (size, components, precision)
// against the layout before it allocates anything, never reads outside the
// bytes it is given, and reports a bad frame with a message instead of
// crashing. Samples come back interleaved, as decoded (not yet masked to Bits
// Stored), with the colour model the decoder delivers: a codec that turns
// YCbCr into RGB says so.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "imaging/image.h"

namespace tarvex::imaging {

struct FrameLayout {
    uint32_t rows = 0;
    uint32_t columns = 0;
    uint16_t samples = 1;
    uint16_t bitsAllocated = 8;
    uint16_t bitsStored = 8;
    uint16_t highBit = 7;
    bool signedPixels = false;
    bool planar = false;
    bool bigEndian = false;  // native data only: the data set's byte order
    uint16_t swapUnit = 1;   // native big-endian data: bytes per swapped word
    ColorModel color = ColorModel::Monochrome2;

    [[nodiscard]] uint64_t pixels() const noexcept { return uint64_t{rows} * columns; }
    [[nodiscard]] uint64_t sampleCount() const noexcept { return pixels() * samples; }
};

struct DecodedSamples {
    std::vector<int32_t> values;  // rows * columns * samples, interleaved
    ColorModel color = ColorModel::Monochrome2;
    bool masked = false;  // true when values are already the stored values
};

// A codec frame's own size against the layout. Equal is right; smaller is taken too
// (scanners crop some frames of a series) and placed top-left by padToLayout, the rest
// zero; larger or with other components is refused with a message.
[[nodiscard]] bool frameFits(uint32_t width, uint32_t height, uint32_t components,
                             const FrameLayout& layout, const char* codec, std::string& error);
// Widens samples decoded at width x height to the layout's size.
void padToLayout(DecodedSamples& out, uint32_t width, uint32_t height, const FrameLayout& layout);

// Native (uncompressed) data: bit offset of the frame inside the value, for 1-bit data
// whose frames need not start on a byte.
[[nodiscard]] bool decodeNative(std::span<const uint8_t> value, uint64_t bitOffset,
                                const FrameLayout& layout, DecodedSamples& out, std::string& error);
[[nodiscard]] bool decodeRle(std::span<const uint8_t> frame, const FrameLayout& layout,
                             DecodedSamples& out, std::string& error);
// Every JPEG process: the frame's SOF marker picks libjpeg-turbo (DCT, 8-bit) or the
// lossless decoder.
[[nodiscard]] bool decodeJpeg(std::span<const uint8_t> frame, const FrameLayout& layout,
                              DecodedSamples& out, std::string& error);
[[nodiscard]] bool decodeJpegLossless(std::span<const uint8_t> frame, const FrameLayout& layout,
                                      DecodedSamples& out, std::string& error);
// Sequential Huffman JPEG at 12 bits per sample (our own; libjpeg-turbo here reads 8 bits).
[[nodiscard]] bool decodeJpegSequential(std::span<const uint8_t> frame, const FrameLayout& layout,
                                        DecodedSamples& out, std::string& error);
[[nodiscard]] bool decodeJpegDct(std::span<const uint8_t> frame, const FrameLayout& layout,
                                 DecodedSamples& out, std::string& error);
[[nodiscard]] bool decodeJpegLs(std::span<const uint8_t> frame, const FrameLayout& layout,
                                DecodedSamples& out, std::string& error);
[[nodiscard]] bool decodeJpeg2000(std::span<const uint8_t> frame, const FrameLayout& layout,
                                  DecodedSamples& out, std::string& error);
[[nodiscard]] bool decodeHtj2k(std::span<const uint8_t> frame, const FrameLayout& layout,
                               DecodedSamples& out, std::string& error);

}  // namespace tarvex::imaging
