// Value rules behind the element accessors of the flat interface: value
// counts, picking one value out of a backslash-separated text, byte swaps.
//
// byteOrder tells how the caller knows the stored value: kBigEndian is big
// endian, anything else little endian (dcm/byte_order.h). bigEndianRequest != 0 asks for big-endian
// results. Bytes are swapped exactly when the two disagree.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dcm/byte_order.h"
#include "dcm/core/elem.h"
#include "dcm/core/status.h"

namespace dcm {

[[nodiscard]] constexpr bool swapSelected(int byteOrder, int bigEndianRequest) noexcept {
    return (byteOrder == kBigEndian) != (bigEndianRequest != 0);
}

// Number of values; 0 for an empty value; VRNotMatchValue for a VR without a rule.
[[nodiscard]] Status valueCount(const DCMElem& e, uint32_t& count) noexcept;

// Counts the values of a backslash-separated text (leading backslashes before
// any content do not make values).
[[nodiscard]] uint32_t textValueCount(const uint8_t* bytes, uint32_t length) noexcept;

// Copies the value (buffer size in *length, value length out), swapped in the
// VR's unit when selected. VRNotMatchValue for a null or small buffer.
[[nodiscard]] Status copyRawValue(const DCMElem& e, void* buffer, uint32_t& length, int byteOrder,
                                  int bigEndianRequest) noexcept;

[[nodiscard]] Status intValue(const DCMElem& e, int32_t& out, int index, int byteOrder,
                              int bigEndianRequest) noexcept;
[[nodiscard]] Status floatValue(const DCMElem& e, double& out, int index, int byteOrder,
                                int bigEndianRequest) noexcept;

// Copies the n-th (0-based) backslash-separated value into dest, NUL-terminated,
// at most size - 1 bytes. false when the value holds fewer than n backslashes.
[[nodiscard]] bool DCMCopyNthValue(const DCMElem& e, char* dest, size_t size, int n) noexcept;

// Reverses the bytes of every unit in place. true (no-op) for length 0 or a
// null buffer; false (no-op) when length is not a multiple of unit.
[[nodiscard]] bool DCMSwapBytes(uint32_t unit, uint32_t length, uint8_t* buffer) noexcept;

}  // namespace dcm
