// A readable description of a decoded list for unit tests: one line per element, two spaces of
// indent per nesting level, "tag VR length hex-of-value"; sequences as "tag VR SQ" followed by
// "- item" lines. Group lengths are left out. The list ends as it was.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dcm/core/elem_list.h"
#include "dcm/core/vr.h"

namespace codec_testing {

// Bytes as lower-case hex, two digits each: how a described value is written.
inline std::string Hex(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        char h[3];
        std::snprintf(h, sizeof h, "%02x", c);
        out += h;
    }
    return out;
}

inline void DescribeInto(dcm::DCMElemList& list, const std::string& indent,
                         std::vector<std::string>& out) {
    std::vector<std::unique_ptr<dcm::DCMElem>> drained;
    while (auto e = list.Pop()) {
        if (e->element != 0 || e->hasItems()) {
            drained.push_back(std::move(e));
        }
    }
    for (auto& e : drained) {
        char head[32];
        char a = 0;
        char b = 0;
        dcm::DCMSplitVRCode(e->vr, a, b);
        std::snprintf(head, sizeof head, "%04x,%04x %c%c", e->group, e->element, a ? a : '-',
                      b ? b : '-');
        std::string line = indent + head;
        if (e->hasItems() || e->value() == nullptr) {
            out.push_back(line + " SQ");
            if (e->hasItems()) {
                for (auto& item : *e->items()) {
                    out.push_back(indent + "- item");
                    DescribeInto(*item, indent + "  ", out);
                }
            }
            continue;
        }
        line += ' ';  // appends only: g++ 12 at -O3 warns falsely about " " + string
        line += std::to_string(e->length);
        line += ' ';
        line += Hex(std::string_view(reinterpret_cast<const char*>(e->value()), e->length));
        out.push_back(line);
    }
    for (auto& e : drained) {
        (void)list.Push(e);
    }
}

inline std::vector<std::string> Describe(dcm::DCMElemList& list) {
    std::vector<std::string> out;
    DescribeInto(list, "", out);
    return out;
}

}  // namespace codec_testing
