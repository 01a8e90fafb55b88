// How the converted report reaches its file: complete or not at all, with the mode any new
// file of the process gets.
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_lists.h"
#include "xmlconv/xml_converter.h"

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace xmlconv::testing {
namespace {

namespace fs = std::filesystem;

class OutputFileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerTestDictionary(); }
    static void TearDownTestSuite() { removeTempFiles(); }

    // Names in the folder of path other than path itself (leftover working files).
    static std::vector<std::string> strays(const std::string& path) {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path())) {
            if (entry.path().filename().string().rfind(fs::path(path).filename().string(), 0) ==
                    0 &&
                entry.path() != fs::path(path)) {
                found.push_back(entry.path().filename().string());
            }
        }
        return found;
    }
};

// A save that fails halfway (here: the disk is "full" for this process) leaves the earlier
// file whole and no part of the new one.
TEST_F(OutputFileTest, FailedSaveLeavesNoPartialFile) {
    const std::string path = tempPath("partial/report.xml");
    fs::create_directories(fs::path(path).parent_path());
    { std::ofstream(path) << "EARLIER"; }
    ListHandle list(build({val(0x00420011, "OB", std::string(64 * 1024, 'x'))}));

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16 * 1024, 16 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        char messages[DCMXMLCONV_MESSAGE_ROOM] = "";
        const int result = DCMXMLConv_ListToFile(list.get(), path.c_str(), messages, 2);
        const bool reported = std::string(messages).find("Failed to save DOM to file") !=
                              std::string::npos;
        ::_exit(result == 0 && reported ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the failure was not reported";
    EXPECT_EQ(readFile(path), "EARLIER");
    EXPECT_TRUE(strays(path).empty()) << strays(path).front();
}

// A named pipe (like /dev/stdout), named or reached through a link, is written into; renaming
// the finished file over it would replace the pipe and leave its reader with nothing.
TEST_F(OutputFileTest, NamedPipeIsWrittenIntoNotReplaced) {
    const std::string pipe = tempPath("pipe.xml");
    const std::string link = tempPath("pipe-link.xml");
    fs::remove(pipe);
    fs::remove(link);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink(pipe, link);
    ListHandle list(build({val(0x00080060, "CS", "SR")}));
    for (const std::string& target : {pipe, link}) {
        SCOPED_TRACE(target);
        // The reading end is open first, so the converter never waits for a reader.
        const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        char messages[DCMXMLCONV_MESSAGE_ROOM] = "";
        EXPECT_EQ(DCMXMLConv_ListToFile(list.get(), target.c_str(), messages, 2), 0) << messages;
        std::string received(4096, '\0');
        const ssize_t got = ::read(reader, received.data(), received.size());
        ::close(reader);
        received.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        EXPECT_NE(received.find("<DICOMXMLConverted"), std::string::npos) << received;
    }
    EXPECT_EQ(fs::symlink_status(pipe).type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(strays(pipe).empty());
    fs::remove(link);
    fs::remove(pipe);
}

struct ModeCase {
    const char* name;
    mode_t umask;
    int earlierMode;  // -1: no earlier file
    mode_t expected;
};
std::ostream& operator<<(std::ostream& out, const ModeCase& c) {
    return out << c.name;
}

class OutputModeTest : public OutputFileTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(OutputModeTest, NewFilesFollowTheUmaskReplacedOnesKeepTheirMode) {
    const ModeCase& c = GetParam();
    const std::string path = tempPath(std::string("mode-") + c.name + ".xml");
    fs::remove(path);
    if (c.earlierMode >= 0) {
        { std::ofstream(path) << "old"; }
        ::chmod(path.c_str(), static_cast<mode_t>(c.earlierMode));
    }
    ListHandle list(build({val(0x00080060, "CS", "SR")}));
    char messages[DCMXMLCONV_MESSAGE_ROOM] = "";
    const mode_t saved = ::umask(c.umask);
    const int result = DCMXMLConv_ListToFile(list.get(), path.c_str(), messages, 2);
    ::umask(saved);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(std::string(messages), "");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.expected);
    EXPECT_NE(readFile(path).find("<DICOMXMLConverted"), std::string::npos);
    EXPECT_TRUE(strays(path).empty());
}

const ModeCase kModes[] = {
    {"Umask022", 022, -1, 0644},
    {"Umask077", 077, -1, 0600},
    {"Umask002", 002, -1, 0664},
    {"ReplacedKeepsItsMode", 022, 0640, 0640},
};
INSTANTIATE_TEST_SUITE_P(Umasks, OutputModeTest, ::testing::ValuesIn(kModes),
                         [](const ::testing::TestParamInfo<ModeCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace xmlconv::testing
