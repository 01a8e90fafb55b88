/*
 * Turns the paths of one run into Jobs: a file becomes one job, and a folder is walked so that
 * each regular file found becomes one, in sorted path order. Each job's output stem is registered
 * in a map, and so is its bulk stem when a bulk folder is given. A later input claiming a stem
 * already taken gets a problem naming the input that took it.
 */
#include "inputs.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

namespace tarvex::cli {

namespace fs = std::filesystem;

namespace {

bool isEarlierReport(const fs::path& path) {
    // The extension is compared case-sensitively, so "a.XML" is still taken as an input.
    std::string extension = path.extension().string();
    return extension == ".xml" || extension == ".html" || extension == ".json" ||
           extension == ".csv" || extension == ".png";
}

bool isEarlierBulkData(const fs::path& folder) {
    return folder.extension() == ".bulk";
}

// Regular files below folder (symlinks to files included), sorted by path.
std::vector<fs::path> walk(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    // Unreadable folders are passed over; any other error ends the walk with what was found so
    // far.
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code statError;
        if (it->is_directory(statError) && isEarlierBulkData(it->path())) {
            // A .bulk folder is neither listed nor descended into.
            it.disable_recursion_pending();
        } else if (it->is_regular_file(statError) && !isEarlierReport(it->path())) {
            files.push_back(it->path());
        }
    }
    // Sorted by whole path, so the order does not depend on how the system lists entries.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

std::vector<Job> collectJobs(const std::vector<std::string>& paths, const std::string& outputDir,
                             const std::string& bulkDir) {
    std::vector<Job> jobs;
    std::map<std::string, std::string> writers;  // output or bulk stem -> input that writes it
    auto claim = [&](Job& job, const std::string& stem, const char* what) {
        // emplace keeps the first writer, and only a job's first problem is kept, so a job
        // clashing on both stems names the output one.
        auto [at, inserted] = writers.emplace(stem, job.input);
        if (!inserted && job.problem.empty()) {
            job.problem = what + stem + " is already written for " + at->second;
        }
    };
    auto add = [&](const std::string& input, const fs::path& stem, const fs::path& relative) {
        // Field order is input, outputStem, problem, bulkStem.
        Job job{input, stem.lexically_normal().string(), {}, {}};
        claim(job, job.outputStem, "output ");
        if (!bulkDir.empty()) {
            // E.g. bulkDir "b" and relative "x/y.dcm" give "b/x/y.dcm", claimed as
            // "b/x/y.dcm.bulk".
            job.bulkStem = (fs::path(bulkDir) / relative).lexically_normal().string();
            claim(job, job.bulkStem + ".bulk", "bulk data ");
        }
        jobs.push_back(std::move(job));
    };
    for (const std::string& path : paths) {
        fs::path given(path);
        std::error_code ec;
        if (fs::is_directory(given, ec)) {
            for (const fs::path& file : walk(given)) {
                const fs::path relative = file.lexically_relative(given);
                // With no output folder the stem is the input path itself, so in/x.dcm writes
                // in/x.dcm.json beside it.
                add(file.string(), outputDir.empty() ? file : fs::path(outputDir) / relative,
                    relative);
            }
        } else {
            // A single file goes into outputDir by its name alone, so same-named files from
            // different folders clash there.
            add(path, outputDir.empty() ? given : fs::path(outputDir) / given.filename(),
                given.filename());
        }
    }
    return jobs;
}

}  // namespace tarvex::cli
