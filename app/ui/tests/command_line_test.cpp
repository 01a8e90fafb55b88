/*
 * Table-driven checks of parseCommandLine: each Case lists the arguments after the program name
 * and the mode, ini path, file, PDF path and images flag the parse must yield. The test puts a
 * program name in front before parsing, so cases list only real arguments. Error cases are checked
 * only for a non-empty error message; their other fields are not compared. Each case's name
 * becomes the generated test name.
 */
#include "ui/command_line.h"

#include <ostream>

#include <gtest/gtest.h>

namespace tarvex::ui {
namespace {

using Mode = CommandLine::Mode;

struct Case {
    const char* name;
    QStringList args;  // without the program name
    Mode mode;
    const char* ini;
    const char* file;
    const char* pdf;
    // Defaults to true, so only the cases that pass --no-images need to give it; the other
    // initialisers in kCases leave it out.
    bool images = true;
};

// gtest calls this to print a parameter; printing only the name keeps failure output short instead
// of gtest's byte dump of the struct.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class CommandLineTest : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLineTest, Parses) {
    const Case& c = GetParam();
    const CommandLine line = parseCommandLine(QStringList{QStringLiteral("tarvex")} + c.args);
    // The parser's error text is streamed on failure, so an unexpected mode also shows the message
    // the parser produced.
    EXPECT_EQ(line.mode, c.mode) << line.error.toStdString();
    // For error results only the presence of a message is checked; their path and flag fields are
    // left unspecified.
    if (c.mode == Mode::Error) {
        EXPECT_FALSE(line.error.isEmpty());
        return;
    }
    EXPECT_EQ(line.iniPath, QString::fromUtf8(c.ini));
    EXPECT_EQ(line.file, QString::fromUtf8(c.file));
    EXPECT_EQ(line.pdfPath, QString::fromUtf8(c.pdf));
    EXPECT_EQ(line.images, c.images);
}

const Case kCases[] = {
    {"NoArgument", {}, Mode::Window, "", "", ""},
    {"File", {"r.dcm"}, Mode::Window, "", "r.dcm", ""},
    {"IniAndFile", {"--ini", "/x/t.Ini", "r.dcm"}, Mode::Window, "/x/t.Ini", "r.dcm", ""},
    {"IniEquals", {"--ini=/x/t.Ini"}, Mode::Window, "/x/t.Ini", "", ""},
    {"Print", {"--print", "r.dcm"}, Mode::Print, "", "r.dcm", ""},
    {"Pdf", {"--pdf", "out.pdf", "r.dcm"}, Mode::Pdf, "", "r.dcm", "out.pdf"},
    {"PdfWithIni",
     {"--ini", "t.Ini", "--pdf", "o.pdf", "r.dcm"},
     Mode::Pdf,
     "t.Ini",
     "r.dcm",
     "o.pdf"},
    {"PdfWithoutPictures",
     {"--no-images", "--pdf", "o.pdf", "r.dcm"},
     Mode::Pdf,
     "",
     "r.dcm",
     "o.pdf",
     false},
    {"WindowWithoutPictures", {"r.dcm", "--no-images"}, Mode::Window, "", "r.dcm", "", false},
    {"Help", {"--help"}, Mode::Help, "", "", ""},
    {"Version", {"--version"}, Mode::Version, "", "", ""},
    {"PrintWithoutFile", {"--print"}, Mode::Error, "", "", ""},
    {"PdfWithoutFile", {"--pdf", "o.pdf"}, Mode::Error, "", "", ""},
    {"PdfWithoutOut", {"--pdf"}, Mode::Error, "", "", ""},
    {"PrintAndPdf", {"--print", "--pdf", "o.pdf", "r.dcm"}, Mode::Error, "", "", ""},
    {"TwoFiles", {"a.dcm", "b.dcm"}, Mode::Error, "", "", ""},
    {"UnknownOption", {"--frobnicate", "r.dcm"}, Mode::Error, "", "", ""},
};

// The lambda names each instance after Case::name, so every name in kCases must be unique and made
// of characters gtest accepts in test names.
INSTANTIATE_TEST_SUITE_P(Cases, CommandLineTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace tarvex::ui
