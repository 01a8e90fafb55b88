#include "dcm/core/elem_list.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "dcm/core/vr.h"

namespace dcm {
namespace {

constexpr uint32_t kGroupLengthBytes = 12;  // 8 bytes of header, 4 of value
constexpr uint32_t kItemHeaderBytes = 16;   // item tag + length, delimitation tag + length
constexpr uint32_t kItemListBytes = 8;      // sequence delimitation
constexpr uint16_t kPixelGroup = 0x7FE0;
constexpr uint16_t kPixelElement = 0x0010;
// Up to this many groups a list finds its groups by a linear search.
constexpr uint32_t kLinearGroups = 8;

bool groupLess(const DCMGroupSlot& a, const DCMGroupSlot& b) noexcept {
    return a.group < b.group;
}

// Group numbers are mostly even and clustered; mixing spreads them.
size_t slotOf(uint16_t group, size_t mask) noexcept {
    const uint32_t mix = static_cast<uint32_t>(group) * 0x9E3779B1u;
    return static_cast<size_t>(mix ^ (mix >> 16)) & mask;
}

// The explicit-VR extra bytes of an element's items.
uint32_t itemsExplicitExtra(const DCMElem& e) noexcept {
    uint32_t bytes = 0;
    if (const ItemList* items = e.items()) {
        for (const auto& item : *items) {
            if (item) {
                bytes += item->explicitExtra();
            }
        }
    }
    return bytes;
}

}  // namespace

uint32_t implicitBytes(const DCMElem& e) noexcept {
    uint32_t bytes = 8 + e.length + (e.length % 2);
    if (const ItemList* items = e.items()) {
        const bool pixel = e.group == kPixelGroup && e.element == kPixelElement;
        for (const auto& item : *items) {
            if (item) {
                bytes += item->encodedLength() + (pixel ? 0 : kItemHeaderBytes);
            }
        }
        bytes += kItemListBytes;
    }
    return bytes;
}

uint32_t explicitBytes(const DCMElem& e) noexcept {
    return (isLongFormVR(e.vr) ? 4 : 0) + itemsExplicitExtra(e);
}

DCMGroupList* DCMGroupIndex::Find(uint16_t group) const noexcept {
    if (entries_.empty()) {
        return nullptr;
    }
    const size_t mask = entries_.size() - 1;
    for (size_t i = slotOf(group, mask);; i = (i + 1) & mask) {
        const Entry& e = entries_[i];
        if (e.list == nullptr) {
            return nullptr;
        }
        if (e.group == group) {
            return e.list;
        }
    }
}

void DCMGroupIndex::Insert(uint16_t group, DCMGroupList* list) {
    if ((used_ + 1) * 2 > entries_.size()) {
        Rehash(entries_.empty() ? 8 : entries_.size() * 2);
    }
    const size_t mask = entries_.size() - 1;
    size_t i = slotOf(group, mask);
    while (entries_[i].list != nullptr && entries_[i].group != group) {
        i = (i + 1) & mask;
    }
    if (entries_[i].list == nullptr) {
        ++used_;
    }
    entries_[i] = Entry{group, list};
}

void DCMGroupIndex::Clear() noexcept {
    entries_.clear();
    entries_.shrink_to_fit();
    used_ = 0;
}

void DCMGroupIndex::Rehash(size_t capacity) {
    std::vector<Entry> old = std::exchange(entries_, std::vector<Entry>(capacity));
    const size_t mask = capacity - 1;
    for (const Entry& e : old) {
        if (e.list != nullptr) {
            size_t i = slotOf(e.group, mask);
            while (entries_[i].list != nullptr) {
                i = (i + 1) & mask;
            }
            entries_[i] = e;
        }
    }
}

DCMElemList::DCMElemList() = default;

DCMGroupList* DCMElemList::FindGroup(uint16_t group) const noexcept {
    if (!groupIndex_.Empty()) {
        return groupIndex_.Find(group);
    }
    for (const auto& g : pushOrder_) {
        if (g->group == group) {
            return g.get();
        }
    }
    return nullptr;
}

void DCMElemList::IndexGroup(DCMGroupList* group) {
    if (!groupIndex_.Empty()) {
        groupIndex_.Insert(group->group, group);
        return;
    }
    if (pushOrder_.Count() <= kLinearGroups) {
        return;
    }
    // The first time past the limit: every group so far, built aside so that
    // running out of memory leaves the linear search in use.
    DCMGroupIndex built;
    for (const auto& g : pushOrder_) {
        built.Insert(g->group, g.get());
    }
    groupIndex_ = std::move(built);
}

// Members own every group and through them every element and item.
DCMElemList::~DCMElemList() = default;

bool DCMElemList::Push(std::unique_ptr<DCMElem>& elem) {
    if (sealed_ || !elem) {
        return false;
    }
    if (elem->length == kUndefinedLength) {
        elem->length = 0;
    }
    if (elem->element == 0) {
        // Group lengths are made fresh on every drain; an incoming one is dropped.
        elem.reset();
        return true;
    }

    DCMGroupList* group = nullptr;
    std::unique_ptr<DCMGroupList> created;
    if (currentGroup_ != nullptr && currentGroup_->group == elem->group) {
        group = currentGroup_;
    } else {
        group = FindGroup(elem->group);
    }
    try {
        if (group == nullptr) {
            created = std::make_unique<DCMGroupList>(elem->group);
            pushOrder_.Reserve(1);
            group = created.get();
        }
        group->elements.Reserve(1);
        if (created) {
            pushOrder_.Append(std::move(created));  // cannot fail after Reserve
            try {
                IndexGroup(group);
            } catch (const std::bad_alloc&) {
                pushOrder_.Remove(pushOrder_.Count() - 1);  // frees the new group
                throw;
            }
            encodedLength_ += kGroupLengthBytes;
        }
    } catch (const std::bad_alloc&) {
        return false;  // refused: the caller keeps the element
    }
    currentGroup_ = group;

    const uint32_t implicit = implicitBytes(*elem);
    const uint32_t longForm = isLongFormVR(elem->vr) ? 4 : 0;
    encodedLength_ += implicit;
    explicitExtra_ += longForm + itemsExplicitExtra(*elem);
    group->encodedLength += implicit;
    group->explicitExtra += longForm;
    lastElement_ = elem.get();
    const uint64_t key = elemKey(elem->tag(), group->pushes++);
    group->elements.HeapPush(DCMElemSlot{key, std::move(elem)}, elemLess);
    return true;
}

bool DCMElemList::AddItem(std::unique_ptr<DCMElemList>& item) {
    if (sealed_ || lastElement_ == nullptr || !item) {
        return false;
    }
    const bool first = !lastElement_->hasItems();
    try {
        ItemList& items = lastElement_->ensureItems();
        if (items.size() == items.capacity()) {
            items.reserve(std::max<size_t>(4, 2 * items.capacity()));
        }
    } catch (const std::bad_alloc&) {
        if (first) {
            lastElement_->clearItems();
        }
        return false;
    }
    if (first) {
        currentGroup_->encodedLength += kItemListBytes;
        encodedLength_ += kItemListBytes;
    }
    const uint32_t itemBytes = item->encodedLength() + kItemHeaderBytes;
    currentGroup_->encodedLength += itemBytes;
    encodedLength_ += itemBytes;
    explicitExtra_ += item->explicitExtra();
    lastElement_->items()->push_back(std::move(item));
    return true;
}

bool DCMElemList::Seal() {
    drainGroup_.reset();
    groupHeap_.Reserve(pushOrder_.Count());
    uint32_t moved = 0;
    for (auto& group : pushOrder_) {
        const uint16_t number = group->group;
        groupHeap_.HeapPush(DCMGroupSlot{number, std::move(group)}, groupLess);
        ++moved;
    }
    pushOrder_.RemoveAll();
    groupIndex_.Clear();
    sealed_ = moved > 0;
    return sealed_;
}

std::unique_ptr<DCMElem> DCMElemList::Pop() {
    if (!sealed_ && !Seal()) {
        return nullptr;
    }
    for (;;) {
        if (drainGroup_) {
            if (!drainGroup_->elements.Empty()) {
                std::unique_ptr<DCMElem> e = drainGroup_->elements.HeapPop(elemLess).elem;
                if (const DCMElemSlot* next = drainGroup_->elements.Get(0)) {
                    // The next Pop reads that element; start fetching it now.
                    __builtin_prefetch(next->elem.get());
                }
                encodedLength_ -= implicitBytes(*e);
                explicitExtra_ -= explicitBytes(*e);
                return e;
            }
            drainGroup_.reset();
            continue;
        }
        if (groupHeap_.Empty()) {
            sealed_ = false;
            currentGroup_ = nullptr;
            lastElement_ = nullptr;
            return nullptr;
        }
        // Made before the group leaves the heap, so running out of memory
        // here leaves the list as it was.
        auto length = std::make_unique<DCMElem>(groupHeap_.Get(0)->group, 0, 4, true);
        length->vr = vr::UL;
        drainGroup_ = groupHeap_.HeapPop(groupLess).list;
        if (const DCMGroupSlot* next = groupHeap_.Get(0)) {
            __builtin_prefetch(next->list.get());
        }
        encodedLength_ -= kGroupLengthBytes;
        const uint32_t value =
            drainGroup_->encodedLength + (explicitGroupLengths_ ? drainGroup_->explicitExtra : 0);
        std::memcpy(length->value(), &value, sizeof value);  // machine byte order
        drainGroup_->lengthElement = length.get();
        return length;
    }
}

bool DCMElemList::Clear() {
    while (Pop() != nullptr) {
    }
    currentGroup_ = nullptr;
    lastElement_ = nullptr;
    return true;
}

size_t DCMElemList::ElemCount() const noexcept {
    size_t count = drainGroup_ ? drainGroup_->elements.Count() : 0;
    for (const DCMGroupSlot& slot : groupHeap_) {
        count += slot.list->elements.Count();
    }
    for (const auto& group : pushOrder_) {
        count += group->elements.Count();
    }
    return count;
}

DCMElem* DCMElemList::FindElem(uint16_t group, uint16_t element) noexcept {
    if (sealed_) {
        return nullptr;
    }
    const DCMGroupList* found = FindGroup(group);
    if (found == nullptr) {
        return nullptr;
    }
    for (const DCMElemSlot& slot : found->elements) {
        if (slot.elem->element == element) {
            return slot.elem.get();
        }
    }
    return nullptr;
}

}  // namespace dcm
