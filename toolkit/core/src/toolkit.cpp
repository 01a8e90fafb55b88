#include "dcm/core/toolkit.h"

namespace dcm {
namespace {

DCMLookupCallback gCallback = nullptr;

}  // namespace

DCMLookupCallback registeredCallback() noexcept {
    return gCallback;
}

void setRegisteredCallback(DCMLookupCallback callback) noexcept {
    gCallback = callback;
}

DCMDict& toolkitDictionary() noexcept {
    // Names kept, no file: it holds no table unless something loads one.
    static DCMDict dictionary(true, nullptr);
    return dictionary;
}

bool isReady() noexcept {
    return gCallback != nullptr || toolkitDictionary().loaded();
}

VRCode lookupVR(uint16_t group, uint16_t element) noexcept {
    if (gCallback != nullptr) {
        VRCode vr = 0;
        gCallback(group, element, &vr, nullptr);
        return vr;
    }
    return toolkitDictionary().Lookup(group, element, nullptr);
}

}  // namespace dcm
