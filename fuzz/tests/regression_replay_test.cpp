// Replays every committed fuzz finding and seed through the same body the fuzz
// program runs: each must come back without a crash, leak, sanitizer report or
// broken invariant (the sanitizer build is where crashes and leaks show).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fuzz_bodies.h"

namespace {

namespace fs = std::filesystem;
using Body = std::string (*)(const uint8_t*, size_t);

// One parameter of the replay suite: the fuzz body to run and one committed input file for it.
struct ReplayCase {
    std::string target;
    fs::path file;
    Body body;
};

// gtest finds this overload by argument-dependent lookup and uses it to print a failing parameter
// as target and path instead of raw bytes.
void PrintTo(const ReplayCase& c, std::ostream* os) {
    *os << c.target << ": " << c.file.string();
}

// Cases are grouped by target in the table's order, with regressions before seeds, and each
// folder's files are sorted.
std::vector<ReplayCase> committedInputs() {
    const std::pair<const char*, Body> targets[] = {
        {"read_convert", &tarvex::fuzz::ReadAndConvert},
        {"toolkit_dict", &tarvex::fuzz::ToolkitDictionary},
        {"text_dict", &tarvex::fuzz::TextDictionary},
        {"ini", &tarvex::fuzz::IniStore},
        {"render", &tarvex::fuzz::RenderReport},
        {"rle", &tarvex::fuzz::RleFrame},
        {"jpeg", &tarvex::fuzz::JpegFrame},
        {"image", &tarvex::fuzz::ImagePipeline},
    };
    std::vector<ReplayCase> cases;
    for (const auto& [target, body] : targets) {
        for (const char* kind : {"regressions", "seeds"}) {
            const fs::path folder = fs::path(TARVEX_FUZZ_DIR) / kind / target;
            // The non-throwing iterator constructor leaves a missing or unreadable folder at end,
            // so that folder adds no cases. EveryTargetHasSeeds catches a missing seed folder.
            std::error_code error;
            std::vector<fs::path> files;
            for (const auto& item : fs::directory_iterator(folder, error)) {
                // Skips the folder's README.md so the notes are not replayed as input.
                if (item.is_regular_file() && item.path().filename() != "README.md") {
                    files.push_back(item.path());
                }
            }
            // directory_iterator order is unspecified. Sorting keeps each case's index, and so its
            // test name, the same between runs.
            std::sort(files.begin(), files.end());
            for (auto& file : files) {
                cases.push_back({target, std::move(file), body});
            }
        }
    }
    return cases;
}

// Reads the file as raw bytes. A file that cannot be opened gives an empty vector, which the size
// check in the test then catches.
std::vector<uint8_t> readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Replay : public testing::TestWithParam<ReplayCase> {};

TEST_P(Replay, ComesBackClean) {
    const ReplayCase& c = GetParam();
    const std::vector<uint8_t> bytes = readAll(c.file);
    // Without this check, a short or failed read would be replayed as a different, perhaps empty,
    // input and could pass.
    ASSERT_TRUE(fs::file_size(c.file) == bytes.size()) << "cannot read " << c.file;
    // An empty string from the body means clean; any other text is the body's own report, shown
    // next to the file.
    EXPECT_EQ(c.body(bytes.data(), bytes.size()), "") << c.file;
}

INSTANTIATE_TEST_SUITE_P(Committed, Replay, testing::ValuesIn(committedInputs()),
                         [](const testing::TestParamInfo<ReplayCase>& param) {
                             // The file sits at DIR/kind/target/name, so the grandparent folder is
                             // the kind. Example: .../regressions/rle/crash-1a gives
                             // rle_regressions_crash-1a.
                             std::string name =
                                 param.param.target + "_" +
                                 param.param.file.parent_path().parent_path().filename().string() +
                                 "_" + param.param.file.filename().string();
                             // gtest names allow only letters, digits and underscores, so every
                             // other character becomes '_'. The example becomes
                             // rle_regressions_crash_1a.
                             std::replace_if(
                                 name.begin(), name.end(),
                                 [](char ch) {
                                     // The cast keeps negative chars, such as UTF-8 bytes, out of
                                     // isalnum, where they would be undefined.
                                     return std::isalnum(static_cast<unsigned char>(ch)) == 0;
                                 },
                                 '_');
                             // The index suffix keeps two names unique when their filenames differ
                             // only in replaced characters.
                             return name + "_" + std::to_string(param.index);
                         });

// Repeats the target names from committedInputs and must list the same ones. Without it, a missing
// seed folder would silently add no cases.
TEST(Replay, EveryTargetHasSeeds) {
    for (const char* target :
         {"read_convert", "toolkit_dict", "text_dict", "ini", "render", "rle", "jpeg", "image"}) {
        const fs::path folder = fs::path(TARVEX_FUZZ_DIR) / "seeds" / target;
        // is_directory fails first for a missing path, so is_empty, which throws on one, is never
        // reached.
        EXPECT_TRUE(fs::is_directory(folder) && !fs::is_empty(folder)) << folder;
    }
}

}  // namespace
