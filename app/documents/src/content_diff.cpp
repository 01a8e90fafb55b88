#include "documents/content_diff.h"

#include <algorithm>

namespace tarvex::documents {

namespace {

using Kind = ContentChange::Kind;

// Lists longer than this are matched by place, not by a full alignment (which costs their
// product in time and memory).
constexpr std::size_t kMaxAlignment = 4'000'000;

bool sameItem(const OutlineEntry& a, const OutlineEntry& b) {
    return a.valueType == b.valueType && a.name == b.name;
}

// Pairs of matched children (index in older, index in newer), in order: a longest common
// subsequence by sameItem.
std::vector<std::pair<std::size_t, std::size_t>> align(const std::vector<OutlineEntry>& a,
                                                       const std::vector<OutlineEntry>& b) {
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    const std::size_t n = a.size();
    const std::size_t m = b.size();
    if (n * m > kMaxAlignment) {
        for (std::size_t i = 0; i < std::min(n, m); ++i) {
            if (sameItem(a[i], b[i])) {
                pairs.emplace_back(i, i);
            }
        }
        return pairs;
    }
    // lengths[i][j]: the longest match of a[i..] and b[j..].
    std::vector<uint32_t> lengths((n + 1) * (m + 1), 0);
    auto at = [m, &lengths](std::size_t i, std::size_t j) -> uint32_t& { return lengths[i * (m + 1) + j]; };
    for (std::size_t i = n; i-- > 0;) {
        for (std::size_t j = m; j-- > 0;) {
            at(i, j) = sameItem(a[i], b[j]) ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
        }
    }
    for (std::size_t i = 0, j = 0; i < n && j < m;) {
        if (sameItem(a[i], b[j]) && at(i, j) == at(i + 1, j + 1) + 1) {
            pairs.emplace_back(i++, j++);
        } else if (at(i + 1, j) >= at(i, j + 1)) {
            ++i;
        } else {
            ++j;
        }
    }
    return pairs;
}

void compare(const OutlineEntry& older, const OutlineEntry& newer, std::vector<ContentChange>& out) {
    if (older.value != newer.value || older.relationship != newer.relationship) {
        out.push_back({Kind::Changed, older.path, newer.path, older.label(), newer.label()});
    }
    const auto pairs = align(older.children, newer.children);
    std::size_t i = 0;
    std::size_t j = 0;
    auto flushUntil = [&](std::size_t oi, std::size_t nj) {
        for (; i < oi; ++i) {
            const OutlineEntry& gone = older.children[i];
            out.push_back({Kind::Removed, gone.path, "", gone.label(), ""});
        }
        for (; j < nj; ++j) {
            const OutlineEntry& added = newer.children[j];
            out.push_back({Kind::Added, "", added.path, "", added.label()});
        }
    };
    for (const auto& [oi, nj] : pairs) {
        flushUntil(oi, nj);
        compare(older.children[oi], newer.children[nj], out);
        i = oi + 1;
        j = nj + 1;
    }
    flushUntil(older.children.size(), newer.children.size());
}

}  // namespace

std::vector<ContentChange> compareOutlines(const ContentOutline& older, const ContentOutline& newer) {
    std::vector<ContentChange> changes;
    if (!sameItem(older.root, newer.root)) {
        // Different documents altogether: the root itself changed.
        changes.push_back({Kind::Changed, older.root.path, newer.root.path, older.root.label(),
                           newer.root.label()});
    }
    compare(older.root, newer.root, changes);
    return changes;
}

}  // namespace tarvex::documents
