/*
 * Builds canonical Huffman decoding tables and reads the entropy-coded bits of a JPEG scan.
 * HuffmanTable::build turns a DHT's 16 length counts and symbols into a direct lookup for codes of
 * up to kLookBits bits, plus a largest-code and value-offset pair per length for longer codes.
 * readHuffmanTables walks a DHT payload and builds each table into the caller's arrays. BitReader
 * keeps a 64-bit left-aligned buffer that fill tops up one byte at a time, undoing 0xFF00 stuffing
 * and feeding counted zero bits at a marker or the end. bits and decode take from that buffer, and
 * restart drops what is left and steps over an RSTn marker.
 */
#include "jpeg_entropy.h"

namespace tarvex::imaging::jpeg {

bool HuffmanTable::build(const uint8_t (&counts)[16], std::span<const uint8_t> values) noexcept {
    // Cleared first, so a table whose build fails reads as undefined to the scan that names it.
    m_defined = false;
    std::size_t total = 0;
    for (uint8_t count : counts) {
        total += count;
    }
    // The 16 counts can add up to 4080, but only 256 symbol slots exist and the segment must hold
    // every symbol it counts.
    if (total > m_values.size() || total > values.size()) {
        return false;
    }
    for (std::size_t i = 0; i < total; ++i) {
        m_values[i] = values[i];
    }
    m_lookLength.fill(0);
    // Codes are assigned canonically: each length's codes follow one another, and moving to the
    // next length doubles the code. For example, counts of 0, 2, 1 give the codes 00 and 01 at
    // length 2, and then 2 becomes 4, so the code is 100 at length 3.
    int32_t code = 0;
    int32_t index = 0;
    for (int length = 1; length <= 16; ++length) {
        const int count = counts[length - 1];
        // Maps a code of this length to its symbol index as index minus first code. In the example
        // above, length 2 starts at code 0, index 0, giving offset 0, and length 3 starts at code
        // 4, index 2, giving offset -2.
        m_valueOffset[length] = index - code;
        for (int i = 0; i < count; ++i, ++code, ++index) {
            if (code >= (1 << length)) {
                return false;  // more codes than the length can hold
            }
            // A short code fills every slot whose top bits equal it: 2^(9 - length) slots. For
            // example, the length-2 code 01 fills slots 128 to 255.
            if (length <= kLookBits) {
                const int spread = kLookBits - length;
                for (int fill = 0; fill < (1 << spread); ++fill) {
                    const int slot = (code << spread) | fill;
                    m_lookLength[slot] = static_cast<uint8_t>(length);
                    m_lookValue[slot] = m_values[index];
                }
            }
        }
        // -1 for a length with no codes, so decode never matches a code of that length.
        m_maxCode[length] = count > 0 ? code - 1 : -1;
        code <<= 1;
    }
    m_maxCode[17] = 0x7FFFFFFF;
    m_defined = true;
    return true;
}

bool readHuffmanTables(std::span<const uint8_t> payload, std::array<HuffmanTable, 4>& dc,
                       std::array<HuffmanTable, 4>* ac, std::string& error) {
    while (!payload.empty()) {
        // Each table takes a class/id byte, 16 counts and then its symbols. One segment may hold
        // several tables, so the loop runs until the payload is used up.
        if (payload.size() < 17) {
            error = "a JPEG Huffman table is short";
            return false;
        }
        uint8_t counts[16];
        std::size_t total = 0;
        for (int i = 0; i < 16; ++i) {
            counts[i] = payload[1 + i];
            total += counts[i];
        }
        const int tableClass = payload[0] >> 4;
        const std::size_t id = payload[0] & 0x0F;
        if (payload.size() < 17 + total) {
            error = "a JPEG Huffman table is short";
            return false;
        }
        if (tableClass > 1 || id >= dc.size()) {
            error = "a JPEG Huffman table is invalid";
            return false;
        }
        // AC-class tables go into ac. When ac is null they are only size-checked and skipped, but
        // the payload still advances past them.
        std::array<HuffmanTable, 4>* target = tableClass == 0 ? &dc : ac;
        if (target != nullptr && !(*target)[id].build(counts, payload.subspan(17, total))) {
            error = "a JPEG Huffman table is invalid";
            return false;
        }
        payload = payload.subspan(17 + total);
    }
    return true;
}

// Loops while 56 or fewer bits are held, so afterwards the buffer holds 57 to 64 bits. Each new
// byte is placed just below the bits already there.
void BitReader::fill() noexcept {
    while (m_count <= 56) {
        uint8_t byte = 0;
        if (m_at < m_data.size() && m_padding == 0) {
            byte = m_data[m_at];
            if (byte == 0xFF) {
                // 0xFF followed by 0x00 is a stuffed data byte 0xFF. Any other following byte is a
                // marker, and m_at stays on it.
                const bool stuffed = m_at + 1 < m_data.size() && m_data[m_at + 1] == 0x00;
                if (stuffed) {
                    m_at += 2;
                } else {
                    byte = 0;  // a marker: stay on it and feed zeros
                    m_padding += 8;
                }
            } else {
                ++m_at;
            }
        } else {
            // At the end of the data, or once padding has begun, every further byte is zero and is
            // counted in m_padding.
            m_padding += 8;
        }
        m_buffer |= static_cast<uint64_t>(byte) << (56 - m_count);
        m_count += 8;
    }
}

uint32_t BitReader::bits(int count) noexcept {
    // Shifting a 64-bit value right by 64 is undefined, so a zero-bit request returns before the
    // shift.
    if (count == 0) {
        return 0;
    }
    if (m_count < count) {
        fill();
    }
    const uint32_t value = static_cast<uint32_t>(m_buffer >> (64 - count));
    m_buffer <<= count;
    m_count -= count;
    return value;
}

int BitReader::decode(const HuffmanTable& table) noexcept {
    // 16 bits is the longest Huffman code, so the buffer always holds enough bits for the slow
    // path.
    if (m_count < 16) {
        fill();
    }
    const uint32_t look = static_cast<uint32_t>(m_buffer >> (64 - HuffmanTable::kLookBits));
    const int length = table.m_lookLength[look];
    if (length != 0) {
        m_buffer <<= length;
        m_count -= length;
        return table.m_lookValue[look];
    }
    // The top 16 bits are tried as prefixes of growing length. The first prefix not above that
    // length's largest code is the code.
    const uint32_t word = static_cast<uint32_t>(m_buffer >> 48);
    for (int l = HuffmanTable::kLookBits + 1; l <= 16; ++l) {
        const int32_t code = static_cast<int32_t>(word >> (16 - l));
        if (code <= table.m_maxCode[l]) {
            m_buffer <<= l;
            m_count -= l;
            const int32_t slot = code + table.m_valueOffset[l];
            return slot >= 0 && slot < 256 ? table.m_values[static_cast<std::size_t>(slot)] : -1;
        }
    }
    return -1;
}

bool BitReader::restart() noexcept {
    // Clearing the padding count means zero bits fed before the marker no longer count as overrun.
    // Callers check overran() before calling restart.
    m_buffer = 0;
    m_count = 0;
    m_padding = 0;
    while (m_at < m_data.size() && m_data[m_at] != 0xFF) {
        ++m_at;  // what is left of the interval's last byte
    }
    // Extra 0xFF fill bytes before the marker are stepped over. The mask 0xF8 then accepts D0 to
    // D7, so the marker's number is not checked against the expected one.
    while (m_at + 1 < m_data.size() && m_data[m_at] == 0xFF && m_data[m_at + 1] == 0xFF) {
        ++m_at;
    }
    if (m_at + 1 >= m_data.size() || (m_data[m_at + 1] & 0xF8) != 0xD0) {
        return false;
    }
    m_at += 2;
    return true;
}

}  // namespace tarvex::imaging::jpeg
