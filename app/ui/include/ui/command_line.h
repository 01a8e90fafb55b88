// The viewer's command line:
//   tarvex [--ini PATH] [FILE]            open FILE at start-up
//   --no-images (with any of the forms below or above): reports show no pictures
//   tarvex [--ini PATH] --print FILE      print FILE on the default printer and exit
//   tarvex [--ini PATH] --pdf OUT FILE    save FILE's report as the PDF OUT and exit
//   tarvex --help | --version
#pragma once

#include <QString>
#include <QStringList>

namespace tarvex::ui {

struct CommandLine {
    enum class Mode { Window, Print, Pdf, Help, Version, Error };
    Mode mode = Mode::Window;
    QString iniPath;  // empty: the INI file beside the program
    QString file;     // empty: start with the untitled document
    QString pdfPath;  // Mode::Pdf only
    bool images = true;  // false: --no-images
    QString error;    // Mode::Error only
};

// args holds the program name first, as QCoreApplication::arguments does.
[[nodiscard]] CommandLine parseCommandLine(const QStringList& args);
[[nodiscard]] QString commandLineHelp();

}  // namespace tarvex::ui
