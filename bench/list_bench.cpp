// Push N elements into one element list and drain it again, with all
// elements in one group and spread over many groups. Time per element should
// stay nearly flat from N = 1,000 to N = 100,000.
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "dcm/core/elem_list.h"
#include "dcm/core/vr.h"

#include <benchmark/benchmark.h>

namespace {

std::vector<std::unique_ptr<dcm::DCMElem>> makeElements(int64_t n, bool manyGroups) {
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> group(1, 0xFFFF);
    std::uniform_int_distribution<int> element(1, 0xFFFF);
    std::vector<std::unique_ptr<dcm::DCMElem>> elems;
    elems.reserve(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        const auto g = static_cast<uint16_t>(manyGroups ? group(rng) : 0x0010);
        auto e = std::make_unique<dcm::DCMElem>(g, static_cast<uint16_t>(element(rng)), 0, false);
        e->vr = dcm::vr::LO;
        elems.push_back(std::move(e));
    }
    return elems;
}

void pushAndDrain(benchmark::State& state, bool manyGroups) {
    const int64_t n = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        auto elems = makeElements(n, manyGroups);
        dcm::DCMElemList list;
        state.ResumeTiming();
        for (auto& e : elems) {
            if (!list.Push(e)) {
                state.SkipWithError("push refused");
                return;
            }
        }
        // Each popped element is destroyed at once, as an encoder or Clear does.
        int64_t popped = 0;
        while (auto e = list.Pop()) {
            benchmark::DoNotOptimize(e->tag());
            ++popped;
        }
        benchmark::DoNotOptimize(popped);
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["ns_per_elem"] =
        benchmark::Counter(static_cast<double>(state.iterations() * n),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ListOneGroup(benchmark::State& state) {
    pushAndDrain(state, false);
}
void BM_ListManyGroups(benchmark::State& state) {
    pushAndDrain(state, true);
}

BENCHMARK(BM_ListOneGroup)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListManyGroups)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
