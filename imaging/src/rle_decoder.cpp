// RLE Lossless: a 64-byte header of up to 15 segment offsets, then one PackBits
// segment per byte plane (each sample's most significant byte first), each
// decoding to one byte per pixel.
#include <algorithm>
#include <cstring>

#include "byte_order.h"
#include "codec.h"
#include "stored_values.h"

namespace tarvex::imaging {

namespace {

// The header is a 32-bit segment count followed by 15 32-bit offsets (4 + 15 × 4 = 64 bytes).
// Offsets count from the start of the frame, so no segment can start before byte 64.
constexpr std::size_t kHeaderBytes = 64;
constexpr uint32_t kMaxSegments = 15;

// Decodes one PackBits segment into exactly out.size() bytes. Runs that go past the
// end of the plane are cut (some encoders pad the last run); running out of input is
// an error.
bool unpackSegment(std::span<const uint8_t> in, std::span<uint8_t> out, uint32_t index,
                   std::string& error) {
    // at walks the input and done walks the plane. The loop ends as soon as the plane is full, so
    // any input left after that is ignored.
    std::size_t at = 0;
    std::size_t done = 0;
    while (done < out.size() && at < in.size()) {
        const uint8_t header = in[at++];  // a signed byte: 0..127 copy, -127..-1 repeat
        // A header byte of 0x80 maps to -128, which neither copies nor repeats; it is skipped and
        // the loop reads the next header.
        const int control = header < 0x80 ? header : header - 0x100;
        if (control >= 0) {
            const std::size_t count = static_cast<std::size_t>(control) + 1;
            // A literal whose bytes run past the end of the segment stops decoding, and the length
            // check below reports the segment as short.
            if (count > in.size() - at) {
                break;
            }
            // A literal that overflows the plane is cut but still consumed whole. For example,
            // 0x07 on a six-byte plane copies 6 bytes and advances at by 8.
            const std::size_t take = std::min(count, out.size() - done);
            std::memcpy(out.data() + done, in.data() + at, take);
            at += count;
            done += take;
        } else if (control != -128) {
            if (at >= in.size()) {
                break;
            }
            // Example: header 0xFE gives control -2, so the next byte is repeated 1 - (-2) = 3
            // times.
            const std::size_t count = static_cast<std::size_t>(1 - control);
            const std::size_t take = std::min(count, out.size() - done);
            std::memset(out.data() + done, in[at++], take);
            done += take;
        }
    }
    if (done < out.size()) {
        error = "RLE segment " + std::to_string(index + 1) + " is short: it gives " +
                std::to_string(done) + " of " + std::to_string(out.size()) + " bytes";
        return false;
    }
    return true;
}

}  // namespace

bool decodeRle(std::span<const uint8_t> frame, const FrameLayout& layout, DecodedSamples& out,
               std::string& error) {
    // Multiples of 8 up to 32 pass, and each byte of a sample gets its own segment.
    if (layout.bitsAllocated % 8 != 0 || layout.bitsAllocated == 0 || layout.bitsAllocated > 32) {
        error = "RLE data needs 8, 16 or 32 bits allocated, not " +
                std::to_string(layout.bitsAllocated);
        return false;
    }
    if (frame.size() < kHeaderBytes) {
        error = "the RLE frame is short: " + std::to_string(frame.size()) +
                " bytes, less than its 64-byte header";
        return false;
    }
    const uint32_t bytesPerSample = layout.bitsAllocated / 8u;
    const uint32_t segments = loadLe32(frame.data());
    const uint32_t expected = bytesPerSample * layout.samples;
    // For example, 16-bit RGB needs 2 × 3 = 6 segments. The 15-segment cap also keeps
    // offsets[segments] inside the array.
    if (segments != expected || segments > kMaxSegments) {
        error = "the RLE header names " + std::to_string(segments) + " segments; the image needs " +
                std::to_string(expected);
        return false;
    }
    uint32_t offsets[kMaxSegments + 1];
    for (uint32_t s = 0; s < segments; ++s) {
        offsets[s] = loadLe32(frame.data() + 4 + 4 * s);
        // Each offset must be at least the one before, so every segment length below is
        // non-negative. Equal offsets give an empty segment, which then fails as short.
        const uint32_t floor = s == 0 ? static_cast<uint32_t>(kHeaderBytes) : offsets[s - 1];
        if (offsets[s] < floor || offsets[s] > frame.size()) {
            error = "RLE segment " + std::to_string(s + 1) + " starts at " +
                    std::to_string(offsets[s]) + ", outside the frame of " +
                    std::to_string(frame.size()) + " bytes";
            return false;
        }
    }
    // This sentinel lets the last segment run to the end of the frame.
    offsets[segments] = static_cast<uint32_t>(frame.size());

    const std::size_t pixels = static_cast<std::size_t>(layout.pixels());
    const uint16_t shift = static_cast<uint16_t>(layout.highBit + 1 - layout.bitsStored);
    const StoredValueMask stored(layout.bitsStored, layout.signedPixels, shift);
    std::vector<uint8_t> plane(pixels);
    std::vector<uint32_t> containers;
    if (segments > 1) {
        containers.assign(pixels * layout.samples, 0);
    }
    for (uint32_t s = 0; s < segments; ++s) {
        const std::span<const uint8_t> in = frame.subspan(offsets[s], offsets[s + 1] - offsets[s]);
        if (!unpackSegment(in, plane, s, error)) {
            return false;
        }
        // With one segment the plane itself holds the samples, so no containers are built.
        if (segments == 1) {
            break;
        }
        // Segments come most significant byte first within each sample. For 16-bit RGB, segment 3
        // is sample 1 (s / 2) with byteShift 8 × (2 - 1 - 1) = 0, the low byte of green. Its bytes
        // land interleaved at p × 3 + 1.
        const uint32_t sample = s / bytesPerSample;
        const uint32_t byteShift = 8 * (bytesPerSample - 1 - s % bytesPerSample);
        for (std::size_t p = 0; p < pixels; ++p) {
            containers[p * layout.samples + sample] |= static_cast<uint32_t>(plane[p]) << byteShift;
        }
    }
    out.values.resize(pixels * layout.samples);
    out.color = layout.color;
    out.masked = true;
    if (segments == 1) {
        for (std::size_t p = 0; p < pixels; ++p) {
            out.values[p] = stored(plane[p]);
        }
    } else {
        std::transform(containers.begin(), containers.end(), out.values.begin(), stored);
    }
    return true;
}

}  // namespace tarvex::imaging
