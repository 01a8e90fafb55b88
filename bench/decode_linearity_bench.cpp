// Decoding must stay linear in the file size on the shapes that hurt naive readers:
// many tiny elements, many empty items, sequences nested at the depth bound, a huge
// declared length at the end, and thousands of pixel-data fragments. Each shape is
// built in memory at 1x, 10x and 100x; "ns_per_byte" must stay flat across the three.
//   decode_linearity_bench --benchmark_counters_tabular=true
#include <cstdint>
#include <string>
#include <vector>

#include "dcm/dcm_api.h"

#include <benchmark/benchmark.h>

namespace {

class Bytes {
public:
    void u16(uint16_t v) {
        data.push_back(static_cast<uint8_t>(v));
        data.push_back(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v) {
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v >> 16));
    }
    void text(const std::string& s) { data.insert(data.end(), s.begin(), s.end()); }
    // Explicit VR little endian, short-length form (AE..US and the like).
    void shortElement(uint16_t group, uint16_t element, const char* vr, const std::string& value) {
        u16(group);
        u16(element);
        text(vr);
        u16(static_cast<uint16_t>(value.size()));
        text(value);
    }
    // Explicit VR little endian, long-length form (OB, SQ, UN, UT...).
    void longHeader(uint16_t group, uint16_t element, const char* vr, uint32_t length) {
        u16(group);
        u16(element);
        text(vr);
        u16(0);
        u32(length);
    }
    void tag(uint16_t group, uint16_t element, uint32_t length) {
        u16(group);
        u16(element);
        u32(length);
    }
    std::vector<uint8_t> data;
};

constexpr uint32_t kUndefined = 0xFFFFFFFFU;

// Preamble, "DICM" and a meta group naming explicit VR little endian.
Bytes fileStart() {
    Bytes meta;
    meta.shortElement(0x0002, 0x0010, "UI", std::string("1.2.840.10008.1.2.1") + '\0');
    Bytes file;
    file.data.assign(128, 0);
    file.text("DICM");
    file.shortElement(0x0002, 0x0000, "UL", std::string(4, '\0'));
    const auto length = static_cast<uint32_t>(meta.data.size());
    for (int i = 0; i < 4; ++i) {
        file.data[file.data.size() - 4 + static_cast<size_t>(i)] =
            static_cast<uint8_t>(length >> (8 * i));
    }
    file.data.insert(file.data.end(), meta.data.begin(), meta.data.end());
    file.shortElement(0x0008, 0x0016, "UI", std::string("1.2.840.10008.5.1.4.1.1.88.11") + '\0');
    return file;
}

std::vector<uint8_t> manyTinyElements(int scale) {
    Bytes file = fileStart();
    const int count = 2000 * scale;
    for (int i = 0; i < count; ++i) {
        // Private groups so that tags stay ascending.
        file.shortElement(static_cast<uint16_t>(0x0009 + 2 * (i / 0xF000)),
                          static_cast<uint16_t>(0x1000 + i % 0xF000), "LO", "AB");
    }
    return file.data;
}

std::vector<uint8_t> manyEmptyItems(int scale) {
    Bytes file = fileStart();
    file.longHeader(0x0040, 0xA730, "SQ", kUndefined);
    for (int i = 0; i < 2000 * scale; ++i) {
        file.tag(0xFFFE, 0xE000, 0);
    }
    file.tag(0xFFFE, 0xE0DD, 0);
    return file.data;
}

// Sibling sequences, each nested a little below the decoder's bound of 512 levels.
std::vector<uint8_t> deepNesting(int scale) {
    constexpr int kDepth = 500;
    Bytes file = fileStart();
    for (int s = 0; s < scale; ++s) {
        file.longHeader(0x0040, 0xA730, "SQ", kUndefined);
        for (int level = 0; level < kDepth; ++level) {
            file.tag(0xFFFE, 0xE000, kUndefined);
            file.longHeader(0x0040, 0xA730, "SQ", kUndefined);
        }
        for (int level = 0; level < kDepth; ++level) {
            file.tag(0xFFFE, 0xE0DD, 0);
            file.tag(0xFFFE, 0xE00D, 0);
        }
        file.tag(0xFFFE, 0xE0DD, 0);
    }
    return file.data;
}

// Valid text elements, then one element that declares nearly 4 GiB: the read must stop
// at the check, not allocate or scan past the end.
std::vector<uint8_t> hugeDeclaredLength(int scale) {
    Bytes file = fileStart();
    const std::string value(64, 'x');
    for (int i = 0; i < 500 * scale; ++i) {
        file.shortElement(static_cast<uint16_t>(0x0009 + 2 * (i / 0xF000)),
                          static_cast<uint16_t>(0x1000 + i % 0xF000), "LT", value);
    }
    file.longHeader(0x7FE0, 0x0010, "OB", 0xFFFFFFF0U);
    file.text("short");
    return file.data;
}

std::vector<uint8_t> manyFragments(int scale) {
    Bytes file = fileStart();
    file.longHeader(0x7FE0, 0x0010, "OB", kUndefined);
    file.tag(0xFFFE, 0xE000, 0);  // empty offset table
    for (int i = 0; i < 2000 * scale; ++i) {
        file.tag(0xFFFE, 0xE000, 2);
        file.u16(0xABCD);
    }
    file.tag(0xFFFE, 0xE0DD, 0);
    return file.data;
}

int lookup(int /*group*/, int /*element*/, VRCode* vr, char* name) {
    if (vr != nullptr) {
        *vr = 0;
    }
    if (name != nullptr) {
        name[0] = '\0';
    }
    return 1;
}

template <std::vector<uint8_t> (*Make)(int)>
void BM_Decode(benchmark::State& state) {
    (void)DCM_SetLookupCallback(&lookup);
    const std::vector<uint8_t> bytes = Make(static_cast<int>(state.range(0)));
    DCMStatus status = 0;
    for (auto _ : state) {
        DCMHandle list{DCM_KIND_NONE, nullptr};
        status = DCM_ReadMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), &list);
        if (list.object != nullptr) {
            (void)DCM_DestroyElemList(&list);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.counters["status"] = status;
    state.counters["ns_per_byte"] = benchmark::Counter(
        static_cast<double>(bytes.size()) * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK_TEMPLATE(BM_Decode, manyTinyElements)->Arg(1)->Arg(10)->Arg(100);
BENCHMARK_TEMPLATE(BM_Decode, manyEmptyItems)->Arg(1)->Arg(10)->Arg(100);
BENCHMARK_TEMPLATE(BM_Decode, deepNesting)->Arg(1)->Arg(10)->Arg(100);
BENCHMARK_TEMPLATE(BM_Decode, hugeDeclaredLength)->Arg(1)->Arg(10)->Arg(100);
BENCHMARK_TEMPLATE(BM_Decode, manyFragments)->Arg(1)->Arg(10)->Arg(100);

}  // namespace

BENCHMARK_MAIN();
