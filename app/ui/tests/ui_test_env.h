// Shared set-up of ui_tests: a private settings folder, a test INI pointing at the bundled
// dictionary and stylesheet, a recording message sink, and bounded waits on the browser.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QString>

#include "platform/message_sink.h"

class QWebEngineView;

namespace tarvex::ui {
class CMainFrame;
}

namespace tarvex::ui::testing {

// Folder of files the tests may write (removed at exit).
[[nodiscard]] QString scratchDir();
// The INI file the viewer runs with; its keys name the repository's data files.
[[nodiscard]] QString iniPath();
// The repository's data files.
[[nodiscard]] QString sourcePath(const QString& relative);
// True when the bundled stylesheet exists (tests that render skip without it).
[[nodiscard]] bool stylesheetPresent();

// Messages shown through the message sink since the last call.
[[nodiscard]] std::vector<std::string> takeMessages();
// The icon of the last message shown.
[[nodiscard]] platform::MessageIcon lastIcon();

// Runs trigger, then waits (bounded) for the view's next loadFinished; its ok flag, false on
// time-out.
[[nodiscard]] bool loadAndWait(QWebEngineView* view, const std::function<void()>& trigger);

// Opens path in the frame and waits (bounded) until its page has loaded or the open failed.
enum class Opened { Loaded, LoadFailed, Failed, TimedOut };
[[nodiscard]] Opened openAndWait(CMainFrame& frame, const QString& path);

// The page's text (toPlainText), or an empty string on time-out.
[[nodiscard]] QString pageText(QWebEngineView* view);
// Result of a script run in the page, converted to a string; empty on time-out.
[[nodiscard]] QString runScript(QWebEngineView* view, const QString& script);

}  // namespace tarvex::ui::testing
