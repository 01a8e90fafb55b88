#include "testing/list_dump.h"

#include <cstdio>
#include <memory>

namespace codec_testing {
namespace {

std::string Hex64(uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

std::string TagText(const dcm::DCMElem& e) {
    char buf[10];
    std::snprintf(buf, sizeof buf, "%04x,%04x", e.group, e.element);
    return buf;
}

// Drains the list (group lengths dropped), calls visit on each element, then pushes them back.
template <typename Visit>
void ForEachElement(dcm::DCMElemList& list, Visit&& visit) {
    std::vector<std::unique_ptr<dcm::DCMElem>> drained;
    while (auto e = list.Pop()) {
        if (e->element == 0 && !e->hasItems()) {
            continue;  // made by the list for this drain
        }
        drained.push_back(std::move(e));
    }
    for (auto& e : drained) {
        visit(*e);
    }
    for (auto& e : drained) {
        (void)list.Push(e);
    }
}

void Dump(dcm::DCMElemList& list, int depth, bool dedup, std::vector<std::string>& out) {
    bool first = true;
    uint32_t lastTag = 0;
    ForEachElement(list, [&](dcm::DCMElem& e) {
        if (dedup && !first && e.tag() == lastTag) {
            return;
        }
        first = false;
        lastTag = e.tag();
        const std::string prefix = std::to_string(depth) + " " + TagText(e);
        if (e.hasItems() || e.value() == nullptr) {
            out.push_back(prefix + " SQ");
            if (e.hasItems()) {
                for (auto& item : *e.items()) {
                    out.push_back(std::to_string(depth + 1) + " ITEM");
                    Dump(*item, depth + 2, dedup, out);
                }
            }
            return;
        }
        std::size_t n = e.length;
        while (n > 0 && (e.value()[n - 1] == 0 || e.value()[n - 1] == ' ')) {
            --n;
        }
        out.push_back(prefix + " " + std::to_string(e.length) + " " + Hex64(Fnv1a64(e.value(), n)));
    });
}

}  // namespace

uint64_t Fnv1a64(const uint8_t* data, std::size_t size, uint64_t seed) {
    uint64_t h = seed;
    for (std::size_t i = 0; i < size; ++i) {
        h ^= data[i];
        h *= 0x100000001B3ull;
    }
    return h;
}

std::vector<std::string> DumpList(dcm::DCMElemList& list, bool firstOfDuplicates) {
    std::vector<std::string> out;
    Dump(list, 0, firstOfDuplicates, out);
    return out;
}

std::string DumpHash(const std::vector<std::string>& lines) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (const std::string& line : lines) {
        h = Fnv1a64(reinterpret_cast<const uint8_t*>(line.data()), line.size(), h);
        const uint8_t nl = '\n';
        h = Fnv1a64(&nl, 1, h);
    }
    return Hex64(h);
}

std::size_t CountNodes(dcm::DCMElemList& list) {
    std::size_t n = 0;
    ForEachElement(list, [&](dcm::DCMElem& e) {
        ++n;
        if (e.hasItems()) {
            for (auto& item : *e.items()) {
                n += 1 + CountNodes(*item);
            }
        }
    });
    return n;
}

}  // namespace codec_testing
