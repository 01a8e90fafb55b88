// Value representations: the 16-bit code (first character in the high byte)
// and the one table of the wire format. Every VR of the current standard has
// a row: its explicit-VR header form, the byte that pads a value to an even
// length, the unit in which its values change byte order, whether it holds
// text, and the rules of the element accessors. The decoder, the encoder,
// the element list, the converters and the tests all read this table; no
// other place lists VRs.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "dcm/dcm_api.h"
#include "dcm/vr_code.h"

namespace dcm {

namespace vr {
inline constexpr VRCode None = 0;
inline constexpr VRCode AE = DCMMakeVRCode('A', 'E');
inline constexpr VRCode AS = DCMMakeVRCode('A', 'S');
inline constexpr VRCode AT = DCMMakeVRCode('A', 'T');
inline constexpr VRCode CS = DCMMakeVRCode('C', 'S');
inline constexpr VRCode DA = DCMMakeVRCode('D', 'A');
inline constexpr VRCode DS = DCMMakeVRCode('D', 'S');
inline constexpr VRCode DT = DCMMakeVRCode('D', 'T');
inline constexpr VRCode FD = DCMMakeVRCode('F', 'D');
inline constexpr VRCode FL = DCMMakeVRCode('F', 'L');
inline constexpr VRCode IS = DCMMakeVRCode('I', 'S');
inline constexpr VRCode LO = DCMMakeVRCode('L', 'O');
inline constexpr VRCode LT = DCMMakeVRCode('L', 'T');
inline constexpr VRCode OB = DCMMakeVRCode('O', 'B');
inline constexpr VRCode OD = DCMMakeVRCode('O', 'D');
inline constexpr VRCode OF = DCMMakeVRCode('O', 'F');
inline constexpr VRCode OL = DCMMakeVRCode('O', 'L');
inline constexpr VRCode OV = DCMMakeVRCode('O', 'V');
inline constexpr VRCode OW = DCMMakeVRCode('O', 'W');
inline constexpr VRCode PN = DCMMakeVRCode('P', 'N');
inline constexpr VRCode SH = DCMMakeVRCode('S', 'H');
inline constexpr VRCode SL = DCMMakeVRCode('S', 'L');
inline constexpr VRCode SQ = DCMMakeVRCode('S', 'Q');
inline constexpr VRCode SS = DCMMakeVRCode('S', 'S');
inline constexpr VRCode ST = DCMMakeVRCode('S', 'T');
inline constexpr VRCode SV = DCMMakeVRCode('S', 'V');
inline constexpr VRCode TM = DCMMakeVRCode('T', 'M');
inline constexpr VRCode UC = DCMMakeVRCode('U', 'C');
inline constexpr VRCode UI = DCMMakeVRCode('U', 'I');
inline constexpr VRCode UL = DCMMakeVRCode('U', 'L');
inline constexpr VRCode UN = DCMMakeVRCode('U', 'N');
inline constexpr VRCode UR = DCMMakeVRCode('U', 'R');
inline constexpr VRCode US = DCMMakeVRCode('U', 'S');
inline constexpr VRCode UT = DCMMakeVRCode('U', 'T');
inline constexpr VRCode UV = DCMMakeVRCode('U', 'V');
}  // namespace vr

// What a value of the VR is made of.
enum class VRNature : uint8_t {
    Text,      // characters; byte order does not apply
    Binary,    // numbers or bytes
    Sequence,  // items, no value bytes of its own
};

// How many values an element of a VR holds (for a non-empty value).
enum class CountRule : uint8_t { Text, One, Div2, Div4, Div8 };
// How DCM_GetElemInt reads one value.
enum class IntRule : uint8_t {
    None,
    DecimalText,
    Signed32,
    Unsigned32,
    Tag32,
    Signed16,
    Unsigned16,
    Signed64,   // given when it fits the 32-bit output
    Unsigned64  // given when it fits 32 bits (as UL's pattern)
};
// How DCM_GetElemFloat reads one value.
enum class FloatRule : uint8_t { None, DecimalText, Float64, Float32, Signed64, Unsigned64 };

struct VRInfo {
    VRCode code;
    bool longForm;    // explicit-VR header with 2 reserved bytes and a 32-bit length
    uint8_t padByte;  // appended to an odd-length value
    // Bytes per unit when values change byte order (AT: its two 16-bit
    // halves); 0 when the bytes never change (text, OB, UN, SQ).
    uint8_t swapUnit;
    VRNature nature;
    bool charset;  // text in the data set's Specific Character Set
    // Accessor rules.
    CountRule count;
    uint8_t rawSwapUnit;  // DCM_GetElemRaw's unit; 0: never swapped (also OF)
    IntRule intRule;
    FloatRule floatRule;
};

namespace detail {
// The table's rows, and the row (+ 1; 0: none) of each code of two capital
// letters at (first - 'A') * 26 + (second - 'A'). In vr.cpp.
extern const VRInfo kVRRows[];
extern const std::array<uint8_t, 26 * 26> kVRRowOfCode;
// For each first letter, a bit for each second letter of a long-form VR.
extern const std::array<uint32_t, 26> kLongFormByFirst;
}  // namespace detail

// The row of a VR, or nullptr for a code outside the table. Inline: the
// element list and the encoders ask for every element.
[[nodiscard]] inline const VRInfo* findVR(VRCode code) noexcept {
    const unsigned first = static_cast<unsigned>(code >> 8) - 'A';
    const unsigned second = static_cast<unsigned>(code & 0xFF) - 'A';
    if (first >= 26 || second >= 26) {
        return nullptr;
    }
    const uint8_t row = detail::kVRRowOfCode[first * 26 + second];
    return row == 0 ? nullptr : &detail::kVRRows[row - 1];
}
// Every row, in alphabetical order of the codes.
[[nodiscard]] std::span<const VRInfo> vrTable() noexcept;

// The explicit-VR header form of a code: long for the table's long-form rows;
// a code outside the table takes the short form. (The table's longForm
// column, read through a bit per code: every element pushed asks.)
[[nodiscard]] inline bool isLongFormVR(VRCode code) noexcept {
    const unsigned first = static_cast<unsigned>(code >> 8) - 'A';
    const unsigned second = static_cast<unsigned>(code & 0xFF) - 'A';
    return first < 26 && second < 26 && ((detail::kLongFormByFirst[first] >> second) & 1u) != 0;
}

}  // namespace dcm
