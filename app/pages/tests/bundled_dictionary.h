// The bundled tag dictionary, loaded once per test process and registered as the toolkit's
// lookup callback: the toolkit reads no file without it, and ctest runs each test alone.
#pragma once

#include "dcm/dcm_api.h"
#include "dictdb/dcm_dict_fun.h"
#include "dictdb/lookup_callback.h"

namespace tarvex::pages::testing {

// false when the dictionary does not load or the callback is refused.
inline bool useBundledDictionary() {
    static const bool loaded = [] {
        tarvex::dictdb::CDCMDictFun::CreateDictionary();
        return tarvex::dictdb::CDCMDictFun::GetDictionary()->LoadDictionary(
                   TARVEX_SOURCE_DIR "/data/dicom-dictionary.txt") == 1;
    }();
    return loaded && DCM_SetLookupCallback(&tarvex::dictdb::DictLookupCallback) == 0;
}

}  // namespace tarvex::pages::testing
