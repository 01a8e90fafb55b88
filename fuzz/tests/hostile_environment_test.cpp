// A temporary folder that was swapped for a symlink, handed to another user, opened to
// others or is full, and input paths with spaces, quotes, line breaks and bytes that are not
// UTF-8: through the document's open and through tarvex-convert.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <libxml/parser.h>

#include <gtest/gtest.h>

#include "appcore/app_session.h"
#include "appcore/ini_profile.h"
#include "appcore/tarvex_doc.h"
#include "hostile_support.h"
#include "platform/file_system.h"

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace tarvex::reliability {
namespace {

namespace fs = std::filesystem;
using app::CIniProfile;

bool parsesAsXml(const std::string& path) {
    xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR);
    xmlFreeDoc(doc);
    return doc != nullptr;
}

class HostileEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        runtime_.emplace("XDG_RUNTIME_DIR", std::nullopt);
        tmpdir_.emplace("TMPDIR", dir_.path().string());
        // The process's own folder, made afresh under this test's TMPDIR.
        platform::removePrivateTempFolder();
        std::string folder;
        std::string error;
        EXPECT_TRUE(platform::privateTempFolder(folder, error)) << error;
        temp_ = fs::path(folder).parent_path();
        useStylesheet(kBundledStylesheet);
        app::loadDictionaryAndRegister(kBundledDictionary);
    }
    void TearDown() override {
        CIniProfile::Release(1);
        platform::removePrivateTempFolder();
    }

    void useStylesheet(const std::string& stylesheet) {
        CIniProfile::Release(1);
        const std::string ini = (dir_ / "viewer.Ini").string();
        put(ini, "[General]\nXMLFileName=" + stylesheet + "\n");
        CIniProfile::Acquire(0, ini);
    }

    ScratchDir dir_;
    fs::path temp_;  // the private temporary folder the document uses
    std::optional<EnvOverride> runtime_;
    std::optional<EnvOverride> tmpdir_;
    RecordingSink sink_;
    RecordingView view_;
    app::CTarvexDoc doc_{&view_};
};

TEST_F(HostileEnvironment, TemporaryFolderSwappedForASymlinkIsRefused) {
    fs::rename(temp_, dir_ / "moved");
    fs::create_directory(dir_ / "elsewhere");
    fs::permissions(dir_ / "elsewhere", fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directory_symlink(dir_ / "elsewhere", temp_);
    EXPECT_FALSE(doc_.open(kSampleReport));
    ASSERT_EQ(sink_.size(), 1U);
    EXPECT_EQ(sink_.texts()[0].rfind("Cannot use the temporary folder - ", 0), 0U)
        << sink_.texts()[0];
    EXPECT_TRUE(fs::is_empty(dir_ / "elsewhere")) << "a file landed behind the symlink";
    EXPECT_TRUE(view_.pages.empty());
    fs::remove(temp_);
}

TEST_F(HostileEnvironment, TemporaryFolderOpenToOthersOrOwnedByAnotherUserIsRefused) {
    fs::permissions(temp_, fs::perms::all, fs::perm_options::replace);
    EXPECT_FALSE(doc_.open(kSampleReport));
    if (::geteuid() == 0) {
        fs::permissions(temp_, fs::perms::owner_all, fs::perm_options::replace);
        ASSERT_EQ(::chown(temp_.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(doc_.open(kSampleReport));
    }
    for (const std::string& message : sink_.texts()) {
        EXPECT_EQ(message.rfind("Cannot use the temporary folder - ", 0), 0U) << message;
    }
    EXPECT_EQ(sink_.size(), ::geteuid() == 0 ? 2U : 1U);
    EXPECT_TRUE(fs::is_empty(temp_));
}

// A full disk, as a file-size limit in a child: the stylesheet copy fails first and
// leaves the earlier copy whole; with a small stylesheet the report itself fails.
TEST_F(HostileEnvironment, FullTemporaryFolderGivesAMessageAndKeepsEarlierFiles) {
    ASSERT_TRUE(doc_.open(kSampleReport)) << sink_.joined();
    const std::string earlierStylesheet = slurp(temp_ / "SRParser.xsl");
    ASSERT_EQ(earlierStylesheet, slurp(kBundledStylesheet));

    auto openWithLimit = [this]() -> std::string {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return "no limit";
        }
        const bool opened = doc_.open(kSampleReport);
        return std::string(opened ? "opened" : "failed") + "\n" + sink_.joined();
    };
    // A stylesheet that changed since the last open has to be copied again (an unchanged one
    // is left as it is): the copy does not fit.
    const fs::path changedSheet = dir_ / "changed.xsl";
    put(changedSheet, earlierStylesheet + "<!-- changed -->\n");
    useStylesheet(changedSheet.string());
    const ChildResult stylesheetTooBig = runInChild(openWithLimit);
    ASSERT_EQ(stylesheetTooBig.exitCode, 0);
    EXPECT_EQ(stylesheetTooBig.report, "failed\ninvalidate xsl file.\n");
    EXPECT_EQ(slurp(temp_ / "SRParser.xsl"), earlierStylesheet) << "the earlier copy was cut";

    const fs::path smallSheet = dir_ / "small.xsl";
    put(smallSheet,
        "<xsl:stylesheet version=\"1.0\" "
        "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"/>\n");
    useStylesheet(smallSheet.string());
    const ChildResult reportTooBig = runInChild(openWithLimit);
    ASSERT_EQ(reportTooBig.exitCode, 0);
    EXPECT_EQ(reportTooBig.report.rfind("failed\ncannot convert elemlist to xml file - ", 0), 0U)
        << reportTooBig.report;
}

const std::vector<std::string>& awkwardNames() {
    static const std::vector<std::string> names = {
        "with space.dcm",        "quote\"and'apostrophe.dcm", "line\nbreak.dcm",
        "bytes\xff\xfe\x80.dcm", "$(touch planted);`id`.dcm", "-starts-with-dash.dcm",
        "in.xml.d report.dcm",
    };
    return names;
}

TEST_F(HostileEnvironment, AwkwardInputNamesOpenThroughTheDocument) {
    const fs::path folder = dir_ / "folder with space\xff";
    fs::create_directory(folder);
    for (const std::string& name : awkwardNames()) {
        const fs::path input = folder / name;
        fs::copy_file(kSampleReport, input);
        view_.pages.clear();
        sink_.clear();
        const bool opened = doc_.open(input.string());
        if (name.find(".xml") != std::string::npos) {
            // Any path holding ".xml" is shown as it is, without conversion.
            EXPECT_TRUE(opened) << name;
            EXPECT_EQ(view_.pages, std::vector<std::string>{(temp_ / name).string()}) << name;
            continue;
        }
        ASSERT_TRUE(opened) << name << "\n" << sink_.joined();
        ASSERT_EQ(view_.pages.size(), 1U) << name;
        EXPECT_EQ(view_.pages[0], (temp_ / (name + ".xml")).string());
        EXPECT_TRUE(parsesAsXml(view_.pages[0])) << name;
        EXPECT_EQ(doc_.pathName(), input.string());
    }
    EXPECT_FALSE(fs::exists(dir_ / "planted"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "planted"));
}

// Something that is not a file, opened as a report: a FIFO nobody writes to, a device
// that never ends, a folder. Each open ends with a message; none hangs or fills memory.
TEST_F(HostileEnvironment, InputThatIsNoRegularFileGivesAMessage) {
    const fs::path fifo = dir_ / "pipe.dcm";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path zero = dir_ / "zero.dcm";
    fs::create_symlink("/dev/zero", zero);
    const fs::path folder = dir_ / "folder.dcm";
    fs::create_directory(folder);
    for (const fs::path& input : {fifo, zero, folder}) {
        const ChildResult child = runInChild([this, &input]() -> std::string {
            ::alarm(10);  // a hang shows as a killed child
            const bool opened = doc_.open(input.string());
            return std::string(opened ? "opened" : "failed") + "\n" + sink_.joined();
        });
        EXPECT_EQ(child.exitCode, 0) << input << " hung or crashed the open";
        EXPECT_EQ(child.report.rfind("failed\n", 0), 0U) << input << ": " << child.report;
        EXPECT_GT(child.report.size(), 8U) << input << " failed without a message";
    }
}

int runConverter(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

TEST_F(HostileEnvironment, AwkwardInputNamesConvertThroughTarvexConvert) {
    const fs::path output = dir_ / "out put";
    for (const std::string& name : awkwardNames()) {
        const fs::path input = dir_ / name;
        fs::copy_file(kSampleReport, input);
        fs::remove_all(output);
        EXPECT_EQ(runConverter({TARVEX_CONVERT_PATH, "--xml", "--html", "-q", "--dict",
                                kBundledDictionary, "--xsl", kBundledStylesheet, "-o",
                                output.string(), input.string()}),
                  0)
            << name;
        std::vector<std::string> made;
        for (const auto& item : fs::directory_iterator(output)) {
            made.push_back(item.path().filename().string());
        }
        std::sort(made.begin(), made.end());
        const std::string stem = name.substr(0, name.size() - 4);
        ASSERT_EQ(made.size(), 2U) << name;
        for (const std::string& file : made) {
            EXPECT_EQ(file.rfind(stem, 0), 0U) << file;
        }
        ASSERT_EQ(made[1].substr(made[1].size() - 4), ".xml");
        EXPECT_TRUE(parsesAsXml((output / made[1]).string())) << made[1];
    }
    EXPECT_FALSE(fs::exists(dir_ / "planted"));
}

}  // namespace
}  // namespace tarvex::reliability
