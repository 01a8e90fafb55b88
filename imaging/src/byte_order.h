// Loads of little- and big-endian numbers from byte spans: the one place imaging
// decides byte order. Callers check bounds before loading.
#pragma once

#include <cstdint>
#include <cstring>

namespace tarvex::imaging {

// Each load reads exactly its width in bytes from p. Example: bytes 0x34 0x12 give 0x1234 from
// loadLe16 and 0x3412 from loadBe16.
[[nodiscard]] inline uint16_t loadLe16(const uint8_t* p) noexcept {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
[[nodiscard]] inline uint16_t loadBe16(const uint8_t* p) noexcept {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
[[nodiscard]] inline uint32_t loadLe32(const uint8_t* p) noexcept {
    // Each byte is widened to uint32_t before shifting, because a byte promoted to int and shifted
    // by 24 could set int's sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
[[nodiscard]] inline uint32_t loadBe32(const uint8_t* p) noexcept {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}
[[nodiscard]] inline uint64_t loadLe64(const uint8_t* p) noexcept {
    // Built from two 32-bit halves: the low half comes first in little endian, the high half first
    // in big endian.
    return static_cast<uint64_t>(loadLe32(p)) | (static_cast<uint64_t>(loadLe32(p + 4)) << 32);
}
[[nodiscard]] inline uint64_t loadBe64(const uint8_t* p) noexcept {
    return (static_cast<uint64_t>(loadBe32(p)) << 32) | static_cast<uint64_t>(loadBe32(p + 4));
}
// These pick the order at run time from a flag, so callers can pass an element's byte order as it
// is.
[[nodiscard]] inline uint16_t load16(const uint8_t* p, bool bigEndian) noexcept {
    return bigEndian ? loadBe16(p) : loadLe16(p);
}
[[nodiscard]] inline uint32_t load32(const uint8_t* p, bool bigEndian) noexcept {
    return bigEndian ? loadBe32(p) : loadLe32(p);
}
[[nodiscard]] inline uint64_t load64(const uint8_t* p, bool bigEndian) noexcept {
    return bigEndian ? loadBe64(p) : loadLe64(p);
}

}  // namespace tarvex::imaging
