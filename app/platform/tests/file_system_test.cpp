/*
 * Tests for the platform file helpers. They cover the private temporary folder chosen from
 * XDG_RUNTIME_DIR or TMPDIR, file replacement by copy, write or stream that leaves the old target
 * whole when it fails, the readable-regular-file check, path splitting, and the process's own
 * paths. Each fixture test gets its own scratch folder. The fixture saves the two environment
 * variables before the test and puts them back afterwards, so a test that sets or unsets them does
 * not leak into later tests.
 */
#include "platform/file_system.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "testsupport/scratch_dir.h"

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace tarvex::platform;

namespace {

using tarvex::testing::put;
using tarvex::testing::slurp;

// A scratch folder per test, and the environment variables the temporary folder reads,
// restored afterwards.
class FileSystemTest : public ::testing::Test {
protected:
    // An empty path would turn every m_dir / "x" into a relative path, so the test stops here
    // instead of writing into the working folder.
    void SetUp() override {
        ASSERT_FALSE(m_dir.empty());
        saveEnv("XDG_RUNTIME_DIR", m_savedRuntime);
        saveEnv("TMPDIR", m_savedTmp);
    }
    void TearDown() override {
        restoreEnv("XDG_RUNTIME_DIR", m_savedRuntime);
        restoreEnv("TMPDIR", m_savedTmp);
    }
    // An unset variable leaves the slot empty, so restoreEnv later unsets it rather than setting
    // it to an empty value.
    static void saveEnv(const char* name, std::optional<std::string>& slot) {
        if (const char* value = std::getenv(name)) {
            slot = value;
        }
    }
    static void restoreEnv(const char* name, const std::optional<std::string>& slot) {
        if (slot) {
            ::setenv(name, slot->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    tarvex::testing::ScratchDir m_scratch;
    // This reference binds to the scratch folder's path, so m_scratch must stay declared above it
    // to be constructed first.
    const fs::path& m_dir = m_scratch.path();
    std::optional<std::string> m_savedRuntime;
    std::optional<std::string> m_savedTmp;
};

// The expected folder carries a trailing slash and must be mode 0700, with no group or other bits.
TEST_F(FileSystemTest, TempFolderIsCreatedPrivateUnderTheRuntimeFolder) {
    ::setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
    std::string folder;
    std::string error;
    ASSERT_TRUE(privateTempFolder(folder, error)) << error;
    EXPECT_EQ(folder, (m_dir / "tarvex").string() + "/");
    struct stat info {};
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A second call accepts the folder it made.
    ASSERT_TRUE(privateTempFolder(folder, error)) << error;
}

// Without a runtime folder, the name gets the effective user id, so different users sharing TMPDIR
// get different folders.
TEST_F(FileSystemTest, TempFolderFallsBackToTmpdirWithTheUserId) {
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", m_dir.c_str(), 1);
    std::string folder;
    std::string error;
    ASSERT_TRUE(privateTempFolder(folder, error)) << error;
    EXPECT_EQ(folder, (m_dir / ("tarvex-" + std::to_string(::geteuid()))).string() + "/");
}

// The symlink points at an owner-only folder, yet it is still refused for not being a real folder.
TEST_F(FileSystemTest, TempFolderRefusesASymlinkOrAnOpenFolder) {
    ::setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
    fs::create_directory(m_dir / "elsewhere");
    fs::permissions(m_dir / "elsewhere", fs::perms::owner_all);
    fs::create_directory_symlink(m_dir / "elsewhere", m_dir / "tarvex");
    std::string folder;
    std::string error;
    EXPECT_FALSE(privateTempFolder(folder, error));
    EXPECT_NE(error.find("not a real folder"), std::string::npos) << error;

    // A real folder with every permission bit set (0777) is refused for being open to others.
    fs::remove(m_dir / "tarvex");
    fs::create_directory(m_dir / "tarvex");
    fs::permissions(m_dir / "tarvex", fs::perms::all);
    EXPECT_FALSE(privateTempFolder(folder, error));
    EXPECT_NE(error.find("open to other users"), std::string::npos) << error;
}

TEST_F(FileSystemTest, CopyReplacesTheTargetAndKeepsNoWorkingFile) {
    put(m_dir / "from", "new bytes");
    put(m_dir / "to", "old and longer bytes");
    std::string error;
    ASSERT_TRUE(copyFileReplacing((m_dir / "from").string(), (m_dir / "to").string(), error))
        << error;
    EXPECT_EQ(slurp(m_dir / "to"), "new bytes");
    // Only "from" and "to" remain, so no working file was left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 2);
}

// The copy must replace the link itself; "victim" keeping its bytes shows nothing was written
// through the link.
TEST_F(FileSystemTest, CopyReplacesASymlinkAtTheTargetInsteadOfWritingThroughIt) {
    put(m_dir / "from", "report");
    put(m_dir / "victim", "precious");
    fs::create_symlink(m_dir / "victim", m_dir / "to");
    std::string error;
    ASSERT_TRUE(copyFileReplacing((m_dir / "from").string(), (m_dir / "to").string(), error));
    EXPECT_EQ(slurp(m_dir / "victim"), "precious");
    EXPECT_FALSE(fs::is_symlink(m_dir / "to"));
    EXPECT_EQ(slurp(m_dir / "to"), "report");
}

// There are three failures: a missing source (named in the error), a folder as source, and a
// target in a folder that does not exist. None may touch "to".
TEST_F(FileSystemTest, FailedCopiesLeaveTheTargetWhole) {
    put(m_dir / "to", "kept");
    std::string error;
    EXPECT_FALSE(copyFileReplacing((m_dir / "missing").string(), (m_dir / "to").string(), error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    EXPECT_FALSE(copyFileReplacing(m_dir.string(), (m_dir / "to").string(), error));
    EXPECT_FALSE(
        copyFileReplacing((m_dir / "to").string(), (m_dir / "no/such/dir").string(), error));
    EXPECT_EQ(slurp(m_dir / "to"), "kept");
}

TEST_F(FileSystemTest, CopyOntoItselfKeepsTheContent) {
    put(m_dir / "same", "content");
    std::string error;
    ASSERT_TRUE(copyFileReplacing((m_dir / "same").string(), (m_dir / "same").string(), error));
    EXPECT_EQ(slurp(m_dir / "same"), "content");
}

// The second write must keep the owner-only rw permissions the file had, not reset them.
TEST_F(FileSystemTest, WriteReplacesOrFailsWithoutLosingTheOldFile) {
    std::string error;
    ASSERT_TRUE(writeFileReplacing((m_dir / "f").string(), "one", error));
    fs::permissions(m_dir / "f", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(writeFileReplacing((m_dir / "f").string(), "two", error));
    EXPECT_EQ(slurp(m_dir / "f"), "two");
    EXPECT_EQ(fs::status(m_dir / "f").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    // A folder in the way of the rename: the write fails and its working file is gone.
    fs::create_directory(m_dir / "d");
    put(m_dir / "d" / "inside", "x");
    EXPECT_FALSE(writeFileReplacing((m_dir / "d").string(), "three", error));
    // The two entries are "f" and "d", so the failed write's working file was removed.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 2);
}

// A streamed file appears whole or not at all: a producer that gives up leaves the old file
// as it was and no working file behind.
TEST_F(FileSystemTest, StreamedWriteReplacesOnlyWhenTheProducerFinishes) {
    // Each producer gets a write callback and a reason slot; returning false aborts the
    // replacement.
    const std::string target = (m_dir / "s").string();
    put(target, "old");
    std::string error;
    ASSERT_TRUE(streamFileReplacing(
        target, [](const WriteBytes& write, std::string&) { return write("ne") && write("w"); },
        error))
        << error;
    EXPECT_EQ(slurp(target), "new");
    EXPECT_FALSE(streamFileReplacing(
        target,
        [](const WriteBytes& write, std::string& why) {
            (void)write("half");
            why = "gave up";
            return false;
        },
        error));
    EXPECT_EQ(error, "gave up");
    EXPECT_EQ(slurp(target), "new");
    // Only "s" remains, holding the first producer's bytes; the second producer's "half" never
    // reached it.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
}

// The pipe and /dev/zero are refused by type, so neither is opened for reading; copying from the
// pipe fails without creating the target.
TEST_F(FileSystemTest, OnlyRegularFilesCountAsReadableAndNothingBlocks) {
    put(m_dir / "file", "x");
    ASSERT_EQ(::mkfifo((m_dir / "pipe").c_str(), 0600), 0);
    std::string reason;
    EXPECT_TRUE(canReadRegularFile((m_dir / "file").string(), reason));
    EXPECT_FALSE(canReadRegularFile((m_dir / "pipe").string(), reason));
    EXPECT_EQ(reason, "Not a regular file");
    EXPECT_FALSE(canReadRegularFile("/dev/zero", reason));
    EXPECT_EQ(reason, "Not a regular file");
    EXPECT_FALSE(canReadRegularFile(m_dir.string(), reason));
    EXPECT_EQ(reason, "Is a directory");
    EXPECT_FALSE(canReadRegularFile((m_dir / "missing").string(), reason));
    EXPECT_EQ(reason, "No such file or directory");
    EXPECT_FALSE(copyFileReplacing((m_dir / "pipe").string(), (m_dir / "copy").string(), reason));
    EXPECT_FALSE(fs::exists(m_dir / "copy"));
}

// Folders keep their trailing slash, and a path ending in a slash has an empty file name.
TEST(PathParts, FileNameAndFolder) {
    EXPECT_EQ(fileNameOfPath("/data/in.xml.d/report.dcm"), "report.dcm");
    EXPECT_EQ(fileNameOfPath("report.dcm"), "report.dcm");
    EXPECT_EQ(fileNameOfPath("/data/"), "");
    EXPECT_EQ(folderOfPath("/data/in.xml.d/report.dcm"), "/data/in.xml.d/");
    EXPECT_EQ(folderOfPath("report.dcm"), "");
}

// The original folder is restored, so later tests still run where they started.
TEST(ProcessPaths, ExecutableAndCurrentFolder) {
    EXPECT_EQ(fileNameOfPath(executablePath()), "platform_tests");
    std::string before = currentFolder();
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(setCurrentFolder("/"));
    EXPECT_EQ(currentFolder(), "/");
    ASSERT_TRUE(setCurrentFolder(before));
    EXPECT_FALSE(setCurrentFolder("/no/such/folder"));
}

}  // namespace
