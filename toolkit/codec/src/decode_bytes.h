// Numbers in a byte order, the tags the decoder knows, and value buffers.
#pragma once

#include <cstdint>
#include <memory>

#include "dcm/core/stream.h"

namespace dcm {

inline constexpr uint16_t kItemGroup = 0xFFFE;
inline constexpr uint16_t kItem = 0xE000;
inline constexpr uint16_t kItemDelimitation = 0xE00D;
inline constexpr uint16_t kSequenceDelimitation = 0xE0DD;
inline constexpr uint16_t kPixelGroup = 0x7FE0;
inline constexpr uint16_t kPixelElement = 0x0010;
inline constexpr uint16_t kMetaGroup = 0x0002;
inline constexpr uint32_t kItemTag = (uint32_t{kItemGroup} << 16) | kItem;

inline uint16_t Swap16(uint16_t v) {
    return static_cast<uint16_t>((v >> 8) | (v << 8));
}

inline uint16_t Load16(const uint8_t* p, int order) {
    return order == kLittleEndian ? static_cast<uint16_t>(p[0] | (p[1] << 8))
                                  : static_cast<uint16_t>((p[0] << 8) | p[1]);
}

inline uint32_t Load32(const uint8_t* p, int order) {
    const uint32_t a = Load16(p, order);
    const uint32_t b = Load16(p + 2, order);
    return order == kLittleEndian ? (a | (b << 16)) : ((a << 16) | b);
}

// A value buffer of exactly n bytes, not zeroed (it is filled by one exact read); large ones ask
// for huge pages. Throws std::bad_alloc.
[[nodiscard]] std::unique_ptr<uint8_t[]> AllocateValue(uint32_t n);

// Takes n buffered bytes into destination. A large value is copied in steps, each followed by
// giving the source's memory back where it can (pages of a mapped file), so a large file is not
// held twice while its pixel data are copied.
[[nodiscard]] bool TakeValueBytes(DCMStream& s, uint8_t* destination, uint32_t n);

}  // namespace dcm
