// Lookup and load costs of the viewer dictionary with the bundled text dictionary:
// exact hits, wildcard hits and misses through the lookup callback, the same misses
// as a walk over the whole element map (for comparison), and whole loads of the
// bundled text and of the full Access fixture.
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "dictdb/dcm_dict_fun.h"
#include "dictdb/lookup_callback.h"

#include <benchmark/benchmark.h>
#include <strings.h>

namespace {

using tarvex::dictdb::CDCMDictFun;

const std::string kBundled = std::string(TARVEX_SOURCE_DIR) + "/data/dicom-dictionary.txt";
const std::string kFullMdb = std::string(TARVEX_SHARED_DIR) + "/fixtures/mdb/dict_full.mdb";

struct Tag {
    int group;
    int element;
};

CDCMDictFun* bundled() {
    CDCMDictFun::CreateDictionary();
    CDCMDictFun* dict = CDCMDictFun::GetDictionary();
    if (dict->DcmElems().empty() && dict->LoadDictionary(kBundled) != 1) {
        std::fprintf(stderr, "cannot load %s\n", kBundled.c_str());
    }
    return dict;
}

std::vector<Tag> exactTags() {
    std::vector<Tag> tags;
    for (const auto& [key, entry] : bundled()->DcmElems()) {
        if (entry->Wildcard == 0 && key.size() == 8) {
            const unsigned long number = std::stoul(key, nullptr, 16);
            tags.push_back({static_cast<int>(number >> 16), static_cast<int>(number & 0xFFFF)});
        }
    }
    return tags;
}

const std::vector<Tag> kWildcardTags = {
    {0x6002, 0x3000}, {0x6000, 0x0010}, {0x601E, 0x0011}, {0x5010, 0x3000}, {0x7F20, 0x0010},
    {0x1000, 0x1230}, {0x1010, 0x0042}, {0x0028, 0x0410}, {0x0020, 0x3105}, {0x50FE, 0x2000},
};

// Private and unknown tags, as a data set from a scanner has them.
const std::vector<Tag> kMissTags = {
    {0x0009, 0x0010}, {0x0009, 0x1001}, {0x0019, 0x100A}, {0x0029, 0x1010}, {0x0043, 0x1028},
    {0x2001, 0x105F}, {0x7FE1, 0x1010}, {0x0051, 0x100E}, {0x6001, 0x0010}, {0x0011, 0x0001},
};

void runCallback(benchmark::State& state, const std::vector<Tag>& tags) {
    bundled();
    std::array<char, DCM_NAME_BUFFER_SIZE> name{};
    VRCode vr = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        const Tag& tag = tags[i];
        i = (i + 1 == tags.size()) ? 0 : i + 1;
        benchmark::DoNotOptimize(
            tarvex::dictdb::DictLookupCallback(tag.group, tag.element, &vr, name.data()));
        benchmark::DoNotOptimize(name.data());
    }
}

void BM_CallbackExactHit(benchmark::State& state) {
    runCallback(state, exactTags());
}
BENCHMARK(BM_CallbackExactHit);

void BM_CallbackWildcardHit(benchmark::State& state) {
    runCallback(state, kWildcardTags);
}
BENCHMARK(BM_CallbackWildcardHit);

void BM_CallbackMiss(benchmark::State& state) {
    runCallback(state, kMissTags);
}
BENCHMARK(BM_CallbackMiss);

// A miss found the old way: every entry of the element map visited, the wildcard
// ones masked and compared as text.
void BM_MissByWholeMapWalk(benchmark::State& state) {
    const CDCMDictFun* dict = bundled();
    std::size_t i = 0;
    std::string group, element, maskedGroup, maskedElement;
    for (auto _ : state) {
        const Tag& tag = kMissTags[i];
        i = (i + 1 == kMissTags.size()) ? 0 : i + 1;
        std::array<char, 5> g{};
        std::array<char, 5> e{};
        std::snprintf(g.data(), g.size(), "%04X", static_cast<unsigned>(tag.group));
        std::snprintf(e.data(), e.size(), "%04X", static_cast<unsigned>(tag.element));
        group = g.data();
        element = e.data();
        bool found = dict->DcmElems().count(group + element) != 0;
        for (auto entry = dict->DcmElems().begin(); !found && entry != dict->DcmElems().end();
             ++entry) {
            if (entry->second->Wildcard == 0) {
                continue;
            }
            CDCMDictFun::MaskTag(group, element, entry->second->Wildcard, maskedGroup,
                                 maskedElement);
            found = strcasecmp(entry->second->Group.c_str(), maskedGroup.c_str()) == 0 &&
                    strcasecmp(entry->second->Element.c_str(), maskedElement.c_str()) == 0;
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_MissByWholeMapWalk);

void BM_LoadBundledText(benchmark::State& state) {
    for (auto _ : state) {
        CDCMDictFun dict;
        if (dict.LoadDictionary(kBundled) != 1 || dict.DcmElems().size() < 4000) {
            state.SkipWithError("bundled dictionary did not load");
            break;
        }
    }
}
BENCHMARK(BM_LoadBundledText)->Unit(benchmark::kMillisecond);

void BM_LoadFullAccessDatabase(benchmark::State& state) {
    if (!std::filesystem::exists(kFullMdb)) {
        state.SkipWithError("dict_full.mdb not found (needs the shared fixtures)");
        return;
    }
    for (auto _ : state) {
        CDCMDictFun dict;
        if (dict.LoadDictionary(kFullMdb) != 1 || dict.DcmElems().size() != 4992) {
            state.SkipWithError("dict_full.mdb did not load");
            break;
        }
    }
}
BENCHMARK(BM_LoadFullAccessDatabase)->Unit(benchmark::kMillisecond);

}  // namespace
