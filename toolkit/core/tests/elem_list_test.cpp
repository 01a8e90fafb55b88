/*
 * Checks DCMElemList, which takes elements in any order and pops them sorted by tag, with a
 * freshly computed group length element ahead of each group, and the DCMList heap beneath it.
 * encodedLength and explicitExtra count the bytes of everything still held, so they fall as
 * elements pop. The first Pop seals the list: Push and AddItem then refuse and leave ownership
 * with the caller until a Pop finds the list empty or Clear is called. AddItem attaches nested
 * item lists to the element pushed last.
 */
#include "dcm/core/elem_list.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "dcm/core/dcm_list.h"
#include "dcm/core/vr.h"
#include "testing/bytes.h"

namespace {

using dcm::DCMElem;
using dcm::DCMElemList;
using testing_bytes::Bytes;
using testing_bytes::makeElem;

std::unique_ptr<DCMElem> elemOfLength(uint16_t group, uint16_t element, uint32_t length,
                                      VRCode vr = dcm::vr::LO) {
    return makeElem(group, element, vr, Bytes().fill(length, 'x').vec());
}

bool push(DCMElemList& list, std::unique_ptr<DCMElem> e) {
    // Push takes the pointer by reference and empties it only when it takes the element, so this
    // wrapper lets a temporary be pushed.
    return list.Push(e);
}

uint32_t groupLengthValue(const DCMElem& e) {
    uint32_t v = 0;
    // Reads the 4-byte value in host byte order.
    std::memcpy(&v, e.value(), 4);
    return v;
}

// Drains the list and returns the tags in pop order.
std::vector<uint32_t> drainTags(DCMElemList& list) {
    std::vector<uint32_t> tags;
    while (auto e = list.Pop()) {
        tags.push_back(e->tag());
    }
    return tags;
}

TEST(ElemList, PopsGroupsAndElementsInTagOrderWithGroupLengths) {
    DCMElemList list;
    ASSERT_TRUE(push(list, elemOfLength(0x0010, 0x0020, 4)));
    ASSERT_TRUE(push(list, elemOfLength(0x0008, 0x0060, 2)));
    ASSERT_TRUE(push(list, elemOfLength(0x0010, 0x0010, 8)));
    ASSERT_TRUE(push(list, elemOfLength(0x0008, 0x0016, 6)));
    // Group 0008 pops before 0010, each behind its own group length tag ending in 0000, whatever
    // the push order.
    EXPECT_EQ(drainTags(list), (std::vector<uint32_t>{0x00080000, 0x00080016, 0x00080060,
                                                      0x00100000, 0x00100010, 0x00100020}));
    // Once drained, nothing is counted and the list is open again.
    EXPECT_EQ(list.encodedLength(), 0u);
    EXPECT_FALSE(list.sealed());
}

TEST(ElemList, GroupLengthCountsImplicitBytesWithOddLengthsPadded) {
    DCMElemList list;
    ASSERT_TRUE(push(list, elemOfLength(0x0010, 0x0010, 10)));
    ASSERT_TRUE(push(list, elemOfLength(0x0010, 0x0020, 5)));
    // In implicit form each element is 8 header bytes plus its value padded to even: 8 + 10 = 18,
    // 8 + 6 = 14 for the odd 5, and 8 + 4 = 12 for the group length element itself.
    EXPECT_EQ(list.encodedLength(), 12u + 18u + 14u);
    auto length = list.Pop();
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length->tag(), 0x00100000u);
    EXPECT_EQ(length->vr, dcm::vr::UL);
    EXPECT_EQ(length->length, 4u);
    // The group length leaves out its own 12 bytes: 18 + 14 = 32.
    EXPECT_EQ(groupLengthValue(*length), 8u + 10u + 8u + 6u);
    EXPECT_EQ(list.encodedLength(), 32u);
}

TEST(ElemList, ExplicitGroupLengthsAddLongFormExtra) {
    for (const bool explicitLengths : {false, true}) {
        DCMElemList list;
        list.setExplicitGroupLengths(explicitLengths);
        ASSERT_TRUE(push(list, elemOfLength(0x0009, 0x0010, 100, dcm::vr::OB)));
        // OB's explicit header is 4 bytes longer than the implicit one; the extra is tracked
        // either way, but only setExplicitGroupLengths(true) adds it to the group length: 8 + 100
        // = 108, plus 4 is 112.
        EXPECT_EQ(list.explicitExtra(), 4u);
        auto length = list.Pop();
        ASSERT_NE(length, nullptr);
        EXPECT_EQ(groupLengthValue(*length), explicitLengths ? 112u : 108u);
    }
}

TEST(ElemList, IncomingGroupLengthIsDestroyedAndMadeAfresh) {
    DCMElemList list;
    auto stale = makeElem(0x0010, 0x0000, dcm::vr::UL, Bytes().u32le(999).vec());
    // A pushed group length element is taken and discarded: the caller's pointer is emptied, yet
    // nothing is counted.
    ASSERT_TRUE(list.Push(stale));
    EXPECT_EQ(stale, nullptr);
    EXPECT_EQ(list.encodedLength(), 0u);
    ASSERT_TRUE(push(list, elemOfLength(0x0010, 0x0010, 2)));
    auto length = list.Pop();
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length->tag(), 0x00100000u);
    // The new group length comes from the group's contents, 8 + 2, not from the 999 pushed
    // earlier.
    EXPECT_EQ(groupLengthValue(*length), 10u);
}

TEST(ElemList, SealedWhileDrainingAndRefilledAfter) {
    DCMElemList list;
    ASSERT_TRUE(push(list, elemOfLength(0x0008, 0x0060, 2)));
    ASSERT_NE(list.Pop(), nullptr);
    // One pop seals the list even though an element remains.
    EXPECT_TRUE(list.sealed());
    auto refused = elemOfLength(0x0008, 0x0070, 2);
    EXPECT_FALSE(list.Push(refused));
    ASSERT_NE(refused, nullptr);  // still the caller's
    std::unique_ptr<DCMElemList> item = std::make_unique<DCMElemList>();
    EXPECT_FALSE(list.AddItem(item));
    EXPECT_NE(item, nullptr);
    // The held element pops, then an empty Pop reopens the list and the refused element can go in.
    ASSERT_NE(list.Pop(), nullptr);
    EXPECT_EQ(list.Pop(), nullptr);
    EXPECT_FALSE(list.sealed());
    EXPECT_TRUE(list.Push(refused));
}

TEST(ElemList, EmptyListPopsNothingAndStaysOpen) {
    DCMElemList list;
    EXPECT_EQ(list.Pop(), nullptr);
    EXPECT_FALSE(list.sealed());
    EXPECT_TRUE(push(list, elemOfLength(0x0008, 0x0060, 2)));
}

TEST(ElemList, UndefinedLengthBecomesZero) {
    DCMElemList list;
    // An SQ of undefined length with no items; after its group length pops, the element reports
    // length 0.
    auto e = std::make_unique<DCMElem>(0x0040, 0xA730, dcm::kUndefinedLength, false);
    e->vr = dcm::vr::SQ;
    ASSERT_TRUE(list.Push(e));
    (void)list.Pop();
    auto out = list.Pop();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->length, 0u);
}

TEST(ElemList, EqualTagsComeOutInPushOrderAndKeepItThroughARefill) {
    DCMElemList list;
    // Enough equal tags that a plain heap would reorder them.
    const std::vector<uint32_t> pushed = {2, 4, 6, 8, 10, 12, 14};
    for (uint32_t length : pushed) {
        ASSERT_TRUE(push(list, elemOfLength(0x0008, 0x0060, length)));
    }
    // Tags just below and above the ties, so the tied elements must come out together between
    // them.
    ASSERT_TRUE(push(list, elemOfLength(0x0008, 0x0050, 2)));
    ASSERT_TRUE(push(list, elemOfLength(0x0008, 0x0070, 2)));
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        (void)list.Pop();  // group length
        std::vector<std::unique_ptr<DCMElem>> drained;
        while (auto e = list.Pop()) {
            drained.push_back(std::move(e));
        }
        ASSERT_EQ(drained.size(), pushed.size() + 2);
        EXPECT_EQ(drained.front()->element, 0x0050);
        EXPECT_EQ(drained.back()->element, 0x0070);
        // Lengths 2 to 14 mark push order, which both passes must return unchanged.
        std::vector<uint32_t> lengths;
        for (size_t i = 1; i + 1 < drained.size(); ++i) {
            lengths.push_back(drained[i]->length);
        }
        EXPECT_EQ(lengths, pushed);
        // Put back in the order they came out: the next drain is the same.
        for (auto& e : drained) {
            ASSERT_TRUE(list.Push(e));
        }
    }
}

TEST(ElemList, FindElemBeforeSealingOnly) {
    DCMElemList list;
    ASSERT_TRUE(push(list, elemOfLength(0x0010, 0x0020, 4)));
    ASSERT_TRUE(push(list, elemOfLength(0x0010, 0x0010, 4)));
    // While the list is open, FindElem looks up by group and element; a missing element or group
    // gives null.
    DCMElem* found = list.FindElem(0x0010, 0x0020);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->tag(), 0x00100020u);
    EXPECT_EQ(list.FindElem(0x0010, 0x0030), nullptr);
    EXPECT_EQ(list.FindElem(0x0008, 0x0020), nullptr);
    (void)list.Pop();
    // After one pop the list is sealed and FindElem finds nothing, even for an element still held.
    EXPECT_EQ(list.FindElem(0x0010, 0x0020), nullptr);
}

TEST(ElemList, AddItemAttachesToLastElementInOrderAndCounts) {
    DCMElemList list;
    std::unique_ptr<DCMElemList> early = std::make_unique<DCMElemList>();
    // With no element pushed there is nothing to attach an item to.
    EXPECT_FALSE(list.AddItem(early));

    auto sq = std::make_unique<DCMElem>(0x0040, 0xA730, 0, false);
    sq->vr = dcm::vr::SQ;
    ASSERT_TRUE(list.Push(sq));
    auto first = std::make_unique<DCMElemList>();
    ASSERT_TRUE(push(*first, elemOfLength(0x0040, 0xA010, 6, dcm::vr::CS)));
    auto second = std::make_unique<DCMElemList>();
    ASSERT_TRUE(push(*second, elemOfLength(0x0008, 0x0100, 4, dcm::vr::UT)));
    const DCMElemList* firstPtr = first.get();
    const DCMElemList* secondPtr = second.get();
    ASSERT_TRUE(list.AddItem(first));
    ASSERT_TRUE(list.AddItem(second));
    // The list takes ownership of each item list, emptying the caller's pointer.
    EXPECT_EQ(first, nullptr);

    // Group 0040: length element 12, sequence header 8 + list end 8, items
    // (12 + 14 + 16) and (12 + 12 + 16).
    EXPECT_EQ(list.encodedLength(), 12u + 8u + 8u + 42u + 40u);
    EXPECT_EQ(list.explicitExtra(), 4u + 4u);  // SQ itself and the UT in item 2

    auto length = list.Pop();
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(groupLengthValue(*length), 8u + 8u + 42u + 40u);
    auto out = list.Pop();
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(out->hasItems());
    ASSERT_EQ(out->items()->size(), 2u);
    // The items on the popped SQ are the very objects added, in the order added.
    EXPECT_EQ((*out->items())[0].get(), firstPtr);
    EXPECT_EQ((*out->items())[1].get(), secondPtr);
    EXPECT_EQ(list.encodedLength(), 0u);
    EXPECT_EQ(list.explicitExtra(), 0u);
}

TEST(ElemList, PixelDataContributionLeavesOutItemHeaders) {
    DCMElemList list;
    // Pixel data 7FE0,0010 with one fragment item whose list gets its own group length.
    auto pixel = std::make_unique<DCMElem>(0x7FE0, 0x0010, 0, false);
    pixel->vr = dcm::vr::OB;
    ASSERT_TRUE(list.Push(pixel));
    auto fragment = std::make_unique<DCMElemList>();
    ASSERT_TRUE(push(*fragment, elemOfLength(0xFFFE, 0xE000, 10, 0)));
    ASSERT_TRUE(list.AddItem(fragment));
    auto length = list.Pop();
    ASSERT_NE(length, nullptr);
    // Attaching counts every item with its 16 header bytes (pixel header 8,
    // item list end 8, fragment list 12 + 18); only an element's own
    // contribution at push and pop leaves them out for pixel data.
    EXPECT_EQ(groupLengthValue(*length), 8u + 8u + 30u + 16u);
    auto out = list.Pop();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(dcm::implicitBytes(*out), 8u + 30u + 8u);
}

TEST(ElemList, ClearEmptiesAndReopens) {
    DCMElemList list;
    ASSERT_TRUE(push(list, elemOfLength(0x0008, 0x0060, 2)));
    ASSERT_TRUE(push(list, elemOfLength(0x0010, 0x0010, 2)));
    (void)list.Pop();
    // Clear on a sealed list with an element still held returns true, drops everything and reopens
    // it.
    EXPECT_TRUE(list.Clear());
    EXPECT_FALSE(list.sealed());
    EXPECT_EQ(list.encodedLength(), 0u);
    EXPECT_EQ(list.Pop(), nullptr);
    EXPECT_TRUE(push(list, elemOfLength(0x0008, 0x0060, 2)));
}

TEST(ElemList, ThousandsOfGroupsAreFoundAndDrainInOrder) {
    DCMElemList list;
    std::mt19937 rng(3);
    std::vector<uint32_t> tags;
    for (int i = 0; i < 5000; ++i) {
        // Even groups 2 to 6000 and elements 1 to 50, so tags can repeat and many share a group;
        // group 0001 never occurs.
        const auto group = static_cast<uint16_t>(rng() % 3000 * 2 + 2);
        const auto element = static_cast<uint16_t>(rng() % 50 + 1);
        tags.push_back((static_cast<uint32_t>(group) << 16) | element);
        ASSERT_TRUE(push(list, elemOfLength(group, element, 2)));
    }
    for (uint32_t tag : tags) {
        DCMElem* found = list.FindElem(static_cast<uint16_t>(tag >> 16), tag & 0xFFFF);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->tag(), tag);
    }
    EXPECT_EQ(list.FindElem(0x0001, 0x0001), nullptr);

    std::vector<uint32_t> popped = drainTags(list);
    std::vector<uint32_t> expected = tags;
    for (uint32_t tag : tags) {
        expected.push_back(tag & 0xFFFF0000u);  // one group length per group
    }
    std::sort(expected.begin(), expected.end());
    // Only repeated group length tags, element 0000, collapse to one; repeated element tags all
    // stay, since the list keeps duplicates.
    expected.erase(std::unique(expected.begin(), expected.end(),
                               [](uint32_t a, uint32_t b) { return a == b && (a & 0xFFFF) == 0; }),
                   expected.end());
    EXPECT_EQ(popped, expected);
}

// The array-backed heap must give exactly the order of the sift over list
// positions, ties included, on a long mixed run of pushes and pops.
TEST(DCMListHeap, MatchesReferenceSiftOnRandomKeysWithTies) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> keyDist(0, 20);
    using Item = std::pair<int, int>;  // key, push number
    // Compares keys only, so ties are settled by the heap's own moves; ASSERT_EQ on the whole
    // pair, push number included, checks that tie order.
    auto less = [](const Item& a, const Item& b) { return a.first < b.first; };

    dcm::DCMList<Item> heap;
    std::vector<Item> ref;
    auto refPush = [&](Item v) {
        ref.push_back(v);
        size_t n = ref.size() - 1;
        // Sift up passes only a parent with a strictly greater key, so an equal key stays below
        // its parent.
        while (n > 0 && less(ref[n], ref[(n - 1) / 2])) {
            std::swap(ref[n], ref[(n - 1) / 2]);
            n = (n - 1) / 2;
        }
    };
    auto refPop = [&] {
        Item top = ref[0];
        Item last = ref.back();
        ref.pop_back();
        if (ref.empty()) {
            return top;
        }
        // Sift down from a hole at the root: the smaller child, right only if strictly less than
        // left, moves up while strictly less than the old last item, which then fills the final
        // hole.
        size_t a = 0;
        const size_t count = ref.size();
        for (;;) {
            size_t l = 2 * a + 1;
            size_t r = l + 1;
            if (r >= count) {
                if (l < count && less(ref[l], last)) {
                    ref[a] = ref[l];
                    a = l;
                }
                break;
            }
            size_t c = less(ref[r], ref[l]) ? r : l;
            if (!less(ref[c], last)) {
                break;
            }
            ref[a] = ref[c];
            a = c;
        }
        ref[a] = last;
        return top;
    };

    int pushNumber = 0;
    for (int round = 0; round < 2000; ++round) {
        // Keys 0 to 20 give many ties; pops happen on about a third of rounds and never on an
        // empty heap.
        if (ref.empty() || rng() % 3 != 0) {
            const Item v{keyDist(rng), pushNumber++};
            heap.HeapPush(v, less);
            refPush(v);
        } else {
            const Item got = heap.HeapPop(less);
            const Item want = refPop();
            ASSERT_EQ(got, want) << "round " << round;
        }
    }
}

}  // namespace
