// tarvex-convert: DICOM Structured Reports to XML reports and rendered HTML pages, and DICOM
// images to PNG pictures, in batch.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "appcore/app_session.h"
#include "appcore/image_folders.h"
#include "appcore/ini_location.h"
#include "appcore/ini_profile.h"
#include "dcm/dcm_api.h"
#include "dictdb/dcm_dict_fun.h"
#include "dictdb/lookup_callback.h"
#include "eventlog/event_log.h"
#include "file_converter.h"
#include "inputs.h"
#include "measurement_table.h"
#include "options.h"
#include "platform/file_system.h"
#include "platform/message_sink.h"
#include "progress.h"
#include "runner.h"

#include <sched.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace tarvex;

// Exit statuses: 0 when all converted, 1 when some files failed or ended early, 2 for usage and
// setup errors.
constexpr int kAllConverted = 0;
constexpr int kSomeFailed = 1;
constexpr int kBadUsage = 2;

class ConvertMessageSink final : public platform::MessageSink {
public:
    // Every message, whatever its icon, goes to stderr after the program name.
    void show(std::string_view text, platform::MessageIcon /*icon*/) override {
        std::fprintf(stderr, "tarvex-convert: %.*s\n", static_cast<int>(text.size()), text.data());
    }
};

int usageError(const std::string& text) {
    std::fprintf(stderr, "tarvex-convert: %s\nTry 'tarvex-convert --help'.\n", text.c_str());
    return kBadUsage;
}

// Setup failures share status 2 with usage errors but print no help hint.
int setupError(const std::string& text) {
    std::fprintf(stderr, "tarvex-convert: %s\n", text.c_str());
    return kBadUsage;
}

bool isReadableFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec) && ::access(path.c_str(), R_OK) == 0;
}

// The option, else the INI's key, else the bundled file beside the program.
std::string chooseFile(const std::string& option, const char* key, const char* bundledName) {
    if (!option.empty()) {
        return option;
    }
    std::string configured;
    (void)app::CIniProfile::Get()->Read("General", key, configured);
    // An empty or failed read falls through to the bundled file.
    if (!configured.empty()) {
        return configured;
    }
    return app::bundledDataPath(platform::executablePath(), bundledName);
}

// The cores this process may run on (its affinity mask), at least one.
int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask count reflects any restriction on this process; the online count is the
    // fallback, then 1.
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
        return CPU_COUNT(&set);
    }
    long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

int run(const cli::Options& options) {
    // The INI must be acquired before chooseFile reads its keys.
    app::CIniProfile::Acquire(0, options.iniPath.empty()
                                     ? app::chooseIniPath(platform::executablePath())
                                     : options.iniPath);
    // The log file lies in the INI file's folder.
    eventlog::GetEventLog().SetLogFile(platform::folderOfPath(app::CIniProfile::Get()->iniPath()) +
                                       "Tarvex.log");

    std::string dictionary =
        chooseFile(options.dictPath, "DataBaseFileName", "dicom-dictionary.txt");
    if (!isReadableFile(dictionary)) {
        return setupError("cannot read the tag dictionary " + dictionary +
                          " (give one with --dict)");
    }
    cli::ConvertSettings settings;
    settings.xml = options.xml;
    settings.html = options.html;
    settings.png = options.png;
    settings.images = options.images;
    if (options.images) {
        settings.imageFolders = app::readImageFolders();
    }
    settings.data.json = options.json;
    // Bulk data is on exactly when a bulk folder was given.
    settings.data.bulkData = !options.bulkDataDir.empty();
    if (app::isBundledDictionary(dictionary)) {
        // Assigning replaces the whole parameter list with this one entry.
        settings.stylesheetParams = {{"element-names", "bundled"}};
    }
    if (options.html) {
        settings.stylesheet = chooseFile(options.xslPath, "XMLFileName", "SRParser.xsl");
        if (!isReadableFile(settings.stylesheet)) {
            return setupError("cannot read the stylesheet " + settings.stylesheet +
                              " (give one with --xsl)");
        }
    }
    if (!options.outputDir.empty()) {
        std::error_code ec;
        // Creation errors are not checked directly; the is_directory test afterwards decides.
        fs::create_directories(options.outputDir, ec);
        if (!fs::is_directory(options.outputDir, ec)) {
            return setupError("cannot use the output folder " + options.outputDir);
        }
    }

    cli::MeasurementTable table;
    if (!options.measurementsPath.empty()) {
        std::string error;
        if (!table.prepare(options.measurementsPath, error)) {
            return setupError(error);
        }
        // The data export writes each job's rows into the table's private folder.
        settings.data.rowsFolder = table.rowsFolder();
    }

    dictdb::CDCMDictFun::CreateDictionary();
    int loaded = dictdb::CDCMDictFun::GetDictionary()->LoadDictionary(dictionary);
    // LoadDictionary signals success with 1; any other value tears the dictionary down again.
    if (loaded != 1) {
        dictdb::CDCMDictFun::DestroyDictionary();
        return setupError("cannot load the tag dictionary " + dictionary);
    }
    (void)DCM_SetLookupCallback(dictdb::DictLookupCallback);

    std::vector<cli::Job> jobs =
        cli::collectJobs(options.paths, options.outputDir, options.bulkDataDir);
    // A --jobs value above 0 wins; otherwise there is one worker per usable core.
    int workers = options.jobs > 0 ? options.jobs : usableCores();
    // The cores the processes leave go to the parts of each report.
    const auto processes = std::max<std::size_t>(
        1, std::min(jobs.size(), static_cast<std::size_t>(std::max(workers, 1))));
    settings.threadsPerFile = std::max(1, usableCores() / static_cast<int>(processes));
    // Progress shows only when not quiet, with more than one job, and with stderr a terminal.
    cli::Progress progress(jobs.size(), !options.quiet && jobs.size() > 1 && ::isatty(2) != 0);

    auto makeConverter = [&]() -> cli::ConvertJob {
        auto converter = std::make_shared<cli::FileConverter>(settings);
        // Each call makes a new FileConverter with a copy of settings. The returned function keeps
        // it alive and reads jobs by reference, so jobs must outlive runJobs.
        return [converter, &jobs](std::size_t i) { return converter->convert(jobs[i], i); };
    };
    auto report = [&](std::size_t i, const std::string& message) {
        progress.printLine(jobs[i].input + ": " + message);
    };
    const cli::RunTally counts =
        cli::runJobs(jobs.size(), workers, makeConverter, report, progress);
    progress.finish();
    if (!options.measurementsPath.empty()) {
        std::string error;
        // The table is assembled after all jobs ran, from rows files 0 to jobs.size()-1, and a
        // failure here returns 1 whatever the tally says.
        if (!table.write(jobs.size(), error)) {
            std::fprintf(stderr, "tarvex-convert: %s\n", error.c_str());
            return kSomeFailed;
        }
    }
    if (!options.quiet && counts.failed > 0) {
        std::fprintf(stderr, "tarvex-convert: %zu of %zu files failed\n", counts.failed,
                     jobs.size());
    }
    if (!options.quiet && counts.incomplete > 0) {
        std::fprintf(stderr, "tarvex-convert: %zu of %zu files end early (their reports are "
                     "incomplete)\n", counts.incomplete, jobs.size());
    }
    // Files that end early also make the status 1.
    return counts.failed == 0 && counts.incomplete == 0 ? kAllConverted : kSomeFailed;
}

}  // namespace

int main(int argc, char** argv) {
    ConvertMessageSink sink;
    platform::setMessageSink(&sink);
    // Drops the program name; argc 0 gives an empty list.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    cli::ParsedOptions parsed = cli::parseOptions(args);
    int status = kBadUsage;
    // Help and version are checked before parsed.ok, so they take precedence over a parse error.
    if (parsed.options.action == cli::Options::Action::Help) {
        std::fputs(cli::usageText().c_str(), stdout);
        status = kAllConverted;
    } else if (parsed.options.action == cli::Options::Action::Version) {
        std::puts("tarvex-convert 1.0");
        status = kAllConverted;
    } else if (!parsed.ok) {
        status = usageError(parsed.error);
    } else {
        status = run(parsed.options);
    }
    // The sink is a local of main, so it is unregistered before main ends.
    platform::setMessageSink(nullptr);
    // Tearing the dictionary and the last report's heap down costs up to a third of a
    // one-file run and gives nothing back the end of the process would not. Sanitizer
    // builds take the long way so that leak checks see everything released.
#if defined(__SANITIZE_ADDRESS__)
    dictdb::CDCMDictFun::DestroyDictionary();
    return status;
#else
    // Flushed by hand because _Exit skips the stdio flush.
    std::fflush(nullptr);
    platform::removePrivateTempFolder();  // _Exit skips the exit handler that removes it
    std::_Exit(status);
#endif
}
