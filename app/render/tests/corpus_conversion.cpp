/*
 * Lists the corpus SR files, loads the dictionary once per process, and runs a DICOM file through
 * the toolkit's reader and the XML converter. convertReport sets the given lookup callback on the
 * toolkit before each read. unnamedLookup keeps the bundled lookup's VR but blanks the name.
 */
#include "corpus_conversion.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>

#include <gtest/gtest.h>

#include "dictdb/dcm_dict_fun.h"
#include "dictdb/lookup_callback.h"
#include "testsupport/shared_dir.h"
#include "xmlconv/xml_converter.h"

namespace tarvex::render::testing {

namespace fs = std::filesystem;

fs::path corpusSrFolder() {
    return tarvex::testing::sharedDir() / "corpus" / "sr";
}

std::vector<std::string> corpusSrFiles() {
    std::vector<std::string> files;
    std::error_code ec;
    // The error_code overload makes a missing folder yield no entries instead of throwing. The
    // extension test is case-sensitive, so a ".DCM" file is skipped.
    for (const auto& entry : fs::directory_iterator(corpusSrFolder(), ec)) {
        if (entry.is_regular_file() && entry.path().extension() == ".dcm") {
            files.push_back(entry.path().filename().string());
        }
    }
    // Directory order is unspecified, so sorting keeps the test order and test names stable from
    // run to run.
    std::sort(files.begin(), files.end());
    return files;
}

bool loadBundledDictionary() {
    // The static runs the lambda once, thread-safely. A failed load is cached too, so later calls
    // return false without retrying.
    static const bool loaded = [] {
        dictdb::CDCMDictFun::CreateDictionary();
        return dictdb::CDCMDictFun::GetDictionary()->LoadDictionary(
                   TARVEX_SOURCE_DIR "/data/dicom-dictionary.txt") == 1;
    }();
    return loaded;
}

int unnamedLookup(int group, int element, VRCode* vr, char* name) {
    const int found = dictdb::DictLookupCallback(group, element, vr, name);
    if (name != nullptr) {
        // Only the name is cleared; the VR and the return value stay as the bundled lookup gave
        // them.
        name[0] = '\0';
    }
    return found;
}

bool convertReport(const fs::path& dicom, const std::string& xmlPath, DCMLookupCallback lookup) {
    EXPECT_EQ(DCM_SetLookupCallback(lookup), 0);
    DCMHandle list{DCM_KIND_NONE, nullptr};
    // A failed read can still leave a partial list, which is freed here.
    if (DCM_ReadFile(dicom.c_str(), &list) != 0) {
        if (list.object != nullptr) {
            (void)DCM_DestroyElemList(&list);  // a file that ends early: not compared
        }
        return false;
    }
    std::array<char, DCMXMLCONV_MESSAGE_ROOM> messages{};
    const int status =
        DCMXMLConv_ListToFileSized(&list, xmlPath.c_str(), messages.data(), messages.size(), 2);
    (void)DCM_DestroyElemList(&list);
    EXPECT_EQ(status, 0) << messages.data();
    return true;
}

RenderLimits corpusRenderLimits() {
    RenderLimits limits;
    limits.timeLimit = std::chrono::minutes(10);
    return limits;
}

std::string testNameOf(const std::string& fileName) {
    std::string name;
    for (const char c : fileName) {
        // The cast avoids undefined behaviour for bytes above 127. For example, "ct-dose.dcm"
        // becomes "ct_dose_dcm".
        name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
    }
    return name;
}

}  // namespace tarvex::render::testing
