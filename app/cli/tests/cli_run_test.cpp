// Runs the built tarvex-convert as a user would and checks exit codes, stderr and outputs.
#include <array>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert_runner.h"
#include "dcm/dcm_api.h"
#include "imaging/image.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/shared_dir.h"

#include <png.h>

namespace {

using namespace tarvex::testing::cli;

TEST_F(ConvertTest, HelpVersionAndBadUsage) {
    RunResult help = convert({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: tarvex-convert", 0), 0u) << help.out;
    RunResult version = convert({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "tarvex-convert 1.0\n");
    RunResult bad = convert({"--bogus", kSample});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("unknown option --bogus"), std::string::npos) << bad.err;
    EXPECT_EQ(convert({"--xml"}).status, 2);
    RunResult noStylesheet = convert({"--xsl", path("gone.xsl"), kSample});
    EXPECT_EQ(noStylesheet.status, 2);
    EXPECT_NE(noStylesheet.err.find("cannot read the stylesheet"), std::string::npos);
    EXPECT_FALSE(fs::exists(kSample + ".html"));
}

// The same batch, converted in this process and by two workers: a broken file in the
// middle fails alone, and both runs write the same bytes.
TEST_F(ConvertTest, BrokenFileInTheMiddleOfABatch) {
    fs::create_directories(m_dir / "in");
    fs::copy_file(kSample, m_dir / "in" / "a.dcm");
    put(m_dir / "in" / "b.dcm", "this is not a DICOM file\n");
    fs::copy_file(kSample, m_dir / "in" / "c.dcm");
    std::string expectedErr = path("in") +
                              "/b.dcm: Read Dicom SR File error - No DICOM file: the file is only "
                              "25 bytes long, too short to be a DICOM file\n" +
                              "tarvex-convert: 1 of 3 files failed\n";
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(std::string("-j ") + jobs);
        std::string out = path(std::string("out") + jobs);
        RunResult run = convert(
            {"--xml", "--html", "--xsl", path("style.xsl"), "-j", jobs, "-o", out, path("in")});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, expectedErr);
        for (const char* name : {"a.dcm.xml", "a.dcm.html", "c.dcm.xml", "c.dcm.html"}) {
            EXPECT_TRUE(fs::is_regular_file(fs::path(out) / name)) << name;
        }
        EXPECT_FALSE(fs::exists(fs::path(out) / "b.dcm.xml"));
        EXPECT_FALSE(fs::exists(fs::path(out) / "b.dcm.html"));
    }
    for (const char* name : {"a.dcm.xml", "a.dcm.html", "c.dcm.xml"}) {
        EXPECT_EQ(slurp(m_dir / "out1" / name), slurp(m_dir / "out2" / name)) << name;
    }
    std::string xml = slurp(m_dir / "out1" / "a.dcm.xml");
    EXPECT_NE(xml.find("<?xml-stylesheet type=\"text/xsl\" href=\"SRParser.xsl\"?>"),
              std::string::npos);
    EXPECT_NE(xml.find("<DICOMXMLConverted"), std::string::npos);
    EXPECT_NE(slurp(m_dir / "out1" / "a.dcm.html").find("<body>"), std::string::npos);
}

// A file that ends early is written as far as it was read, says so on stderr and in its page,
// and makes the run end with status 1, with one worker or two.
TEST_F(ConvertTest, FileThatEndsEarlyIsWrittenAndReported) {
    const std::string whole = slurp(kSample);
    put(m_dir / "in" / "a.dcm", whole);
    put(m_dir / "in" / "cut.dcm", whole.substr(0, whole.size() - 5));
    const std::string expectedErr =
        path("in") +
        "/cut.dcm: Read Dicom SR File error - DICOM file incomplete: value of (0070,0023) at byte "
        "4440 runs past the end of the file (8 bytes declared, 3 left) in (0040,A730) item 5 > "
        "(0040,A730) item 1 > (0040,A730) item 4 > (0040,A730) item 1; the report holds what was "
        "read\n"
        "tarvex-convert: 1 of 2 files end early (their reports are incomplete)\n";
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(std::string("-j ") + jobs);
        const std::string out = path(std::string("out") + jobs);
        RunResult run = convert(
            {"--xml", "--html", "--xsl", path("style.xsl"), "-j", jobs, "-o", out, path("in")});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, expectedErr);
        const std::string page = slurp(fs::path(out) / "cut.dcm.html");
        EXPECT_NE(page.find("This file ends early: the report below is incomplete"),
                  std::string::npos)
            << page;
        EXPECT_NE(slurp(fs::path(out) / "cut.dcm.xml").find("<?tarvex-incomplete value of"),
                  std::string::npos);
        EXPECT_EQ(slurp(fs::path(out) / "a.dcm.html").find("ends early"), std::string::npos);
    }
}

// The page is made in memory: no XML file beside the input, nothing left in the runtime folder.
TEST_F(ConvertTest, DefaultWritesOnlyHtmlBesideTheInputAndLeavesNoWorkingFiles) {
    fs::copy_file(kSample, m_dir / "report.dcm");
    RunResult run = convert({"--xsl", path("style.xsl"), path("report.dcm")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(fs::is_regular_file(m_dir / "report.dcm.html"));
    EXPECT_FALSE(fs::exists(m_dir / "report.dcm.xml"));
    // The private temporary folder went with the program, working files and all; so did the
    // folders of worker processes.
    EXPECT_TRUE(fs::is_empty(m_dir / "run"));
    fs::copy_file(kSample, m_dir / "second.dcm");
    RunResult workers =
        convert({"-j", "2", "--xsl", path("style.xsl"), path("report.dcm"), path("second.dcm")});
    EXPECT_EQ(workers.status, 0) << workers.err;
    EXPECT_TRUE(fs::is_regular_file(m_dir / "second.dcm.html"));
    EXPECT_TRUE(fs::is_empty(m_dir / "run"));
}

TEST_F(ConvertTest, FoldersKeepTheirLayoutAndEarlierReportsAreSkipped) {
    fs::create_directories(m_dir / "in" / "sub");
    fs::copy_file(kSample, m_dir / "in" / "sub" / "x.dcm");
    fs::copy_file(kSample, m_dir / "in" / "y.dcm");
    RunResult first = convert({"--xml", "-o", path("out"), path("in")});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_TRUE(fs::is_regular_file(m_dir / "out" / "sub" / "x.dcm.xml"));
    EXPECT_TRUE(fs::is_regular_file(m_dir / "out" / "y.dcm.xml"));
    // Beside the inputs, twice: the second walk does not take the first run's reports, nor
    // the pictures of a --png run.
    put(m_dir / "in" / "y.dcm.png", "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(convert({"--xml", path("in")}).status, 0);
    RunResult again = convert({"--xml", path("in")});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_FALSE(fs::exists(m_dir / "in" / "y.dcm.xml.xml"));
}

TEST_F(ConvertTest, TwoInputsForOneOutputFailTheSecond) {
    fs::create_directories(m_dir / "one");
    fs::create_directories(m_dir / "two");
    fs::copy_file(kSample, m_dir / "one" / "r.dcm");
    fs::copy_file(kSample, m_dir / "two" / "r.dcm");
    RunResult run = convert({"--xml", "-o", path("out"), path("one/r.dcm"), path("two/r.dcm")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(path("two/r.dcm") + ": output " + path("out/r.dcm") +
                           " is already written for " + path("one/r.dcm")),
              std::string::npos)
        << run.err;
}

TEST_F(ConvertTest, SettingsComeFromTheIniUnlessGivenOnTheCommandLine) {
    put(m_dir / "conf" / "c.Ini", "[General]\nDataBaseFileName=./missing.txt\n");
    RunResult bad = convert({"--ini", path("conf/c.Ini"), "--xml", kSample, "-o", path("out")});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("cannot read the tag dictionary " + path("conf/missing.txt")),
              std::string::npos)
        << bad.err;
    std::string dictionary = std::string(TARVEX_SOURCE_DIR) + "/data/dicom-dictionary.txt";
    RunResult good = convert(
        {"--ini", path("conf/c.Ini"), "--dict", dictionary, "--xml", kSample, "-o", path("out")});
    EXPECT_EQ(good.status, 0) << good.err;
    // Names come from the dictionary.
    EXPECT_NE(slurp(m_dir / "out" / "sample-sr.dcm.xml").find("<Modality_00080060>SR"),
              std::string::npos);
}

// The report stylesheet finds attributes by the bundled dictionary's names only when the
// dictionary really is the bundled one: a dictionary that names Code Meaning otherwise still
// shows every concept name, and the page is the same.
TEST_F(ConvertTest, OtherDictionaryNamesGiveTheSamePage) {
    const std::string bundled = std::string(TARVEX_SOURCE_DIR) + "/data/dicom-dictionary.txt";
    const std::string stylesheet = std::string(TARVEX_SOURCE_DIR) + "/data/SRParser.xsl";
    std::string renamed = slurp(bundled);
    const std::string row = "\"0008\",\"0104\",\"Code Meaning\"";
    const std::size_t at = renamed.find(row);
    ASSERT_NE(at, std::string::npos);
    renamed.replace(at, row.size(), "\"0008\",\"0104\",\"Meaning of the Code\"");
    put(m_dir / "renamed.txt", renamed);
    put(m_dir / "copy.txt", slurp(bundled));
    std::vector<std::string> pages;
    for (const std::string& dictionary : {bundled, path("copy.txt"), path("renamed.txt")}) {
        const std::string out = path("out" + std::to_string(pages.size()));
        RunResult run = convert(
            {"--dict", dictionary, "--xsl", stylesheet, "--xml", "--html", "-o", out, kSample});
        ASSERT_EQ(run.status, 0) << run.err;
        pages.push_back(slurp(fs::path(out) / "sample-sr.dcm.html"));
    }
    EXPECT_NE(slurp(fs::path(path("out2")) / "sample-sr.dcm.xml").find("Meaning_of_the_Code"),
              std::string::npos);
    EXPECT_NE(pages[0].find("Imaging Measurement Report"), std::string::npos);
    EXPECT_EQ(pages[1], pages[0]);
    EXPECT_EQ(pages[2], pages[0]);
}

TEST_F(ConvertTest, CorpusReportsAllConvert) {
    TARVEX_REQUIRE_SHARED(corpus, "corpus/sr");
    RunResult run = convert({"--xml", "-q", "-j", "2", "-o", path("out"), corpus.string()});
    std::size_t inputs = 0;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        inputs += entry.is_regular_file() ? 1 : 0;
        EXPECT_TRUE(
            fs::is_regular_file(m_dir / "out" / (entry.path().filename().string() + ".xml")))
            << entry.path();
    }
    EXPECT_GT(inputs, 10u);
    EXPECT_EQ(run.status, 0) << run.err;
}

// --png: the images the imaging tests know, plus a report and a broken series.
const fs::path kImageFixtures =
    fs::path(TARVEX_SOURCE_DIR) / "imaging" / "tests" / "data" / "fixtures";

struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    int channels = 0;
    std::vector<uint8_t> pixels;
};

Picture readPng(const fs::path& path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    Picture picture;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        ADD_FAILURE() << path << ": " << image.message;
        return picture;
    }
    picture.width = image.width;
    picture.height = image.height;
    picture.channels = static_cast<int>(PNG_IMAGE_SAMPLE_CHANNELS(image.format));
    picture.pixels.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr) == 0) {
        ADD_FAILURE() << path << ": " << image.message;
    }
    return picture;
}

// The fixtures are explicit VR: a callback that knows no tag is enough to read them here.
int knowsNothing(int, int, VRCode* vr, char* name) {
    *vr = 0;
    if (name != nullptr) {
        name[0] = '\0';
    }
    return 0;
}

tarvex::imaging::DisplayFrame shownFrame(const fs::path& file, uint32_t frame) {
    (void)DCM_SetLookupCallback(&knowsNothing);
    tarvex::imaging::Image::Opened opened = tarvex::imaging::Image::openFile(file.string());
    tarvex::imaging::DisplayFrame shown;
    std::string error;
    EXPECT_NE(opened.image, nullptr) << opened.error;
    if (opened.image) {
        EXPECT_TRUE(opened.image->renderFrame(frame, shown, error)) << error;
    }
    return shown;
}

void expectPicture(const fs::path& png, const fs::path& source, uint32_t frame) {
    const Picture picture = readPng(png);
    const tarvex::imaging::DisplayFrame shown = shownFrame(source, frame);
    EXPECT_EQ(picture.width, shown.columns) << png;
    EXPECT_EQ(picture.height, shown.rows) << png;
    EXPECT_EQ(picture.channels, shown.channels) << png;
    EXPECT_TRUE(picture.pixels == shown.pixels) << png << " holds other pixels than the frame";
}

TEST_F(ConvertTest, PngWritesEveryFrameAndFailsWhatIsNoImage) {
    fs::create_directories(m_dir / "in");
    for (const char* name :
         {"native_rgb_planar.dcm", "rle_three_frames.dcm", "bad_native_last_frame_missing.dcm",
          "bad_number_of_frames_past_the_data.dcm"}) {
        fs::copy_file(kImageFixtures / name, m_dir / "in" / name);
    }
    fs::copy_file(kSample, m_dir / "in" / "report.dcm");
    RunResult run = convert({"--png", "-q", "-o", path("out"), path("in")});
    EXPECT_EQ(run.status, 1);
    // A report is no image: --png gives the frames it refers to, here none to be found.
    EXPECT_NE(run.err.find(path("in/report.dcm") + ": item 1.4.1.1: Image not found: SOP Instance "
                           "UID 1.3.6.1.4.1.14519.5.2.1.3098.5025.258689768683178195119522016250, "
                           "searched " + path("in") + "\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(path("in/bad_native_last_frame_missing.dcm") +
                           ": frame 3 is missing: the pixel data holds only 2 of the 3 frames\n"),
              std::string::npos)
        << run.err;

    expectPicture(m_dir / "out" / "native_rgb_planar.dcm.png",
                  kImageFixtures / "native_rgb_planar.dcm", 0);
    for (uint32_t f = 0; f < 3; ++f) {
        char name[64];
        std::snprintf(name, sizeof name, "rle_three_frames.dcm.%04u.png", f + 1);
        expectPicture(m_dir / "out" / name, kImageFixtures / "rle_three_frames.dcm", f);
    }
    EXPECT_FALSE(fs::exists(m_dir / "out" / "rle_three_frames.dcm.png"));
    // The broken series keeps the frames that decode.
    EXPECT_TRUE(fs::exists(m_dir / "out" / "bad_native_last_frame_missing.dcm.0002.png"));
    EXPECT_FALSE(fs::exists(m_dir / "out" / "bad_native_last_frame_missing.dcm.0003.png"));
    // Two billion frames claimed, one present: one picture, one line, no long loop.
    EXPECT_NE(run.err.find(path("in/bad_number_of_frames_past_the_data.dcm") +
                           ": frame 2 is missing: the pixel data holds only 1 of the 2147483647 "
                           "frames (2147483646 of 2147483647 frames failed)"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(fs::exists(m_dir / "out" / "bad_number_of_frames_past_the_data.dcm.0001.png"));
    EXPECT_FALSE(fs::exists(m_dir / "out" / "report.dcm.png"));
    EXPECT_FALSE(fs::exists(m_dir / "out" / "report.dcm.html"));
    for (const auto& entry : fs::directory_iterator(m_dir / "out")) {
        EXPECT_NE(entry.path().extension(), ".part") << "partial file left: " << entry.path();
    }
}

TEST_F(ConvertTest, PngBytesDoNotDependOnWorkers) {
    RunResult one = convert({"--png", "-q", "-j", "1", "-o", path("one"), kImageFixtures.string()});
    RunResult two = convert({"--png", "-q", "-j", "2", "-o", path("two"), kImageFixtures.string()});
    EXPECT_EQ(one.status, 1);  // the fixtures hold broken images on purpose
    EXPECT_EQ(one.err, two.err);
    std::size_t pictures = 0;
    for (const auto& entry : fs::directory_iterator(m_dir / "one")) {
        ++pictures;
        EXPECT_EQ(slurp(entry.path()), slurp(m_dir / "two" / entry.path().filename()))
            << entry.path().filename();
    }
    EXPECT_GT(pictures, 30u);
}


// Reports that refer to corpus images (app/reportimages/tests/data/make_reports.py), in a study
// folder beside copies of the images, as a user keeps them.
const fs::path kReportFixtures =
    fs::path(TARVEX_SOURCE_DIR) / "app" / "reportimages" / "tests" / "data";
const fs::path kCorpusImages = fs::path(TARVEX_SHARED_DIR) / "corpus" / "images";
const std::string kCtUid = "1.3.6.1.4.1.5962.1.1.1.1.3.20040826185059.5457";
const std::string kMultiframeUid = "1.2.826.0.1.3680043.10.296.637753540600535678";

class ReportImagesTest : public ConvertTest {
protected:
    void SetUp() override {
        ConvertTest::SetUp();
        if (!fs::exists(kCorpusImages)) {
            GTEST_SKIP() << "no shared corpus at " << kCorpusImages;
        }
        fs::create_directories(m_dir / "study" / "images");
        for (const char* report : {"graphics.dcm", "multiframe.dcm", "missing.dcm"}) {
            fs::copy_file(kReportFixtures / report, m_dir / "study" / report);
        }
        for (const char* image : {"fo-dicom__CT1_J2KI.dcm", "fo-dicom__multiframe.dcm",
                                  "pydicom-data__emri_small_RLE.dcm"}) {
            ASSERT_TRUE(fs::exists(kCorpusImages / image)) << "the corpus lacks " << image;
            // Copies: links out of the folders searched are not followed.
            fs::copy_file(kCorpusImages / image, m_dir / "study" / "images" / image);
        }
    }
};

struct Drawn {
    const char* label;
    double x;  // a point on the graphic, image pixel coordinates
    double y;
};

// graphics.tsv: every graphic type on the CT image, and a point on each.
constexpr Drawn kGraphicsOnCt[] = {
    {"POINT", 50.5, 60.5},          {"MULTIPOINT", 120.0, 90.0},
    {"POLYLINE", 250.25, 125.125},  {"closed POLYLINE", 110.0, 200.0},
    {"CIRCLE", 380.0, 340.0},       {"ELLIPSE", 200.0, 400.0},
    {"POLYLINE", 440.0, 130.0},
};
// Where the graphics lie, with the reach of their lines, halo and crosses.
constexpr struct {
    double x0, y0, x1, y1;
} kGraphicsBounds[] = {{40, 50, 150, 100},  {190, 90, 310, 160}, {50, 190, 170, 290},
                       {330, 330, 430, 430}, {190, 370, 310, 430}, {390, 90, 490, 170}};

bool nearGraphic(uint32_t x, uint32_t y) {
    for (const auto& box : kGraphicsBounds) {
        if (x + 0.5 >= box.x0 && x + 0.5 <= box.x1 && y + 0.5 >= box.y0 && y + 0.5 <= box.y1) {
            return true;
        }
    }
    return false;
}

TEST_F(ReportImagesTest, PngOfAReportDrawsItsGraphicsOnThePlainFrame) {
    RunResult run = convert({"--png", "-q", "-o", path("out"), path("study")});
    EXPECT_EQ(run.status, 1);  // missing.dcm names an image that is nowhere
    EXPECT_NE(run.err.find(path("study/missing.dcm") +
                           ": item 1.1.2: Image not found: SOP Instance UID "
                           "2.25.300000000000000000000000000000404, searched " +
                           path("study")),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("graphics.dcm"), std::string::npos) << run.err;

    const Picture plain = readPng(m_dir / "out" / "images" / "fo-dicom__CT1_J2KI.dcm.png");
    const Picture drawn = readPng(m_dir / "out" / ("graphics.dcm." + kCtUid + ".png"));
    ASSERT_EQ(plain.channels, 1);
    ASSERT_EQ(drawn.channels, 3);
    ASSERT_EQ(drawn.width, plain.width);
    ASSERT_EQ(drawn.height, plain.height);
    auto at = [&drawn](uint32_t x, uint32_t y) {
        const uint8_t* p = &drawn.pixels[(std::size_t{y} * drawn.width + x) * 3];
        return std::array<uint8_t, 3>{p[0], p[1], p[2]};
    };
    std::size_t changedAway = 0;
    for (uint32_t y = 0; y < drawn.height; ++y) {
        for (uint32_t x = 0; x < drawn.width; ++x) {
            const uint8_t gray = plain.pixels[std::size_t{y} * plain.width + x];
            if (!nearGraphic(x, y) && at(x, y) != std::array<uint8_t, 3>{gray, gray, gray}) {
                ++changedAway;
            }
        }
    }
    EXPECT_EQ(changedAway, 0u) << "pixels away from every graphic differ from the plain image";
    for (const Drawn& graphic : kGraphicsOnCt) {
        // The pixel under the point, or one beside it, carries the overlay colour itself.
        bool coloured = false;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const auto px = at(static_cast<uint32_t>(graphic.x + dx),
                                   static_cast<uint32_t>(graphic.y + dy));
                coloured |= px == std::array<uint8_t, 3>{255, 212, 0};
            }
        }
        EXPECT_TRUE(coloured) << graphic.label << " at " << graphic.x << "," << graphic.y;
    }

    // Frames 2 and 5 of a multi-frame image: numbered from 1, full size, drawn.
    for (const char* frame : {"2", "5"}) {
        const fs::path png = m_dir / "out" / ("multiframe.dcm." + kMultiframeUid + "." + frame + ".png");
        ASSERT_TRUE(fs::exists(png)) << png;
        const Picture picture = readPng(png);
        EXPECT_EQ(picture.channels, 3);
        EXPECT_GT(picture.width, 0u);
    }
    EXPECT_FALSE(fs::exists(m_dir / "out" / ("multiframe.dcm." + kMultiframeUid + ".1.png")));
}

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// What each fixture's page shows: one picture per region, IMAGE item and key image, named by
// the measurement a region belongs to, or by the frame a reference names; of a reference that
// lists more than eight frames, the first eight and a note of the rest.
const struct {
    const char* report;
    std::size_t pictures;
    std::vector<std::string> captions;
    const char* note = nullptr;  // text the page also holds
} kPages[] = {
    {"graphics.dcm", 8, {"Target point", "Calcifications", "Length", "Area outline",
                         "Lesion circle", "Lesion ellipse", "Referenced length"}},
    {"multiframe.dcm", 4, {"Frame five length", "frame 2", "frame 5"}},
    {"kos.dcm", 3, {"frame 3"}},
    {"regions3d.dcm", 4, {"Between slices", "Near plane area", "Oblique ellipse", "Planar area"}},
    {"frames.dcm", 8, {"frame 1", "frame 8"}, "and 2 more frames"},
};

TEST_F(ReportImagesTest, PagesShowAPictureOfEveryReferenceNamedByItsMeasurementOrFrame) {
    for (const auto& page : kPages) {
        fs::copy_file(kReportFixtures / page.report, m_dir / "study" / page.report,
                      fs::copy_options::skip_existing);
    }
    RunResult run = convert({"--html", "-q", "-o", path("pages"), path("study")});
    for (const auto& page : kPages) {
        const std::string html = slurp(m_dir / "pages" / (std::string(page.report) + ".html"));
        EXPECT_EQ(countOf(html, "src=\"data:image/svg+xml;base64,"), page.pictures) << page.report;
        for (const std::string& caption : page.captions) {
            EXPECT_EQ(countOf(html, "<figcaption>" + caption + "</figcaption>"), 1u)
                << page.report << ": " << caption;
        }
        if (page.note != nullptr) {
            EXPECT_EQ(countOf(html, page.note), 1u) << page.report << ": " << page.note;
            EXPECT_EQ(countOf(html, "<figcaption>frame 9</figcaption>"), 0u) << page.report;
        }
    }
    EXPECT_EQ(run.status, 0) << run.err;
}

TEST_F(ReportImagesTest, HtmlStandsAloneWithItsPicturesUnlessToldNoImages) {
    RunResult with = convert({"--html", "-q", "-o", path("with"), path("study/graphics.dcm")});
    EXPECT_EQ(with.status, 0) << with.err;
    const std::string page = slurp(m_dir / "with" / "graphics.dcm.html");
    EXPECT_NE(page.find("src=\"data:image/svg+xml;base64,"), std::string::npos);
    EXPECT_NE(page.find("href=\"#item-1."), std::string::npos);
    EXPECT_EQ(page.find("tarvex-image:"), std::string::npos) << "an address the page cannot open";

    RunResult without = convert(
        {"--html", "--no-images", "-q", "-o", path("without"), path("study/graphics.dcm")});
    EXPECT_EQ(without.status, 0) << without.err;
    const std::string plainPage = slurp(m_dir / "without" / "graphics.dcm.html");
    EXPECT_EQ(plainPage.find("data:image"), std::string::npos);
    EXPECT_EQ(plainPage.find("figure"), std::string::npos);

    // --no-images: a report is no image for --png.
    RunResult png = convert({"--png", "--no-images", "-q", "-o", path("png"), path("study/graphics.dcm")});
    EXPECT_EQ(png.status, 1);
    EXPECT_NE(png.err.find("not an image"), std::string::npos) << png.err;
}

}  // namespace
