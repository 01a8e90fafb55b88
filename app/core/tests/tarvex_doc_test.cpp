#include "appcore/tarvex_doc.h"

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "appcore/app_session.h"
#include "appcore/ini_profile.h"
#include "dictdb/dcm_dict_fun.h"
#include "platform/file_system.h"
#include "recording.h"
#include "testsupport/scratch_dir.h"

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using tarvex::app::CIniProfile;
using tarvex::app::CTarvexDoc;
using tarvex::testing::put;
using tarvex::testing::RecordingSink;
using tarvex::testing::RecordingView;
using tarvex::testing::ScratchDir;
using tarvex::testing::slurp;

const std::string kSample = std::string(TARVEX_SOURCE_DIR) + "/data/samples/sample-sr.dcm";
const std::string kDictionary = std::string(TARVEX_SOURCE_DIR) + "/data/dicom-dictionary.txt";

enum class Input {
    DicomSr,
    CutDicomSr,  // the sample without its last 5 bytes: the file ends early
    NotDicom,
    Missing,
    Folder,
    Xml,
    XmlInFolderName,
    UpperCaseXml,
    Html,
    UpperCaseHtm,
    HtmlNamedXml,
    Empty
};
enum class Stylesheet { Good, NoSetting, MissingFile };

struct OpenCase {
    const char* name;
    Input input;
    Stylesheet stylesheet;
    bool blockXmlOutput;  // a folder stands where the converted file goes
    bool ok;
    const char* message;  // "" none; "{in}", "{temp}" are replaced
    const char* page;     // "" none; "{in}", "{temp}" are replaced
};
std::ostream& operator<<(std::ostream& out, const OpenCase& c) {
    return out << c.name;
}

class DocOpenTest : public ::testing::TestWithParam<OpenCase> {
protected:
    static void SetUpTestSuite() { tarvex::app::loadDictionaryAndRegister(kDictionary); }
    static void TearDownTestSuite() { tarvex::dictdb::CDCMDictFun::DestroyDictionary(); }

    void SetUp() override {
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
            m_savedRuntime = runtime;
        }
        fs::create_directory(m_dir.path() / "run");
        ::setenv("XDG_RUNTIME_DIR", (m_dir.path() / "run").c_str(), 1);
        // The folder the process makes for itself, made afresh under this test's runtime folder.
        tarvex::platform::removePrivateTempFolder();
        std::string error;
        EXPECT_TRUE(tarvex::platform::privateTempFolder(m_temp, error)) << error;
        fs::create_directories(m_dir.path() / "in" / "in.xml.d");
        put(m_dir.path() / "style.xsl", "<xsl:stylesheet/>");
    }
    void TearDown() override {
        CIniProfile::Release(1);
        tarvex::platform::removePrivateTempFolder();
        if (m_savedRuntime.empty()) {
            ::unsetenv("XDG_RUNTIME_DIR");
        } else {
            ::setenv("XDG_RUNTIME_DIR", m_savedRuntime.c_str(), 1);
        }
    }
    void configure(Stylesheet stylesheet) {
        std::string ini = (m_dir.path() / "tarvex.Ini").string();
        if (stylesheet == Stylesheet::Good) {
            put(ini, "[General]\nXMLFileName=./style.xsl\n");
        } else if (stylesheet == Stylesheet::MissingFile) {
            put(ini, "[General]\nXMLFileName=./gone.xsl\n");
        } else {
            put(ini, "[General]\n");
        }
        CIniProfile::Acquire(0, ini);
    }
    std::string make(Input input) {
        fs::path in = m_dir.path() / "in";
        switch (input) {
            case Input::DicomSr:
                fs::copy_file(kSample, in / "report.dcm");
                return (in / "report.dcm").string();
            case Input::CutDicomSr: {
                const std::string whole = slurp(kSample);
                put(in / "cut.dcm", std::string_view(whole).substr(0, whole.size() - 5));
                return (in / "cut.dcm").string();
            }
            case Input::NotDicom:
                put(in / "notes.txt", std::string(400, 'x'));
                return (in / "notes.txt").string();
            case Input::Missing:
                return (in / "missing.dcm").string();
            case Input::Folder:
                return (in / "in.xml.d").string();
            case Input::Xml:
                put(in / "saved.xml", "<?xml version='1.0'?><r/>");
                return (in / "saved.xml").string();
            case Input::XmlInFolderName:
                fs::copy_file(kSample, in / "in.xml.d" / "report.dcm");
                return (in / "in.xml.d" / "report.dcm").string();
            case Input::UpperCaseXml:
                put(in / "SAVED.XML", "<?xml version='1.0'?><r/>");
                return (in / "SAVED.XML").string();
            case Input::Html:
                put(in / "report.html", "<html><body>saved report</body></html>");
                return (in / "report.html").string();
            case Input::UpperCaseHtm:
                put(in / "REPORT.HTM", "<html><body>saved report</body></html>");
                return (in / "REPORT.HTM").string();
            case Input::HtmlNamedXml:
                put(in / "report.xml.html", "<html><body>saved report</body></html>");
                return (in / "report.xml.html").string();
            case Input::Empty:
                return "";
        }
        return "";
    }
    std::string expand(std::string text, const std::string& in) const {
        for (auto [key, value] : {std::pair<std::string, std::string>{"{in}", in},
                                  std::pair<std::string, std::string>{"{temp}", m_temp}}) {
            if (auto at = text.find(key); at != std::string::npos) {
                text.replace(at, key.size(), value);
            }
        }
        return text;
    }

    ScratchDir m_dir;
    std::string m_temp;
    std::string m_savedRuntime;
};

TEST_P(DocOpenTest, Outcome) {
    const OpenCase& c = GetParam();
    configure(Stylesheet::Good);
    std::string path = make(c.input);
    if (c.blockXmlOutput) {
        fs::create_directories(fs::path(m_temp) / "report.dcm.xml" / "keep");
    }
    RecordingSink sink;
    RecordingView view;
    CTarvexDoc doc(&view);
    // The document current before: a failed open must leave it so.
    const std::string previous = (m_dir.path() / "in" / "previous.xml").string();
    put(previous, "<r/>");
    ASSERT_TRUE(doc.open(previous));
    sink.clear();
    view.pages.clear();
    CIniProfile::Release(1);
    configure(c.stylesheet);

    EXPECT_EQ(doc.open(path), c.ok);

    if (std::string(c.message).empty()) {
        EXPECT_TRUE(sink.empty()) << sink.texts().front();
    } else {
        ASSERT_EQ(sink.size(), 1u);
        EXPECT_EQ(sink.texts()[0], expand(c.message, path));
    }
    if (std::string(c.page).empty()) {
        EXPECT_TRUE(view.pages.empty());
    } else {
        ASSERT_EQ(view.pages.size(), 1u);
        EXPECT_EQ(view.pages[0], expand(c.page, path));
        EXPECT_TRUE(fs::is_regular_file(view.pages[0]));
    }
    const std::string current = c.ok && !path.empty() ? path : previous;
    EXPECT_EQ(doc.pathName(), current);
    EXPECT_EQ(doc.title(), fs::path(current).filename().string());
    if (c.stylesheet == Stylesheet::Good && c.ok && !path.empty()) {
        EXPECT_EQ(slurp(m_temp + "SRParser.xsl"), "<xsl:stylesheet/>");
    }
}

const OpenCase kOpenCases[] = {
    {"DicomSrIsConvertedAndShown", Input::DicomSr, Stylesheet::Good, false, true, "",
     "{temp}report.dcm.xml"},
    // What was read is shown (the rendered page carries the band that says it is incomplete).
    {"FileThatEndsEarlyIsShown", Input::CutDicomSr, Stylesheet::Good, false, true, "",
     "{temp}cut.dcm.xml"},
    {"NotDicomFails", Input::NotDicom, Stylesheet::Good, false, false,
     "Read Dicom SR File error - No DICOM file: value of (7878,7878) at byte 0 runs past the end "
     "of the file (2021161080 bytes declared, 392 left)",
     ""},
    {"MissingFileFails", Input::Missing, Stylesheet::Good, false, false,
     "Cannot open {in} - No such file or directory", ""},
    {"FolderFails", Input::Folder, Stylesheet::Good, false, false,
     "Cannot open {in} - Is a directory", ""},
    {"XmlIsCopiedAndShown", Input::Xml, Stylesheet::Good, false, true, "", "{temp}saved.xml"},
    {"XmlAnywhereInThePathCountsAsXml", Input::XmlInFolderName, Stylesheet::Good, false, true, "",
     "{temp}report.dcm"},
    {"UpperCaseXmlIsReadAsDicom", Input::UpperCaseXml, Stylesheet::Good, false, false,
     "Read Dicom SR File error - No DICOM file: the file is only 25 bytes long, too short to be a "
     "DICOM file",
     ""},
    // Without its stylesheet there is no page: the open fails and the previous report stays.
    {"EmptyStylesheetSettingFails", Input::DicomSr, Stylesheet::NoSetting, false, false,
     "invalidate xsl file.", ""},
    {"MissingStylesheetFails", Input::DicomSr, Stylesheet::MissingFile, false, false,
     "invalidate xsl file.", ""},
    {"FailedSaveFailsTheOpen", Input::DicomSr, Stylesheet::Good, true, false,
     "cannot convert elemlist to xml file - Failed to save DOM to file: {temp}report.dcm.xml\n",
     ""},
    {"EmptyPathDoesNothing", Input::Empty, Stylesheet::Good, false, true, "", ""},
    // A saved HTML report is shown as it is, from where it is (its pictures and CSS beside it),
    // and needs no stylesheet.
    {"HtmlIsShownAsItIs", Input::Html, Stylesheet::NoSetting, false, true, "", "{in}"},
    {"UpperCaseHtmIsShownAsItIs", Input::UpperCaseHtm, Stylesheet::Good, false, true, "", "{in}"},
    {"HtmlWithXmlInItsNameIsHtml", Input::HtmlNamedXml, Stylesheet::Good, false, true, "", "{in}"},
};
INSTANTIATE_TEST_SUITE_P(Cases, DocOpenTest, ::testing::ValuesIn(kOpenCases),
                         [](const ::testing::TestParamInfo<OpenCase>& param) {
                             return std::string(param.param.name);
                         });

class DocReopenTest : public DocOpenTest {};

TEST_F(DocReopenTest, AnEarlierReportOfTheSameNameIsReplacedAndNeverShownForANewOne) {
    configure(Stylesheet::Good);
    std::string path = make(Input::DicomSr);
    put(m_temp + "report.dcm.xml", "STALE");
    RecordingSink sink;
    RecordingView view;
    CTarvexDoc doc(&view);
    ASSERT_TRUE(doc.open(path));
    ASSERT_TRUE(doc.open(path));
    ASSERT_EQ(view.pages.size(), 2u);
    std::string xml = slurp(view.pages[1]);
    EXPECT_EQ(xml.find("STALE"), std::string::npos);
    EXPECT_NE(xml.find("<?xml-stylesheet type=\"text/xsl\" href=\"SRParser.xsl\"?>"),
              std::string::npos);
    EXPECT_NE(xml.find("<DICOMXMLConverted"), std::string::npos);
    EXPECT_TRUE(sink.empty());

    // Reopening the shown copy itself works too.
    ASSERT_TRUE(doc.open(view.pages[1]));
    EXPECT_EQ(view.pages.back(), view.pages[1]);
}

TEST_F(DocReopenTest, TheReportOfAFileThatEndsEarlySaysWhereItEnds) {
    configure(Stylesheet::Good);
    RecordingSink sink;
    RecordingView view;
    CTarvexDoc doc(&view);
    ASSERT_TRUE(doc.open(make(Input::CutDicomSr)));
    ASSERT_EQ(view.pages.size(), 1u);
    const std::string xml = slurp(view.pages[0]);
    EXPECT_NE(xml.find("<?xml-stylesheet type=\"text/xsl\" href=\"SRParser.xsl\"?>\n"
                       "<?tarvex-incomplete value of (0070,0023) at byte 4440 runs past the end "
                       "of the file (8 bytes declared, 3 left) in (0040,A730) item 5 > "
                       "(0040,A730) item 1 > (0040,A730) item 4 > (0040,A730) item 1?>"),
              std::string::npos)
        << xml.substr(0, 400);
    EXPECT_NE(xml.find("Imaging Measurement Report"), std::string::npos);
    EXPECT_TRUE(sink.empty());
}

TEST_F(DocReopenTest, NewDocumentIsUntitledAndLeavesTheViewToTheWindow) {
    configure(Stylesheet::Good);
    RecordingView view;
    CTarvexDoc doc(&view);
    ASSERT_TRUE(doc.open(make(Input::Xml)));
    doc.newDocument();
    EXPECT_EQ(doc.title(), "Untitled");
    EXPECT_EQ(doc.pathName(), "");
    EXPECT_EQ(view.pages.size(), 1u);
}

TEST_F(DocReopenTest, ARefusedTemporaryFolderFailsTheOpen) {
    configure(Stylesheet::Good);
    // Somebody swapped the process's folder for a symlink to a folder of theirs.
    const std::string folder = m_temp.substr(0, m_temp.size() - 1);
    fs::rename(folder, m_dir.path() / "run" / "moved");
    fs::create_directories(m_dir.path() / "run" / "elsewhere");
    fs::create_directory_symlink(m_dir.path() / "run" / "elsewhere", folder);
    RecordingSink sink;
    RecordingView view;
    CTarvexDoc doc(&view);
    EXPECT_FALSE(doc.open(make(Input::DicomSr)));
    ASSERT_EQ(sink.size(), 1u);
    EXPECT_EQ(sink.texts()[0].rfind("Cannot use the temporary folder - ", 0), 0u);
    EXPECT_TRUE(fs::is_empty(m_dir.path() / "run" / "elsewhere"));
    EXPECT_TRUE(view.pages.empty());
    fs::remove(folder);
}

}  // namespace
