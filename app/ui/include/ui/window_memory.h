// What the window keeps between sessions, in Qt's own settings (the same file as the recent
// list, in the XDG config folder; the INI file keeps only the viewer's two settings): the
// window's size, place and bar layout (toolbar and docks, whether the status bar shows), and
// the folder each file chooser was last left in.
#pragma once

#include <QString>

class QMainWindow;

namespace tarvex::ui {

enum class Chooser { Open, Export, Setting };

// The folder the chooser was last left in, or an empty string.
[[nodiscard]] QString lastFolder(Chooser chooser);
// Remembers the folder of chosenFile for the chooser.
void rememberFolder(Chooser chooser, const QString& chosenFile);

// Puts the window where it was and lays out its bars as they were; false when nothing was
// stored (the window keeps its own size).
bool restoreWindowLayout(QMainWindow& window);
void saveWindowLayout(const QMainWindow& window);

}  // namespace tarvex::ui
