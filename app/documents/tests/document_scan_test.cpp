/*
 * Tests the document scanner on fixtures, hand-built files and a shared corpus.
 * readDocumentSummary gives header fields and a problem text per file, readEncapsulatedDocument
 * and encapsulatedDocument give the embedded bytes, contentProblem checks those bytes by kind, and
 * scanDocuments lists a folder or a DICOMDIR. The bundled dictionary is registered as a global
 * environment before any test runs. FolderScanTest builds a fresh scratch tree in SetUp for each
 * test, so one test's files never reach another's.
 */
#include "documents/document_scan.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "dcm/dataset_view.h"
#include "dicom_writer.h"
#include "instances/folder_walk.h"
#include "instances/list_handle.h"
#include "test_data.h"
#include "testsupport/bundled_dictionary.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/shared_dir.h"

namespace tarvex::documents {
namespace {

namespace fs = std::filesystem;
using testing::fixture;
using tarvex::testing::ScratchDir;

// AddGlobalTestEnvironment runs during static initialisation, and gtest owns the environment it is
// given. Its set-up runs before any test, which the implicit-VR fixture needs in order to find its
// sequences.
[[maybe_unused]] const auto* const kDictionary =
    ::testing::AddGlobalTestEnvironment(new tarvex::testing::BundledDictionary);

// One fixture's expected summary: each string is compared whole except problem, which is searched
// for as a fragment.
struct SummaryCase {
    const char* file;
    DocumentKind kind;
    const char* title;
    const char* completion;
    const char* verification;
    std::size_t images;
    const char* problem;  // a part of the problem text, or "" for none
};

class SummaryTest : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(SummaryTest, HeaderFieldsAndProblem) {
    const SummaryCase& c = GetParam();
    const DocumentSummary doc = readDocumentSummary(fixture(c.file).string());
    EXPECT_EQ(doc.kind, c.kind);
    // Every fixture is about the same patient, stored in Latin-1 where the report says so.
    EXPECT_EQ(doc.patientName, "M\xC3\xBCller^J\xC3\xBCrgen");
    EXPECT_EQ(doc.patientId, "P123");
    EXPECT_EQ(doc.studyDate, "20240102");
    EXPECT_EQ(doc.title, c.title);
    EXPECT_EQ(doc.completion, c.completion);
    EXPECT_EQ(doc.verification, c.verification);
    EXPECT_EQ(doc.referencedImages, c.images);
    // An empty expected problem means the summary must report none at all; otherwise only the
    // given fragment is required.
    if (*c.problem == '\0') {
        EXPECT_EQ(doc.problem, "");
    } else {
        EXPECT_NE(doc.problem.find(c.problem), std::string::npos) << doc.problem;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, SummaryTest,
    ::testing::Values(
        // Three distinct images: one is listed in both evidence sequences.
        SummaryCase{"report.dcm", DocumentKind::Report, "Imaging Report", "COMPLETE", "VERIFIED", 3, ""},
        // The Document Title names an encapsulated document before its concept name.
        SummaryCase{"pdf.dcm", DocumentKind::Pdf, "Dose sheet", "", "", 0, ""},
        SummaryCase{"not_pdf.dcm", DocumentKind::Pdf, "Broken", "", "", 0, "holds no PDF"},
        SummaryCase{"cda.dcm", DocumentKind::Cda, "Discharge summary", "", "", 0, ""},
        // Implicit VR: the sequences are found through the dictionary.
        SummaryCase{"kos.dcm", DocumentKind::KeyObjects, "Of Interest", "", "", 2, ""}),
    [](const ::testing::TestParamInfo<SummaryCase>& param) {
        // gtest test names allow only letters, digits and underscores, so the extension is cut:
        // "not_pdf.dcm" becomes "not_pdf".
        std::string name = param.param.file;
        name.erase(name.find('.'));
        return name;
    });

TEST(Summary, PredecessorsAndIdentity) {
    const DocumentSummary doc = readDocumentSummary(fixture("report.dcm").string());
    EXPECT_EQ(doc.sopInstanceUid, testing::kReportUid);
    EXPECT_EQ(doc.predecessors, std::vector<std::string>{testing::kPredecessorUid});
    EXPECT_TRUE(doc.identical.empty());
}

TEST(Summary, EncapsulatedPdfIsCutToItsTrueLength) {
    // The stored value carries a pad byte; the document is the bytes before it.
    instances::ListHandle list;
    ASSERT_EQ(DCM_ReadFile(fixture("pdf.dcm").c_str(), list.get()), 0);
    const auto set = dcm::DataSetView::FromHandle(list.get());
    ASSERT_TRUE(set);
    const auto bytes = encapsulatedDocument(*set);
    ASSERT_TRUE(bytes);
    const std::vector<uint8_t> expected = testing::bytesOf(fixture("embedded.pdf"));
    EXPECT_EQ(std::vector<uint8_t>(bytes->begin(), bytes->end()), expected);
}

TEST(Summary, EncapsulatedDocumentsReadWhole) {
    const EncapsulatedRead pdf = readEncapsulatedDocument(fixture("pdf.dcm").string());
    EXPECT_EQ(pdf.kind, DocumentKind::Pdf);
    EXPECT_EQ(pdf.problem, "");
    EXPECT_EQ(pdf.bytes, testing::bytesOf(fixture("embedded.pdf")));
    const EncapsulatedRead notPdf = readEncapsulatedDocument(fixture("not_pdf.dcm").string());
    EXPECT_NE(notPdf.problem.find("no PDF"), std::string::npos);
    const EncapsulatedRead cda = readEncapsulatedDocument(fixture("cda.dcm").string());
    EXPECT_EQ(cda.kind, DocumentKind::Cda);
    EXPECT_EQ(cda.title, "Discharge summary");
    // A structured report is not an encapsulated document, so it comes back with kind None and a
    // non-empty problem.
    const EncapsulatedRead report = readEncapsulatedDocument(fixture("report.dcm").string());
    EXPECT_EQ(report.kind, DocumentKind::None);
    EXPECT_NE(report.problem, "");
}

TEST(Summary, ContentChecks) {
    auto span = [](std::string_view s) {
        return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    };
    EXPECT_EQ(contentProblem(DocumentKind::Pdf, span("%PDF-1.7\n")), "");
    // Line breaks before the PDF signature are accepted; any other start, and empty input, are
    // refused.
    EXPECT_EQ(contentProblem(DocumentKind::Pdf, span("\r\n%PDF-1.7\n")), "");
    EXPECT_NE(contentProblem(DocumentKind::Pdf, span("PK\x03\x04")), "");
    EXPECT_NE(contentProblem(DocumentKind::Pdf, span("")), "");
    // A three-byte prefix and spaces before the root element still pass as CDA; plain text does
    // not.
    EXPECT_EQ(contentProblem(DocumentKind::Cda, span("\xEF\xBB\xBF  <ClinicalDocument/>")), "");
    EXPECT_NE(contentProblem(DocumentKind::Cda, span("plain text")), "");
}

TEST(Summary, HeaderLongerThanTheFirstReadIsReadWhole) {
    // 4000 evidence references push the completion flag far past the first part of the file.
    constexpr std::size_t kImages = 4000;
    testing::DicomWriter w;
    // Elements are written in ascending tag order, with the completion flag last, after every
    // evidence reference.
    w.text(0x00080016, "UI", "1.2.840.10008.5.1.4.1.1.88.22");
    w.text(0x00080018, "UI", "2.25.1234");
    w.text(0x00100010, "PN", "Wide^Evidence");
    w.beginSequence(0x0040A375);
    w.beginItem();
    w.beginSequence(0x00081115);
    w.beginItem();
    w.beginSequence(0x00081199);
    // Each item holds two UI elements and comes to about 90 bytes with its markers, so 4000 items
    // make roughly 360 KB, above the 300 KiB the assert below demands.
    for (std::size_t i = 0; i < kImages; ++i) {
        w.beginItem();
        w.text(0x00081150, "UI", "1.2.840.10008.5.1.4.1.1.2");
        w.text(0x00081155, "UI", "2.25.777777777777777777777777" + std::to_string(i));
        w.endItem();
    }
    // Undefined-length sequences and items each need a closing marker, written innermost first:
    // the references sequence, its item, the middle sequence, its item, then the outer sequence.
    w.endSequence();
    w.endItem();
    w.endSequence();
    w.endItem();
    w.endSequence();
    w.text(0x0040A491, "CS", "PARTIAL");
    const std::vector<uint8_t> bytes = w.file();
    ASSERT_GT(bytes.size(), 300u * 1024);

    ScratchDir scratch;
    const fs::path path = scratch.path() / "wide.dcm";
    testing::writeBytes(path, bytes);
    const DocumentSummary doc = readDocumentSummary(path.string());
    EXPECT_EQ(doc.problem, "");
    EXPECT_EQ(doc.kind, DocumentKind::Report);
    EXPECT_EQ(doc.referencedImages, kImages);
    EXPECT_EQ(doc.completion, "PARTIAL");
}

// scratch/
//   report.dcm, pdf.dcm, not_pdf.dcm, cda.dcm   documents
//   sub/kos.dcm                                  a document one level down
//   sub/short.dcm                                the report cut in the middle of its header
//   garbage.dcm                                  "DICM" and then noise
//   notes.txt, DICOMDIR                          no documents
class FolderScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Canonical, because the walk requires a canonical root and byName makes each listed path
        // relative to this value.
        root = fs::path(instances::canonicalPath(scratch.str()));
        fs::create_directories(root / "sub");
        for (const char* name : {"report.dcm", "pdf.dcm", "not_pdf.dcm", "cda.dcm"}) {
            fs::copy_file(fixture(name), root / name);
        }
        fs::copy_file(fixture("kos.dcm"), root / "sub" / "kos.dcm");
        fs::copy_file(fixture("DICOMDIR"), root / "DICOMDIR");
        std::vector<uint8_t> report = testing::bytesOf(fixture("report.dcm"));
        // Keeping 600 bytes leaves the start of the header and cuts the rest, which gives the file
        // that ends early.
        report.resize(600);
        testing::writeBytes(root / "sub" / "short.dcm", report);
        // 128 zero bytes, then the DICM marker and a few more bytes. The test expects this file
        // listed with a read problem, unlike notes.txt.
        std::vector<uint8_t> garbage(128, 0);
        for (char c : std::string_view("DICM\x02\x00\x10\x00UI\xff\xff")) {
            garbage.push_back(static_cast<uint8_t>(c));
        }
        testing::writeBytes(root / "garbage.dcm", garbage);
        testing::writeBytes(root / "notes.txt", {'h', 'e', 'l', 'l', 'o', '\n'});
    }

    std::map<std::string, DocumentSummary> byName(const DocumentList& list) const {
        std::map<std::string, DocumentSummary> out;
        for (const DocumentSummary& doc : list.documents) {
            // Keys are relative to root, such as "sub/kos.dcm"; the map sorts them, which the
            // expected name list relies on.
            out[fs::relative(doc.path, root).string()] = doc;
        }
        return out;
    }

    ScratchDir scratch;
    fs::path root;
};

TEST_F(FolderScanTest, ListsDocumentsAndUnreadableFilesWithReasons) {
    ScanProgress progress;
    const DocumentList list = scanDocuments(root.string(), {}, &progress);
    ASSERT_EQ(list.error, "");
    EXPECT_FALSE(list.fromDicomdir);
    EXPECT_FALSE(list.stopped);
    const auto docs = byName(list);
    std::vector<std::string> names;
    for (const auto& [name, doc] : docs) {
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"cda.dcm", "garbage.dcm", "not_pdf.dcm", "pdf.dcm",
                                               "report.dcm", "sub/kos.dcm", "sub/short.dcm"}));
    EXPECT_EQ(docs.at("report.dcm").problem, "");
    EXPECT_EQ(docs.at("sub/kos.dcm").kind, DocumentKind::KeyObjects);
    EXPECT_NE(docs.at("not_pdf.dcm").problem.find("no PDF"), std::string::npos);
    EXPECT_NE(docs.at("garbage.dcm").problem.find("not a readable DICOM file"), std::string::npos)
        << docs.at("garbage.dcm").problem;
    // A file that ends early keeps what its header gave before the end.
    const DocumentSummary& shortened = docs.at("sub/short.dcm");
    EXPECT_NE(shortened.problem.find("ends early"), std::string::npos) << shortened.problem;
    EXPECT_EQ(shortened.kind, DocumentKind::Report);
    EXPECT_EQ(shortened.patientId, "P123");
    // Every file but the DICOMDIR was read.
    EXPECT_EQ(progress.filesFound.load(), 8u);
    EXPECT_EQ(progress.filesRead.load(), 8u);
}

TEST_F(FolderScanTest, StoppedScanSaysSo) {
    // The stop flag is already set when the scan starts, so nothing is listed.
    std::atomic<bool> stop{true};
    const DocumentList list = scanDocuments(root.string(), {}, nullptr, &stop);
    EXPECT_TRUE(list.stopped);
    EXPECT_TRUE(list.documents.empty());
}

TEST_F(FolderScanTest, MissingPathIsAnError) {
    const DocumentList list = scanDocuments((root / "nothing-here").string());
    EXPECT_EQ(list.error, "it does not exist");
}

TEST_F(FolderScanTest, DicomdirListsDocumentsMissingFilesAndRefusedPaths) {
    const fs::path cd = root / "cd";
    fs::create_directories(cd / "REPORTS");
    fs::copy_file(fixture("DICOMDIR"), cd / "DICOMDIR");
    fs::copy_file(fixture("report.dcm"), cd / "REPORTS" / "R1");
    fs::copy_file(fixture("pdf.dcm"), cd / "REPORTS" / "P1");
    fs::copy_file(fixture("kos.dcm"), root / "OUTSIDE");  // there, but outside: never read

    const DocumentList list = scanDocuments((cd / "DICOMDIR").string());
    ASSERT_EQ(list.error, "");
    EXPECT_TRUE(list.fromDicomdir);
    std::map<std::string, DocumentSummary> docs;
    for (const DocumentSummary& doc : list.documents) {
        docs[doc.path] = doc;
    }
    ASSERT_EQ(docs.size(), 4u);  // the image record is not a document
    EXPECT_EQ(docs.at((cd / "REPORTS" / "R1").string()).title, "Imaging Report");
    EXPECT_EQ(docs.at((cd / "REPORTS" / "P1").string()).kind, DocumentKind::Pdf);
    const DocumentSummary& gone = docs.at((cd / "REPORTS" / "GONE").string());
    EXPECT_NE(gone.problem.find("not there"), std::string::npos);
    // The kind comes from the DICOMDIR record, since the file is not there to read.
    EXPECT_EQ(gone.kind, DocumentKind::Report);
    // The refused record keeps its raw Referenced File ID as its path, backslash included, instead
    // of a resolved file.
    const DocumentSummary& outside = docs.at("..\\OUTSIDE");
    EXPECT_NE(outside.problem.find("outside"), std::string::npos);
    // An empty patient name shows the outside file was never read.
    EXPECT_EQ(outside.patientName, "");
}

TEST(CorpusScan, EveryReportOfTheCorpusIsListed) {
    TARVEX_REQUIRE_SHARED(folder, "corpus/sr");
    const DocumentList list = scanDocuments(folder.string());
    ASSERT_EQ(list.error, "");
    std::size_t files = 0;
    // directory_iterator does not recurse, so only the .dcm files directly in the folder are
    // counted against the list.
    for (const auto& entry : fs::directory_iterator(folder)) {
        files += entry.path().extension() == ".dcm" ? 1 : 0;
    }
    ASSERT_EQ(list.documents.size(), files);
    std::size_t keyObjects = 0;
    for (const DocumentSummary& doc : list.documents) {
        EXPECT_NE(doc.kind, DocumentKind::None) << doc.path << ": " << doc.problem;
        EXPECT_FALSE(doc.sopInstanceUid.empty()) << doc.path;
        keyObjects += doc.kind == DocumentKind::KeyObjects ? 1 : 0;
    }
    EXPECT_GE(keyObjects, 3u);
}

TEST(CorpusScan, CorpusDicomdirReadsWithoutError) {
    TARVEX_REQUIRE_SHARED(dicomdir, "corpus/other/dcm4che__DICOMDIR");
    ScratchDir scratch;
    // The scan knows a DICOMDIR by its name.
    fs::copy_file(dicomdir, scratch.path() / "DICOMDIR");
    const DocumentList list = scanDocuments((scratch.path() / "DICOMDIR").string());
    EXPECT_EQ(list.error, "");
    EXPECT_TRUE(list.fromDicomdir);
    // filesSeen above zero shows the records were walked, even though every one of them is missing
    // here.
    EXPECT_GT(list.filesSeen, 0u);
    for (const DocumentSummary& doc : list.documents) {
        // Its files are not beside it here: each document record is listed as missing.
        EXPECT_NE(doc.problem, "") << doc.path;
    }
}

}  // namespace
}  // namespace tarvex::documents
