// Where a program keeps its settings when no INI file is named on its command line.
//
// A build tree or a portable copy carries "<program>.Ini" beside the program and keeps using
// it while that folder is writable. An installed program (/usr/bin, ~/.local/bin) has none
// there: it uses the user's "$XDG_CONFIG_HOME/tarvex/tarvex.Ini" ("~/.config" when the
// variable is unset, empty or not absolute), which the viewer and tarvex-convert share. That
// file is created on first use, pointing at the dictionary and stylesheet installed with the
// program (<program folder>/../share/tarvex/), and never rewritten here afterwards.
#pragma once

#include <string>

namespace tarvex::app {

// executablePath: the running program (platform::executablePath()). Returns the INI path to
// acquire; when the per-user file cannot be created a message says why and the path is still
// returned (reads then give "").
std::string chooseIniPath(const std::string& executablePath);

// A file installed with the program: <program folder>/../share/tarvex/<name>, normalised.
std::string bundledDataPath(const std::string& executablePath, const std::string& name);

// The per-user settings folder, "$XDG_CONFIG_HOME/tarvex/" or "~/.config/tarvex/" (ends with
// "/"); empty when no home folder is known.
std::string userSettingsFolder();

}  // namespace tarvex::app
