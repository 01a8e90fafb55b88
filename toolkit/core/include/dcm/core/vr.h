// Value representations: the 16-bit code (first character in the high byte)
// and the rules the toolkit keeps for each of the 27 VRs it knows.
#pragma once

#include <cstdint>

#include "dcm/dcm_api.h"

namespace dcm {

[[nodiscard]] constexpr VRCode DCMMakeVRCode(char first, char second) noexcept {
    return static_cast<VRCode>((static_cast<unsigned char>(first) << 8) |
                               static_cast<unsigned char>(second));
}

// Splits a code back into its characters: first is the high byte.
constexpr void DCMSplitVRCode(VRCode code, char& first, char& second) noexcept {
    first = static_cast<char>(static_cast<unsigned char>(code >> 8));
    second = static_cast<char>(static_cast<unsigned char>(code & 0xFF));
}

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
inline constexpr VRCode OF = DCMMakeVRCode('O', 'F');
inline constexpr VRCode OW = DCMMakeVRCode('O', 'W');
inline constexpr VRCode PN = DCMMakeVRCode('P', 'N');
inline constexpr VRCode SH = DCMMakeVRCode('S', 'H');
inline constexpr VRCode SL = DCMMakeVRCode('S', 'L');
inline constexpr VRCode SQ = DCMMakeVRCode('S', 'Q');
inline constexpr VRCode SS = DCMMakeVRCode('S', 'S');
inline constexpr VRCode ST = DCMMakeVRCode('S', 'T');
inline constexpr VRCode TM = DCMMakeVRCode('T', 'M');
inline constexpr VRCode UI = DCMMakeVRCode('U', 'I');
inline constexpr VRCode UL = DCMMakeVRCode('U', 'L');
inline constexpr VRCode UN = DCMMakeVRCode('U', 'N');
inline constexpr VRCode US = DCMMakeVRCode('U', 'S');
inline constexpr VRCode UT = DCMMakeVRCode('U', 'T');
}  // namespace vr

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
    Unsigned16
};
// How DCM_GetElemFloat reads one value.
enum class FloatRule : uint8_t { None, DecimalText, Float64, Float32 };

struct VRInfo {
    VRCode code;
    CountRule count;
    uint8_t rawSwapUnit;  // 0: DCM_GetElemRaw never swaps this VR
    IntRule intRule;
    FloatRule floatRule;
    bool longForm;  // explicit-VR header with 2 reserved bytes and a 32-bit length
};

// The rules of a VR, or nullptr for a code outside the 27 known VRs.
[[nodiscard]] const VRInfo* findVR(VRCode code) noexcept;

// OB, OF, OW, SQ, UN and UT.
[[nodiscard]] bool isLongFormVR(VRCode code) noexcept;

}  // namespace dcm
