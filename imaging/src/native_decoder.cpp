// Native (uncompressed) pixel data: 1, 8, 16 or 32 bits per sample, either byte order,
// interleaved or planar samples, and the two-samples-per-pixel YBR 4:2:2 layout.
#include "codec.h"
#include "stored_values.h"

namespace tarvex::imaging {

namespace {

bool isYbr422(ColorModel color) {
    return color == ColorModel::YbrFull422 || color == ColorModel::YbrPartial422;
}

// Reads sample containers of the value as a little-endian byte stream: big-endian
// words are read back to front inside their unit.
class ContainerReader {
public:
    // base: byte offset of the frame inside the value (flips stay relative to the value).
    ContainerReader(std::span<const uint8_t> value, uint64_t base, const FrameLayout& layout)
        : m_bytes(value.data()),
          m_base(base),
          m_flip(layout.bigEndian && layout.swapUnit > 1 ? layout.swapUnit - 1u : 0u),
          m_width(layout.bitsAllocated / 8u) {}

    [[nodiscard]] uint32_t container(uint64_t index) const noexcept {
        const uint64_t first = m_base + index * m_width;
        uint32_t raw = 0;
        for (uint32_t b = 0; b < m_width; ++b) {
            raw |= static_cast<uint32_t>(m_bytes[(first + b) ^ m_flip]) << (8 * b);
        }
        return raw;
    }

    [[nodiscard]] bool bit(uint64_t index) const noexcept {
        return ((m_bytes[(index / 8) ^ m_flip] >> (index % 8)) & 1u) != 0;
    }

private:
    const uint8_t* m_bytes;
    uint64_t m_base;
    uint64_t m_flip;
    uint32_t m_width;
};

}  // namespace

bool decodeNative(std::span<const uint8_t> value, uint64_t bitOffset, const FrameLayout& layout,
                  DecodedSamples& out, std::string& error) {
    const bool ybr422 = isYbr422(layout.color) && layout.samples == 3;
    if (ybr422 && layout.columns % 2 != 0) {
        error = "YBR 4:2:2 data needs an even number of columns";
        return false;
    }
    // Samples the frame stores: 4:2:2 keeps two per pixel.
    const uint64_t storedSamples = ybr422 ? layout.pixels() * 2 : layout.sampleCount();
    const uint64_t frameBits = storedSamples * layout.bitsAllocated;
    uint64_t needBytes = (bitOffset + frameBits + 7) / 8;
    const uint64_t unit = layout.bigEndian ? layout.swapUnit : 1;
    needBytes = (needBytes + unit - 1) / unit * unit;
    if (needBytes > value.size()) {
        error = "the frame is short: pixel data ends " + std::to_string(needBytes - value.size()) +
                " bytes before the frame does";
        return false;
    }
    const uint16_t shift = static_cast<uint16_t>(layout.highBit + 1 - layout.bitsStored);
    const StoredValueMask stored(layout.bitsStored, layout.signedPixels, shift);
    out.values.resize(layout.sampleCount());
    out.color = layout.color;
    out.masked = true;
    int32_t* dest = out.values.data();

    if (layout.bitsAllocated == 1) {
        const ContainerReader reader(value, 0, layout);
        for (uint64_t i = 0; i < storedSamples; ++i) {
            dest[i] = reader.bit(bitOffset + i) ? 1 : 0;
        }
        return true;
    }
    const std::span<const uint8_t> frame = value.subspan(bitOffset / 8);
    const ContainerReader reader(value, bitOffset / 8, layout);
    const bool plainBytes = layout.bitsAllocated == 8 && (!layout.bigEndian || unit == 1);
    const bool plainLe16 = layout.bitsAllocated == 16 && !layout.bigEndian;
    auto raw = [&](uint64_t index) -> uint32_t {
        if (plainBytes) {
            return frame[index];
        }
        if (plainLe16) {
            return static_cast<uint32_t>(frame[2 * index] | (frame[2 * index + 1] << 8));
        }
        return reader.container(index);
    };

    if (ybr422) {
        // Y1 Y2 Cb Cr for each pair of pixels: both pixels take the pair's Cb and Cr.
        for (uint64_t pair = 0; pair < layout.pixels() / 2; ++pair) {
            const int32_t y1 = stored(raw(4 * pair));
            const int32_t y2 = stored(raw(4 * pair + 1));
            const int32_t cb = stored(raw(4 * pair + 2));
            const int32_t cr = stored(raw(4 * pair + 3));
            int32_t* px = dest + 6 * pair;
            px[0] = y1;
            px[1] = cb;
            px[2] = cr;
            px[3] = y2;
            px[4] = cb;
            px[5] = cr;
        }
        return true;
    }
    if (layout.planar && layout.samples > 1) {
        const uint64_t pixels = layout.pixels();
        for (uint16_t s = 0; s < layout.samples; ++s) {
            for (uint64_t p = 0; p < pixels; ++p) {
                dest[p * layout.samples + s] = stored(raw(s * pixels + p));
            }
        }
        return true;
    }
    for (uint64_t i = 0; i < storedSamples; ++i) {
        dest[i] = stored(raw(i));
    }
    return true;
}

}  // namespace tarvex::imaging
