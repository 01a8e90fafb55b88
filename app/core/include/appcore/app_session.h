// The viewer's start-up and exit steps that are not about windows, and the non-window half
// of the Setting command. Both programs (the viewer and tarvex-convert) run them.
//
// Start-up: acquire the INI store, point the event log at "Tarvex.log" beside the INI
// file, read General/DataBaseFileName, create and load the dictionary (a failed load does
// not stop start-up) and register its lookup callback with the toolkit. Exit: destroy
// the dictionary and release the INI store (whose last release tidies the file).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarvex::app {

struct StartupOptions {
    std::string iniPath;  // empty: chooseIniPath (beside the program, else the user's)
};

// Steps run before any window exists; open documents only after this.
void runStartupSteps(const StartupOptions& options);
// Steps run after the last window closed.
void runExitSteps();

// Start-up steps 4 and 5 on their own: create the dictionary (once), load it from
// dictionaryPath (empty: nothing is loaded) and register its lookup callback.
void loadDictionaryAndRegister(const std::string& dictionaryPath);

// Whether the file at dictionaryPath holds the same bytes as the dictionary bundled with the
// running program (bundledDataPath(program, "dicom-dictionary.txt")). Reports converted with it
// carry the element names the bundled report stylesheet looks up directly: pass it the
// stylesheet parameter element-names="bundled".
[[nodiscard]] bool isBundledDictionary(const std::string& dictionaryPath);

// The two settings as the Setting dialog shows them (absolute paths).
struct ReportSettings {
    std::string dictionaryPath;  // General/DataBaseFileName
    std::string stylesheetPath;  // General/XMLFileName
};

// Setting command, step 1: both keys, empty when missing.
ReportSettings readSettings();
// Setting command after OK: writes both keys (relative forms where possible; a refused
// write shows its message and the other key is still written) and reloads the dictionary
// from settings.dictionaryPath as given.
void applySettings(const ReportSettings& settings);

// Removes "--ini PATH" (or "--ini=PATH") from args and returns PATH; nullopt when absent.
// args excludes the program name.
std::optional<std::string> takeIniOption(std::vector<std::string>& args);

}  // namespace tarvex::app
