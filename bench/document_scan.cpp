// The document browser's scan on its own: every document below a folder (or named by a
// DICOMDIR), timed by document_scan_bench.sh beside dcmdump reading the same files.
//
//   document_scan DICTIONARY FOLDER [THREADS]
//
// Prints what was found, so a run that finds nothing is seen at once.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dcm/dcm_api.h"
#include "dictdb/dcm_dict_fun.h"
#include "dictdb/lookup_callback.h"
#include "documents/document_scan.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: document_scan DICTIONARY FOLDER [THREADS]\n");
        return 2;
    }
    tarvex::dictdb::CDCMDictFun::CreateDictionary();
    if (tarvex::dictdb::CDCMDictFun::GetDictionary()->LoadDictionary(argv[1]) != 1) {
        std::fprintf(stderr, "document_scan: cannot load %s\n", argv[1]);
        return 1;
    }
    (void)DCM_SetLookupCallback(&tarvex::dictdb::DictLookupCallback);
    tarvex::documents::ScanLimits limits;
    limits.threads = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 0;
    const tarvex::documents::DocumentList list = tarvex::documents::scanDocuments(argv[2], limits);
    std::size_t problems = 0;
    for (const auto& doc : list.documents) {
        problems += doc.problem.empty() ? 0 : 1;
    }
    std::printf("%zu files, %zu documents, %zu with a problem%s%s\n", list.filesSeen,
                list.documents.size() - problems, problems, list.error.empty() ? "" : ": ",
                list.error.c_str());
    tarvex::dictdb::CDCMDictFun::DestroyDictionary();
    return list.error.empty() ? 0 : 1;
}
