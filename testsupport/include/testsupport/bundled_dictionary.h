// A test environment that loads the bundled tag dictionary and registers its lookup callback
// with the toolkit, as the programs do at start-up (files in implicit VR take their VRs from
// it). Header-only; the test program links dictdb and the toolkit. Add it once per program:
//   [[maybe_unused]] const auto* const kDictionary =
//       ::testing::AddGlobalTestEnvironment(new tarvex::testing::BundledDictionary);
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "dcm/dcm_api.h"
#include "dictdb/dcm_dict_fun.h"
#include "dictdb/lookup_callback.h"

namespace tarvex::testing {

class BundledDictionary final : public ::testing::Environment {
public:
    void SetUp() override {
        dictdb::CDCMDictFun::CreateDictionary();
        ASSERT_EQ(dictdb::CDCMDictFun::GetDictionary()->LoadDictionary(
                      std::string(TARVEX_SOURCE_DIR) + "/data/dicom-dictionary.txt"),
                  1);
        ASSERT_EQ(DCM_SetLookupCallback(&dictdb::DictLookupCallback), 0);
    }
    void TearDown() override { dictdb::CDCMDictFun::DestroyDictionary(); }
};

}  // namespace tarvex::testing
