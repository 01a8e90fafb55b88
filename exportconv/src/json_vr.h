// How each VR is written in the DICOM JSON Model.
#pragma once

#include <string_view>

#include "dcm/dcm_api.h"

namespace exportconv {

enum class JsonForm {
    Strings,        // "Value": strings, split at "\"
    Text,           // "Value": one string (LT, ST, UT, UR keep their backslashes)
    PersonName,     // "Value": objects of name groups
    Decimal,        // "Value": numbers from DS text
    Integer,        // "Value": numbers from IS text
    Tag,            // "Value": "GGGGEEEE" strings
    Float,          // "Value": numbers from FL, FD
    BinaryInteger,  // "Value": numbers from SL, SS, SV, UL, US, UV
    Binary,         // "InlineBinary" or "BulkDataURI"
    Sequence,       // "Value": item objects
};

struct JsonVR {
    std::string_view name;  // the "vr" text
    JsonForm form;
    bool leadingSpacesPad;  // leading spaces are padding too (AE, CS, DS, IS)
    bool singlePrecision;   // FL
};

// The row of a VR; a code without one (or 0) reads as UN.
[[nodiscard]] const JsonVR& jsonVR(VRCode code) noexcept;

}  // namespace exportconv
