// Walks the marker segments of a JPEG stream up to its first scan: the SOF, Huffman
// tables, restart interval and scan headers that our own decoders need, and the
// process (SOF marker) that picks a decoder.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tarvex::imaging::jpeg {

inline constexpr uint8_t kSoi = 0xD8;
inline constexpr uint8_t kEoi = 0xD9;
inline constexpr uint8_t kSos = 0xDA;
inline constexpr uint8_t kDht = 0xC4;
inline constexpr uint8_t kDqt = 0xDB;
inline constexpr uint8_t kDri = 0xDD;
inline constexpr uint8_t kDnl = 0xDC;
inline constexpr uint8_t kSof0 = 0xC0;   // baseline
inline constexpr uint8_t kSof1 = 0xC1;   // extended sequential
inline constexpr uint8_t kSof2 = 0xC2;   // progressive
inline constexpr uint8_t kSof3 = 0xC3;   // lossless
inline constexpr uint8_t kSof55 = 0xF7;  // JPEG-LS
inline constexpr uint8_t kRst0 = 0xD0;

[[nodiscard]] constexpr bool isSof(uint8_t marker) noexcept {
    return (marker >= 0xC0 && marker <= 0xCF && marker != kDht && marker != 0xC8 &&
            marker != 0xCC) ||
           marker == kSof55;
}

struct Component {
    uint8_t id = 0;
    uint8_t h = 1;
    uint8_t v = 1;
    uint8_t quantTable = 0;
};

struct FrameHeader {
    uint8_t marker = 0;
    uint8_t precision = 0;
    uint16_t lines = 0;
    uint16_t samplesPerLine = 0;
    uint8_t componentCount = 0;
    std::array<Component, 4> components{};
};

// The SOF marker of the stream (0 when none is found before the first scan or the
// data ends), with its header. false only when the stream does not start with SOI.
[[nodiscard]] bool findFrameHeader(std::span<const uint8_t> data, FrameHeader& header,
                                   std::string& error);

// Reads a frame header payload (after the length field).
[[nodiscard]] bool parseFrameHeader(uint8_t marker, std::span<const uint8_t> payload,
                                    FrameHeader& header, std::string& error);

// A reader of marker segments: position at the byte after SOI.
class SegmentReader {
public:
    explicit SegmentReader(std::span<const uint8_t> data) : m_data(data) {}

    [[nodiscard]] bool startsWithSoi() const noexcept {
        return m_data.size() >= 2 && m_data[0] == 0xFF && m_data[1] == kSoi;
    }
    // Moves to the next marker (skipping fill bytes); false at the end of the data.
    [[nodiscard]] bool nextMarker(uint8_t& marker) noexcept;
    // The payload of the segment of the marker just read (its length field checked).
    [[nodiscard]] bool segment(std::span<const uint8_t>& payload, std::string& error) noexcept;
    [[nodiscard]] std::size_t position() const noexcept { return m_at; }
    void seek(std::size_t at) noexcept { m_at = at; }
    [[nodiscard]] std::span<const uint8_t> data() const noexcept { return m_data; }

private:
    std::span<const uint8_t> m_data;
    std::size_t m_at = 2;
};

// Calls handler(marker, payload, reader) for each marker segment after SOI, up to EOI
// or the end of the data, stepping over the markers that carry no segment; a handler
// that reads a scan moves the reader past its entropy-coded data. false with error when
// the data does not start with SOI, a segment is cut short or the handler says false.
template <typename Handler>
[[nodiscard]] bool forEachSegment(std::span<const uint8_t> data, Handler&& handler,
                                  std::string& error) {
    SegmentReader reader(data);
    if (!reader.startsWithSoi()) {
        error = "the frame is not JPEG data (no SOI marker)";
        return false;
    }
    uint8_t marker = 0;
    while (reader.nextMarker(marker) && marker != kEoi) {
        if (marker == 0x00 || marker == 0x01 || (marker >= kRst0 && marker <= kRst0 + 7)) {
            continue;  // a stuffed byte left after a scan, TEM or RSTn: no segment
        }
        std::span<const uint8_t> payload;
        if (!reader.segment(payload, error) || !handler(marker, payload, reader)) {
            if (error.empty()) {
                error = "the JPEG data is corrupt";
            }
            return false;
        }
    }
    return true;
}

}  // namespace tarvex::imaging::jpeg
