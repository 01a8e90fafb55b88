// Our own decoders on a few hand-made streams whose result follows from the
// format alone: restart intervals of lossless JPEG, and the PackBits corners of
// RLE that real files seldom show.
#include <ostream>

#include <gtest/gtest.h>

#include "codec.h"

namespace tarvex::imaging {
namespace {

FrameLayout grayLayout(uint32_t rows, uint32_t columns, uint16_t bits) {
    FrameLayout layout;
    layout.rows = rows;
    layout.columns = columns;
    layout.bitsAllocated = bits;
    layout.bitsStored = bits;
    layout.highBit = static_cast<uint16_t>(bits - 1);
    return layout;
}

// A 4x2 8-bit lossless JPEG, selection value 1, one Huffman table with codes
// '0' -> 0, '10' -> 2, '110' -> 4 (difference categories). Row 0 is 130 130 130 130:
// +2 from the initial prediction 128, then zeros. Row 1 is 120 120 120 120.
std::vector<uint8_t> losslessStream(bool restartEachRow) {
    std::vector<uint8_t> s = {0xFF, 0xD8,
                              // DHT: one code of each length 1, 2, 3 for categories 0, 2, 4
                              0xFF, 0xC4, 0x00, 0x16, 0x00, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              0, 0, 0, 0x00, 0x02, 0x04,
                              // SOF3: 8 bits, 2 lines, 4 samples, one component 1x1
                              0xFF, 0xC3, 0x00, 0x0B, 0x08, 0x00, 0x02, 0x00, 0x04, 0x01, 0x01,
                              0x11, 0x00};
    if (restartEachRow) {
        // DRI: 4 MCUs (one row) per interval
        s.insert(s.end(), {0xFF, 0xDD, 0x00, 0x04, 0x00, 0x04});
    }
    // SOS: component 1, table 0, selection value 1, no point transform
    s.insert(s.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x01, 0x00, 0x00});
    if (restartEachRow) {
        // Row 0: '10' '10' '0' '0' '0' + padding ones = A1; RST0;
        // row 1 predicts 128 again: -8 = '110' '0111', then '0' '0' '0' = CE 3F.
        s.insert(s.end(), {0xA1, 0xFF, 0xD0, 0xCE, 0x3F});
    } else {
        // Without a restart, row 1 starts from the pixel above (130): -10 = '110' '0101',
        // then zeros: A (1010000) + 1100101000 + padding = A1 94 7F.
        s.insert(s.end(), {0xA1, 0x94, 0x7F});
    }
    s.insert(s.end(), {0xFF, 0xD9});
    return s;
}

TEST(JpegLossless, RestartIntervalResetsThePrediction) {
    for (bool restart : {true, false}) {
        DecodedSamples out;
        std::string error;
        const std::vector<uint8_t> stream = losslessStream(restart);
        ASSERT_TRUE(decodeJpegLossless(stream, grayLayout(2, 4, 8), out, error)) << error;
        EXPECT_EQ(out.values, (std::vector<int32_t>{130, 130, 130, 130, 120, 120, 120, 120}))
            << (restart ? "with" : "without") << " restart markers";
    }
}

TEST(JpegLossless, MissingRestartMarkerIsCorruptData) {
    std::vector<uint8_t> stream = losslessStream(true);
    const std::vector<uint8_t> rst = {0xFF, 0xD0};
    auto at = std::search(stream.begin(), stream.end(), rst.begin(), rst.end());
    ASSERT_NE(at, stream.end());
    stream.erase(at, at + 2);
    DecodedSamples out;
    std::string error;
    EXPECT_FALSE(decodeJpegLossless(stream, grayLayout(2, 4, 8), out, error));
    EXPECT_EQ(error, "a JPEG restart marker is missing: the data is corrupt");
}

TEST(JpegLossless, FrameLargerThanTheImageIsRefused) {
    DecodedSamples out;
    std::string error;
    EXPECT_FALSE(decodeJpegLossless(losslessStream(false), grayLayout(2, 3, 8), out, error));
    EXPECT_EQ(error, "the JPEG frame is 4x2 with 1 components; the image is 3x2 with 1");
}

struct RleCase {
    const char* name;
    std::vector<uint8_t> segment;
    std::vector<int32_t> expected;  // empty: the segment is short
};

void PrintTo(const RleCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<uint8_t> rleFrame(const std::vector<uint8_t>& segment) {
    std::vector<uint8_t> frame(64 + segment.size(), 0);
    frame[0] = 1;   // one segment
    frame[4] = 64;  // right after the header
    std::copy(segment.begin(), segment.end(), frame.begin() + 64);
    return frame;
}

const RleCase kRleCases[] = {
    {"literal_then_run", {0x02, 1, 2, 3, 0xFE, 9}, {1, 2, 3, 9, 9, 9}},
    {"noop_control_is_skipped", {0x80, 0x01, 4, 5, 0xFD, 7}, {4, 5, 7, 7, 7, 7}},
    {"run_past_the_plane_is_cut", {0x00, 1, 0xF9, 2}, {1, 2, 2, 2, 2, 2}},
    {"literal_past_the_plane_is_cut", {0x07, 1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6}},
    {"literal_cut_by_the_end_of_data", {0x05, 1, 2, 3}, {}},
    {"run_without_its_value", {0x02, 1, 2, 3, 0xFE}, {}},
};

class RleSegment : public ::testing::TestWithParam<RleCase> {};

TEST_P(RleSegment, DecodesPackBits) {
    const RleCase& c = GetParam();
    DecodedSamples out;
    std::string error;
    const bool decoded = decodeRle(rleFrame(c.segment), grayLayout(2, 3, 8), out, error);
    if (c.expected.empty()) {
        EXPECT_FALSE(decoded);
        EXPECT_NE(error.find("RLE segment 1 is short"), std::string::npos) << error;
    } else {
        ASSERT_TRUE(decoded) << error;
        EXPECT_EQ(out.values, c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RleSegment, ::testing::ValuesIn(kRleCases),
                         [](const ::testing::TestParamInfo<RleCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(RleSegment, OffsetsOutsideTheFrameAreRefused) {
    std::vector<uint8_t> frame = rleFrame({0x05, 1, 2, 3, 4, 5, 6});
    frame[4] = 0xF0;  // first segment at 240, past the end
    DecodedSamples out;
    std::string error;
    EXPECT_FALSE(decodeRle(frame, grayLayout(2, 3, 8), out, error));
    EXPECT_EQ(error, "RLE segment 1 starts at 240, outside the frame of 71 bytes");
}

}  // namespace
}  // namespace tarvex::imaging
