// Writes small explicit VR little endian files byte by byte, for fixtures whose size or shape
// is the point of the test (a header longer than the first read, say).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex::documents::testing {

class DicomWriter {
public:
    // Text value, padded to even length (UI with a NUL, everything else with a space).
    void text(uint32_t tag, std::string_view vr, std::string value) {
        if (value.size() % 2 != 0) {
            value += vr == "UI" ? '\0' : ' ';
        }
        header(tag, vr, static_cast<uint32_t>(value.size()));
        m_bytes.insert(m_bytes.end(), value.begin(), value.end());
    }
    void beginSequence(uint32_t tag) { header(tag, "SQ", kUndefined); }
    void beginItem() { marker(0xE000, kUndefined); }
    void endItem() { marker(0xE00D, 0); }
    void endSequence() { marker(0xE0DD, 0); }

    // The whole file: preamble, "DICM", the meta group naming explicit VR little endian, and
    // the elements written so far as the data set.
    [[nodiscard]] std::vector<uint8_t> file() const {
        DicomWriter meta;
        meta.text(0x00020010, "UI", "1.2.840.10008.1.2.1");
        std::vector<uint8_t> out(128, 0);
        for (char c : std::string_view("DICM")) {
            out.push_back(static_cast<uint8_t>(c));
        }
        DicomWriter length;
        length.header(0x00020000, "UL", 4);
        length.u32(static_cast<uint32_t>(meta.m_bytes.size()));
        out.insert(out.end(), length.m_bytes.begin(), length.m_bytes.end());
        out.insert(out.end(), meta.m_bytes.begin(), meta.m_bytes.end());
        out.insert(out.end(), m_bytes.begin(), m_bytes.end());
        return out;
    }

private:
    static constexpr uint32_t kUndefined = 0xFFFFFFFF;

    void u16(uint16_t v) {
        m_bytes.push_back(static_cast<uint8_t>(v & 0xFF));
        m_bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v) {
        u16(static_cast<uint16_t>(v & 0xFFFF));
        u16(static_cast<uint16_t>(v >> 16));
    }
    void header(uint32_t tag, std::string_view vr, uint32_t length) {
        u16(static_cast<uint16_t>(tag >> 16));
        u16(static_cast<uint16_t>(tag & 0xFFFF));
        m_bytes.push_back(static_cast<uint8_t>(vr[0]));
        m_bytes.push_back(static_cast<uint8_t>(vr[1]));
        if (vr == "SQ" || vr == "OB" || vr == "UN" || vr == "UT") {
            u16(0);
            u32(length);
        } else {
            u16(static_cast<uint16_t>(length));
        }
    }
    void marker(uint16_t element, uint32_t length) {
        u16(0xFFFE);
        u16(element);
        u32(length);
    }

    std::vector<uint8_t> m_bytes;
};

}  // namespace tarvex::documents::testing
