// Encoding a decoded data set in each kind: the list is read from a file
// before each iteration (not timed) and consumed by the encoder (timed); and
// the file writer's bytes of the same list in memory (WriteMemory, which
// keeps the list), in explicit VR little and big endian.
//
//   encode_bench [--benchmark_...] ; inputs from $TARVEX_BENCH_INPUTS or
//   /tmp/bench-inputs (make them with bench/make_inputs.py).
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dcm/codec/association.h"

#include <benchmark/benchmark.h>

namespace {

// A stream that counts and drops what is flushed into it.
class NullStream : public dcm::DCMStream {
public:
    int ReadRaw(uint8_t*, uint32_t) override { return -1; }
    int WriteRaw(const uint8_t*, uint32_t size) override {
        written += size;
        return 1;
    }
    uint64_t written = 0;
};

enum class Mode { ImplicitLE, ExplicitLE, ExplicitBE, DataSet, FileLE, FileBE };

void Encode(benchmark::State& state, std::string path, Mode mode) {
    dcm::DCMAssociation association;
    uint64_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<dcm::DCMElemList> list = association.ReadFile(path.c_str());
        if (!list) {
            state.SkipWithError(("cannot read " + path).c_str());
            return;
        }
        NullStream out;
        state.ResumeTiming();
        bool ok = false;
        switch (mode) {
            case Mode::ImplicitLE:
                ok = association.EncodeImplicitLE(list.get(), out);
                break;
            case Mode::ExplicitLE:
                ok = association.EncodeExplicitLE(list.get(), out);
                break;
            case Mode::ExplicitBE:
                ok = association.EncodeExplicitBE(list.get(), out);
                break;
            case Mode::DataSet:
                ok = association.EncodeDataSet(list.get(), out, dcm::TS_EXPLICIT_LE);
                break;
            case Mode::FileLE:
            case Mode::FileBE: {
                std::vector<uint8_t> file;
                ok = association.WriteMemory(*list, mode == Mode::FileLE ? "1.2.840.10008.1.2.1"
                                                                         : "1.2.840.10008.1.2.2",
                                             file) == dcm::Status::Success;
                out.written = file.size();
                break;
            }
        }
        out.Flush();
        state.PauseTiming();
        if (!ok) {
            state.SkipWithError("encoding failed");
            return;
        }
        bytes += out.written;
        list.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

}  // namespace

int main(int argc, char** argv) {
    const char* env = std::getenv("TARVEX_BENCH_INPUTS");
    const std::string dir = env != nullptr ? env : "/tmp/bench-inputs";
    const struct {
        const char* name;
        Mode mode;
    } modes[] = {{"ImplicitLE", Mode::ImplicitLE},
                 {"ExplicitLE", Mode::ExplicitLE},
                 {"ExplicitBE", Mode::ExplicitBE},
                 {"DataSet", Mode::DataSet},
                 {"FileLE", Mode::FileLE},
                 {"FileBE", Mode::FileBE}};
    for (const char* file : {"sr_large.dcm", "img_large.dcm"}) {
        for (const auto& m : modes) {
            benchmark::RegisterBenchmark((std::string("Encode/") + file + "/" + m.name).c_str(),
                                         Encode, dir + "/" + file, m.mode)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
