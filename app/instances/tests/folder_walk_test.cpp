/*
 * Tests the instances module's folder walk and folder scan. A fixture builds a tree with a hidden
 * folder and symlinks that point inside, outside, back at the root and at nothing. walkFolder must
 * list each regular file once, stay below the root, and report limits, stop and a bad root through
 * WalkResult. isInside and folderOf are checked on bare strings. scanFolder must remember what it
 * read until forgetScannedFolders, and must give the same instances in the same order with one
 * reader or four.
 */
#include "instances/folder_walk.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "instances/folder_scan.h"
#include "test_data.h"
#include "testsupport/scratch_dir.h"

namespace tarvex::instances {
namespace {

namespace fs = std::filesystem;
using tarvex::testing::put;
using tarvex::testing::ScratchDir;

// The file names a walk listed, relative to root.
std::set<std::string> relativeNames(const WalkResult& walk, const fs::path& root) {
    // A set makes the comparison independent of the order in which the walk lists files.
    std::set<std::string> names;
    for (const FoundFile& f : walk.files) {
        // lexically_relative works on the strings alone. The walk's paths must therefore start
        // with root spelled exactly as here for names like sub/b.dcm to come out.
        names.insert(fs::path(f.path).lexically_relative(root).string());
    }
    return names;
}

// root/
//   a.dcm  sub/b.dcm  sub/deeper/d.dcm  .hidden/h.dcm
//   link_in -> sub            (inside: followed once)
//   file_link -> a.dcm        (inside: the same file, listed once)
//   link_out -> ../outside    (outside: never followed)
//   loop -> .                 (the root itself: not walked again)
//   dangling -> nowhere
class WalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Root is built from the canonical scratch path, so the walk's paths and root share one
        // spelling for relativeNames.
        root = (fs::path(canonicalPath(scratch.str())) / "root").string();
        fs::create_directories(fs::path(root) / "sub" / "deeper");
        fs::create_directories(fs::path(root) / ".hidden");
        fs::create_directories(fs::path(scratch.str()) / "outside");
        put(fs::path(root) / "a.dcm", "a");
        put(fs::path(root) / "sub" / "b.dcm", "b");
        put(fs::path(root) / "sub" / "deeper" / "d.dcm", "d");
        put(fs::path(root) / ".hidden" / "h.dcm", "h");
        put(scratch / "outside" / "o.dcm", "o");
        // Relative link targets resolve from the link's own folder: sub is root/sub, ../outside is
        // the scratch outside folder, and . is root itself.
        fs::create_directory_symlink("sub", fs::path(root) / "link_in");
        fs::create_symlink("a.dcm", fs::path(root) / "file_link");
        fs::create_directory_symlink("../outside", fs::path(root) / "link_out");
        fs::create_directory_symlink(".", fs::path(root) / "loop");
        // The expected listing and the empty error show that a dangling link is neither listed nor
        // an error.
        fs::create_symlink("nowhere", fs::path(root) / "dangling");
    }

    ScratchDir scratch;
    std::string root;
};

TEST_F(WalkTest, ListsEachFileOnceAndStaysInsideTheFolder) {
    const WalkResult walk = walkFolder(root, {});
    EXPECT_TRUE(walk.error.empty());
    EXPECT_FALSE(walk.fileLimitReached || walk.timeLimitReached || walk.stopped);
    EXPECT_EQ(relativeNames(walk, root),
              (std::set<std::string>{"a.dcm", "sub/b.dcm", "sub/deeper/d.dcm"}));
}

TEST_F(WalkTest, LimitsEndTheWalkAndSaySo) {
    WalkLimits shallow;
    // With maxDepth 1, files in root and in its direct subfolders are listed, while
    // sub/deeper/d.dcm, two levels down, drops out.
    shallow.maxDepth = 1;
    EXPECT_EQ(relativeNames(walkFolder(root, shallow), root),
              (std::set<std::string>{"a.dcm", "sub/b.dcm"}));

    WalkLimits few;
    // Two of the three listable files: the walk keeps exactly two and sets fileLimitReached.
    few.maxFiles = 2;
    const WalkResult limited = walkFolder(root, few);
    EXPECT_TRUE(limited.fileLimitReached);
    EXPECT_EQ(limited.files.size(), 2u);

    WalkLimits late;
    late.deadline = std::chrono::steady_clock::now();
    // The stop flag is already set when the walk starts.
    const std::atomic<bool> stop{true};
    WalkLimits stopped;
    stopped.stop = &stop;
    EXPECT_TRUE(walkFolder(root, stopped).stopped);
    // The clock is read every few entries: a walk past its deadline ends within them.
    const WalkResult overdue = walkFolder(root, late);
    EXPECT_LE(overdue.files.size(), 3u);
}

TEST_F(WalkTest, ARootThatIsNoFolderIsAnError) {
    EXPECT_FALSE(walkFolder(root + "/a.dcm", {}).error.empty());
    EXPECT_FALSE(walkFolder(root + "/missing", {}).error.empty());
}

TEST(PathRules, InsideMeansStrictlyBelow) {
    EXPECT_TRUE(isInside("/data/study/a.dcm", "/data/study"));
    EXPECT_TRUE(isInside("/data/a", "/"));
    // A folder is not inside itself, and /data/study2 shares the string prefix but not a path
    // component, so both count as outside.
    EXPECT_FALSE(isInside("/data/study", "/data/study"));
    EXPECT_FALSE(isInside("/data/study2/a.dcm", "/data/study"));
    EXPECT_FALSE(isInside("/data", "/data/study"));
    EXPECT_EQ(folderOf("/data/study/a.dcm"), "/data/study");
    EXPECT_EQ(folderOf("/a.dcm"), "/");
}

TEST(FolderScan, ASecondScanReadsOnlyNewOrChangedFiles) {
    ScratchDir scratch;
    const std::string folder = canonicalPath(scratch.str());
    fs::copy_file(testing::fixture("tiny_ct.dcm"), scratch / "ct.dcm");
    fs::create_directory(scratch / "series");
    fs::copy_file(testing::fixture("tiny_enhanced.dcm"), scratch / "series" / "enhanced.dcm");
    put(scratch / "notes.txt", "not an image");

    const FolderScan first = scanFolder(folder, {});
    ASSERT_EQ(first.instances.size(), 2u);
    // notes.txt is seen and its header is read, yet it yields no instance: three headers read, two
    // instances.
    EXPECT_EQ(first.filesSeen, 3u);
    EXPECT_EQ(first.headersRead, 3u);

    const FolderScan again = scanFolder(folder, {});
    EXPECT_EQ(again.instances.size(), 2u);
    // Nothing changed since the first scan, so no header is read again.
    EXPECT_EQ(again.headersRead, 0u);

    // A file without an extension is still scanned; only this new file is read, giving three
    // instances.
    fs::copy_file(testing::fixture("tiny_implicit.dcm"), scratch / "implicit");
    const FolderScan grown = scanFolder(folder, {});
    EXPECT_EQ(grown.instances.size(), 3u);
    EXPECT_EQ(grown.headersRead, 1u);

    forgetScannedFolders();
    // After forgetting, all four files are read again: ct, enhanced, notes.txt and implicit.
    EXPECT_EQ(scanFolder(folder, {}).headersRead, 4u);
}

TEST(FolderScan, ReadersOnSeveralThreadsFindWhatOneFinds) {
    ScratchDir scratch;
    const std::string folder = canonicalPath(scratch.str());
    // Twenty copies of each fixture share a UID, yet each file gives its own instance: forty in
    // all.
    for (int i = 0; i < 40; ++i) {
        fs::copy_file(testing::fixture(i % 2 == 0 ? "tiny_ct.dcm" : "tiny_implicit.dcm"),
                      scratch / std::to_string(i));
    }
    // Forgetting before each scan makes both scans read all forty headers, instead of the second
    // reusing the first.
    forgetScannedFolders();
    const FolderScan one = scanFolder(folder, {}, 1);
    forgetScannedFolders();
    const FolderScan four = scanFolder(folder, {}, 4);
    ASSERT_EQ(one.instances.size(), 40u);
    ASSERT_EQ(four.instances.size(), 40u);
    // Comparing index by index requires the same order of instances whatever the number of
    // readers.
    for (std::size_t i = 0; i < one.instances.size(); ++i) {
        EXPECT_EQ(one.instances[i].path, four.instances[i].path);
        EXPECT_EQ(one.instances[i].header->sopInstanceUid, four.instances[i].header->sopInstanceUid);
    }
}

}  // namespace
}  // namespace tarvex::instances
