#include "inputs.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

namespace tarvex::cli {

namespace fs = std::filesystem;

namespace {

bool isEarlierReport(const fs::path& path) {
    std::string extension = path.extension().string();
    return extension == ".xml" || extension == ".html";
}

// Regular files below folder (symlinks to files included), sorted by path.
std::vector<fs::path> walk(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code statError;
        if (it->is_regular_file(statError) && !isEarlierReport(it->path())) {
            files.push_back(it->path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

std::vector<Job> collectJobs(const std::vector<std::string>& paths, const std::string& outputDir) {
    std::vector<Job> jobs;
    std::map<std::string, std::string> writers;  // output stem -> input that writes it
    auto add = [&](const std::string& input, fs::path stem) {
        Job job{input, stem.lexically_normal().string(), {}};
        auto [at, inserted] = writers.emplace(job.outputStem, input);
        if (!inserted) {
            job.problem = "output " + job.outputStem + " is already written for " + at->second;
        }
        jobs.push_back(std::move(job));
    };
    for (const std::string& path : paths) {
        fs::path given(path);
        std::error_code ec;
        if (fs::is_directory(given, ec)) {
            for (const fs::path& file : walk(given)) {
                fs::path stem =
                    outputDir.empty() ? file : fs::path(outputDir) / file.lexically_relative(given);
                add(file.string(), stem);
            }
        } else {
            fs::path stem = outputDir.empty() ? given : fs::path(outputDir) / given.filename();
            add(path, stem);
        }
    }
    return jobs;
}

}  // namespace tarvex::cli
