#include "dcm/core/vr.h"

#include <array>
#include <cstddef>

namespace dcm {
namespace {

using N = VRNature;
using C = CountRule;
using I = IntRule;
using F = FloatRule;

constexpr bool kLong = true;
constexpr bool kShort = false;
constexpr uint8_t kSpace = 0x20;
constexpr uint8_t kZero = 0x00;

}  // namespace

namespace detail {

// code, header, pad, swap unit, nature, character set; value count, raw swap unit, integer and
// floating accessors. OF alone keeps DCM_GetElemRaw's old rule of never being swapped.
// (Declared extern in vr.h, so these constants have external linkage.)
constexpr VRInfo kVRRows[] = {
    VRInfo{vr::AE, kShort, kSpace, 0, N::Text, false, C::Text, 0, I::None, F::None},
    VRInfo{vr::AS, kShort, kSpace, 0, N::Text, false, C::Text, 0, I::None, F::None},
    VRInfo{vr::AT, kShort, kZero, 2, N::Binary, false, C::Div4, 2, I::Tag32, F::None},
    VRInfo{vr::CS, kShort, kSpace, 0, N::Text, false, C::Text, 0, I::None, F::None},
    VRInfo{vr::DA, kShort, kSpace, 0, N::Text, false, C::Text, 0, I::None, F::None},
    VRInfo{vr::DS, kShort, kSpace, 0, N::Text, false, C::Text, 0, I::None, F::DecimalText},
    VRInfo{vr::DT, kShort, kSpace, 0, N::Text, false, C::Text, 0, I::None, F::None},
    VRInfo{vr::FD, kShort, kZero, 8, N::Binary, false, C::Div8, 8, I::None, F::Float64},
    VRInfo{vr::FL, kShort, kZero, 4, N::Binary, false, C::Div4, 4, I::None, F::Float32},
    VRInfo{vr::IS, kShort, kSpace, 0, N::Text, false, C::Text, 0, I::DecimalText, F::None},
    VRInfo{vr::LO, kShort, kSpace, 0, N::Text, true, C::Text, 0, I::None, F::None},
    VRInfo{vr::LT, kShort, kSpace, 0, N::Text, true, C::One, 0, I::None, F::None},
    VRInfo{vr::OB, kLong, kZero, 0, N::Binary, false, C::One, 0, I::None, F::None},
    VRInfo{vr::OD, kLong, kZero, 8, N::Binary, false, C::One, 8, I::None, F::None},
    VRInfo{vr::OF, kLong, kZero, 4, N::Binary, false, C::One, 0, I::None, F::None},
    VRInfo{vr::OL, kLong, kZero, 4, N::Binary, false, C::One, 4, I::None, F::None},
    VRInfo{vr::OV, kLong, kZero, 8, N::Binary, false, C::One, 8, I::None, F::None},
    VRInfo{vr::OW, kLong, kZero, 2, N::Binary, false, C::One, 2, I::None, F::None},
    VRInfo{vr::PN, kShort, kSpace, 0, N::Text, true, C::Text, 0, I::None, F::None},
    VRInfo{vr::SH, kShort, kSpace, 0, N::Text, true, C::Text, 0, I::None, F::None},
    VRInfo{vr::SL, kShort, kZero, 4, N::Binary, false, C::Div4, 4, I::Signed32, F::None},
    VRInfo{vr::SQ, kLong, kZero, 0, N::Sequence, false, C::One, 0, I::None, F::None},
    VRInfo{vr::SS, kShort, kZero, 2, N::Binary, false, C::Div2, 2, I::Signed16, F::None},
    VRInfo{vr::ST, kShort, kSpace, 0, N::Text, true, C::One, 0, I::None, F::None},
    VRInfo{vr::SV, kLong, kZero, 8, N::Binary, false, C::Div8, 8, I::Signed64, F::Signed64},
    VRInfo{vr::TM, kShort, kSpace, 0, N::Text, false, C::Text, 0, I::None, F::None},
    VRInfo{vr::UC, kLong, kSpace, 0, N::Text, true, C::Text, 0, I::None, F::None},
    VRInfo{vr::UI, kShort, kZero, 0, N::Text, false, C::Text, 0, I::None, F::None},
    VRInfo{vr::UL, kShort, kZero, 4, N::Binary, false, C::Div4, 4, I::Unsigned32, F::None},
    VRInfo{vr::UN, kLong, kZero, 0, N::Binary, false, C::One, 0, I::None, F::None},
    VRInfo{vr::UR, kLong, kSpace, 0, N::Text, false, C::One, 0, I::None, F::None},
    VRInfo{vr::US, kShort, kZero, 2, N::Binary, false, C::Div2, 2, I::Unsigned16, F::None},
    VRInfo{vr::UT, kLong, kSpace, 0, N::Text, true, C::One, 0, I::None, F::None},
    VRInfo{vr::UV, kLong, kZero, 8, N::Binary, false, C::Div8, 8, I::Unsigned64, F::Unsigned64},
};

namespace {

constexpr std::size_t kRows = sizeof kVRRows / sizeof kVRRows[0];
constexpr std::size_t kLetters = 26;

constexpr std::size_t slotOf(VRCode code) noexcept {
    return static_cast<std::size_t>((code >> 8) - 'A') * kLetters +
           static_cast<std::size_t>((code & 0xFF) - 'A');
}

// Both characters of every VR are capital letters: a 26 x 26 index gives the
// row in one step.
constexpr std::array<uint8_t, kLetters * kLetters> indexOf() noexcept {
    std::array<uint8_t, kLetters * kLetters> index{};
    for (std::size_t row = 0; row < kRows; ++row) {
        index[slotOf(kVRRows[row].code)] = static_cast<uint8_t>(row + 1);
    }
    return index;
}

constexpr std::array<uint32_t, kLetters> longFormBits() noexcept {
    std::array<uint32_t, kLetters> bits{};
    for (const VRInfo& row : kVRRows) {
        if (row.longForm) {
            bits[static_cast<std::size_t>((row.code >> 8) - 'A')] |= 1u
                                                                     << ((row.code & 0xFF) - 'A');
        }
    }
    return bits;
}

}  // namespace

// (Both declared extern in vr.h.)
constexpr std::array<uint8_t, 26 * 26> kVRRowOfCode = indexOf();
constexpr std::array<uint32_t, 26> kLongFormByFirst = longFormBits();

}  // namespace detail

std::span<const VRInfo> vrTable() noexcept {
    return {detail::kVRRows, detail::kRows};
}

}  // namespace dcm
