#include "dictdb/lookup_callback.h"

#include <algorithm>
#include <cstring>

#include "dictdb/dcm_dict_fun.h"

namespace tarvex::dictdb {

VRCode VRCodeOf(std::string_view vr) {
    const auto byte = [&vr](std::size_t i) {
        return i < vr.size() ? static_cast<unsigned>(static_cast<unsigned char>(vr[i])) : 0U;
    };
    return static_cast<VRCode>((byte(0) << 8) | byte(1));
}

int DictLookupCallback(int group, int element, VRCode* vr, char* name) noexcept {
    const CDCMDictFun* dictionary = CDCMDictFun::GetDictionary();
    const RegDcmElemEntry* entry =
        dictionary != nullptr ? dictionary->FindEntry(static_cast<std::uint16_t>(group & 0xFFFF),
                                                      static_cast<std::uint16_t>(element & 0xFFFF))
                              : nullptr;
    if (vr != nullptr) {
        *vr = entry != nullptr ? VRCodeOf(entry->VR) : VRCode{0};
    }
    if (name != nullptr) {
        // Callers give DCM_NAME_BUFFER_SIZE bytes; a longer name is cut there.
        const std::size_t length =
            entry != nullptr
                ? std::min<std::size_t>(std::strlen(entry->Name.c_str()), DCM_NAME_BUFFER_SIZE - 1)
                : 0;
        if (length > 0) {
            std::memcpy(name, entry->Name.data(), length);
        }
        name[length] = '\0';
    }
    return entry != nullptr ? 0 : 1;
}

}  // namespace tarvex::dictdb
