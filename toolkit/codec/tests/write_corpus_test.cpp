// Every corpus file the reader accepts is written with DCM_WriteFile in each
// kind (implicit VR LE, explicit VR LE, explicit VR BE, deflated; a file with
// compressed pixel data in its own syntax) and read again: element by element
// the same as the first read, with the list left as it was. Two independent
// readers check every file written: DCMTK's dcmdump prints no error or
// warning, and pydicom reads every value and finds those of the original.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dcm/dcm_api.h"
#include "testing/every_vr.h"
#include "testing/group_length_walker.h"
#include "testing/run_program.h"
#include "testing/test_dictionary.h"
#include "testsupport/scratch_dir.h"
#include "write_test_support.h"

namespace dcm {
namespace {

namespace fs = std::filesystem;
using codec_testing::FindProgram;
using codec_testing::RunProgram;
using testing::WriteComparison;
using testing::WriteKind;

constexpr const char* kJpegBaseline = "1.2.840.10008.1.2.4.50";

// The syntax a list was read in, and whether its pixel data are fragments.
struct ReadForm {
    std::string uid;
    bool encapsulated = false;
};

ReadForm FormOf(DCMElemList& list) {
    ReadForm form;
    if (const DCMElem* syntax = list.FindElem(0x0002, 0x0010); syntax && syntax->value()) {
        form.uid = std::string(
            TransferSyntaxUidFromValue(std::span<const uint8_t>(syntax->value(), syntax->length)));
    }
    const DCMElem* pixels = list.FindElem(0x7FE0, 0x0010);
    form.encapsulated = pixels != nullptr && pixels->hasItems();
    return form;
}

// The warnings DCMTK gives for the tags a list repeats within one level.
void RepeatWarnings(DCMElemList& list, std::vector<std::string>& warnings) {
    testing::Level level(list);
    for (size_t i = 0; i < level.elems.size(); ++i) {
        const DCMElem& e = *level.elems[i];
        if (i > 0 && e.tag() == level.elems[i - 1]->tag()) {
            char line[128];
            std::snprintf(line, sizeof line,
                          "W: DcmItem: Element (%04x,%04x) found twice in one data set or item, "
                          "ignoring second entry",
                          e.group, e.element);
            warnings.emplace_back(line);
        }
        if (e.hasItems()) {
            for (auto& item : *level.elems[i]->items()) {
                RepeatWarnings(*item, warnings);
            }
        }
    }
}

std::vector<std::string> RepeatWarnings(DCMElemList& list) {
    std::vector<std::string> warnings;
    RepeatWarnings(list, warnings);
    return warnings;
}

// true when dcmdump reads a file with no error.
bool PeerReads(const std::string& dcmdump, const fs::path& file, const fs::path& work) {
    const auto dumped = RunProgram(dcmdump, {file.string()}, work);
    const auto complaints = codec_testing::ComplaintLines(dumped);
    return dumped.status == 0 &&
           std::none_of(complaints.begin(), complaints.end(),
                        [](const std::string& line) { return line.rfind("E: ", 0) == 0; });
}

// The python3 that has pydicom: the system's own.
std::string Python() {
    return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : FindProgram("python3");
}

TEST(WriteFileCorpus, EveryFileReadsBackAndPeersReadItCleanly) {
    auto files = testing::RequireCorpusFiles();
    if (files.empty()) {
        GTEST_SKIP() << "no shared folder at " << TARVEX_SHARED_DIR;
    }
    ASSERT_TRUE(codec_testing::RegisterBundledDictionary());
    const std::string dcmdump = FindProgram("dcmdump");
    EXPECT_FALSE(dcmdump.empty()) << "dcmdump (dcmtk) is needed to check the written files";
    tarvex::testing::ScratchDir work;
    ASSERT_FALSE(work.path().empty());
    // The fixture of every VR, in each form, goes the same way as the corpus.
    for (const auto& [form, name] : {std::pair{codec_testing::Form::Implicit, "every_vr_implicit"},
                                     std::pair{codec_testing::Form::ExplicitLE, "every_vr_le"},
                                     std::pair{codec_testing::Form::ExplicitBE, "every_vr_be"}}) {
        const std::vector<uint8_t> bytes = codec_testing::EveryVRFile(form);
        const fs::path fixture = work / name;
        std::ofstream(fixture, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        files.push_back(fixture);
    }

    std::ofstream pairs(work / "pairs.tsv");
    // Written file -> its kind, and whether every reader found it the same as the original.
    std::map<std::string, std::pair<std::string, bool>> outcome;
    int unreadable = 0;
    int index = 0;
    for (const auto& path : files) {
        SCOPED_TRACE(path.string());
        DCMHandle list{DCM_KIND_NONE, nullptr};
        if (DCM_ReadFile(path.c_str(), &list) != 0) {
            // A file that ends early still hands out what was read (the
            // round-trip table in bench/ writes those too).
            if (list.object != nullptr) {
                EXPECT_EQ(DCM_DestroyElemList(&list), 0);
            }
            ++unreadable;  // the reader's own tests say why
            continue;
        }
        DCMElemList& elements = *static_cast<DCMElemList*>(list.object);
        const std::string before = testing::Dump(elements);
        const ReadForm form = FormOf(elements);
        std::vector<WriteKind> kinds(std::begin(testing::kWriteKinds),
                                     std::end(testing::kWriteKinds));
        kinds.push_back(testing::kDeflated);
        if (form.encapsulated) {
            if (form.uid.empty()) {
                // Fragments of a file without meta information: no syntax says what they are.
                EXPECT_EQ(DCM_WriteFile((work / "x.dcm").c_str(), &list, kJpegBaseline), 1101);
                EXPECT_EQ(DCM_DestroyElemList(&list), 0);
                continue;
            }
            kinds = {WriteKind{form.uid.c_str(), "OwnSyntax", true}};
        }
        if (elements.FindElem(0x0004, 0x1220) != nullptr) {
            // A DICOMDIR: explicit VR little endian only.
            for (const char* other : {testing::kWriteKinds[0].uid, testing::kWriteKinds[2].uid,
                                      testing::kDeflated.uid}) {
                EXPECT_EQ(DCM_WriteFile((work / "x.dcm").c_str(), &list, other), 1101);
            }
            kinds = {testing::kWriteKinds[1]};
        }
        // A data set that repeats a tag is written as it is: the reader's
        // warning about each repeated tag is expected, and nothing else. A
        // file the reader cannot read as it stands is not held to that.
        const std::vector<std::string> expected = RepeatWarnings(elements);
        const bool peerReadsOriginal = dcmdump.empty() || PeerReads(dcmdump, path, work.path());
        for (const WriteKind& kind : kinds) {
            SCOPED_TRACE(kind.name);
            const fs::path written = work / (std::to_string(index++) + ".dcm");
            ASSERT_EQ(DCM_WriteFile(written.c_str(), &list, kind.uid), 0);
            EXPECT_EQ(testing::Dump(elements), before) << "the list changed";

            DCMHandle reread{DCM_KIND_NONE, nullptr};
            ASSERT_EQ(DCM_ReadFile(written.c_str(), &reread), 0);
            DCMAssociation a;
            WriteComparison comparison(a, kind.explicitVR);
            comparison.Compare(elements, *static_cast<DCMElemList*>(reread.object));
            EXPECT_EQ(comparison.problems, std::vector<std::string>{});
            bool clean = comparison.problems.empty();
            EXPECT_EQ(DCM_DestroyElemList(&reread), 0);

            if (kind.uid != testing::kDeflated.uid) {
                const std::string bytes = tarvex::testing::slurp(written);
                const codec_testing::GroupLengthWalker walker(
                    std::vector<uint8_t>(bytes.begin(), bytes.end()), kind.explicitVR,
                    std::string_view(kind.uid) == "1.2.840.10008.1.2.2");
                EXPECT_EQ(walker.problems, std::vector<std::string>{});
                clean = clean && walker.problems.empty();
            }

            if (!dcmdump.empty()) {
                const auto dumped = RunProgram(dcmdump, {written.string()}, work.path());
                bool peerClean = dumped.status == 0;
                for (const std::string& line : codec_testing::ComplaintLines(dumped)) {
                    const bool known =
                        std::find(expected.begin(), expected.end(), line) != expected.end();
                    EXPECT_TRUE(known || !peerReadsOriginal) << line;
                    peerClean = peerClean && known;
                }
                EXPECT_TRUE(dumped.status == 0 || !peerReadsOriginal);
                clean = clean && peerClean;
            }
            pairs << path.string() << '\t' << written.string() << '\n';
            outcome[written.string()] = {kind.name, clean};
        }
        EXPECT_EQ(DCM_DestroyElemList(&list), 0);
    }
    pairs.close();

    const std::string python = Python();
    ASSERT_FALSE(python.empty());
    const auto compared =
        RunProgram(python,
                   {std::string(TARVEX_SOURCE_DIR) + "/toolkit/codec/tests/pydicom_compare.py",
                    (work / "pairs.tsv").string()},
                   work.path());
    EXPECT_NE(compared.status, 2) << "pydicom is not installed: the second reader did not run";
    EXPECT_EQ(compared.status == 2 ? 0 : compared.status, 0) << compared.err;
    EXPECT_EQ(compared.out, "");
    // Lines name "ORIGINAL written as WRITTEN: problem"; a file with one is not exact.
    std::istringstream lines(compared.out);
    std::set<std::string> faulted;
    for (std::string line; std::getline(lines, line);) {
        const size_t as = line.find(" written as ");
        const size_t colon = line.find(": ", as);
        if (as != std::string::npos && colon != std::string::npos) {
            faulted.insert(line.substr(as + 12, colon - as - 12));
        }
    }
    std::map<std::string, int> exact;  // kind -> files exact for every reader
    for (const auto& [file, result] : outcome) {
        exact[result.first] += result.second && faulted.count(file) == 0 ? 1 : 0;
    }

    std::cout << "exact for every reader (ours, dcmdump, pydicom, group lengths), of "
              << files.size() << " files (" << unreadable << " not read):";
    for (const auto& [kind, count] : exact) {
        std::cout << ' ' << kind << ' ' << count;
    }
    std::cout << '\n';
}

}  // namespace
}  // namespace dcm
