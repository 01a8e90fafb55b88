#include "options.h"

#include <charconv>

namespace tarvex::cli {

namespace {

// Takes the value of an option given as "--name VALUE", "--name=VALUE" or, for the
// one-letter options, "-xVALUE". Returns false when the option is not this one.
bool takeValue(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
               std::string& value, std::string& error) {
    const std::string& arg = args[i];
    if (arg == name) {
        if (i + 1 >= args.size()) {
            error = "option " + name + " needs a value";
            return true;
        }
        value = args[++i];
        return true;
    }
    if (name.size() > 2 && arg.rfind(name + "=", 0) == 0) {
        value = arg.substr(name.size() + 1);
        return true;
    }
    if (name.size() == 2 && arg.size() > 2 && arg.rfind(name, 0) == 0) {
        value = arg.substr(2);
        return true;
    }
    return false;
}

}  // namespace

ParsedOptions parseOptions(const std::vector<std::string>& args) {
    ParsedOptions parsed;
    Options& options = parsed.options;
    std::string& error = parsed.error;
    bool onlyPaths = false;
    for (std::size_t i = 0; i < args.size() && error.empty(); ++i) {
        const std::string& arg = args[i];
        std::string value;
        if (onlyPaths || arg.empty() || arg[0] != '-' || arg == "-") {
            options.paths.push_back(arg);
        } else if (arg == "--") {
            onlyPaths = true;
        } else if (arg == "--help" || arg == "-h") {
            options.action = Options::Action::Help;
        } else if (arg == "--version") {
            options.action = Options::Action::Version;
        } else if (arg == "--xml") {
            options.xml = true;
        } else if (arg == "--html") {
            options.html = true;
        } else if (arg == "--png") {
            options.png = true;
        } else if (arg == "--no-images") {
            options.images = false;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "-q" || arg == "--quiet") {
            options.quiet = true;
        } else if (takeValue(args, i, "--ini", options.iniPath, error) ||
                   takeValue(args, i, "--dict", options.dictPath, error) ||
                   takeValue(args, i, "--xsl", options.xslPath, error) ||
                   takeValue(args, i, "--bulk-data", options.bulkDataDir, error) ||
                   takeValue(args, i, "--measurements", options.measurementsPath, error) ||
                   takeValue(args, i, "-o", options.outputDir, error)) {
            // taken
        } else if (takeValue(args, i, "-j", value, error)) {
            if (error.empty()) {
                int jobs = 0;
                auto [end, code] = std::from_chars(value.data(), value.data() + value.size(), jobs);
                if (code != std::errc() || end != value.data() + value.size() || jobs < 1 ||
                    jobs > 1024) {
                    error = "-j needs a number of processes from 1 to 1024, not '" + value + "'";
                }
                options.jobs = jobs;
            }
        } else {
            error = "unknown option " + arg;
        }
    }
    if (error.empty() && options.action == Options::Action::Convert && options.paths.empty()) {
        error = "no DICOM file or folder given";
    }
    if (error.empty() && !options.bulkDataDir.empty() && !options.json) {
        error = "--bulk-data goes with --json";
    }
    if (!options.xml && !options.html && !options.png && !options.json &&
        options.measurementsPath.empty()) {
        options.html = true;
    }
    parsed.ok = error.empty();
    return parsed;
}

std::string usageText() {
    return "Usage: tarvex-convert [OPTION]... PATH...\n"
           "Converts DICOM Structured Reports into XML reports and rendered HTML pages,\n"
           "DICOM images into PNG pictures, DICOM files into DICOM JSON, and the\n"
           "measurements of reports into one table.\n"
           "Each PATH is a DICOM file or a folder, walked recursively (what earlier runs\n"
           "wrote there is skipped: .xml, .html, .png, .json and .csv files, .bulk\n"
           "folders).\n"
           "\n"
           "  --xml         write FILE-NAME.xml, the viewer's XML report\n"
           "  --html        write FILE-NAME.html, the report rendered through the stylesheet\n"
           "                (the default when no other output is asked for)\n"
           "  --png         write each frame of an image as 8-bit gray or RGB PNG at full\n"
           "                size: FILE-NAME.png, or FILE-NAME.0001.png, .0002.png ... for\n"
           "                several frames; for a report, each image frame it refers to\n"
           "                with the report's graphics drawn on it:\n"
           "                FILE-NAME.SOPINSTANCEUID.png, or ...SOPINSTANCEUID.FRAME.png\n"
           "                for a frame of a multi-frame image (a file that is neither\n"
           "                fails)\n"
           "  --no-images   leave the report's pictures out: pages without them, no\n"
           "                report frames for --png. Otherwise pages show them as\n"
           "                pictures of their own (data: URIs); the images are looked\n"
           "                for below the report's folder, in the nearest DICOMDIR and\n"
           "                in the INI's General/ImageFolders\n"
           "  --json        write FILE-NAME.json, the data set in the DICOM JSON Model\n"
           "  --bulk-data DIR  with --json: binary values over 1024 bytes and encapsulated\n"
           "                pixel data go to files below DIR (FILE-NAME.bulk/0001.bin ...),\n"
           "                referred to by relative BulkDataURIs; without it they are inline\n"
           "  --measurements OUT.csv  one CSV table of the numeric measurements (NUM items)\n"
           "                of every input, one row each\n"
           "  -o DIR        write into DIR (folders given as PATH keep their layout below it)\n"
           "                instead of beside each input\n"
           "  -j N          convert with N worker processes (default: one per core)\n"
           "  -q, --quiet   no progress bar\n"
           "  --ini PATH    read settings from PATH instead of tarvex-convert.Ini beside\n"
           "                the program (or, when there is none, from\n"
           "                ~/.config/tarvex/tarvex.Ini)\n"
           "  --dict FILE   tag dictionary (.txt or .mdb); default: the INI's\n"
           "                General/DataBaseFileName, else the bundled dictionary\n"
           "  --xsl FILE    report stylesheet; default: the INI's General/XMLFileName,\n"
           "                else the bundled SRParser.xsl\n"
           "  -h, --help    show this help\n"
           "  --version     show the version\n"
           "\n"
           "A file that fails is reported on stderr with its path and the run goes on.\n"
           "Exit status: 0 all converted, 1 some failed, 2 bad usage.\n";
}

}  // namespace tarvex::cli
