// Bad images, each a small fixture named after its fault (make_references.py made
// them from good ones): every one gives a clear message for the image or for the
// frame, the frames that are fine stay readable, and nothing crashes or reads past
// a buffer (the sanitizer build runs these too).
#include <fstream>
#include <iterator>
#include <ostream>

#include <gtest/gtest.h>

#include "imaging/image.h"
#include "test_support.h"

namespace tarvex::imaging::testing {
namespace {

struct BadCase {
    const char* file;
    const char* openError;    // non-empty: opening fails with a message holding this
    int badFrame;             // 1-based frame that fails (0: none)
    const char* frameError;   // what that frame's message holds
    const char* renderError;  // non-empty: decoding works but display fails with this
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.file;
}

constexpr BadCase kBadCases[] = {
    {"bad_rle_short_segment.dcm", "", 1, "RLE segment 2 is short", ""},
    {"bad_rle_segment_count.dcm", "", 1, "the RLE header names 3 segments; the image needs 2", ""},
    {"bad_jpeg_lossless_truncated.dcm", "", 1, "the JPEG data ends before the image does", ""},
    {"bad_jpeg_baseline_truncated.dcm", "", 1, "the JPEG data is corrupt", ""},
    // Corrupt JPEG-LS data on which the CharLS kept here spins for many seconds.
    {"bad_jpegls_decoder_spins.dcm", "", 1, "its decoder had not finished after 2 seconds", ""},
    {"bad_native_last_frame_missing.dcm", "", 3,
     "frame 3 is missing: the pixel data holds only 2 of the 3 frames", ""},
    {"bad_native_last_frame_short.dcm", "", 3,
     "the frame is short: pixel data ends 120 bytes before the frame does", ""},
    {"bad_palette_too_few_entries.dcm", "", 0, "",
     "the red palette has 100 entries; its descriptor says 200"},
    {"bad_frame_over_memory_budget.dcm", "more than the budget of 1024 MiB", 0, "", ""},
    {"bad_number_of_frames.dcm", "Number of Frames '-4' is not valid", 0, "", ""},
    {"bad_no_pixel_data.dcm", "not an image: the file holds no Pixel Data", 0, "", ""},
    // Offsets that land on no fragment are ignored: the frames are found by scanning.
    {"bad_offset_table_frames_scanned.dcm", "", 0, "", ""},
};

class BadImage : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadImage, FailsClearlyAndKeepsTheRest) {
    const BadCase& c = GetParam();
    Image::Opened opened = Image::openFile((dataFolder() / "fixtures" / c.file).string());
    if (*c.openError != '\0') {
        EXPECT_EQ(opened.image, nullptr);
        EXPECT_NE(opened.error.find(c.openError), std::string::npos) << opened.error;
        return;
    }
    ASSERT_NE(opened.image, nullptr) << opened.error;
    for (uint32_t f = 0; f < opened.image->frameCount(); ++f) {
        StoredFrame stored;
        DisplayFrame shown;
        std::string error;
        const bool decoded = opened.image->decodeFrame(f, stored, error);
        if (static_cast<int>(f) + 1 == c.badFrame) {
            EXPECT_FALSE(decoded);
            EXPECT_NE(error.find(c.frameError), std::string::npos) << error;
            EXPECT_FALSE(opened.image->renderFrame(f, shown, error));
            continue;
        }
        EXPECT_TRUE(decoded) << "frame " << f + 1 << ": " << error;
        const bool rendered = opened.image->renderFrame(f, shown, error);
        if (*c.renderError != '\0') {
            EXPECT_FALSE(rendered);
            EXPECT_NE(error.find(c.renderError), std::string::npos) << error;
        } else {
            EXPECT_TRUE(rendered) << "frame " << f + 1 << ": " << error;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BadImage, ::testing::ValuesIn(kBadCases),
                         [](const ::testing::TestParamInfo<BadCase>& param) {
                             std::string name = param.param.file;
                             return name.substr(0, name.size() - 4);
                         });

TEST(BadImage, FramesClaimedPastTheDataAreMissingNotAllocated) {
    Image::Opened opened = Image::openFile(
        (dataFolder() / "fixtures" / "bad_number_of_frames_past_the_data.dcm").string());
    ASSERT_NE(opened.image, nullptr) << opened.error;
    EXPECT_EQ(opened.image->frameCount(), 2147483647u);
    EXPECT_EQ(opened.image->availableFrames(), 1u);
    StoredFrame frame;
    std::string error;
    EXPECT_TRUE(opened.image->decodeFrame(0, frame, error)) << error;
    EXPECT_FALSE(opened.image->decodeFrame(2147483646, frame, error));
    EXPECT_EQ(error,
              "frame 2147483647 is missing: the pixel data holds only 1 of the 2147483647 frames");
}

TEST(BadImage, FramePastTheEndIsRefused) {
    Image::Opened opened =
        Image::openFile((dataFolder() / "fixtures" / "rle_three_frames.dcm").string());
    ASSERT_NE(opened.image, nullptr) << opened.error;
    StoredFrame frame;
    std::string error;
    EXPECT_FALSE(opened.image->decodeFrame(3, frame, error));
    EXPECT_EQ(error, "there is no frame 4 (the image has 3 frames)");
}

TEST(BadImage, EveryPrefixOfACompressedFileFailsCleanly) {
    // Cut anywhere: the reader or the frame fails with a message, never a crash.
    for (const char* name : {"rle_rgb.dcm", "jpeg_lossless_rgb_sv7.dcm", "jpegls_rgb_il.dcm",
                             "jpeg_extended_12bit.dcm", "jpeg_baseline_ybr422.dcm",
                             "htj2k_lossless_12bit.dcm"}) {
        std::ifstream in(dataFolder() / "fixtures" / name, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        ASSERT_FALSE(bytes.empty()) << name;
        for (std::size_t cut = bytes.size() / 2; cut < bytes.size(); cut += 7) {
            Image::Opened opened = Image::openMemory(bytes.data(), cut);
            if (opened.image == nullptr) {
                EXPECT_FALSE(opened.error.empty());
                continue;
            }
            DisplayFrame shown;
            std::string error;
            if (!opened.image->renderFrame(0, shown, error)) {
                EXPECT_FALSE(error.empty()) << name << " cut at " << cut;
            }
        }
    }
}

TEST(BadImage, NotAnImageOrNotDicom) {
    Image::Opened missing = Image::openFile((dataFolder() / "no-such-file.dcm").string());
    EXPECT_EQ(missing.image, nullptr);
    EXPECT_NE(missing.error.find("cannot read the DICOM file"), std::string::npos) << missing.error;

    const char text[] = "this is not a DICOM file at all";
    Image::Opened garbage = Image::openMemory(text, sizeof text);
    EXPECT_EQ(garbage.image, nullptr);
    EXPECT_FALSE(garbage.error.empty());

    DCMHandle empty{DCM_KIND_NONE, nullptr};
    Image::Opened none = Image::adopt(&empty);
    EXPECT_EQ(none.image, nullptr);
    EXPECT_EQ(none.error, "no element list to read");
}

}  // namespace
}  // namespace tarvex::imaging::testing
