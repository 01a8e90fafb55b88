// Every corpus file that decodes is written with the content encoders of each
// kind and read back: the same tags, nesting and values (after byte-order
// normalisation), and the same VRs where the kind states them.
#include <gtest/gtest.h>

#include "write_test_support.h"

namespace dcm {
namespace {

using testing::Bytes;
using testing::CaptureStream;
using testing::DecodeInKind;
using testing::EncodeInKind;
using testing::kKinds;
using testing::ScopedBundledLookup;
using testing::WriteComparison;

TEST(RoundTripCorpus, EveryDecodableFileSurvivesEachKind) {
    const auto files = testing::RequireCorpusFiles();
    if (files.empty()) {
        GTEST_SKIP() << "no shared folder at " << TARVEX_SHARED_DIR;
    }
    ScopedBundledLookup lookup;
    int decodable = 0;
    for (const auto& path : files) {
        SCOPED_TRACE(path.string());
        DCMAssociation reader;
        auto original = reader.ReadFile(path.c_str());
        if (!original || reader.LastDecodeError().failed()) {
            continue;  // not read, or read only up to where the file ends early
        }
        ++decodable;
        for (const auto& kind : kKinds) {
            SCOPED_TRACE(kind.name);
            auto copy = reader.ReadFile(path.c_str());
            ASSERT_TRUE(copy);
            DCMAssociation a;
            CaptureStream out;
            ASSERT_TRUE(EncodeInKind(a, kind.kind, *copy, out));
            EXPECT_EQ(copy->Pop(), nullptr);
            Bytes bytes = out.Take();
            DCMElemList decoded;
            ASSERT_TRUE(DecodeInKind(a, kind.kind, bytes, decoded));
            WriteComparison comparison(a, kind.kind != TS_IMPLICIT_LE);
            comparison.Compare(*original, decoded);
            EXPECT_EQ(comparison.problems, std::vector<std::string>{});
        }
    }
    EXPECT_GT(decodable, 0);
}

}  // namespace
}  // namespace dcm
