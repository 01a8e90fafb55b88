/*
 * Checks isKnownNoise against a table of Qt message cases: each NoiseCase holds a message type, a
 * category and a text, plus whether the filter is expected to drop it. The parameterised test
 * compares the filter's verdict with that flag, one case at a time. The table mixes the start-up
 * lines that must be dropped with near misses that must pass: the same text at a higher severity,
 * another text in the same category, or a longer text that only starts the same way.
 */
#include <ostream>

#include <gtest/gtest.h>

#include "ui/quiet_messages.h"

namespace tarvex::ui {
namespace {

// One row of the table; name only labels the case, while type, category and message are the three
// inputs given to isKnownNoise.
struct NoiseCase {
    const char* name;
    QtMsgType type;
    const char* category;
    const char* message;
    // Expected verdict: true means the line must be swallowed, false means it must still reach the
    // output.
    bool dropped;
};

// Lets gtest print a failing case by its name instead of as raw struct bytes.
void PrintTo(const NoiseCase& c, std::ostream* os) {
    *os << c.name;
}

class QuietMessagesTest : public ::testing::TestWithParam<NoiseCase> {};

// Only the known start-up lines are dropped; anything else, errors above all, goes on.
TEST_P(QuietMessagesTest, DropsOnlyTheKnownLines) {
    const NoiseCase& c = GetParam();
    // The table's texts are plain ASCII, so fromLatin1 turns them into the QString the filter
    // takes without loss.
    EXPECT_EQ(isKnownNoise(c.type, c.category, QString::fromLatin1(c.message)), c.dropped);
}

const NoiseCase kNoise[] = {
    {"EngineSetUpReport", QtInfoMsg, "qt.webenginecontext", "\n\nGL Type: disabled\n", true},
    {"SandboxOff", QtInfoMsg, "default", "Sandboxing disabled by user.", true},
    {"NoGraphicsBackend", QtWarningMsg, "default", "No suitable graphics backend found\n", true},
    {"NoSizeHints", QtWarningMsg, "default", "This plugin does not support propagateSizeHints()",
     true},
    {"NoRuntimeFolder", QtWarningMsg, "default",
     "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'", true},
    {"RuntimeFolderWithWrongPermissions", QtWarningMsg, "default",
     "QStandardPaths: wrong permissions on runtime directory /run/user/0, 0755 instead of 0700",
     false},
    {"SameTextAsACritical", QtCriticalMsg, "default", "No suitable graphics backend found", false},
    {"EngineWarningOfAnotherKind", QtWarningMsg, "qt.webenginecontext",
     "Unable to create OpenGL context", false},
    {"LongerLineThatMerelyStartsAlike", QtWarningMsg, "default",
     "No suitable graphics backend found for the printer", false},
    {"AnyOtherWarning", QtWarningMsg, "default", "QFile::open: No such file or directory", false},
    {"Fatal", QtFatalMsg, "default", "Sandboxing disabled by user.", false},
};

// Each case is reported as Lines/QuietMessagesTest.DropsOnlyTheKnownLines/<name>, so each name
// must be unique and made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Lines, QuietMessagesTest, ::testing::ValuesIn(kNoise),
                         [](const ::testing::TestParamInfo<NoiseCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace tarvex::ui
