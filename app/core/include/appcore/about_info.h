// What the About box tells: the program's version and build date, the versions of the
// libraries it runs on, and where its files are.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tarvex::app {

struct AboutInfo {
    std::string version;    // "Tarvex Version 1.0"
    std::string buildDate;  // "Dec 15 2025"
    // Library name and version, in the order shown (the window adds its own toolkit's).
    std::vector<std::pair<std::string, std::string>> libraries;
    // What each file is and its path: the INI file, dictionary, stylesheet and event log.
    std::vector<std::pair<std::string, std::string>> files;
};

// Needs the start-up steps to have run (app_session.h) for the paths.
[[nodiscard]] AboutInfo aboutInfo();

// The whole of it as plain text, one item a line, for the clipboard.
[[nodiscard]] std::string aboutText(const AboutInfo& info);

}  // namespace tarvex::app
