#include "json_vr.h"

#include <array>

namespace exportconv {

namespace {

using F = JsonForm;

constexpr VRCode code(std::string_view name) noexcept {
    return static_cast<VRCode>((static_cast<unsigned char>(name[0]) << 8) |
                               static_cast<unsigned char>(name[1]));
}

// The JSON model's table of VRs to JSON types.
constexpr std::array kRows{
    JsonVR{"AE", F::Strings, true, false},   JsonVR{"AS", F::Strings, false, false},
    JsonVR{"AT", F::Tag, false, false},      JsonVR{"CS", F::Strings, true, false},
    JsonVR{"DA", F::Strings, false, false},  JsonVR{"DS", F::Decimal, true, false},
    JsonVR{"DT", F::Strings, false, false},  JsonVR{"FD", F::Float, false, false},
    JsonVR{"FL", F::Float, false, true},     JsonVR{"IS", F::Integer, true, false},
    JsonVR{"LO", F::Strings, false, false},  JsonVR{"LT", F::Text, false, false},
    JsonVR{"OB", F::Binary, false, false},   JsonVR{"OD", F::Binary, false, false},
    JsonVR{"OF", F::Binary, false, false},   JsonVR{"OL", F::Binary, false, false},
    JsonVR{"OV", F::Binary, false, false},   JsonVR{"OW", F::Binary, false, false},
    JsonVR{"PN", F::PersonName, false, false}, JsonVR{"SH", F::Strings, false, false},
    JsonVR{"SL", F::BinaryInteger, false, false}, JsonVR{"SQ", F::Sequence, false, false},
    JsonVR{"SS", F::BinaryInteger, false, false}, JsonVR{"ST", F::Text, false, false},
    JsonVR{"SV", F::BinaryInteger, false, false}, JsonVR{"TM", F::Strings, false, false},
    JsonVR{"UC", F::Strings, false, false},  JsonVR{"UI", F::Strings, false, false},
    JsonVR{"UL", F::BinaryInteger, false, false}, JsonVR{"UN", F::Binary, false, false},
    JsonVR{"UR", F::Text, false, false},     JsonVR{"US", F::BinaryInteger, false, false},
    JsonVR{"UT", F::Text, false, false},     JsonVR{"UV", F::BinaryInteger, false, false},
};

constexpr const JsonVR* kUN = &kRows[29];
static_assert(kRows[29].name == "UN");

}  // namespace

const JsonVR& jsonVR(VRCode vr) noexcept {
    for (const JsonVR& row : kRows) {
        if (code(row.name) == vr) {
            return row;
        }
    }
    return *kUN;
}

}  // namespace exportconv
