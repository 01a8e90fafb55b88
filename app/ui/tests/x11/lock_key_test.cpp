// The lock-key lights follow the X server's keyboard: Caps Lock and Num Lock are locked and
// unlocked on a private Xvfb as pressing the keys would, and the status-bar indicators read.
#include <cstdio>
#include <ostream>
#include <string>

#include <QApplication>
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <QtGui/qguiapplication_platform.h>

#include <gtest/gtest.h>

#include "ui/key_lock_state.h"
#include "x_server.h"

namespace tarvex::ui {
namespace {

struct LockCase {
    const char* name;
    bool caps;
    LockKey key;
    const char* indicator;
};

void PrintTo(const LockCase& c, std::ostream* os) {
    *os << c.name;
}

class LockKeyTest : public ::testing::TestWithParam<LockCase> {};

TEST_P(LockKeyTest, IndicatorFollowsTheKeyboard) {
    const LockCase& c = GetParam();
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr) << "not on X11";
    QStatusBar bar;
    LockIndicators indicators(&bar);
    auto* label = bar.findChild<QLabel*>(QString::fromLatin1(c.indicator));
    ASSERT_NE(label, nullptr);

    for (const bool on : {true, false, true, false}) {
        testing::setLock(x11->display(), c.caps, on);
        EXPECT_EQ(lockKeyOn(c.key), on) << c.name << (on ? " on" : " off");
        // The indicator catches up by itself within its poll.
        EXPECT_TRUE(QTest::qWaitFor([&] { return label->isEnabled() == on; }, 3000))
            << c.name << (on ? " on" : " off");
    }
}

const LockCase kLocks[] = {
    {"CapsLock", true, LockKey::Caps, "capsIndicator"},
    {"NumLock", false, LockKey::Num, "numIndicator"},
};

INSTANTIATE_TEST_SUITE_P(Keys, LockKeyTest, ::testing::ValuesIn(kLocks),
                         [](const ::testing::TestParamInfo<LockCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace tarvex::ui

#if defined(__SANITIZE_ADDRESS__)
// Read by the sanitizer runtime at start-up: what the system libraries keep until exit.
extern "C" const char* __lsan_default_options() {
    return "suppressions=" TARVEX_UI_LSAN_SUPPRESSIONS ":print_suppressions=0";
}
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::string why;
    if (!tarvex::ui::testing::startXServer(why)) {
        std::fprintf(stderr, "ui_x11_tests: %s\n", why.c_str());
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    int result = 1;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    tarvex::ui::testing::stopXServer();
    return result;
}
