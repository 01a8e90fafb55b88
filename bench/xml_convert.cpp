// Reads a DICOM file, converts it to XML and saves it, as opening a report
// does: the command the XML benchmarks time. With -v it prints the time of
// each phase (dictionary load, read, convert + save) to stderr.
//
//   xml_convert [-v] DICTIONARY INPUT.dcm OUTPUT.xml
//
// OUTPUT "-" reads the file and stops before converting (the cost of the
// reader alone, for splitting time and memory between reader and converter).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "dcm/dcm_api.h"
#include "dictdb/dcm_dict_fun.h"
#include "dictdb/lookup_callback.h"
#include "xmlconv/xml_converter.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

}  // namespace

int main(int argc, char** argv) {
    int arg = 1;
    const bool verbose = argc > 1 && std::strcmp(argv[1], "-v") == 0;
    arg += verbose ? 1 : 0;
    if (argc - arg != 3) {
        std::fprintf(stderr, "usage: xml_convert [-v] DICTIONARY INPUT.dcm OUTPUT.xml\n");
        return 2;
    }
    auto t = Clock::now();
    tarvex::dictdb::CDCMDictFun::CreateDictionary();
    if (tarvex::dictdb::CDCMDictFun::GetDictionary()->LoadDictionary(argv[arg]) != 1) {
        std::fprintf(stderr, "cannot load dictionary %s\n", argv[arg]);
        return 1;
    }
    (void)DCM_SetLookupCallback(&tarvex::dictdb::DictLookupCallback);
    const double dictMs = msSince(t);

    t = Clock::now();
    DCMHandle list{DCM_KIND_NONE, nullptr};
    const DCMStatus st = DCM_ReadFile(argv[arg + 1], &list);
    if (st != 0) {
        const char* text = "";
        (void)DCM_GetStatusText(st, &text);
        std::fprintf(stderr, "read failed: %s\n", text);
        if (list.object != nullptr) {
            (void)DCM_DestroyElemList(&list);
        }
        return 1;
    }
    const double readMs = msSince(t);

    if (std::strcmp(argv[arg + 2], "-") == 0) {
        if (verbose) {
            std::fprintf(stderr, "dictionary %.1f ms, read %.1f ms\n", dictMs, readMs);
        }
        (void)DCM_DestroyElemList(&list);
        return 0;
    }
    t = Clock::now();
    char messages[DCMXMLCONV_MESSAGE_ROOM] = "";
    const int result = DCMXMLConv_ListToFile(&list, argv[arg + 2], messages, 2);
    const double convertMs = msSince(t);
    if (verbose) {
        std::fprintf(stderr, "dictionary %.1f ms, read %.1f ms, convert+save %.1f ms\n", dictMs,
                     readMs, convertMs);
    }
    if (result != 0 || messages[0] != '\0') {
        std::fprintf(stderr, "%d %s", result, messages);
    }
    (void)DCM_DestroyElemList(&list);
    return result;
}
