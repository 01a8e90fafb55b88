#include "appcore/image_folders.h"

#include <gtest/gtest.h>

#include "appcore/ini_profile.h"
#include "recording.h"
#include "testsupport/scratch_dir.h"

namespace {

using tarvex::app::CIniProfile;

TEST(ImageFolderList, SplitsOnSemicolonsAndDropsEmptyEntries) {
    using tarvex::app::splitFolderList;
    EXPECT_TRUE(splitFolderList("").empty());
    EXPECT_TRUE(splitFolderList(" ; ;").empty());
    EXPECT_EQ(splitFolderList("/a"), (std::vector<std::string>{"/a"}));
    EXPECT_EQ(splitFolderList(" /a b ;/c;;/d "), (std::vector<std::string>{"/a b", "/c", "/d"}));
    EXPECT_EQ(tarvex::app::joinFolderList({"/a b", "", " /c "}), "/a b;/c");
}

TEST(ImageFolderSetting, WrittenAndReadBackThroughTheIni) {
    tarvex::testing::ScratchDir dir;
    tarvex::testing::RecordingSink sink;
    const std::string ini = dir.file("tarvex.Ini");
    tarvex::testing::put(ini, "[General]\nXMLFileName=./SRParser.xsl\n");
    CIniProfile::Acquire(0, ini);
    EXPECT_TRUE(tarvex::app::readImageFolders().empty());

    // A folder below the INI's own folder and one elsewhere both come back absolute.
    const std::vector<std::string> folders = {dir.str() + "/studies", "/srv/pacs cache"};
    EXPECT_EQ(tarvex::app::writeImageFolders(folders), 1);
    EXPECT_EQ(tarvex::app::readImageFolders(), folders);
    EXPECT_NE(tarvex::testing::slurp(ini).find("ImageFolders="), std::string::npos);

    EXPECT_EQ(tarvex::app::writeImageFolders({"/a;b"}), 0);
    ASSERT_EQ(sink.size(), 1u);
    EXPECT_EQ(sink.texts()[0], "An image folder cannot hold ';': /a;b");
    EXPECT_EQ(tarvex::app::readImageFolders(), folders);
    CIniProfile::Release(1);
}

}  // namespace
