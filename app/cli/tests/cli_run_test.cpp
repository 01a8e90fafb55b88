// Runs the built tarvex-convert as a user would and checks exit codes, stderr and outputs.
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
    std::string expectedErr = path("in") + "/b.dcm: Read Dicom SR File error - No DICOM file\n" +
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

// The page is made in memory: no XML file beside the input, nothing left in the runtime folder.
TEST_F(ConvertTest, DefaultWritesOnlyHtmlBesideTheInputAndLeavesNoWorkingFiles) {
    fs::copy_file(kSample, m_dir / "report.dcm");
    RunResult run = convert({"--xsl", path("style.xsl"), path("report.dcm")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(fs::is_regular_file(m_dir / "report.dcm.html"));
    EXPECT_FALSE(fs::exists(m_dir / "report.dcm.xml"));
    EXPECT_TRUE(!fs::exists(m_dir / "run" / "tarvex") || fs::is_empty(m_dir / "run" / "tarvex"));
}

TEST_F(ConvertTest, FoldersKeepTheirLayoutAndEarlierReportsAreSkipped) {
    fs::create_directories(m_dir / "in" / "sub");
    fs::copy_file(kSample, m_dir / "in" / "sub" / "x.dcm");
    fs::copy_file(kSample, m_dir / "in" / "y.dcm");
    RunResult first = convert({"--xml", "-o", path("out"), path("in")});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_TRUE(fs::is_regular_file(m_dir / "out" / "sub" / "x.dcm.xml"));
    EXPECT_TRUE(fs::is_regular_file(m_dir / "out" / "y.dcm.xml"));
    // Beside the inputs, twice: the second walk does not take the first run's reports.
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
    fs::path corpus = fs::path(TARVEX_SHARED_DIR) / "corpus" / "sr";
    if (!fs::is_directory(corpus)) {
        GTEST_SKIP() << "no shared corpus at " << corpus;
    }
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
    EXPECT_NE(run.err.find(path("in/report.dcm") + ": not an image: the file holds no Pixel Data"),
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

}  // namespace
