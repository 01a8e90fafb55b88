// Which fragments of encapsulated Pixel Data make up each frame.
//
// In order of trust: the Extended Offset Table, the Basic Offset Table, one
// fragment per frame when the counts agree (or all fragments for a single
// frame), and last a scan for fragments that begin the way a frame of the
// codec begins. A table whose offsets do not land on fragment starts is
// ignored rather than followed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "data_set.h"
#include "imaging/image.h"

namespace tarvex::imaging {

struct FragmentRange {
    uint32_t first = 0;  // fragment index (1-based: fragment 0 is the offset table)
    uint32_t end = 0;    // one past the last
};

class FragmentFrames {
public:
    // Builds the frame table. Every frame needs a fragment of its own, so no more frames
    // are looked for than there are fragments; frames that cannot be found get an empty
    // range, and problem() names the reason.
    void build(const Element& pixelData, const DataSet& dataSet, uint32_t frames,
               Encoding encoding);
    // How many frames, from the first, were found.
    [[nodiscard]] uint32_t available() const noexcept;

    [[nodiscard]] bool found(uint32_t frame) const noexcept {
        return frame < m_ranges.size() && m_ranges[frame].end > m_ranges[frame].first;
    }
    [[nodiscard]] const FragmentRange& range(uint32_t frame) const noexcept {
        return m_ranges[frame];
    }
    [[nodiscard]] const std::string& problem() const noexcept { return m_problem; }

private:
    bool fromExtendedTable(const Element& pixelData, const DataSet& dataSet, uint32_t frames);
    bool fromBasicTable(const Element& pixelData, uint32_t frames);
    void fromScan(const Element& pixelData, uint32_t frames, Encoding encoding);
    // Fragment index of each item offset (from the first fragment after the table).
    bool fragmentAt(uint64_t offset, uint32_t& index) const;

    std::vector<uint64_t> m_starts;  // item offset of each fragment, index 1..n
    std::vector<FragmentRange> m_ranges;
    std::string m_problem;
};

// Whether a fragment begins the way a frame of the codec begins.
[[nodiscard]] bool looksLikeFrameStart(std::span<const uint8_t> fragment, Encoding encoding);

}  // namespace tarvex::imaging
