// Reads each file given, writes what was read with DCM_WriteFile in each of
// the three native kinds (implicit VR little endian, explicit VR little
// endian, explicit VR big endian), reads every written file again and
// compares it element by element with the first read. The program behind
// roundtrip_table.py, which adds what dcmdump and pydicom make of the files.
//
//   roundtrip_files DICTIONARY OUT_FOLDER FILE...
//
// A file whose Pixel Data are fragments cannot go into a native kind (the
// writer refuses with 1101); it is written once more in its own syntax, as
// kind "own-syntax".
//
// One line per file and kind on stdout, tab-separated:
//   ORIGINAL  KIND  WRITTEN  READ_STATUS  WRITE_STATUS  RESULT
// RESULT is "exact", "not written", "not read back NNNN" or the first
// difference found. A file read as incomplete (1118) is written as read.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dcm/codec/association.h"
#include "dcm/codec/transfer_syntax.h"
#include "dcm/core/elem_list.h"
#include "dcm/dcm_api.h"
#include "dictdb/dcm_dict_fun.h"
#include "dictdb/lookup_callback.h"
#include "testing/write_comparison.h"

namespace {

struct Kind {
    const char* uid;
    const char* name;
    bool explicitVR;
};

constexpr Kind kKinds[] = {
    {"1.2.840.10008.1.2", "implicit-le", false},
    {"1.2.840.10008.1.2.1", "explicit-le", true},
    {"1.2.840.10008.1.2.2", "explicit-be", true},
};

constexpr DCMStatus kIncomplete = 1118;

// A list handed out by DCM_ReadFile, destroyed when it goes.
struct ReadList {
    DCMHandle handle{DCM_KIND_NONE, nullptr};
    DCMStatus status = 0;
    explicit ReadList(const char* path) : status(DCM_ReadFile(path, &handle)) {}
    ~ReadList() {
        if (handle.object != nullptr) {
            (void)DCM_DestroyElemList(&handle);
        }
    }
    ReadList(const ReadList&) = delete;
    ReadList& operator=(const ReadList&) = delete;
    [[nodiscard]] dcm::DCMElemList* list() const {
        return static_cast<dcm::DCMElemList*>(handle.object);
    }
};

// The transfer syntax a list was read in, when its Pixel Data are fragments.
std::string EncapsulatedSyntax(dcm::DCMElemList& list) {
    const dcm::DCMElem* pixels = list.FindElem(0x7FE0, 0x0010);
    const dcm::DCMElem* syntax = list.FindElem(0x0002, 0x0010);
    if (pixels == nullptr || !pixels->hasItems() || syntax == nullptr ||
        syntax->value() == nullptr) {
        return {};
    }
    return std::string(dcm::TransferSyntaxUidFromValue(
        std::span<const uint8_t>(syntax->value(), syntax->length)));
}

std::string Compare(dcm::DCMElemList& before, const std::string& written, const Kind& kind) {
    const ReadList again(written.c_str());
    if (again.status != 0 || again.list() == nullptr) {
        return "not read back " + std::to_string(again.status);
    }
    dcm::DCMAssociation association;
    dcm::testing::WriteComparison comparison(association, kind.explicitVR);
    comparison.Compare(before, *again.list());
    return comparison.problems.empty() ? "exact" : comparison.problems.front();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: roundtrip_files DICTIONARY OUT_FOLDER FILE...\n");
        return 2;
    }
    tarvex::dictdb::CDCMDictFun::CreateDictionary();
    if (tarvex::dictdb::CDCMDictFun::GetDictionary()->LoadDictionary(argv[1]) != 1) {
        std::fprintf(stderr, "cannot load dictionary %s\n", argv[1]);
        return 1;
    }
    (void)DCM_SetLookupCallback(&tarvex::dictdb::DictLookupCallback);
    const std::filesystem::path out = argv[2];
    std::error_code error;
    std::filesystem::create_directories(out, error);

    for (int arg = 3; arg < argc; ++arg) {
        const char* original = argv[arg];
        const ReadList first(original);
        const bool usable =
            first.list() != nullptr && (first.status == 0 || first.status == kIncomplete);
        const std::string ownSyntax = usable ? EncapsulatedSyntax(*first.list()) : std::string();
        std::vector<Kind> kinds(std::begin(kKinds), std::end(kKinds));
        if (!ownSyntax.empty()) {
            kinds.push_back({ownSyntax.c_str(), "own-syntax", true});
        }
        for (const Kind& kind : kinds) {
            const std::string written =
                (out / (std::to_string(arg - 2) + "-" + kind.name + ".dcm")).string();
            DCMStatus wrote = -1;
            std::string result = "not written";
            if (usable) {
                DCMHandle handle = first.handle;
                wrote = DCM_WriteFile(written.c_str(), &handle, kind.uid);
                if (wrote == 0) {
                    result = Compare(*first.list(), written, kind);
                }
            }
            std::printf("%s\t%s\t%s\t%d\t%d\t%s\n", original, kind.name, written.c_str(),
                        first.status, wrote, result.c_str());
        }
    }
    return 0;
}
