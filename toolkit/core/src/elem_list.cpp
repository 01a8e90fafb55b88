#include "dcm/core/elem_list.h"

#include <cstring>
#include <new>

#include "dcm/core/vr.h"

namespace dcm {
namespace {

constexpr uint32_t kGroupLengthBytes = 12;  // 8 bytes of header, 4 of value
constexpr uint32_t kItemHeaderBytes = 16;   // item tag + length, delimitation tag + length
constexpr uint32_t kItemListBytes = 8;      // sequence delimitation
constexpr uint16_t kPixelGroup = 0x7FE0;
constexpr uint16_t kPixelElement = 0x0010;

bool groupLess(const std::unique_ptr<DCMGroupList>& a,
               const std::unique_ptr<DCMGroupList>& b) noexcept {
    return a->group < b->group;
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
    uint32_t bytes = isLongFormVR(e.vr) ? 4 : 0;
    if (const ItemList* items = e.items()) {
        for (const auto& item : *items) {
            if (item) {
                bytes += item->explicitExtra();
            }
        }
    }
    return bytes;
}

DCMElemList::DCMElemList() = default;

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
    } else if (auto found = groupIndex_.find(elem->group); found != groupIndex_.end()) {
        group = found->second;
    }
    try {
        if (group == nullptr) {
            created = std::make_unique<DCMGroupList>(elem->group);
            pushOrder_.Reserve(1);
            groupIndex_.emplace(elem->group, created.get());
            group = created.get();
        }
        group->elements.Reserve(1);
    } catch (const std::bad_alloc&) {
        if (created) {
            groupIndex_.erase(elem->group);
        }
        return false;  // refused: the caller keeps the element
    }
    if (created) {
        encodedLength_ += kGroupLengthBytes;
        pushOrder_.Append(std::move(created));  // cannot fail after Reserve
    }
    currentGroup_ = group;

    const uint32_t implicit = implicitBytes(*elem);
    encodedLength_ += implicit;
    explicitExtra_ += explicitBytes(*elem);
    group->encodedLength += implicit;
    if (isLongFormVR(elem->vr)) {
        group->explicitExtra += 4;
    }
    lastElement_ = elem.get();
    group->elements.HeapPush(std::move(elem), elemLess);
    return true;
}

bool DCMElemList::AddItem(std::unique_ptr<DCMElemList>& item) {
    if (sealed_ || lastElement_ == nullptr || !item) {
        return false;
    }
    const bool first = !lastElement_->hasItems();
    try {
        lastElement_->ensureItems().reserve(lastElement_->items()->size() + 1);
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
        groupHeap_.HeapPush(std::move(group), groupLess);
        ++moved;
    }
    pushOrder_.RemoveAll();
    groupIndex_.clear();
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
                std::unique_ptr<DCMElem> e = drainGroup_->elements.HeapPop(elemLess);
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
        auto length = std::make_unique<DCMElem>((*groupHeap_.Get(0))->group, 0, 4, true);
        length->vr = vr::UL;
        drainGroup_ = groupHeap_.HeapPop(groupLess);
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

DCMElem* DCMElemList::FindElem(uint16_t group, uint16_t element) noexcept {
    const auto found = groupIndex_.find(group);
    if (found == groupIndex_.end()) {
        return nullptr;
    }
    for (const auto& e : found->second->elements) {
        if (e->element == element) {
            return e.get();
        }
    }
    return nullptr;
}

}  // namespace dcm
