#include <gtest/gtest.h>

#include "roundtrip_test_support.h"

namespace dcm {
namespace {

using testing::Bytes;
using testing::CaptureStream;
using testing::CorpusFiles;
using testing::DecodeInKind;
using testing::Dump;
using testing::DumpOptions;
using testing::EncodeInKind;
using testing::kKinds;
using testing::ScopedBundledLookup;

// An element kept as UN bytes whose tag the dictionary knows as a sequence:
// written in implicit VR it is read back through the dictionary, as a
// sequence, so the implicit kind cannot give the same elements back.
bool HoldsUnknownSequence(DCMElemList& list) {
    bool found = false;
    testing::VisitList(list, [&](const DCMElem& e, int) {
        VRCode known = 0;
        testing::BundledLookup(e.group, e.element, &known, nullptr);
        found = found || (e.vr == vr::UN && known == vr::SQ);
    });
    return found;
}

// Every corpus file that decodes is written in each kind and read back: the
// same tags, value bytes and nesting (and VRs, in the explicit kinds).
TEST(RoundTripCorpus, EveryDecodableFileSurvivesEachKind) {
    const auto files = CorpusFiles();
    if (files.empty()) {
        GTEST_SKIP() << "corpus not found under " << testing::CorpusDir();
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
        const bool unknownSequence = HoldsUnknownSequence(*original);
        const std::string withVR = Dump(*original, DumpOptions{true});
        const std::string withoutVR = Dump(*original, DumpOptions{false});
        for (const auto& kind : kKinds) {
            SCOPED_TRACE(kind.name);
            if (kind.kind == TS_IMPLICIT_LE && unknownSequence) {
                continue;
            }
            const DumpOptions options{kind.kind != TS_IMPLICIT_LE};
            const std::string& before = options.withVR ? withVR : withoutVR;
            auto copy = reader.ReadFile(path.c_str());
            ASSERT_TRUE(copy);
            DCMAssociation a;
            CaptureStream out;
            ASSERT_TRUE(EncodeInKind(a, kind.kind, *copy, out));
            EXPECT_EQ(copy->Pop(), nullptr);
            Bytes bytes = out.Take();
            DCMElemList decoded;
            ASSERT_TRUE(DecodeInKind(a, kind.kind, bytes, decoded));
            EXPECT_EQ(Dump(decoded, options), before);
        }
    }
    EXPECT_GT(decodable, 0);
}

}  // namespace
}  // namespace dcm
