// Reads one DICOM file N times through DCM_ReadFile and destroys each list, then prints the
// mean time of one read + destroy. With N = 1 it is a whole-command benchmark subject (see
// read_bench.sh, which times it beside cat, DCMTK and GDCM).
//
// Usage: read_file_bench FILE [N]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "dcm/dcm_api.h"

namespace {

// Explicit-VR inputs need no dictionary; implicit ones read every VR as unknown.
int UnknownVR(int /*group*/, int /*element*/, VRCode* vr, char* name) {
    *vr = static_cast<VRCode>(('U' << 8) | 'N');
    if (name != nullptr) {
        name[0] = '\0';
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [N]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 2 ? std::atoi(argv[2]) : 1;
    if (DCM_SetLookupCallback(&UnknownVR) != 0) {
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) {
        DCMHandle list{DCM_KIND_NONE, nullptr};
        const DCMStatus status = DCM_ReadFile(argv[1], &list);
        if (status != 0) {
            std::fprintf(stderr, "%s: status %d\n", argv[1], status);
            if (list.object != nullptr) {
                (void)DCM_DestroyElemList(&list);
            }
            return 1;
        }
        (void)DCM_DestroyElemList(&list);
    }
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    if (runs > 1) {
        std::printf("%s: %.3f ms per read + destroy (%d runs)\n", argv[1], took.count() / runs,
                    runs);
    }
    return 0;
}
