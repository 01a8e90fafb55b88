// Where the instance tests find their fixtures (made by data/make_fixtures.py) and the corpus.
#pragma once

#include <filesystem>
#include <string>

namespace tarvex::instances::testing {

inline const std::string kCtUid = "2.25.100000000000000000000000000000001";
inline const std::string kEnhancedUid = "2.25.100000000000000000000000000000002";
inline const std::string kImplicitUid = "2.25.100000000000000000000000000000003";

inline std::filesystem::path fixture(const std::string& name) {
    return std::filesystem::path(INSTANCES_TEST_DATA) / name;
}

inline std::filesystem::path corpusImages() {
    return std::filesystem::path(TARVEX_SHARED_DIR) / "corpus" / "images";
}

}  // namespace tarvex::instances::testing
