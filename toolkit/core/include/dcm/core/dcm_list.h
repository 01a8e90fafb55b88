// The toolkit's list container: values of one type with positional access
// and a binary min-heap over the positions.
//
// Values live in one contiguous array, so a heap step reaches a position
// directly. The heap moves values between slots exactly as a sift over
// positions 0..count-1 does: position 0 is the top, the children of p are
// 2p+1 and 2p+2. Both comparisons are strict, so equal keys are never
// swapped; the order in which equal keys come out follows from that (the
// element list makes no keys equal: equal tags are told apart by push order).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace dcm {

template <typename T>
class DCMList {
public:
    [[nodiscard]] uint32_t Count() const noexcept { return static_cast<uint32_t>(values_.size()); }
    [[nodiscard]] bool Empty() const noexcept { return values_.empty(); }

    // New value at the tail. Throws std::bad_alloc (the list is unchanged then).
    void Append(T value) { values_.push_back(std::move(value)); }

    // The value at a position (readable and replaceable in place), or nullptr
    // when the position is not below the count.
    [[nodiscard]] T* Get(uint32_t position) noexcept {
        return position < values_.size() ? &values_[position] : nullptr;
    }
    [[nodiscard]] const T* Get(uint32_t position) const noexcept {
        return position < values_.size() ? &values_[position] : nullptr;
    }

    // Removes the slot at a position; what the value points to is not freed
    // unless T owns it. false when the position is not below the count.
    bool Remove(uint32_t position) noexcept {
        if (position >= values_.size()) {
            return false;
        }
        values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(position));
        return true;
    }

    // Removes every value.
    void RemoveAll() noexcept { values_.clear(); }

    // Makes room so that the next `extra` appends or pushes cannot fail.
    // Grows geometrically, so reserving before every push stays cheap.
    void Reserve(uint32_t extra) {
        const size_t wanted = values_.size() + extra;
        if (wanted > values_.capacity()) {
            values_.reserve(std::max({wanted, 2 * values_.capacity(), size_t{4}}));
        }
    }

    // Appends, then sifts up while less(value, parent).
    template <typename Less>
    void HeapPush(T value, Less less) {
        values_.push_back(std::move(value));
        size_t n = values_.size() - 1;
        while (n > 0) {
            const size_t parent = (n - 1) / 2;
            if (!less(values_[n], values_[parent])) {
                break;
            }
            std::swap(values_[n], values_[parent]);
            n = parent;
        }
    }

    // Takes the top of a non-empty heap: the last value is taken out and
    // sifted down from the top.
    template <typename Less>
    T HeapPop(Less less) {
        T top = std::move(values_[0]);
        if (values_.size() == 1) {
            values_.pop_back();
            return top;
        }
        T last = std::move(values_.back());
        values_.pop_back();
        const size_t count = values_.size();
        size_t a = 0;
        for (;;) {
            const size_t l = 2 * a + 1;
            const size_t r = 2 * a + 2;
            if (2 * l + 1 < count) {
                // The grandchildren sit side by side; fetch them while comparing.
                __builtin_prefetch(&values_[2 * l + 1]);
            }
            if (r >= count) {
                if (l < count && less(values_[l], last)) {
                    values_[a] = std::move(values_[l]);
                    a = l;
                }
                break;
            }
            const size_t child = less(values_[r], values_[l]) ? r : l;
            if (!less(values_[child], last)) {
                break;
            }
            values_[a] = std::move(values_[child]);
            a = child;
        }
        values_[a] = std::move(last);
        return top;
    }

    // Direct access for walks in position order.
    [[nodiscard]] auto begin() noexcept { return values_.begin(); }
    [[nodiscard]] auto end() noexcept { return values_.end(); }
    [[nodiscard]] auto begin() const noexcept { return values_.begin(); }
    [[nodiscard]] auto end() const noexcept { return values_.end(); }

private:
    std::vector<T> values_;
};

}  // namespace dcm
