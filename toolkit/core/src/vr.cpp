#include "dcm/core/vr.h"

#include <array>

namespace dcm {
namespace {

using C = CountRule;
using I = IntRule;
using F = FloatRule;

constexpr std::array kVRTable{
    VRInfo{vr::AE, C::Text, 0, I::None, F::None, false},
    VRInfo{vr::AS, C::Text, 0, I::None, F::None, false},
    VRInfo{vr::AT, C::Div4, 2, I::Tag32, F::None, false},
    VRInfo{vr::CS, C::Text, 0, I::None, F::None, false},
    VRInfo{vr::DA, C::Text, 0, I::None, F::None, false},
    VRInfo{vr::DS, C::Text, 0, I::None, F::DecimalText, false},
    VRInfo{vr::DT, C::Text, 0, I::None, F::None, false},
    VRInfo{vr::FD, C::Div8, 8, I::None, F::Float64, false},
    VRInfo{vr::FL, C::Div4, 4, I::None, F::Float32, false},
    VRInfo{vr::IS, C::Text, 0, I::DecimalText, F::None, false},
    VRInfo{vr::LO, C::Text, 0, I::None, F::None, false},
    VRInfo{vr::LT, C::One, 0, I::None, F::None, false},
    VRInfo{vr::OB, C::One, 0, I::None, F::None, true},
    VRInfo{vr::OF, C::One, 0, I::None, F::None, true},
    VRInfo{vr::OW, C::One, 2, I::None, F::None, true},
    VRInfo{vr::PN, C::Text, 0, I::None, F::None, false},
    VRInfo{vr::SH, C::Text, 0, I::None, F::None, false},
    VRInfo{vr::SL, C::Div4, 4, I::Signed32, F::None, false},
    VRInfo{vr::SQ, C::One, 0, I::None, F::None, true},
    VRInfo{vr::SS, C::Div2, 2, I::Signed16, F::None, false},
    VRInfo{vr::ST, C::One, 0, I::None, F::None, false},
    VRInfo{vr::TM, C::Text, 0, I::None, F::None, false},
    VRInfo{vr::UI, C::Text, 0, I::None, F::None, false},
    VRInfo{vr::UL, C::Div4, 4, I::Unsigned32, F::None, false},
    VRInfo{vr::UN, C::One, 0, I::None, F::None, true},
    VRInfo{vr::US, C::Div2, 2, I::Unsigned16, F::None, false},
    VRInfo{vr::UT, C::One, 0, I::None, F::None, true},
};

}  // namespace

const VRInfo* findVR(VRCode code) noexcept {
    for (const VRInfo& info : kVRTable) {
        if (info.code == code) {
            return &info;
        }
    }
    return nullptr;
}

bool isLongFormVR(VRCode code) noexcept {
    switch (code) {
        case vr::OB:
        case vr::OF:
        case vr::OW:
        case vr::SQ:
        case vr::UN:
        case vr::UT:
            return true;
        default:
            return false;
    }
}

}  // namespace dcm
