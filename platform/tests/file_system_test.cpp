/*
 * Exercises the platform file services against a scratch folder per test. The temporary-folder
 * tests cover where the private folder goes, its reuse, refusal once it is tampered with, and
 * removal by its maker only, across fork too. The writer tests cover modes, symlinks, named pipes,
 * and failures that keep the old file and leave no working file. The rest cover the readable-file
 * check, path splitting and the process folders. The folder is otherwise made once and reused, so
 * each temporary-folder test first drops it through freshTempFolder to make the environment it
 * sets take effect.
 */
#include "platform/file_system.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "testsupport/scratch_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
    // Every test builds its paths from m_dir, so a scratch folder that could not be made stops the
    // test here.
    void SetUp() override {
        ASSERT_FALSE(m_dir.empty());
        saveEnv("XDG_RUNTIME_DIR", m_savedRuntime);
        saveEnv("TMPDIR", m_savedTmp);
    }
    void TearDown() override {
        restoreEnv("XDG_RUNTIME_DIR", m_savedRuntime);
        restoreEnv("TMPDIR", m_savedTmp);
    }
    // An unset variable leaves slot empty, so restoreEnv unsets it again instead of setting it to
    // an empty string.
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
    // This reference is safe to bind here because m_scratch is declared first and so is
    // constructed before it.
    const fs::path& m_dir = m_scratch.path();
    std::optional<std::string> m_savedRuntime;
    std::optional<std::string> m_savedTmp;
};

// The folder each process makes for itself: the one TMPDIR/XDG_RUNTIME_DIR name now.
std::string freshTempFolder() {
    // Drops any folder made earlier so the next call reads the environment afresh; a failed call
    // is reported and an empty folder returned.
    removePrivateTempFolder();
    std::string folder;
    std::string error;
    EXPECT_TRUE(privateTempFolder(folder, error)) << error;
    return folder;
}

bool isPrivateFolder(const std::string& folder) {
    struct stat info {};
    // mkdtemp makes the folder with mode 0700; lstat does not follow links, so a symlink in its
    // place fails the S_ISDIR check.
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           (info.st_mode & 0777) == 0700 && info.st_uid == ::geteuid();
}

TEST_F(FileSystemTest, TempFolderIsMadeOncePerProcessUnderTheRuntimeFolder) {
    ::setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
    const std::string folder = freshTempFolder();
    // rfind at position 0 checks that the folder starts with the prefix.
    ASSERT_EQ(folder.rfind((m_dir / "tarvex-").string(), 0), 0U) << folder;
    // mkdtemp replaces the six X characters one for one, so the name is as long as the pattern
    // plus its trailing slash.
    EXPECT_EQ(folder.size(), (m_dir / "tarvex-XXXXXX/").string().size()) << folder;
    EXPECT_TRUE(isPrivateFolder(folder));

    std::string again;
    std::string error;
    ASSERT_TRUE(privateTempFolder(again, error)) << error;
    // The second call returns the cached folder rather than making another.
    EXPECT_EQ(again, folder);

    // Removing takes the files in it along; the next call makes another folder.
    put(fs::path(folder) / "report.xml", "<a/>");
    removePrivateTempFolder();
    EXPECT_FALSE(fs::exists(folder));
    const std::string next = freshTempFolder();
    EXPECT_NE(next, folder);
    EXPECT_TRUE(isPrivateFolder(next));
    removePrivateTempFolder();
}

TEST_F(FileSystemTest, TempFolderFallsBackToTmpdirAndThenToTmp) {
    ::setenv("XDG_RUNTIME_DIR", (m_dir / "no-such-folder").c_str(), 1);
    ::setenv("TMPDIR", m_dir.c_str(), 1);
    // XDG_RUNTIME_DIR names no folder, so candidateRoots skips it and TMPDIR becomes the only
    // root.
    std::string folder = freshTempFolder();
    EXPECT_EQ(folder.rfind((m_dir / "tarvex-").string(), 0), 0U) << folder;

    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", "relative/folder", 1);
    // A relative TMPDIR is ignored and /tmp is used instead.
    folder = freshTempFolder();
    EXPECT_EQ(folder.rfind("/tmp/tarvex-", 0), 0U) << folder;
    removePrivateTempFolder();

    ::setenv("TMPDIR", (m_dir / "missing").c_str(), 1);
    // With no runtime folder and a missing TMPDIR, mkdtemp fails in the only root, and the error
    // text names that root.
    removePrivateTempFolder();
    std::string error;
    EXPECT_FALSE(privateTempFolder(folder, error));
    EXPECT_NE(error.find((m_dir / "missing").string()), std::string::npos) << error;
}

TEST_F(FileSystemTest, TempFolderReplacedBySymlinkOrOpenedToOthersIsRefused) {
    ::setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
    const std::string folder = freshTempFolder();
    const std::string name = folder.substr(0, folder.size() - 1);
    // Opening the still-cached folder to everybody makes the next call refuse it.
    fs::permissions(name, fs::perms::all, fs::perm_options::replace);
    std::string ignored;
    std::string error;
    EXPECT_FALSE(privateTempFolder(ignored, error));
    EXPECT_NE(error.find("open to other users"), std::string::npos) << error;

    // The real folder is moved away and a private directory linked under its name; lstat sees the
    // link, so the folder is refused as not real.
    fs::rename(name, m_dir / "moved");
    fs::create_directory(m_dir / "elsewhere");
    fs::permissions(m_dir / "elsewhere", fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directory_symlink(m_dir / "elsewhere", name);
    EXPECT_FALSE(privateTempFolder(ignored, error));
    EXPECT_NE(error.find("not a real folder"), std::string::npos) << error;
    // Only the link goes; the cached name then points at nothing, so a later call sees ENOENT and
    // makes a new folder.
    fs::remove(name);
}

TEST_F(FileSystemTest, TempFolderThatVanishedIsMadeAgain) {
    ::setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
    const std::string folder = freshTempFolder();
    // Deleting the folder behind the cache makes lstat report ENOENT, which clears the cached
    // name.
    fs::remove_all(folder);
    std::string again;
    std::string error;
    ASSERT_TRUE(privateTempFolder(again, error)) << error;
    EXPECT_NE(again, folder);
    EXPECT_TRUE(isPrivateFolder(again));
    removePrivateTempFolder();
}

// The process that made the folder removes it when it exits; a forked child shares it and
// leaves it alone.
TEST_F(FileSystemTest, TempFolderGoesWithTheProcessThatMadeIt) {
    ::setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
    const std::string parents = freshTempFolder();

    // The child inherits the cached folder and the recorded maker pid; its getpid differs from
    // that pid, so it uses the same folder but its remove call does nothing.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string folder;
        std::string error;
        const bool shared = privateTempFolder(folder, error) && folder == parents;
        removePrivateTempFolder();  // not the maker: nothing happens
        // exit runs the atexit handler inherited from the parent, which also leaves the parent's
        // folder alone because the pids differ.
        std::exit(shared ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child used another folder";
    EXPECT_TRUE(isPrivateFolder(parents)) << "the child removed its parent's folder";

    // A child that made its own folder takes it along when it exits.
    removePrivateTempFolder();
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string folder;
        std::string error;
        if (!privateTempFolder(folder, error)) {
            // _Exit skips the exit handlers; the parent then reads nothing from the pipe and the
            // byte-count assertion fails.
            std::_Exit(1);
        }
        put(fs::path(folder) / "left.xml", "<a/>");
        (void)!::write(pipeEnds[1], folder.data(), folder.size());
        // This child is the maker, so removeAtExit deletes its folder together with left.xml.
        std::exit(0);
    }
    ::close(pipeEnds[1]);
    std::string made(4096, '\0');
    // One read is enough for a name written in a single call; with the parent's write end closed,
    // it returns 0 if the child wrote nothing.
    const ssize_t got = ::read(pipeEnds[0], made.data(), made.size());
    ::close(pipeEnds[0]);
    // Waiting before the existence check makes sure the child's exit handler has already run.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_GT(got, 0);
    made.resize(static_cast<std::size_t>(got));
    EXPECT_EQ(made.rfind((m_dir / "tarvex-").string(), 0), 0U) << made;
    EXPECT_FALSE(fs::exists(made)) << "the folder outlived the process that made it";
}

TEST_F(FileSystemTest, CopyReplacesTheTargetAndKeepsNoWorkingFile) {
    put(m_dir / "from", "new bytes");
    put(m_dir / "to", "old and longer bytes");
    std::string error;
    ASSERT_TRUE(copyFileReplacing((m_dir / "from").string(), (m_dir / "to").string(), error))
        << error;
    EXPECT_EQ(slurp(m_dir / "to"), "new bytes");
    // Only from and to remain, so the mkstemp working file was renamed away.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 2);
}

// A new copy or settings file gets the mode any new file of the process gets; a replaced
// file keeps its own.
TEST_F(FileSystemTest, NewFilesFollowTheUmaskAndReplacedFilesKeepTheirMode) {
    put(m_dir / "from", "bytes");
    std::string error;
    // Each umask paired with the mode a new file should get, 0666 with the mask bits cleared, for
    // example 0666 & ~027 = 0640.
    for (const auto& [mask, expected] : {std::pair<mode_t, mode_t>{022, 0644},
                                         std::pair<mode_t, mode_t>{027, 0640},
                                         std::pair<mode_t, mode_t>{077, 0600}}) {
        // The umask is restored before any assertion, so a failing round does not leave the
        // altered mask behind.
        const mode_t saved = ::umask(mask);
        // The targets are removed so that each round creates new files instead of keeping the
        // previous round's mode.
        fs::remove(m_dir / "copy");
        fs::remove(m_dir / "written");
        const bool copied = copyFileReplacing((m_dir / "from").string(), (m_dir / "copy").string(),
                                              error);
        const bool written = writeFileReplacing((m_dir / "written").string(), "x", error);
        ::umask(saved);
        ASSERT_TRUE(copied && written) << error;
        for (const char* name : {"copy", "written"}) {
            struct stat info {};
            ASSERT_EQ(::stat((m_dir / name).c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, expected) << name << " with umask " << mask;
        }
    }
    ::chmod((m_dir / "copy").c_str(), 0604);
    ASSERT_TRUE(copyFileReplacing((m_dir / "from").string(), (m_dir / "copy").string(), error));
    struct stat info {};
    ASSERT_EQ(::stat((m_dir / "copy").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0604U);
}

TEST_F(FileSystemTest, CopyReplacesASymlinkAtTheTargetInsteadOfWritingThroughIt) {
    put(m_dir / "from", "report");
    put(m_dir / "victim", "precious");
    // rename replaces the link itself, so the file it pointed at keeps its content.
    fs::create_symlink(m_dir / "victim", m_dir / "to");
    std::string error;
    ASSERT_TRUE(copyFileReplacing((m_dir / "from").string(), (m_dir / "to").string(), error));
    EXPECT_EQ(slurp(m_dir / "victim"), "precious");
    EXPECT_FALSE(fs::is_symlink(m_dir / "to"));
    EXPECT_EQ(slurp(m_dir / "to"), "report");
}

TEST_F(FileSystemTest, FailedCopiesLeaveTheTargetWhole) {
    put(m_dir / "to", "kept");
    std::string error;
    // The open, regular-file and mkstemp steps each fail in turn, and none of them touches to.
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
    // Source and target share device and inode, so the copy returns at once and no working file is
    // made.
    ASSERT_TRUE(copyFileReplacing((m_dir / "same").string(), (m_dir / "same").string(), error));
    EXPECT_EQ(slurp(m_dir / "same"), "content");
}

TEST_F(FileSystemTest, WriteReplacesOrFailsWithoutLosingTheOldFile) {
    std::string error;
    ASSERT_TRUE(writeFileReplacing((m_dir / "f").string(), "one", error));
    // replacementMode copies the old file's mode, so this owner-only mode must survive the next
    // write.
    fs::permissions(m_dir / "f", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(writeFileReplacing((m_dir / "f").string(), "two", error));
    EXPECT_EQ(slurp(m_dir / "f"), "two");
    EXPECT_EQ(fs::status(m_dir / "f").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    // A folder in the way of the rename: the write fails and its working file is gone.
    fs::create_directory(m_dir / "d");
    put(m_dir / "d" / "inside", "x");
    // The working file is made beside d, but rename cannot put a file over a directory, so it is
    // unlinked and only f and d remain.
    EXPECT_FALSE(writeFileReplacing((m_dir / "d").string(), "three", error));
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 2);
}

// A streamed file appears whole or not at all: a producer that gives up leaves the old file
// as it was and no working file behind.
TEST_F(FileSystemTest, StreamedWriteReplacesOnlyWhenTheProducerFinishes) {
    const std::string target = (m_dir / "s").string();
    put(target, "old");
    std::string error;
    // Both write calls append to one working file, which replaces the old content only because the
    // producer returns true.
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
    // Only s remains, so no working file was left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
}

// A named pipe (like /dev/stdout, a device) is written into, whether named or reached through a
// link; renaming a fresh file over it would replace the pipe and leave its reader waiting.
TEST_F(FileSystemTest, WritersWriteIntoANamedPipeInsteadOfReplacingIt) {
    ASSERT_EQ(::mkfifo((m_dir / "pipe").c_str(), 0600), 0);
    fs::create_symlink(m_dir / "pipe", m_dir / "link");
    put(m_dir / "from", "copied");
    using Writer = bool (*)(const std::string& target, std::string& error);
    const std::pair<const char*, Writer> writers[] = {
        {"written",
         [](const std::string& target, std::string& error) {
             return writeFileReplacing(target, "written", error);
         }},
        {"streamed",
         [](const std::string& target, std::string& error) {
             return streamFileReplacing(
                 target, [](const WriteBytes& write, std::string&) { return write("streamed"); },
                 error);
         }},
        {"copied",
         [](const std::string& target, std::string& error) {
             return copyFileReplacing(
                 (fs::path(target).parent_path() / "from").string(), target, error);
         }},
    };
    // writesStraightThrough uses stat, which follows the link, so the link is written through as
    // well.
    for (const char* name : {"pipe", "link"}) {
        const std::string target = (m_dir / name).string();
        for (const auto& [expected, writer] : writers) {
            SCOPED_TRACE(std::string(name) + ": " + expected);
            EXPECT_TRUE(writesStraightThrough(target));
            // The reading end is open before the write, so the writer never waits for it.
            const int reader = ::open((m_dir / "pipe").c_str(), O_RDONLY | O_NONBLOCK);
            ASSERT_GE(reader, 0);
            std::string error;
            EXPECT_TRUE(writer(target, error)) << error;
            std::array<char, 64> buffer{};
            // Each writer's bytes are read back before the next writer runs, so every read sees
            // exactly one payload.
            const ssize_t got = ::read(reader, buffer.data(), buffer.size());
            ::close(reader);
            EXPECT_EQ(std::string(buffer.data(), got > 0 ? static_cast<std::size_t>(got) : 0),
                      expected);
        }
    }
    // The pipe is still a fifo and the link still a link, so nothing was renamed over either.
    EXPECT_EQ(fs::symlink_status(m_dir / "pipe").type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_symlink(m_dir / "link"));
    EXPECT_FALSE(writesStraightThrough((m_dir / "from").string()));
    // Only pipe, link and from exist, so no working files were made.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 3);
}

TEST_F(FileSystemTest, OnlyRegularFilesCountAsReadableAndNothingBlocks) {
    put(m_dir / "file", "x");
    ASSERT_EQ(::mkfifo((m_dir / "pipe").c_str(), 0600), 0);
    std::string reason;
    EXPECT_TRUE(canReadRegularFile((m_dir / "file").string(), reason));
    EXPECT_FALSE(canReadRegularFile((m_dir / "pipe").string(), reason));
    EXPECT_EQ(reason, "Not a regular file");
    // /dev/zero is a character device, neither a folder nor a regular file.
    EXPECT_FALSE(canReadRegularFile("/dev/zero", reason));
    EXPECT_EQ(reason, "Not a regular file");
    EXPECT_FALSE(canReadRegularFile(m_dir.string(), reason));
    // The folder and missing-file reasons are the system's strerror texts, compared literally.
    EXPECT_EQ(reason, "Is a directory");
    EXPECT_FALSE(canReadRegularFile((m_dir / "missing").string(), reason));
    EXPECT_EQ(reason, "No such file or directory");
    // The non-blocking open of the pipe returns at once, the regular-file check then refuses it,
    // and no copy is created.
    EXPECT_FALSE(copyFileReplacing((m_dir / "pipe").string(), (m_dir / "copy").string(), reason));
    EXPECT_FALSE(fs::exists(m_dir / "copy"));
}

TEST(PathParts, FileNameAndFolder) {
    EXPECT_EQ(fileNameOfPath("/data/in.xml.d/report.dcm"), "report.dcm");
    EXPECT_EQ(fileNameOfPath("report.dcm"), "report.dcm");
    // A path ending in a slash has an empty file name.
    EXPECT_EQ(fileNameOfPath("/data/"), "");
    EXPECT_EQ(folderOfPath("/data/in.xml.d/report.dcm"), "/data/in.xml.d/");
    // A path with no slash has an empty folder, not "./".
    EXPECT_EQ(folderOfPath("report.dcm"), "");
}

TEST(ProcessPaths, ExecutableAndCurrentFolder) {
    // The name is read from /proc/self/exe, so it is the test binary's own file name.
    EXPECT_EQ(fileNameOfPath(executablePath()), "platform_tests");
    std::string before = currentFolder();
    ASSERT_FALSE(before.empty());
    // The working folder belongs to the whole process, so the test changes it back before it ends.
    ASSERT_TRUE(setCurrentFolder("/"));
    EXPECT_EQ(currentFolder(), "/");
    ASSERT_TRUE(setCurrentFolder(before));
    EXPECT_FALSE(setCurrentFolder("/no/such/folder"));
}

}  // namespace
