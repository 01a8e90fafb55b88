/*
 * Answers three questions about a VR by comparing its code with fixed sets; VRs without a named
 * constant are built from their two letters.
 */
#include "vr_facts.h"

#include "dcm/core/vr.h"

namespace exportconv {

bool usesCharacterSet(VRCode vr) noexcept {
    using namespace dcm::vr;
    return vr == LO || vr == LT || vr == PN || vr == SH || vr == ST || vr == UT ||
           vr == dcm::DCMMakeVRCode('U', 'C');
}

dicomtext::TextKind textKindOf(VRCode vr) noexcept {
    using namespace dcm::vr;
    if (vr == PN) {
        return dicomtext::TextKind::PersonName;
    }
    // Every VR not listed here, binary ones included, falls through to MultiValued.
    if (vr == LT || vr == ST || vr == UT || vr == dcm::DCMMakeVRCode('U', 'R')) {
        return dicomtext::TextKind::Unsplit;
    }
    return dicomtext::TextKind::MultiValued;
}

uint8_t swapUnit(VRCode vr) noexcept {
    using namespace dcm::vr;
    if (vr == OW) {
        return 2;
    }
    if (vr == OF || vr == dcm::DCMMakeVRCode('O', 'L')) {
        return 4;
    }
    if (vr == dcm::DCMMakeVRCode('O', 'D') || vr == dcm::DCMMakeVRCode('O', 'V')) {
        return 8;
    }
    // Any other VR reports 1, meaning no byte-order change.
    return 1;
}

}  // namespace exportconv
