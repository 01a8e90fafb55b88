// Process-wide toolkit state: the registered lookup callback and the
// toolkit's own dictionary. Both live for the whole run, without locks; the
// toolkit is used from one thread.
#pragma once

#include <cstdint>

#include "dcm/core/dictionary.h"
#include "dcm/dcm_api.h"

namespace dcm {

// The callback registered with DCM_SetLookupCallback, or nullptr.
[[nodiscard]] DCMLookupCallback registeredCallback() noexcept;
void setRegisteredCallback(DCMLookupCallback callback) noexcept;

// The toolkit dictionary: names kept, no file, so it has no table unless
// something loads one.
[[nodiscard]] DCMDict& toolkitDictionary() noexcept;

// Ready when a callback is registered or the toolkit dictionary has a table.
[[nodiscard]] bool isReady() noexcept;

// VR of a tag for decoding and encoding: the callback's answer (called with a
// null name) when one is registered, else the toolkit dictionary's (0 without
// a table, UN for a missing tag).
[[nodiscard]] VRCode lookupVR(uint16_t group, uint16_t element) noexcept;

}  // namespace dcm
