// Decodes every frame of one image file (the stored values, or with --render the 8-bit
// display frames) and prints one line per frame with a checksum (--quiet: nothing, and no
// checksum is computed). A whole-command
// benchmark subject for image_bench.sh, beside DCMTK's dcm2pnm and GDCM's gdcmconv --raw.
//
// Usage: decode_frames [--render] [--quiet] FILE
#include <cstdio>
#include <cstring>
#include <string>

#include "dcm/dcm_api.h"
#include "dictdb/dcm_dict_fun.h"
#include "dictdb/lookup_callback.h"
#include "imaging/image.h"

namespace {

uint64_t fnv1a(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    uint64_t hash = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < size; ++i) {
        hash = (hash ^ bytes[i]) * 0x100000001b3ull;
    }
    return hash;
}

}  // namespace

int main(int argc, char** argv) {
    bool render = false;
    bool quiet = false;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--render") == 0) {
            render = true;
        } else if (std::strcmp(argv[i], "--quiet") == 0) {
            quiet = true;
        } else {
            path = argv[i];
        }
    }
    if (path == nullptr) {
        std::fprintf(stderr, "usage: %s [--render] [--quiet] FILE\n", argv[0]);
        return 2;
    }
    tarvex::dictdb::CDCMDictFun::CreateDictionary();
    (void)tarvex::dictdb::CDCMDictFun::GetDictionary()->LoadDictionary(
        std::string(TARVEX_SOURCE_DIR) + "/data/dicom-dictionary.txt");
    (void)DCM_SetLookupCallback(&tarvex::dictdb::DictLookupCallback);

    using namespace tarvex::imaging;
    Image::Opened opened = Image::openFile(path);
    if (!opened.image) {
        std::fprintf(stderr, "%s: %s\n", path, opened.error.c_str());
        return 1;
    }
    int status = 0;
    for (uint32_t f = 0; f < opened.image->frameCount(); ++f) {
        std::string error;
        uint64_t hash = 0;
        if (render) {
            DisplayFrame frame;
            if (opened.image->renderFrame(f, frame, error) && !quiet) {
                hash = fnv1a(frame.pixels.data(), frame.pixels.size());
            }
        } else {
            StoredFrame frame;
            if (opened.image->decodeFrame(f, frame, error) && !quiet) {
                hash = fnv1a(frame.values.data(), frame.values.size() * sizeof(int32_t));
            }
        }
        if (!error.empty()) {
            std::fprintf(stderr, "%s: frame %u: %s\n", path, f + 1, error.c_str());
            status = 1;
        } else if (!quiet) {
            std::printf("frame %u %016llx\n", f + 1, static_cast<unsigned long long>(hash));
        }
    }
    return status;
}
