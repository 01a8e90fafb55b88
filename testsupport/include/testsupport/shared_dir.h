// The shared folder beside the repository (corpus, dictionary fixtures). Tests that read it skip
// with a clear message when it is absent, and FAIL when it is there but something they expect is
// not, so a corpus test never passes by not running. $TARVEX_SHARED_DIR names another folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace tarvex::testing {

// $TARVEX_SHARED_DIR when set, else the folder the build was configured with.
inline std::filesystem::path sharedDir() {
    const char* chosen = std::getenv("TARVEX_SHARED_DIR");
    return chosen != nullptr && *chosen != '\0' ? std::filesystem::path(chosen)
                                                : std::filesystem::path(TARVEX_SHARED_DIR);
}

enum class Shared { Absent, Missing, Found };

struct SharedPath {
    std::filesystem::path path;
    Shared state = Shared::Absent;
    std::string message;  // why the test skips or fails
};

// Where relative lies inside the shared folder, and whether it (and the folder) are there.
inline SharedPath findShared(std::string_view relative) {
    SharedPath found;
    const std::filesystem::path root = sharedDir();
    found.path = root / relative;
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) {
        found.message = "no shared folder at " + root.string();
        return found;
    }
    found.state = std::filesystem::exists(found.path, ec) ? Shared::Found : Shared::Missing;
    if (found.state == Shared::Missing) {
        found.message = "the shared folder " + root.string() + " is there, but " +
                        found.path.string() + " is not";
    }
    return found;
}

// For helpers that cannot skip: the path, or empty when the shared folder is absent. A missing
// item inside a shared folder that is there is recorded as a failure of the running test.
inline std::filesystem::path sharedOrFail(std::string_view relative) {
    const SharedPath found = findShared(relative);
    if (found.state == Shared::Missing) {
        ADD_FAILURE() << found.message;
    }
    return found.state == Shared::Found ? found.path : std::filesystem::path();
}

}  // namespace tarvex::testing

// In a test body or SetUp: var becomes the path of relative inside the shared folder. The test
// is skipped when the shared folder is absent and fails when relative is missing from it.
#define TARVEX_REQUIRE_SHARED(var, relative)                                               \
    const ::tarvex::testing::SharedPath var##Found = ::tarvex::testing::findShared(relative); \
    if (var##Found.state == ::tarvex::testing::Shared::Absent) {                           \
        GTEST_SKIP() << var##Found.message;                                                \
    }                                                                                      \
    if (var##Found.state == ::tarvex::testing::Shared::Missing) {                          \
        FAIL() << var##Found.message;                                                      \
    }                                                                                      \
    const std::filesystem::path var = var##Found.path
