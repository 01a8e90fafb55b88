// A report fixture (data/make_reports.py) in a scratch folder of its own, beside copies of the
// corpus images the fixtures refer to, as a user keeps a study. The corpus tests skip with a
// message when ../shared is absent and fail when it is there without an image they need.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "testsupport/scratch_dir.h"

namespace tarvex::reportimages::testing {

namespace fs = std::filesystem;

inline fs::path reportFixture(const std::string& name) {
    return fs::path(REPORTIMAGES_TEST_DATA) / name;
}

inline fs::path corpusImages() {
    return fs::path(TARVEX_SHARED_DIR) / "corpus" / "images";
}

inline bool haveCorpus() {
    return fs::exists(corpusImages());
}

// The corpus images the fixtures name.
inline constexpr const char* kCorpusImages[] = {
    "fo-dicom__CT1_J2KI.dcm",
    "pydicom-data__MR2_J2KI.dcm",
    "fo-dicom__multiframe.dcm",
    "pydicom-data__emri_small_RLE.dcm",
};

inline const std::string kCtUid = "1.3.6.1.4.1.5962.1.1.1.1.3.20040826185059.5457";
inline const std::string kMrUid = "1.3.6.1.4.1.5962.1.1.5.1.3.20040826185059.5457";
inline const std::string kMultiframeUid = "1.2.826.0.1.3680043.10.296.637753540600535678";
inline const std::string kEmriUid =
    "1.2.826.0.1.3680043.2.1143.6455556726214900995651753669640998622";
inline const std::string kNowhereUid = "2.25.300000000000000000000000000000404";

// scratch/study/REPORT and scratch/study/images/<corpus copies>.
class ReportFolder {
public:
    explicit ReportFolder(const std::string& report) {
        study = scratch.path() / "study";
        fs::create_directories(study / "images");
        fs::copy_file(reportFixture(report), study / report);
        reportPath = (study / report).string();
        for (const char* name : kCorpusImages) {
            const fs::path from = corpusImages() / name;
            if (!fs::exists(from)) {
                ADD_FAILURE() << "the corpus lacks " << from;
                continue;
            }
            fs::copy_file(from, study / "images" / name);
        }
    }

    tarvex::testing::ScratchDir scratch;
    fs::path study;
    std::string reportPath;
};

}  // namespace tarvex::reportimages::testing
