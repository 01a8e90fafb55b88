// CUPS job options from the print dialog's choices, and a refused job reported, never run
// through a shell.
#include <filesystem>

#include <gtest/gtest.h>

#include "print/cups_job.h"
#include "testsupport/scratch_dir.h"

namespace tarvex::print {
namespace {

using Options = std::vector<std::pair<std::string, std::string>>;

// One table row holds the case name used in the test name, the dialog choices, and the expected
// CUPS option pairs in their exact order.
struct OptionCase {
    const char* name;
    PrinterJobOptions in;
    Options expected;
};

// Makes gtest print the case name on failure instead of the raw bytes of the struct.
inline void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class CupsOptionTable : public ::testing::TestWithParam<OptionCase> {};

TEST_P(CupsOptionTable, NamesEachChoice) {
    EXPECT_EQ(cupsOptions(GetParam().in), GetParam().expected);
}

using Sides = PrinterJobOptions::Sides;

// The cases show that one copy adds no copies option, that more than one copy adds copies and the
// collation choice, that a page range is trimmed of spaces, and that sides is always present.
INSTANTIATE_TEST_SUITE_P(
    Cases, CupsOptionTable,
    ::testing::Values(
        OptionCase{"Defaults", {}, {{"sides", "one-sided"}}},
        OptionCase{"CopiesCollated",
                   {3, true, QString(), Sides::OneSided},
                   {{"copies", "3"},
                    {"multiple-document-handling", "separate-documents-collated-copies"},
                    {"sides", "one-sided"}}},
        OptionCase{"CopiesUncollated",
                   {2, false, QString(), Sides::OneSided},
                   {{"copies", "2"},
                    {"multiple-document-handling", "separate-documents-uncollated-copies"},
                    {"sides", "one-sided"}}},
        OptionCase{"PageRangesTrimmed",
                   {1, true, QStringLiteral(" 1-3,5 "), Sides::LongEdge},
                   {{"page-ranges", "1-3,5"}, {"sides", "two-sided-long-edge"}}},
        OptionCase{"ShortEdge",
                   {1, true, QString(), Sides::ShortEdge},
                   {{"sides", "two-sided-short-edge"}}}),
    [](const ::testing::TestParamInfo<OptionCase>& param) {
        // The name becomes the test suffix, e.g. Cases/CupsOptionTable.NamesEachChoice/Defaults.
        return std::string(param.param.name);
    });

// An empty printer name must produce no job (jobId 0) and a message.
TEST(CupsJob, NoPrinterIsRefusedBeforeAnythingIsSent) {
    const SubmitResult result = submitToPrinter(QString(), QStringLiteral("/nonexistent.pdf"),
                                                QStringLiteral("t"), {});
    EXPECT_EQ(result.jobId, 0);
    EXPECT_FALSE(result.error.isEmpty());
}

TEST(CupsJob, AQueueNameLikeACommandIsOnlyAName) {
    testing::ScratchDir dir;
    const std::string marker = dir.file("ran");
    // The queue name contains command substitution and a command separator, either of which would
    // create the marker file if a shell ran it. If the file is still absent afterwards, no shell
    // ran.
    const QString name = QStringLiteral("$(touch %1);touch %1").arg(QString::fromStdString(marker));
    // A file beginning with a PDF header, so only the queue name can be the cause of the refusal.
    testing::put(dir / "job.pdf", "%PDF-1.4\n");
    const SubmitResult result = submitToPrinter(name, QString::fromStdString(dir.file("job.pdf")),
                                                QStringLiteral("t"), {});
    EXPECT_EQ(result.jobId, 0);
    // The error must quote the queue name as it was given.
    EXPECT_TRUE(result.error.contains(name)) << result.error.toStdString();
    EXPECT_FALSE(std::filesystem::exists(marker));
}

}  // namespace
}  // namespace tarvex::print
