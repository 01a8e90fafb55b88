// The lookup callback the application registers with the toolkit
// (DCM_SetLookupCallback): answers VR and name of a tag from the process-wide
// dictionary (CDCMDictFun::GetDictionary).
#pragma once

#include <string_view>

#include "dcm/dcm_api.h"

namespace tarvex::dictdb {

// Writes the tag's VRCode to *vr (0 when not found; vr may be null) and, when name
// is not null, its NUL-terminated name cut to DCM_NAME_BUFFER_SIZE - 1 characters
// (empty when not found). Only the low 16 bits of group and element are used.
// Returns 0 when found, exactly or through a wildcard row, and 1 when not.
int DictLookupCallback(int group, int element, VRCode* vr, char* name) noexcept;

// VRCode of a VR text: first letter in the high byte, second in the low byte, 0 for
// a missing letter.
[[nodiscard]] VRCode VRCodeOf(std::string_view vr);

}  // namespace tarvex::dictdb
