// A walker over the bytes of a written file that checks every group length
// (gggg,0000), at every nesting level, against the bytes its group really
// takes. It reads headers on its own (the toolkit's decoder drops group
// lengths), so it checks the writer independently.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "dcm/core/vr.h"

namespace codec_testing {

class GroupLengthWalker {
public:
    // Walks a whole file (preamble, "DICM", meta group in explicit VR little
    // endian, then the data set in the form given). Not for deflated files.
    GroupLengthWalker(const std::vector<uint8_t>& file, bool explicitVR, bool bigEndian)
        : bytes_(file) {
        size_t at = 132;
        Level(at, bytes_.size(), true, false, true);
        Level(at, bytes_.size(), explicitVR, bigEndian, false);
    }

    std::vector<std::string> problems;

private:
    uint32_t U16(size_t at, bool big) const {
        return big ? (bytes_[at] << 8) | bytes_[at + 1] : bytes_[at] | (bytes_[at + 1] << 8);
    }
    uint32_t U32(size_t at, bool big) const {
        return big ? (U16(at, true) << 16) | U16(at + 2, true)
                   : U16(at, false) | (U16(at + 2, false) << 16);
    }
    void Problem(const char* what, uint32_t group, size_t at) {
        char line[96];
        std::snprintf(line, sizeof line, "%s: group %04X at byte %zu", what, group, at);
        if (problems.size() < 10) {
            problems.emplace_back(line);
        }
    }

    // Walks elements from at up to end (or a delimiter); metaOnly stops at
    // the first group after 0002. Returns with at after what it read.
    void Level(size_t& at, size_t end, bool explicitVR, bool big, bool metaOnly) {
        uint32_t group = 0xFFFFFFFF;
        size_t groupStart = 0;
        uint32_t declared = 0;
        bool haveLength = false;
        auto closeGroup = [&](size_t here) {
            if (haveLength && here - groupStart != declared) {
                Problem("group length differs from the bytes of the group", group, groupStart);
            }
            haveLength = false;
        };
        while (at + 8 <= end) {
            const uint32_t g = U16(at, big);
            const uint32_t e = U16(at + 2, big);
            if (g == 0xFFFE) {
                if (e == 0xE00D || e == 0xE0DD) {
                    closeGroup(at);
                    at += 8;
                    return;
                }
                Problem("item where an element was expected", g, at);
                at = end;
                return;
            }
            if (metaOnly && g != 0x0002) {
                break;
            }
            if (g != group) {
                closeGroup(at);
                group = g;
            }
            size_t header = 8;
            uint32_t length = 0;
            VRCode code = 0;
            if (explicitVR) {
                code = dcm::DCMMakeVRCode(static_cast<char>(bytes_[at + 4]),
                                          static_cast<char>(bytes_[at + 5]));
                if (dcm::isLongFormVR(code)) {
                    header = 12;
                    length = at + 12 <= end ? U32(at + 8, big) : 0;
                } else {
                    length = U16(at + 6, big);
                }
            } else {
                length = U32(at + 4, big);
            }
            if (e == 0x0000) {
                declared = U32(at + header, big);
                haveLength = true;
                at += header + length;
                groupStart = at;
                continue;
            }
            at += header;
            if (length == 0xFFFFFFFF) {
                Items(at, end, explicitVR, big, g == 0x7FE0 && e == 0x0010);
            } else {
                at += length;
            }
        }
        closeGroup(at);
    }

    // Items up to the sequence delimitation; fragments are skipped whole.
    void Items(size_t& at, size_t end, bool explicitVR, bool big, bool fragments) {
        while (at + 8 <= end) {
            const uint32_t e = U16(at + 2, big);
            const uint32_t length = U32(at + 4, big);
            at += 8;
            if (e == 0xE0DD) {
                return;
            }
            if (fragments || length != 0xFFFFFFFF) {
                at += length;
            } else {
                Level(at, end, explicitVR, big, false);
            }
        }
    }

    const std::vector<uint8_t>& bytes_;
};

}  // namespace codec_testing
