/*
 * Works out which fragments of encapsulated pixel data belong to each frame. build records each
 * data fragment's item offset in m_starts. It then tries, in order, the Extended Offset Table, the
 * Basic Offset Table held in fragment 0, the single-frame case, the one-fragment-per-frame case,
 * and finally a scan using looksLikeFrameStart. The table readers use fragmentAt to turn offsets
 * into fragment indices, and they give up on any offset that misses a fragment start or does not
 * increase. A frame whose range stays empty counts as not found.
 */
#include "fragment_frames.h"

#include <algorithm>

#include "byte_order.h"

namespace tarvex::imaging {

namespace {

constexpr uint32_t kExtendedOffsetTable = tagOf(0x7FE0, 0x0001);
constexpr uint32_t kExtendedOffsetTableLengths = tagOf(0x7FE0, 0x0002);
// Added to each fragment's size when build counts item offsets, so every offset includes the
// headers of the items before it.
constexpr uint64_t kItemHeader = 8;

}  // namespace

bool looksLikeFrameStart(std::span<const uint8_t> fragment, Encoding encoding) {
    const auto startsWith = [&](std::initializer_list<uint8_t> bytes) {
        return fragment.size() >= bytes.size() &&
               std::equal(bytes.begin(), bytes.end(), fragment.begin());
    };
    switch (encoding) {
        case Encoding::Jpeg:
        case Encoding::JpegLs:
            return startsWith({0xFF, 0xD8});
        case Encoding::Jpeg2000:
        case Encoding::HighThroughputJpeg2000:
            return startsWith({0xFF, 0x4F, 0xFF, 0x51}) ||
                   startsWith({0x00, 0x00, 0x00, 0x0C, 'j', 'P', ' ', ' '});
        case Encoding::Rle: {
            // A segment count of 1 to 15 whose first segment starts right after the header.
            if (fragment.size() < 64) {
                return false;
            }
            // Both words are little endian: first the segment count, then the first segment's
            // offset, which must equal the 64-byte header size.
            const uint32_t segments = loadLe32(fragment.data());
            return segments >= 1 && segments <= 15 && loadLe32(fragment.data() + 4) == 64;
        }
        case Encoding::Native:
            // Uncompressed fragments carry no marker, so every fragment passes.
            return true;
    }
    return false;
}

bool FragmentFrames::fragmentAt(uint64_t offset, uint32_t& index) const {
    // The search starts at index 1 because m_starts[0] belongs to the offset table and stays 0.
    // Example: data fragments of 100, 50 and 20 bytes give starts 0, 108 and 166, so offset 108
    // maps to fragment 2 and offset 100 matches nothing.
    auto at = std::lower_bound(m_starts.begin() + 1, m_starts.end(), offset);
    if (at == m_starts.end() || *at != offset) {
        return false;
    }
    index = static_cast<uint32_t>(at - m_starts.begin());
    return true;
}

bool FragmentFrames::fromExtendedTable(const Element& pixelData, const DataSet& dataSet,
                                       uint32_t frames) {
    std::optional<Element> table = dataSet.find(kExtendedOffsetTable);
    std::optional<Element> lengths = dataSet.find(kExtendedOffsetTableLengths);
    // Needs both elements, eight bytes per frame in the table, and a lengths element of the same
    // size; the lengths themselves are never read.
    if (!table || !lengths || table->bytes().size() < uint64_t{frames} * 8 ||
        lengths->bytes().size() != table->bytes().size()) {
        return false;
    }
    std::vector<FragmentRange> ranges(frames);
    for (uint32_t f = 0; f < frames; ++f) {
        const uint64_t offset = load64(table->bytes().data() + 8 * f, table->bigEndian());
        uint32_t index = 0;
        // Offsets must land on a fragment start and strictly increase, so frames never share
        // fragments or come out of order.
        if (!fragmentAt(offset, index) || (f > 0 && index <= ranges[f - 1].first)) {
            return false;
        }
        ranges[f] = {index, index + 1};
    }
    // A frame takes every fragment up to the next frame's first.
    for (uint32_t f = 0; f < frames; ++f) {
        ranges[f].end =
            f + 1 < frames ? ranges[f + 1].first : static_cast<uint32_t>(pixelData.fragmentCount());
    }
    m_ranges = std::move(ranges);
    return true;
}

bool FragmentFrames::fromBasicTable(const Element& pixelData, uint32_t frames) {
    std::span<const uint8_t> table = pixelData.fragment(0);
    // An empty Basic Offset Table fails here, which sends build on to its fallbacks.
    if (table.size() < uint64_t{frames} * 4) {
        return false;
    }
    std::vector<FragmentRange> ranges(frames);
    for (uint32_t f = 0; f < frames; ++f) {
        // Offset tables of encapsulated data are always little endian.
        const uint32_t offset = loadLe32(table.data() + 4 * f);
        uint32_t index = 0;
        if (!fragmentAt(offset, index) || (f > 0 && index <= ranges[f - 1].first)) {
            return false;
        }
        ranges[f].first = index;
    }
    for (uint32_t f = 0; f < frames; ++f) {
        // Example: offsets 0 and 166 with four fragments give frame 0 the fragments 1 and 2, and
        // frame 1 fragment 3 alone.
        ranges[f].end =
            f + 1 < frames ? ranges[f + 1].first : static_cast<uint32_t>(pixelData.fragmentCount());
    }
    m_ranges = std::move(ranges);
    return true;
}

void FragmentFrames::fromScan(const Element& pixelData, uint32_t frames, Encoding encoding) {
    const uint32_t count = static_cast<uint32_t>(pixelData.fragmentCount());
    std::vector<uint32_t> starts;
    // The scan begins after the offset table and stops once it has one start per sought frame;
    // fragments before the first match belong to no frame.
    for (uint32_t i = 1; i < count && starts.size() < frames; ++i) {
        if (looksLikeFrameStart(pixelData.fragment(i), encoding)) {
            starts.push_back(i);
        }
    }
    for (std::size_t f = 0; f < starts.size(); ++f) {
        // Frames with no match keep the empty range that build gave them.
        m_ranges[f] = {starts[f], f + 1 < starts.size() ? starts[f + 1] : count};
    }
}

uint32_t FragmentFrames::available() const noexcept {
    uint32_t found = 0;
    // Stops at the first empty range, so one gap hides every later frame, even ones that were
    // found.
    while (found < m_ranges.size() && m_ranges[found].end > m_ranges[found].first) {
        ++found;
    }
    return found;
}

void FragmentFrames::build(const Element& pixelData, const DataSet& dataSet, uint32_t declared,
                           Encoding encoding) {
    m_ranges.clear();
    m_problem.clear();
    const uint32_t count = static_cast<uint32_t>(pixelData.fragmentCount());
    // Fragment 0 is the offset table, so fewer than two fragments means there is no frame data at
    // all.
    if (count < 2) {
        m_problem = "the encapsulated pixel data holds no fragments";
        return;
    }
    // Example: 10 declared frames in 3 data fragments give 3 ranges, so frames 4 to 10 can never
    // be available.
    const uint32_t frames = std::min(declared, count - 1);
    m_ranges.assign(frames, {});
    m_starts.assign(count, 0);
    uint64_t position = 0;
    for (uint32_t i = 1; i < count; ++i) {
        m_starts[i] = position;
        position += kItemHeader + pixelData.fragment(i).size();
    }
    if (fromExtendedTable(pixelData, dataSet, frames) || fromBasicTable(pixelData, frames)) {
        return;
    }
    // A single frame without a usable table takes every data fragment.
    if (declared == 1) {
        m_ranges[0] = {1, count};
        return;
    }
    // Compared against declared, not the capped count, so one fragment per frame is assumed only
    // when the counts match exactly.
    if (count - 1 == declared) {
        for (uint32_t f = 0; f < frames; ++f) {
            m_ranges[f] = {f + 1, f + 2};
        }
        return;
    }
    // Last resort; it may find fewer frames than it was asked for.
    fromScan(pixelData, frames, encoding);
}

}  // namespace tarvex::imaging
