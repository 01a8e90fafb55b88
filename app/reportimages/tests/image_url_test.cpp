/*
 * Table test for parseImageUrl and imageUrl. Only "tarvex-image:item/<path>", optionally followed
 * by "?frame=<n>", parses, and imageUrl must write each parsed case back to exactly its original
 * text.
 */
#include "reportimages/image_url.h"

#include <ostream>

#include <gtest/gtest.h>

namespace tarvex::reportimages {
namespace {

struct UrlCase {
    const char* text;
    std::optional<ImageUrl> parsed;
};

void PrintTo(const UrlCase& c, std::ostream* out) {
    *out << c.text;
}

// The path takes dot-separated numbers with no empty part and no leading zero; the frame must be a
// positive decimal; other query keys, other schemes and path tricks are refused.
const UrlCase kUrls[] = {
    {"tarvex-image:item/1", ImageUrl{"1", std::nullopt}},
    {"tarvex-image:item/1.2.13", ImageUrl{"1.2.13", std::nullopt}},
    {"tarvex-image:item/1.2?frame=5", ImageUrl{"1.2", 5}},
    {"tarvex-image:item/1.2?frame=0", std::nullopt},
    {"tarvex-image:item/1.2?frame=", std::nullopt},
    {"tarvex-image:item/1.2?frame=5x", std::nullopt},
    {"tarvex-image:item/1.2?other=5", std::nullopt},
    {"tarvex-image:item/1..2", std::nullopt},
    {"tarvex-image:item/1.", std::nullopt},
    {"tarvex-image:item/.1", std::nullopt},
    {"tarvex-image:item/01.2", std::nullopt},
    {"tarvex-image:item/", std::nullopt},
    {"tarvex-image:item/1/../2", std::nullopt},
    {"tarvex-image:sop/1.2.3", std::nullopt},
    {"tarvex:item/1.2", std::nullopt},
    {"http://example.org/item/1", std::nullopt},
};

class ImageUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(ImageUrlTest, ParsesOnlyTheTwoFormsAndWritesThemBack) {
    const UrlCase& c = GetParam();
    EXPECT_EQ(parseImageUrl(c.text), c.parsed);
    if (c.parsed) {
        // Writing back to the same text means every accepted address has only one spelling.
        EXPECT_EQ(imageUrl(*c.parsed), c.text);
    }
}

// With no name generator the cases are numbered, and PrintTo shows each one's text in failures.
INSTANTIATE_TEST_SUITE_P(Addresses, ImageUrlTest, ::testing::ValuesIn(kUrls));

}  // namespace
}  // namespace tarvex::reportimages
