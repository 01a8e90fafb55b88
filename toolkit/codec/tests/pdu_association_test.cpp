#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dcm/codec/association.h"
#include "encoder_test_support.h"

namespace dcm {
namespace {

using testing::ByteBuilder;
using testing::CaptureStream;
using testing::Dump;
using testing::MakeElem;
using testing::PushOrFail;

TEST(UIDStringRecord, KeepsAtMost64CharactersAndCopiesCleanly) {
    const std::string longText(80, '7');
    UIDString cut(longText);
    EXPECT_EQ(cut.length, 64u);
    EXPECT_EQ(cut.view(), longText.substr(0, 64));
    UIDString shorter("1.2");
    cut = shorter;
    EXPECT_EQ(cut.length, 3u);
    EXPECT_EQ(cut.view(), "1.2");
    EXPECT_EQ(cut.text[3], '\0');
    EXPECT_EQ(cut.text[63], '\0');
}

struct AETitleCase {
    const char* name;
    std::string text;
    std::string expected;
};
void PrintTo(const AETitleCase& c, std::ostream* os) {
    *os << c.name;
}

const AETitleCase kAETitleCases[] = {
    {"Seven", "STORESC", "STORESC         "},
    {"Twenty", "ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOP"},
    {"Empty", "", "                "},
};

class AssociationAETitle : public ::testing::TestWithParam<AETitleCase> {};

TEST_P(AssociationAETitle, PaddedWithSpacesOrCutTo16) {
    DCMAssociation a;
    ASSERT_TRUE(a.SetCalledAETitle(GetParam().text.c_str()));
    ASSERT_TRUE(a.SetCallingAETitle(GetParam().text.c_str()));
    EXPECT_EQ(AETitleText(a.associationRQ().calledAETitle), GetParam().expected);
    EXPECT_EQ(AETitleText(a.associationRQ().callingAETitle), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, AssociationAETitle, ::testing::ValuesIn(kAETitleCases),
                         [](const ::testing::TestParamInfo<AETitleCase>& p) {
                             return std::string(p.param.name);
                         });

TEST(AssociationRequest, FreshRequestHasBlankTitlesAndNoContexts) {
    DCMAssociation a;
    const AAssociationRQ& rq = a.associationRQ();
    EXPECT_EQ(rq.pduType, 1);
    EXPECT_EQ(rq.protocolVersion, 1);
    EXPECT_EQ(AETitleText(rq.calledAETitle), std::string(16, ' '));
    EXPECT_TRUE(rq.contexts.empty());
    EXPECT_EQ(a.releaseRQ().pduLength, 4u);
    EXPECT_EQ(a.associationRJ().result, 1);
    EXPECT_EQ(a.associationRJ().source, 3);
    EXPECT_EQ(a.abortRQ().source, 3);
}

TEST(AssociationRequest, ApplicationContextSetsPduLength) {
    DCMAssociation a;
    const UIDString context("1.2.840.10008.3.1.1.1");  // 21 characters
    ASSERT_TRUE(a.SetApplicationContextName(context));
    const AAssociationRQ& rq = a.associationRQ();
    EXPECT_EQ(rq.applicationContext.itemLength, 21);
    EXPECT_EQ(rq.applicationContext.present, 1u);
    EXPECT_EQ(rq.pduLength, 68u + 25u + 4u + rq.userInformation.itemLength);
}

TEST(AssociationRequest, AbstractSyntaxListHasNoDuplicates) {
    DCMAssociation a;
    const UIDString sr("1.2.840.10008.5.1.4.1.1.88.22");
    ASSERT_TRUE(a.AddAbstractSyntax(sr));
    ASSERT_TRUE(a.AddAbstractSyntax(sr));
    ASSERT_TRUE(a.AddAbstractSyntax(UIDString("1.2.840.10008.5.1.4.1.1.88.33")));
    ASSERT_EQ(a.abstractSyntaxes().size(), 2u);
    EXPECT_EQ(a.abstractSyntaxes()[0].uid, sr);
    EXPECT_EQ(a.abstractSyntaxes()[0].itemLength, 29);
}

// One proposed context (ID 7, abstract syntax "1.2.3", implicit little endian).
void ProposeModel(DCMAssociation& a) {
    PresentationContextRQItem context;
    context.id = 7;
    context.abstractSyntax.SetUID(UIDString("1.2.3"));
    ASSERT_TRUE(a.AddDefaultTransferSyntax(context));
    a.associationRQ().contexts.push_back(context);
    a.associationRQ().RecomputeLength();
}

TEST(AssociationRequest, DefaultTransferSyntaxSetsContextLength) {
    PresentationContextRQItem context;
    context.abstractSyntax.SetUID(UIDString("1.2.3"));
    DCMAssociation a;
    ASSERT_TRUE(a.AddDefaultTransferSyntax(context));
    ASSERT_EQ(context.transferSyntaxes.size(), 1u);
    EXPECT_EQ(context.transferSyntaxes[0].uid.view(), "1.2.840.10008.1.2");
    EXPECT_EQ(context.transferSyntaxes[0].present, 1u);
    EXPECT_EQ(context.itemLength, 4 + (4 + 5) + (4 + 17));
}

TEST(AssociationRequest, ProposeLikeContextCopiesTheModel) {
    DCMAssociation a;
    ProposeModel(a);
    const uint32_t before = a.associationRQ().pduLength;
    ASSERT_TRUE(a.ProposeLikeContext(UIDString("1.2.3"), UIDString("1.2.3.44")));
    const auto& contexts = a.associationRQ().contexts;
    ASSERT_EQ(contexts.size(), 2u);
    EXPECT_EQ(contexts[1].id, 7);
    EXPECT_EQ(contexts[1].abstractSyntax.uid.view(), "1.2.3.44");
    EXPECT_EQ(contexts[1].abstractSyntax.itemLength, 8);
    EXPECT_EQ(contexts[1].transferSyntaxes.size(), 1u);
    EXPECT_EQ(contexts[1].itemLength, 4 + (4 + 8) + (4 + 17));
    EXPECT_EQ(a.associationRQ().pduLength, before + 4 + contexts[1].itemLength);
    EXPECT_EQ(a.FindProposedContext(UIDString("1.2.3.44")), 7);
}

TEST(AssociationRequest, ProposeLikeContextWithoutModelOrWhenProposedChangesNothing) {
    DCMAssociation a;
    ProposeModel(a);
    EXPECT_FALSE(a.ProposeLikeContext(UIDString("9.9"), UIDString("1.2.3.44")));
    EXPECT_EQ(a.associationRQ().contexts.size(), 1u);
    EXPECT_TRUE(a.ProposeLikeContext(UIDString("9.9"), UIDString("1.2.3")));
    EXPECT_EQ(a.associationRQ().contexts.size(), 1u);
}

TEST(AssociationPolicy, DefaultHooks) {
    DCMAssociation a;
    TransferSyntaxItem implicitLE;
    implicitLE.SetUID(UIDString("1.2.840.10008.1.2"));
    EXPECT_TRUE(a.AcceptTransferSyntax(implicitLE));
    EXPECT_EQ(implicitLE.accepted, 1u);
    TransferSyntaxItem explicitLE;
    explicitLE.SetUID(UIDString("1.2.840.10008.1.2.1"));
    EXPECT_FALSE(a.AcceptTransferSyntax(explicitLE));
    EXPECT_EQ(explicitLE.accepted, 0u);
    int32_t first = 5;
    int32_t second = 5;
    EXPECT_TRUE(a.CheckOutcome(nullptr, &first, &second));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    ImplementationVersionNameItem name;
    EXPECT_TRUE(a.FillImplementationVersionName(name));
    EXPECT_EQ(name.name.view(), "MORAV_V01.00");
    EXPECT_EQ(name.itemLength, 12);
}

TEST(PresentationContextCounter, TheCounterWrapsToIdZero) {
    // Create items until the next one is the 255th of a round: it gets ID 0.
    for (int i = 0; i < 300 && NextPresentationContextID() % 255 != 0; ++i) {
        PresentationContextACItem skipped;
        EXPECT_EQ(skipped.id, static_cast<uint8_t>((NextPresentationContextID() - 1) % 255));
    }
    ASSERT_EQ(NextPresentationContextID() % 255, 0u);
    PresentationContextACItem wrapped;
    EXPECT_EQ(wrapped.id, 0);
    PresentationContextACItem next;
    EXPECT_EQ(next.id, 1);
    PresentationContextACItem copy = next;
    EXPECT_EQ(copy.id, 1);  // copies keep their ID
}

// ---- Coding through accepted contexts ----

void AcceptContext(DCMAssociation& a, uint8_t id, const char* transferSyntax) {
    PresentationContextACItem context;
    context.id = id;
    context.result = 0;
    context.transferSyntax.SetUID(UIDString(transferSyntax));
    a.acceptedContexts().push_back(context);
}

class AssociationContexts : public ::testing::Test {
protected:
    testing::ScopedLookup noLookup_{nullptr};
};

std::unique_ptr<DCMElemList> SmallDataSet() {
    auto list = std::make_unique<DCMElemList>();
    PushOrFail(*list, MakeElem(0x0008, 0x0060, vr::CS, "SR"));
    PushOrFail(*list, MakeElem(0x0028, 0x0010, vr::US, std::string("\x00\x02", 2)));
    return list;
}

TEST_F(AssociationContexts, EncodeForAnyContextUsesTheAcceptedSyntax) {
    DCMAssociation a;
    AcceptContext(a, 3, "1.2.840.10008.1.2.1");
    auto list = SmallDataSet();
    CaptureStream out;
    EXPECT_EQ(a.EncodeForAnyContext(list.get(), out), 3);
    ByteBuilder b;
    b.ex(0x0008, 0, "UL", 4).u32(10).ex(0x0008, 0x0060, "CS", 2).text("SR");
    b.ex(0x0028, 0, "UL", 4).u32(10).ex(0x0028, 0x0010, "US", 2).text(std::string("\x00\x02", 2));
    const auto bytes = out.Take();
    EXPECT_EQ(bytes, b.get());

    // And back through the same context.
    auto copy = bytes;
    DCMMemoryStream in(copy.data(), static_cast<uint32_t>(copy.size()), kLittleEndian);
    DCMElemList decoded;
    EXPECT_TRUE(a.DecodeByContext(3, in, &decoded));
    auto expected = SmallDataSet();
    EXPECT_EQ(Dump(decoded), Dump(*expected));
    DCMMemoryStream again(copy.data(), static_cast<uint32_t>(copy.size()), kLittleEndian);
    EXPECT_FALSE(a.DecodeByContext(5, again, &decoded));
}

TEST_F(AssociationContexts, ImplicitLittleEndianIsPreferred) {
    DCMAssociation a;
    AcceptContext(a, 9, "1.2.840.10008.1.2.2");
    AcceptContext(a, 11, "1.2.840.10008.1.2");
    auto list = SmallDataSet();
    CaptureStream out;
    EXPECT_EQ(a.EncodeForAnyContext(list.get(), out), 11);
    EXPECT_EQ(out.WriteOrder(), kLittleEndian);
}

TEST_F(AssociationContexts, NothingAcceptedOrNullListGivesZero) {
    DCMAssociation a;
    auto list = SmallDataSet();
    CaptureStream out;
    EXPECT_EQ(a.EncodeForAnyContext(list.get(), out), 0);
    EXPECT_EQ(a.EncodeForAnyContext(nullptr, out), 0);
    AcceptContext(a, 4, "1.2.840.10008.1.2.1.99");  // deflated: never chosen
    EXPECT_EQ(a.EncodeForAnyContext(list.get(), out), 0);
    EXPECT_TRUE(out.Take().empty());
}

TEST_F(AssociationContexts, EncodeForAbstractSyntaxNeedsProposedAndAccepted) {
    DCMAssociation a;
    PresentationContextRQItem proposed;
    proposed.id = 5;
    proposed.abstractSyntax.SetUID(UIDString("1.2.840.10008.5.1.4.1.1.88.22"));
    proposed.AddTransferSyntax(UIDString("1.2.840.10008.1.2.2"));
    a.associationRQ().contexts.push_back(proposed);
    auto list = SmallDataSet();
    CaptureStream out;
    const UIDString sr("1.2.840.10008.5.1.4.1.1.88.22");
    EXPECT_EQ(a.EncodeForAbstractSyntax(list.get(), out, sr), 0);  // not accepted yet
    AcceptContext(a, 5, "1.2.840.10008.1.2.2");
    EXPECT_EQ(a.FindContextForSyntaxes(sr, UIDString("1.2.840.10008.1.2.2")), 5);
    EXPECT_EQ(a.EncodeForAbstractSyntax(list.get(), out, UIDString("1.2.9")), 0);
    EXPECT_EQ(a.EncodeForAbstractSyntax(list.get(), out, sr), 5);
    EXPECT_EQ(out.WriteOrder(), kBigEndian);
    UIDString accepted;
    EXPECT_TRUE(a.GetAcceptedTransferSyntax(5, accepted));
    EXPECT_EQ(accepted.view(), "1.2.840.10008.1.2.2");
    EXPECT_FALSE(a.GetAcceptedTransferSyntax(6, accepted));
}

}  // namespace
}  // namespace dcm
