// Files written with our file meta information and encoder are read by an
// independent toolkit (DCMTK's dcmdump): no warnings, and the same data set
// values as the original file shows.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "roundtrip_test_support.h"
#include "testing/run_program.h"
#include "testsupport/scratch_dir.h"

namespace dcm {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::CaptureStream;
using testing::CorpusFiles;
using testing::EncodeInKind;
using testing::ScopedBundledLookup;

using codec_testing::FindProgram;
using codec_testing::RunResult;

RunResult RunDcmdump(const std::string& dcmdump, const fs::path& file, const fs::path& work) {
    return codec_testing::RunProgram(dcmdump, {file.string()}, work);
}

// A value of 16-bit numbers as the reader showed it, in the form it takes
// for any of the VRs an implicit-VR reader may choose for it (US, SS or OW by
// its own rules: the standard leaves Pixel Representation dependent and LUT
// elements open): the first words as unsigned numbers. Other values stay as
// they are.
std::string SixteenBitWords(const std::string& vrText, const std::string& value) {
    // The reader's own names for the undecided choices: "xs" US or SS, "lt"
    // US, SS or OW (shown as words in hex), "ox" OB or OW.
    const bool hex = vrText == "OW" || vrText == "ox" || vrText == "lt";
    if (!hex && vrText != "US" && vrText != "SS" && vrText != "xs" && vrText != "lt") {
        return value;
    }
    // Both forms show at least this many values before the reader cuts a long value short.
    constexpr int kShown = 8;
    std::string out;
    std::istringstream words(value);
    std::string word;
    for (int i = 0; i < kShown && std::getline(words, word, '\\'); ++i) {
        if (word.empty() || word.find("...") != std::string::npos ||
            word.find_first_not_of("-0123456789abcdefABCDEF") != std::string::npos) {
            break;
        }
        size_t used = 0;
        const long number = std::stol(word, &used, hex ? 16 : 10);
        if (used != word.size()) {
            return value;
        }
        out += std::to_string(static_cast<uint16_t>(number)) + "\\";
    }
    return out;
}

// The data-set lines of a dump, reduced to nesting, tag, VR and value: group
// lengths, delimiters and the length comments are left out.
//
// Where either file is in implicit VR (readVRs false), the reader takes VRs
// from its own dictionary, so private elements (with what they hold) and
// pixel data (OB or OW) may be shown differently: they are left out there;
// their bytes are compared by the round-trip test.
std::string DataSetLines(const std::string& dump, bool readVRs) {
    std::string lines;
    std::istringstream in(dump);
    std::string line;
    bool inDataSet = false;
    size_t skipBelow = std::string::npos;  // indentation of a left-out element
    while (std::getline(in, line)) {
        if (line.rfind("# Dicom-Data-Set", 0) == 0) {
            inDataSet = true;
            continue;
        }
        // "  (gggg,eeee) VR value   # length, VM name"
        const size_t indent = line.find_first_not_of(' ');
        const size_t comment = line.rfind(" #");
        if (!inDataSet || indent == std::string::npos || comment == std::string::npos ||
            line.size() < indent + 16 || line[indent] != '(' || line[indent + 10] != ')') {
            continue;
        }
        if (skipBelow != std::string::npos) {
            if (indent > skipBelow) {
                continue;
            }
            skipBelow = std::string::npos;
        }
        const std::string group = line.substr(indent + 1, 4);
        const std::string element = line.substr(indent + 6, 4);
        const std::string vrText = line.substr(indent + 12, 2);
        if (element == "0000" || (group == "fffe" && element != "e000")) {
            continue;
        }
        const bool isPrivate = (std::stoi(group, nullptr, 16) & 1) != 0;
        if (!readVRs && (isPrivate || (group == "7fe0" && element == "0010"))) {
            skipBelow = indent;
            continue;
        }
        std::string value =
            comment > indent + 15 ? line.substr(indent + 15, comment - (indent + 15)) : "";
        value.erase(value.find_last_not_of(' ') + 1);
        // Sequences and items: the framing and the counts (group lengths count
        // as elements, and this encoder writes one in every group) are left out.
        for (const char* framing : {"(Sequence with ", "(Item with "}) {
            if (value.rfind(framing, 0) == 0) {
                value = framing;
            }
        }
        if (group == "fffe") {
            const size_t count = value.find(" #=");
            value = value.substr(0, count);
        }
        if (!readVRs) {
            value = SixteenBitWords(vrText, value);
        }
        lines += line.substr(0, indent) + group + "," + element + " " + (readVRs ? vrText : "") +
                 " " + value + "\n";
    }
    return lines;
}

// The code for the meta information of a file in a kind.
int CodeFor(TransferSyntaxKind kind) {
    switch (kind) {
        case TS_IMPLICIT_LE:
            return 3;
        case TS_EXPLICIT_LE:
            return 4;
        default:
            return 5;
    }
}

// The codes of the encapsulated syntaxes that have one.
int EncapsulatedCode(std::string_view uid) {
    if (uid == "1.2.840.10008.1.2.5") {
        return 6;
    }
    if (uid == "1.2.840.10008.1.2.4.50") {
        return 7;
    }
    if (uid == "1.2.840.10008.1.2.4.51") {
        return 8;
    }
    if (uid == "1.2.840.10008.1.2.4.57") {
        return 11;
    }
    if (uid == "1.2.840.10008.1.2.4.70") {
        return 12;
    }
    return 0;
}

// A DICOM file: preamble, "DICM", the meta group from BuildFileMetaInformation
// in explicit VR little endian, then the data set in the chosen kind.
Bytes WriteDicomFile(DCMElemList& dataSet, int code, TransferSyntaxKind kind) {
    DCMAssociation a;
    DCMElemList meta;
    EXPECT_TRUE(a.BuildFileMetaInformation(dataSet, meta, code));
    CaptureStream out;
    const std::vector<uint8_t> preamble(128, 0);
    out.WriteBytes(preamble.data(), 128);
    out.WriteBytes(reinterpret_cast<const uint8_t*>("DICM"), 4);
    EXPECT_TRUE(a.EncodeExplicitLE(&meta, out));
    EXPECT_TRUE(EncodeInKind(a, kind, dataSet, out));
    return out.Take();
}

TEST(RoundTripDcmdump, WrittenFilesReadCleanlyWithTheSameValues) {
    const std::string dcmdump = FindProgram("dcmdump");
    if (dcmdump.empty()) {
        GTEST_SKIP() << "dcmdump is not installed";
    }
    const auto files = CorpusFiles();
    if (files.empty()) {
        GTEST_SKIP() << "corpus not found under " << testing::CorpusDir();
    }
    tarvex::testing::ScratchDir work;
    ASSERT_FALSE(work.path().empty());
    ScopedBundledLookup lookup;
    int compared = 0;
    for (const auto& path : files) {
        SCOPED_TRACE(path.string());
        const RunResult original = RunDcmdump(dcmdump, path, work.path());
        if (original.status != 0 || !original.err.empty()) {
            continue;  // the peer itself has something to say about this file
        }
        DCMAssociation reader;
        auto probe = reader.ReadFile(path.c_str());
        if (!probe) {
            continue;
        }
        const DCMElem* syntax = probe->FindElem(0x0002, 0x0010);
        if (syntax == nullptr || syntax->value() == nullptr) {
            continue;
        }
        const std::string_view uid =
            TransferSyntaxUidFromValue(std::span<const uint8_t>(syntax->value(), syntax->length));
        // The kinds to write in: values are written as stored, so a file keeps
        // the byte order it was read in; encapsulated pixel data needs its own syntax.
        std::vector<std::pair<int, TransferSyntaxKind>> targets;
        if (uid == "1.2.840.10008.1.2" || uid == "1.2.840.10008.1.2.1" ||
            uid == "1.2.840.10008.1.2.1.99") {
            targets = {{CodeFor(TS_IMPLICIT_LE), TS_IMPLICIT_LE},
                       {CodeFor(TS_EXPLICIT_LE), TS_EXPLICIT_LE}};
        } else if (uid == "1.2.840.10008.1.2.2") {
            targets = {{CodeFor(TS_EXPLICIT_BE), TS_EXPLICIT_BE}};
        } else if (const int code = EncapsulatedCode(uid); code != 0) {
            targets = {{code, TS_EXPLICIT_LE}};
        }
        for (const auto& [code, kind] : targets) {
            SCOPED_TRACE("code " + std::to_string(code));
            auto dataSet = reader.ReadFile(path.c_str());
            ASSERT_TRUE(dataSet);
            const Bytes bytes = WriteDicomFile(*dataSet, code, kind);
            const fs::path written = work.path() / "written.dcm";
            {
                std::ofstream out(written, std::ios::binary);
                out.write(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<std::streamsize>(bytes.size()));
            }
            const RunResult ours = RunDcmdump(dcmdump, written, work.path());
            EXPECT_EQ(ours.status, 0);
            EXPECT_EQ(ours.err, "");
            const bool readVRs = kind != TS_IMPLICIT_LE && uid != "1.2.840.10008.1.2";
            EXPECT_EQ(DataSetLines(ours.out, readVRs), DataSetLines(original.out, readVRs));
            ++compared;
        }
    }
    EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace dcm
