// Huffman-coded entropy data of a JPEG scan: the bit reader (byte stuffing,
// markers, restart intervals) and canonical Huffman tables.
//
// At a marker or at the end of the data the reader feeds zero bits, as JPEG
// decoders do, but counts them: a scan that ate any of them was short or corrupt.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tarvex::imaging::jpeg {

class HuffmanTable {
public:
    // counts[i]: number of codes of length i + 1; values: the symbols in code order.
    // false for a table whose codes do not fit their lengths.
    [[nodiscard]] bool build(const uint8_t (&counts)[16], std::span<const uint8_t> values) noexcept;
    [[nodiscard]] bool defined() const noexcept { return m_defined; }

private:
    friend class BitReader;
    static constexpr int kLookBits = 9;

    bool m_defined = false;
    // Lookup of the next kLookBits bits: code length (0: longer code) and symbol.
    std::array<uint8_t, 1 << kLookBits> m_lookLength{};
    std::array<uint8_t, 1 << kLookBits> m_lookValue{};
    // Longest-code path: largest code of each length (-1: none) and where its symbols start.
    std::array<int32_t, 18> m_maxCode{};
    std::array<int32_t, 17> m_valueOffset{};
    std::array<uint8_t, 256> m_values{};
};

// The tables of a DHT segment: DC-class tables into dc, AC-class ones into ac, or
// skipped when ac is null (lossless scans use DC tables only).
[[nodiscard]] bool readHuffmanTables(std::span<const uint8_t> payload,
                                     std::array<HuffmanTable, 4>& dc,
                                     std::array<HuffmanTable, 4>* ac, std::string& error);

class BitReader {
public:
    explicit BitReader(std::span<const uint8_t> data, std::size_t start) noexcept
        : m_data(data), m_at(start) {}

    // The next symbol, or -1 for a code the table does not hold.
    [[nodiscard]] int decode(const HuffmanTable& table) noexcept;
    [[nodiscard]] uint32_t bits(int count) noexcept;
    // True once the decoder has used bits that were not in the data.
    [[nodiscard]] bool overran() const noexcept { return m_padding > m_count; }
    // Drops the bits left before a restart marker and steps over the marker;
    // false when the next marker is not RSTn.
    [[nodiscard]] bool restart() noexcept;
    // Position of the first byte not yet taken into the bit buffer.
    [[nodiscard]] std::size_t position() const noexcept { return m_at; }

private:
    void fill() noexcept;

    std::span<const uint8_t> m_data;
    std::size_t m_at;
    uint64_t m_buffer = 0;  // bits left-aligned
    int m_count = 0;
    int m_padding = 0;  // zero bits appended past a marker or the end
};

}  // namespace tarvex::imaging::jpeg
