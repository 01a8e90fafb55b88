// Soak: opens every DICOM file of a folder, in one process, the way the viewer's Open
// does (the document pipeline, then the view's stylesheet step), and tracks the
// resident set size. The run fails when RSS after the last open is more than 10%
// above RSS after the first 100 opens.
//   soak_open [FOLDER] [COUNT]   (default /tmp/bench-inputs/many_small, all files)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "appcore/app_session.h"
#include "appcore/tarvex_doc.h"
#include "platform/message_sink.h"
#include "render/xslt_render.h"

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

long residentKiB() {
    long pages = 0;
    long resident = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm != nullptr) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// What the report view does with a page: the stylesheet step.
class RenderingView final : public tarvex::app::IReportView {
public:
    void navigate(const std::string& path) override {
        const tarvex::render::RenderResult result = tarvex::render::renderXmlFile(path);
        if (result.ok) {
            ++rendered;
        } else {
            ++failed;
        }
    }
    int rendered = 0;
    int failed = 0;
};

class CountingSink final : public tarvex::platform::MessageSink {
public:
    void show(std::string_view text, tarvex::platform::MessageIcon /*icon*/) override {
        if (count++ == 0) {
            std::fprintf(stderr, "first message: %.*s\n", static_cast<int>(text.size()),
                         text.data());
        }
    }
    int count = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const fs::path folder = argc > 1 ? argv[1] : "/tmp/bench-inputs/many_small";
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& item : fs::directory_iterator(folder, error)) {
        if (item.is_regular_file()) {
            files.push_back(item.path());
        }
    }
    std::sort(files.begin(), files.end());
    if (argc > 2) {
        files.resize(std::min(files.size(), static_cast<size_t>(std::atol(argv[2]))));
    }
    if (files.size() < 200) {
        std::fprintf(stderr, "soak_open: need at least 200 files in %s (found %zu)\n",
                     folder.c_str(), files.size());
        return 2;
    }

    // Settings beside a private copy of nothing but an INI naming the bundled data.
    std::string pattern = (fs::temp_directory_path() / "tarvex-soak-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "cannot make a working folder in %s\n",
                     fs::temp_directory_path().c_str());
        return 2;
    }
    const fs::path work = pattern;
    const fs::path ini = work / "soak.Ini";
    {
        std::FILE* out = std::fopen(ini.c_str(), "w");
        std::fprintf(out,
                     "[General]\nDataBaseFileName=%s/data/dicom-dictionary.txt\n"
                     "XMLFileName=%s/data/SRParser.xsl\n",
                     TARVEX_SOURCE_DIR, TARVEX_SOURCE_DIR);
        std::fclose(out);
    }
    CountingSink sink;
    (void)tarvex::platform::setMessageSink(&sink);
    tarvex::app::runStartupSteps({ini.string()});

    RenderingView view;
    tarvex::app::CTarvexDoc doc(&view);
    long afterFirst100 = 0;
    long peak = 0;
    int failedOpens = 0;
    std::printf("opens  rss_kib\n");
    for (size_t i = 0; i < files.size(); ++i) {
        if (!doc.open(files[i].string())) {
            ++failedOpens;
        }
        const long rss = residentKiB();
        peak = std::max(peak, rss);
        if (i + 1 == 100) {
            afterFirst100 = rss;
        }
        if ((i + 1) % 250 == 0 || i + 1 == 100) {
            std::printf("%5zu  %ld\n", i + 1, rss);
        }
    }
    const long last = residentKiB();
    tarvex::app::runExitSteps();
    (void)tarvex::platform::setMessageSink(nullptr);
    fs::remove_all(work, error);

    const double growth =
        100.0 * static_cast<double>(last - afterFirst100) / static_cast<double>(afterFirst100);
    std::printf("files %zu, failed opens %d, rendered %d, render failures %d, messages %d\n",
                files.size(), failedOpens, view.rendered, view.failed, sink.count);
    std::printf("rss after 100: %ld KiB, after %zu: %ld KiB (%+.1f%%), peak %ld KiB\n",
                afterFirst100, files.size(), last, growth, peak);
    return growth <= 10.0 && failedOpens == 0 ? 0 : 1;
}
