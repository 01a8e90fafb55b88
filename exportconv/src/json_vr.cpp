/*
 * Maps each two-letter VR code to its JsonVR row by binary search over a constant table. The table
 * stays sorted by the 16-bit code that code() packs from each name. Compile-time checks confirm
 * that order and the position of the UN row, which every unknown code falls back to.
 */
#include "json_vr.h"

#include <algorithm>
#include <array>

namespace exportconv {

namespace {

using F = JsonForm;

constexpr VRCode code(std::string_view name) noexcept {
    // The first letter goes in the high byte: "AE" is 0x41 << 8 | 0x45 = 0x4145, so ordering the
    // codes orders the names alphabetically.
    return static_cast<VRCode>((static_cast<unsigned char>(name[0]) << 8) |
                               static_cast<unsigned char>(name[1]));
}

// Leading spaces: padding too, or part of the value.
constexpr bool kPadded = true;
// kPadded marks AE, CS, DS and IS only; every other row uses kTrailing.
constexpr bool kTrailing = false;
// FL, and every other VR.
constexpr bool kSingle = true;
constexpr bool kDouble = false;

// The JSON model's table of VRs to JSON types, in the order of their codes.
constexpr std::array kRows{
    JsonVR{"AE", F::Strings, kPadded, kDouble},
    JsonVR{"AS", F::Strings, kTrailing, kDouble},
    JsonVR{"AT", F::Tag, kTrailing, kDouble},
    JsonVR{"CS", F::Strings, kPadded, kDouble},
    JsonVR{"DA", F::Strings, kTrailing, kDouble},
    JsonVR{"DS", F::Decimal, kPadded, kDouble},
    JsonVR{"DT", F::Strings, kTrailing, kDouble},
    JsonVR{"FD", F::Float, kTrailing, kDouble},
    JsonVR{"FL", F::Float, kTrailing, kSingle},
    JsonVR{"IS", F::Integer, kPadded, kDouble},
    JsonVR{"LO", F::Strings, kTrailing, kDouble},
    JsonVR{"LT", F::Text, kTrailing, kDouble},
    JsonVR{"OB", F::Binary, kTrailing, kDouble},
    JsonVR{"OD", F::Binary, kTrailing, kDouble},
    JsonVR{"OF", F::Binary, kTrailing, kDouble},
    JsonVR{"OL", F::Binary, kTrailing, kDouble},
    JsonVR{"OV", F::Binary, kTrailing, kDouble},
    JsonVR{"OW", F::Binary, kTrailing, kDouble},
    JsonVR{"PN", F::PersonName, kTrailing, kDouble},
    JsonVR{"SH", F::Strings, kTrailing, kDouble},
    JsonVR{"SL", F::BinaryInteger, kTrailing, kDouble},
    JsonVR{"SQ", F::Sequence, kTrailing, kDouble},
    JsonVR{"SS", F::BinaryInteger, kTrailing, kDouble},
    JsonVR{"ST", F::Text, kTrailing, kDouble},
    JsonVR{"SV", F::BinaryInteger, kTrailing, kDouble},
    JsonVR{"TM", F::Strings, kTrailing, kDouble},
    JsonVR{"UC", F::Strings, kTrailing, kDouble},
    JsonVR{"UI", F::Strings, kTrailing, kDouble},
    JsonVR{"UL", F::BinaryInteger, kTrailing, kDouble},
    JsonVR{"UN", F::Binary, kTrailing, kDouble},
    JsonVR{"UR", F::Text, kTrailing, kDouble},
    JsonVR{"US", F::BinaryInteger, kTrailing, kDouble},
    JsonVR{"UT", F::Text, kTrailing, kDouble},
    JsonVR{"UV", F::BinaryInteger, kTrailing, kDouble},
};

constexpr bool sortedByCode() {
    for (std::size_t i = 1; i < kRows.size(); ++i) {
        // Strictly increasing, which also rules out a name listed twice.
        if (code(kRows[i - 1].name) >= code(kRows[i].name)) {
            return false;
        }
    }
    return true;
}
static_assert(sortedByCode());

// Inserting a row before UN moves it; the static_assert below then fails until this index is
// changed.
constexpr const JsonVR* kUN = &kRows[29];
static_assert(kRows[29].name == "UN");

}  // namespace

const JsonVR& jsonVR(VRCode vr) noexcept {
    const auto* row = std::lower_bound(kRows.begin(), kRows.end(), vr,
                                       [](const JsonVR& r, VRCode c) { return code(r.name) < c; });
    // lower_bound gives the first row not below vr; only an exact match counts, so 0 and unlisted
    // codes get UN.
    return row != kRows.end() && code(row->name) == vr ? *row : *kUN;
}

}  // namespace exportconv
