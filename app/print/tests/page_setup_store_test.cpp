// The page set-up kept in the settings: what is saved reads back; anything unusable gives the
// default instead of a page the report cannot fit on.
#include <QPageSize>
#include <QSettings>

#include <gtest/gtest.h>

#include "print/page_setup_store.h"
#include "testsupport/scratch_dir.h"

namespace tarvex::print {
namespace {

// One layout to round-trip: the paper, the orientation and the margins in millimetres.
struct Layout {
    const char* name;
    QPageSize::PageSizeId paper;
    QPageLayout::Orientation orientation;
    QMarginsF marginsMm;
};

inline void PrintTo(const Layout& c, std::ostream* os) { *os << c.name; }

class PageSetupRoundTrip : public ::testing::TestWithParam<Layout> {};

// The layout is saved and synced to disk, then read back through a second QSettings on the same
// file. The values therefore come from the file and not from the first object's cache.
TEST_P(PageSetupRoundTrip, SavedLayoutReadsBack) {
    testing::ScratchDir dir;
    QSettings settings(QString::fromStdString(dir.file("t.conf")), QSettings::IniFormat);
    const Layout& c = GetParam();
    const QPageLayout saved(QPageSize(c.paper), c.orientation, c.marginsMm, QPageLayout::Millimeter);
    savePaperLayout(settings, saved);
    settings.sync();

    const QSettings again(settings.fileName(), QSettings::IniFormat);
    const QPageLayout loaded = loadPaperLayout(again);
    // A size match is not enough here: the loaded paper must resolve to the same standard paper
    // id.
    EXPECT_EQ(loaded.pageSize().id(), c.paper);
    EXPECT_EQ(loaded.orientation(), c.orientation);
    const QMarginsF m = loaded.margins(QPageLayout::Millimeter);
    // A tolerance of 0.01 mm covers the six-significant-digit text that the store writes.
    EXPECT_NEAR(m.left(), c.marginsMm.left(), 0.01);
    EXPECT_NEAR(m.top(), c.marginsMm.top(), 0.01);
    EXPECT_NEAR(m.right(), c.marginsMm.right(), 0.01);
    EXPECT_NEAR(m.bottom(), c.marginsMm.bottom(), 0.01);
}

// The Letter case checks that each uneven margin comes back on its own side in landscape. The A3
// case checks that zero margins survive loading.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageSetupRoundTrip,
    ::testing::Values(Layout{"A4Portrait", QPageSize::A4, QPageLayout::Portrait, {15, 15, 15, 15}},
                      Layout{"LetterLandscape", QPageSize::Letter, QPageLayout::Landscape,
                             {10, 20, 12.5, 18}},
                      Layout{"A3NoMargins", QPageSize::A3, QPageLayout::Portrait, {0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<Layout>& param) { return std::string(param.param.name); });

// The raw strings to store under each key, exactly as a damaged settings file might hold them.
struct Stored {
    const char* name;
    const char* width;
    const char* height;
    const char* orientation;
    const char* margins;
};

inline void PrintTo(const Stored& c, std::ostream* os) { *os << c.name; }

class PageSetupUnusable : public ::testing::TestWithParam<Stored> {};

TEST_P(PageSetupUnusable, GivesTheDefault) {
    testing::ScratchDir dir;
    QSettings settings(QString::fromStdString(dir.file("t.conf")), QSettings::IniFormat);
    const Stored& c = GetParam();
    // The paper key is always present, so loading goes past the nothing-stored shortcut and the
    // fields below decide the result.
    settings.setValue(QStringLiteral("PageSetup/Paper"), QStringLiteral("A4"));
    settings.setValue(QStringLiteral("PageSetup/WidthMm"), QString::fromLatin1(c.width));
    settings.setValue(QStringLiteral("PageSetup/HeightMm"), QString::fromLatin1(c.height));
    settings.setValue(QStringLiteral("PageSetup/Orientation"), QString::fromLatin1(c.orientation));
    settings.setValue(QStringLiteral("PageSetup/MarginsMm"), QString::fromLatin1(c.margins));
    // The layouts are compared whole, so paper, orientation and margins must all equal the
    // default.
    EXPECT_EQ(loadPaperLayout(settings), defaultPaperLayout());
}

// Worked cases: "90 15 90 15" leaves 210 − 180 = 30 mm of width, and "15 80 15 80" leaves the 210
// mm short side only 50 mm before the bands, so both fall below the 50 mm minimum.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageSetupUnusable,
    ::testing::Values(Stored{"WidthNotANumber", "abc", "297", "portrait", "15 15 15 15"},
                      Stored{"ZeroHeight", "210", "0", "portrait", "15 15 15 15"},
                      Stored{"ThreeMargins", "210", "297", "portrait", "15 15 15"},
                      Stored{"NegativeMargin", "210", "297", "portrait", "-5 15 15 15"},
                      Stored{"MarginsLeaveNoRoom", "210", "297", "portrait", "90 15 90 15"},
                      Stored{"TopAndBottomLeaveNoRoomWhenTurned", "210", "297", "portrait",
                             "15 80 15 80"},
                      Stored{"UnknownOrientation", "210", "297", "sideways", "15 15 15 15"}),
    [](const ::testing::TestParamInfo<Stored>& param) { return std::string(param.param.name); });

TEST(PageSetupStore, NothingStoredGivesA4PortraitWith15mmMargins) {
    testing::ScratchDir dir;
    // A fresh file with no keys at all.
    const QSettings settings(QString::fromStdString(dir.file("t.conf")), QSettings::IniFormat);
    const QPageLayout layout = loadPaperLayout(settings);
    EXPECT_EQ(layout.pageSize().id(), QPageSize::A4);
    EXPECT_EQ(layout.orientation(), QPageLayout::Portrait);
    EXPECT_EQ(layout.margins(QPageLayout::Millimeter), QMarginsF(15, 15, 15, 15));
}

}  // namespace
}  // namespace tarvex::print
