// HTJ2K frames whose headers disagree with themselves: OpenJPH sizes its buffers
// from those headers, so each of these once read or wrote past one (or stopped the
// process on an assertion). Every fault is one or two bytes changed in a good
// fixture; the frame must fail with a message and the sanitizer build stays quiet.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <ostream>

#include <gtest/gtest.h>

#include "imaging/image.h"
#include "test_support.h"

namespace tarvex::imaging::testing {
namespace {

std::vector<uint8_t> goodFile() {
    std::ifstream in(dataFolder() / "fixtures" / "htj2k_lossless_12bit.dcm", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Offset of the first marker `code` at or after the start of the codestream.
std::size_t markerAt(const std::vector<uint8_t>& bytes, uint16_t code) {
    static constexpr uint8_t kSoc[] = {0xFF, 0x4F, 0xFF, 0x51};
    const auto soc = std::search(bytes.begin(), bytes.end(), std::begin(kSoc), std::end(kSoc));
    const uint8_t wanted[] = {0xFF, static_cast<uint8_t>(code & 0xFF)};
    const auto at = std::search(soc, bytes.end(), std::begin(wanted), std::end(wanted));
    return static_cast<std::size_t>(at - bytes.begin());
}

struct HeaderFault {
    const char* name;
    uint16_t marker;      // the segment changed
    std::size_t offset;   // from the marker's first byte
    uint32_t value;       // written big-endian over `width` bytes
    std::size_t width;
    const char* message;  // what the frame's error holds
};

void PrintTo(const HeaderFault& f, std::ostream* os) {
    *os << f.name;
}

// The fixture: SIZ (one 12-bit component), CAP, COD (3 levels, 5-3 wavelet),
// QCD (no quantization, 10 subbands), COM, one tile-part.
constexpr HeaderFault kFaults[] = {
    {"quantization length below its own header", 0xFF5C, 3, 0x01, 1, "FF5C segment's length"},
    {"irreversible wavelet without step sizes", 0xFF52, 13, 0x00, 1,
     "irreversible wavelet without step sizes"},
    {"more levels than quantized subbands", 0xFF52, 9, 0x05, 1,
     "5 decomposition levels but quantization for 10 subbands"},
    {"more components than the segment holds", 0xFF51, 39, 0x02, 1,
     "SIZ segment's length does not match"},
    {"tile grid that misses the image", 0xFF51, 33, 0x40, 1, "image and tile grid"},
    {"tile height that wraps the grid count", 0xFF51, 26, 0xFFFFFFDD, 4, "tiles are too large"},
    {"code-block larger than allowed", 0xFF52, 10, 0x09, 1, "not valid"},
    {"marker the decoder does not know", 0xFF50, 1, 0x5F, 1, "FF5F, which is not supported"},
    {"tile-part for a tile that is not there", 0xFF90, 5, 0x01, 1, "names tile 1"},
    {"tile-part longer than the data", 0xFF90, 6, 0x7F, 1, "tile-part's length runs past"},
};

class Htj2kHeader : public ::testing::TestWithParam<HeaderFault> {};

TEST_P(Htj2kHeader, FaultFailsTheFrameWithAMessage) {
    const HeaderFault& fault = GetParam();
    std::vector<uint8_t> bytes = goodFile();
    ASSERT_FALSE(bytes.empty()) << "the HTJ2K fixture is missing";
    const std::size_t at = markerAt(bytes, fault.marker) + fault.offset;
    ASSERT_LE(at + fault.width, bytes.size());
    const std::vector<uint8_t> before(bytes.begin() + at, bytes.begin() + at + fault.width);
    for (std::size_t i = 0; i < fault.width; ++i) {
        bytes[at + i] = static_cast<uint8_t>(fault.value >> (8 * (fault.width - 1 - i)));
    }
    ASSERT_NE(std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + fault.width), before)
        << "the fault changes nothing";

    Image::Opened opened = Image::openMemory(bytes.data(), bytes.size());
    ASSERT_NE(opened.image, nullptr) << opened.error;
    DisplayFrame shown;
    std::string error;
    EXPECT_FALSE(opened.image->renderFrame(0, shown, error));
    EXPECT_NE(error.find("the HTJ2K data is corrupt"), std::string::npos) << error;
    EXPECT_NE(error.find(fault.message), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Faults, Htj2kHeader, ::testing::ValuesIn(kFaults),
                         [](const auto& param) {
                             std::string name = param.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

TEST(Htj2kHeader, TheUnchangedFixtureStillDecodes) {
    const std::vector<uint8_t> bytes = goodFile();
    Image::Opened opened = Image::openMemory(bytes.data(), bytes.size());
    ASSERT_NE(opened.image, nullptr) << opened.error;
    DisplayFrame shown;
    std::string error;
    EXPECT_TRUE(opened.image->renderFrame(0, shown, error)) << error;
}

}  // namespace
}  // namespace tarvex::imaging::testing
