/*
 * Checks what parseOptions returns for the command line of tarvex-convert: its defaults, every
 * option in each of its spellings, how --png changes the default outputs, and the exact error text
 * for each refused command line. It also checks how uidFileNamePart turns a report UID into a
 * piece of a file name.
 */
#include "options.h"
#include "report_frames_export.h"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using tarvex::cli::Options;
using tarvex::cli::parseOptions;

// An empty outputDir stands for writing beside each input, and jobs 0 for the default number of
// workers.
TEST(CliOptions, DefaultsToHtmlBesideEachInputWithOneWorkerPerCore) {
    auto parsed = parseOptions({"a.dcm", "folder"});
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_TRUE(parsed.options.html);
    EXPECT_FALSE(parsed.options.xml);
    EXPECT_EQ(parsed.options.outputDir, "");
    EXPECT_EQ(parsed.options.jobs, 0);
    EXPECT_EQ(parsed.options.paths, (std::vector<std::string>{"a.dcm", "folder"}));
}

// Both the "--name=value" and the separate-value forms are used, plus -j with its number attached;
// "--" ends the options, so "-odd-name.dcm" is taken as a path.
TEST(CliOptions, EveryOptionInItsForms) {
    auto parsed = parseOptions({"--ini=/c.Ini", "--dict", "/d.txt", "--xsl=/s.xsl", "--xml", "-o",
                                "out", "-j3", "-q", "--", "-odd-name.dcm"});
    ASSERT_TRUE(parsed.ok) << parsed.error;
    const Options& o = parsed.options;
    EXPECT_EQ(o.iniPath, "/c.Ini");
    EXPECT_EQ(o.dictPath, "/d.txt");
    EXPECT_EQ(o.xslPath, "/s.xsl");
    EXPECT_TRUE(o.xml);
    EXPECT_FALSE(o.html);
    EXPECT_EQ(o.outputDir, "out");
    EXPECT_EQ(o.jobs, 3);
    EXPECT_TRUE(o.quiet);
    EXPECT_EQ(o.paths, std::vector<std::string>{"-odd-name.dcm"});
}

// --png given alone clears the HTML default, while an explicit --html keeps both outputs.
TEST(CliOptions, PngAloneWritesOnlyPictures) {
    auto alone = parseOptions({"--png", "a.dcm"});
    ASSERT_TRUE(alone.ok) << alone.error;
    EXPECT_TRUE(alone.options.png);
    EXPECT_FALSE(alone.options.html);
    EXPECT_FALSE(alone.options.xml);
    auto both = parseOptions({"--png", "--html", "a.dcm"});
    ASSERT_TRUE(both.ok) << both.error;
    EXPECT_TRUE(both.options.png && both.options.html);
}

struct BadUsage {
    std::vector<std::string> args;
    const char* error;
};
// Prints a case as its expected error, so a failing parameter is named readably in the test
// output.
std::ostream& operator<<(std::ostream& out, const BadUsage& c) {
    return out << c.error;
}
class CliBadUsage : public ::testing::TestWithParam<BadUsage> {};

TEST_P(CliBadUsage, IsRefusedWithAReason) {
    auto parsed = parseOptions(GetParam().args);
    EXPECT_FALSE(parsed.ok);
    EXPECT_EQ(parsed.error, GetParam().error);
}

// The -j cases show that zero, a non-number and a number with trailing letters are all refused
// with the same message.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliBadUsage,
    ::testing::Values(
        BadUsage{{}, "no DICOM file or folder given"},
        BadUsage{{"--xml"}, "no DICOM file or folder given"},
        BadUsage{{"-x", "a"}, "unknown option -x"},
        BadUsage{{"a", "-o"}, "option -o needs a value"},
        BadUsage{{"-j", "0", "a"}, "-j needs a number of processes from 1 to 1024, not '0'"},
        BadUsage{{"-jx", "a"}, "-j needs a number of processes from 1 to 1024, not 'x'"},
        BadUsage{{"-j", "2k", "a"}, "-j needs a number of processes from 1 to 1024, not '2k'"}));

}  // namespace

namespace {

// A UID from a report becomes part of an output file name: nothing in it may leave the folder.
TEST(UidFileNamePart, KeepsDigitsAndDotsOnly) {
    // Worked case: in "../../etc/passwd" the dots stay and each slash or letter becomes "_"; "",
    // "." and ".." never come back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"1.2.840.10008.1", "1.2.840.10008.1"},
        {"../../etc/passwd", ".._..___________"},
        {"..", "_."},
        {".", "_"},
        {"", "_"},
        {"1.2 3\n/4", "1.2_3__4"},
    };
    for (const auto& [uid, part] : cases) {
        EXPECT_EQ(tarvex::cli::uidFileNamePart(uid), part) << uid;
    }
}

}  // namespace
