// A data set or sequence item: elements go in in any order and come out in
// ascending tag order, each group led by a group length element the list
// makes from what it holds.
//
// Lifecycle: a list is filling from construction (Push, AddItem and FindElem
// work). The first Pop seals it; pushes are refused until Pop has handed out
// everything and unsealed it again. Incoming group lengths (element 0) are
// destroyed on Push, so every drain makes them fresh.
//
// Byte counts: every element adds 8 + its even length in implicit VR (plus
// each item's encoded length + 16, or + 0 for pixel data, and 8 once for an
// item list); long-form VRs add 4 more in explicit VR. Each group adds 12
// for its group length element.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dcm/core/dcm_list.h"
#include "dcm/core/elem.h"

namespace dcm {

// An element in its group's heap, with its order key kept beside it so that
// heap steps compare without following the pointer: the tag in the high half,
// and in the low half how many elements the group had taken before this one.
struct DCMElemSlot {
    uint64_t key;
    std::unique_ptr<DCMElem> elem;
};

[[nodiscard]] constexpr uint64_t elemKey(uint32_t tag, uint32_t pushed) noexcept {
    return (static_cast<uint64_t>(tag) << 32) | pushed;
}

// Tag order (group, then element, unsigned); elements with equal tags come
// out in the order they went in, so a data set that repeats a tag is written
// and shown in its file order, and draining a list and pushing everything
// back keeps that order.
[[nodiscard]] inline bool elemLess(const DCMElemSlot& a, const DCMElemSlot& b) noexcept {
    return a.key < b.key;
}

// One group of a list: a heap of its elements by element number.
struct DCMGroupList {
    explicit DCMGroupList(uint16_t g) : group(g) {}

    DCMList<DCMElemSlot> elements;
    uint16_t group;
    uint32_t encodedLength = 0;        // implicit-VR bytes of the group's elements
    uint32_t explicitExtra = 0;        // 4 for each of its own long-form elements
    uint32_t pushes = 0;               // elements taken so far (orders equal tags)
    DCMElem* lengthElement = nullptr;  // made when the group was taken for popping; not owned
};

// A group in the group heap, with its number beside it.
struct DCMGroupSlot {
    uint16_t group;
    std::unique_ptr<DCMGroupList> list;
};

// Group number -> group, an open-addressing table that stays small for the
// few groups of a sequence item and fast for tens of thousands of groups.
class DCMGroupIndex {
public:
    [[nodiscard]] bool Empty() const noexcept { return used_ == 0; }
    [[nodiscard]] DCMGroupList* Find(uint16_t group) const noexcept;
    // Throws std::bad_alloc (the index is unchanged then).
    void Insert(uint16_t group, DCMGroupList* list);
    void Clear() noexcept;

private:
    struct Entry {
        uint16_t group = 0;
        DCMGroupList* list = nullptr;  // nullptr: free
    };
    void Rehash(size_t capacity);

    std::vector<Entry> entries_;
    size_t used_ = 0;
};

class DCMElemList {
public:
    DCMElemList();
    virtual ~DCMElemList();

    DCMElemList(const DCMElemList&) = delete;
    DCMElemList& operator=(const DCMElemList&) = delete;

    // Attaches an item list to the element pushed last, which then owns it.
    // false (item stays with the caller) when sealed, before any push, or
    // for a null item.
    [[nodiscard]] virtual bool AddItem(std::unique_ptr<DCMElemList>& item);
    // true when the list took the element (or destroyed it as a group
    // length): elem is then empty. false when refused: elem is untouched.
    [[nodiscard]] virtual bool Push(std::unique_ptr<DCMElem>& elem);
    // The next element in tag order (group lengths made first), or nullptr
    // when drained. Throws std::bad_alloc if a group length cannot be made
    // (the list is unchanged then).
    [[nodiscard]] virtual std::unique_ptr<DCMElem> Pop();
    // Pops and destroys every element; the list ends empty and unsealed.
    virtual bool Clear();

    // The element with that tag, without removing it; finds nothing while
    // the list is sealed.
    [[nodiscard]] DCMElem* FindElem(uint16_t group, uint16_t element) noexcept;

    // Calls visit(const DCMElem&) for every element the list still holds, in
    // storage order (not tag order), group lengths left out. Read-only: for
    // views that must not pop.
    template <typename Visit>
    void VisitElems(Visit&& visit) const;
    // How many elements VisitElems would visit.
    [[nodiscard]] size_t ElemCount() const noexcept;

    [[nodiscard]] bool sealed() const noexcept { return sealed_; }
    [[nodiscard]] uint32_t encodedLength() const noexcept { return encodedLength_; }
    [[nodiscard]] uint32_t explicitExtra() const noexcept { return explicitExtra_; }
    // The element pushed last (the target of AddItem), or nullptr.
    [[nodiscard]] DCMElem* lastElement() const noexcept { return lastElement_; }

    // 1: group length values include the group's explicit-VR extra bytes.
    [[nodiscard]] bool explicitGroupLengths() const noexcept { return explicitGroupLengths_; }
    void setExplicitGroupLengths(bool on) noexcept { explicitGroupLengths_ = on; }

private:
    bool Seal();
    // The group with that number while filling, or nullptr.
    [[nodiscard]] DCMGroupList* FindGroup(uint16_t group) const noexcept;
    // Records a new group (already in pushOrder_) in the index once the list
    // has more groups than a linear search handles well. Throws std::bad_alloc.
    void IndexGroup(DCMGroupList* group);

    DCMList<DCMGroupSlot> groupHeap_;
    std::unique_ptr<DCMGroupList> drainGroup_;
    DCMGroupList* currentGroup_ = nullptr;
    DCMElem* lastElement_ = nullptr;
    uint32_t encodedLength_ = 0;
    uint32_t explicitExtra_ = 0;
    bool sealed_ = false;
    // Groups in the order of their first element, until sealing.
    DCMList<std::unique_ptr<DCMGroupList>> pushOrder_;
    // Group number -> its group in pushOrder_ (at most one per number); empty
    // while the few groups of an item are searched in pushOrder_ itself.
    DCMGroupIndex groupIndex_;
    bool explicitGroupLengths_ = false;
};

template <typename Visit>
void DCMElemList::VisitElems(Visit&& visit) const {
    const auto visitGroup = [&visit](const DCMGroupList& group) {
        for (const DCMElemSlot& slot : group.elements) {
            visit(static_cast<const DCMElem&>(*slot.elem));
        }
    };
    if (drainGroup_) {
        visitGroup(*drainGroup_);
    }
    for (const DCMGroupSlot& slot : groupHeap_) {
        visitGroup(*slot.list);
    }
    for (const auto& group : pushOrder_) {
        visitGroup(*group);
    }
}

// Bytes an element takes in implicit VR, items included.
[[nodiscard]] uint32_t implicitBytes(const DCMElem& e) noexcept;
// Extra bytes in explicit VR: 4 for a long-form VR, plus the items' extras.
[[nodiscard]] uint32_t explicitBytes(const DCMElem& e) noexcept;

}  // namespace dcm
