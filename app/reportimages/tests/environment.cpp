// Reports and images in implicit VR take their VRs from the bundled dictionary, as in the programs.
#include <gtest/gtest.h>

#include "testsupport/bundled_dictionary.h"

[[maybe_unused]] static const auto* const kDictionary =
    ::testing::AddGlobalTestEnvironment(new tarvex::testing::BundledDictionary);
