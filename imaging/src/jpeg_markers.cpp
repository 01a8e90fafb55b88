/*
 * Reads the marker structure of a JPEG stream. SegmentReader::nextMarker skips to a marker and
 * over its 0xFF fill, and segment takes the big-endian length that follows and returns the payload
 * it covers. parseFrameHeader decodes an SOF payload into a FrameHeader. findFrameHeader uses the
 * reader to find the first SOF before the first scan or EOI.
 */
#include "jpeg_markers.h"

#include "byte_order.h"

namespace tarvex::imaging::jpeg {

bool SegmentReader::nextMarker(uint8_t& marker) noexcept {
    // Bytes before a marker that are not 0xFF are skipped as garbage, as decoders do.
    while (m_at < m_data.size() && m_data[m_at] != 0xFF) {
        ++m_at;
    }
    // The marker code is the first byte after a run of 0xFF. For example, FF FF C4 gives C4.
    while (m_at < m_data.size() && m_data[m_at] == 0xFF) {
        ++m_at;
    }
    if (m_at >= m_data.size()) {
        return false;
    }
    marker = m_data[m_at++];
    return true;
}

bool SegmentReader::segment(std::span<const uint8_t>& payload, std::string& error) noexcept {
    if (m_data.size() - m_at < 2) {
        error = "the JPEG data ends inside a marker segment";
        return false;
    }
    // The length counts its own two bytes, so 2 means an empty payload and anything smaller is
    // invalid.
    const uint16_t length = loadBe16(m_data.data() + m_at);
    if (length < 2 || length > m_data.size() - m_at) {
        error = "a JPEG marker segment is longer than the data";
        return false;
    }
    payload = m_data.subspan(m_at + 2, length - 2u);
    m_at += length;
    return true;
}

bool parseFrameHeader(uint8_t marker, std::span<const uint8_t> payload, FrameHeader& header,
                      std::string& error) {
    if (payload.size() < 6) {
        error = "the JPEG frame header is short";
        return false;
    }
    header.marker = marker;
    header.precision = payload[0];
    header.lines = loadBe16(payload.data() + 1);
    header.samplesPerLine = loadBe16(payload.data() + 3);
    header.componentCount = payload[5];
    // From one to four components, three bytes each. For example, 3 components need a payload of
    // 15 bytes.
    if (header.componentCount == 0 || header.componentCount > header.components.size() ||
        payload.size() < 6u + 3u * header.componentCount) {
        error = "the JPEG frame header names " + std::to_string(header.componentCount) +
                " components, which is not supported";
        return false;
    }
    for (uint8_t c = 0; c < header.componentCount; ++c) {
        const uint8_t* at = payload.data() + 6 + 3 * c;
        // The second byte holds horizontal sampling in its high nibble and vertical sampling in
        // its low nibble.
        header.components[c] = {at[0], static_cast<uint8_t>(at[1] >> 4),
                                static_cast<uint8_t>(at[1] & 0x0F), at[2]};
    }
    return true;
}

bool findFrameHeader(std::span<const uint8_t> data, FrameHeader& header, std::string& error) {
    SegmentReader reader(data);
    if (!reader.startsWithSoi()) {
        error = "the frame is not JPEG data (no SOI marker)";
        return false;
    }
    // Reset so the marker stays 0 when no SOF is found.
    header = {};
    uint8_t marker = 0;
    while (reader.nextMarker(marker)) {
        if (marker == kSos || marker == kEoi) {
            return true;
        }
        if (marker == 0x00 || marker == 0x01 || (marker >= kRst0 && marker <= kRst0 + 7)) {
            continue;  // markers without a segment
        }
        std::span<const uint8_t> payload;
        if (!reader.segment(payload, error)) {
            return false;
        }
        if (isSof(marker)) {
            // The first SOF decides the result. Later segments are not read.
            return parseFrameHeader(marker, payload, header, error);
        }
    }
    // The end of the data without an SOF, or SOS or EOI before one (see 737), still succeeds, with
    // marker 0.
    return true;
}

}  // namespace tarvex::imaging::jpeg
