// Command line of tarvex-convert.
#pragma once

#include <string>
#include <vector>

namespace tarvex::cli {

struct Options {
    enum class Action { Convert, Help, Version };
    Action action = Action::Convert;
    std::string iniPath;    // --ini: settings file instead of the one beside the program
    std::string dictPath;   // --dict: tag dictionary instead of the configured one
    std::string xslPath;    // --xsl: stylesheet instead of the configured one
    bool xml = false;       // --xml: write FILE-NAME.xml
    bool html = false;      // --html: write FILE-NAME.html (the default when no output is given)
    bool png = false;       // --png: write every frame of an image as FILE-NAME.png or
                            // FILE-NAME.0001.png, .0002.png ...
    bool images = true;     // --no-images: no pictures in pages, no report frames as PNG
    bool json = false;      // --json: write FILE-NAME.json, the DICOM JSON Model
    std::string bulkDataDir;       // --bulk-data: long binary values of the JSON go below it
    std::string measurementsPath;  // --measurements: one CSV table of every NUM item
    std::string outputDir;  // -o: output folder; empty: beside each input
    int jobs = 0;           // -j: worker processes; 0: one per core
    bool quiet = false;     // -q: no progress bar
    std::vector<std::string> paths;
};

struct ParsedOptions {
    bool ok = false;
    std::string error;  // when !ok: what was wrong with the command line
    Options options;
};

// args excludes the program name.
[[nodiscard]] ParsedOptions parseOptions(const std::vector<std::string>& args);

// The text --help prints.
std::string usageText();

}  // namespace tarvex::cli
