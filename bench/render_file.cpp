// Renders one XML report through a stylesheet N times with the in-process transform and prints
// the time of each run; render_bench.sh times it beside the converter and DCMTK's dsr2html.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "render/xslt_render.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: render_file XML XSL [RUNS]\n");
        return 2;
    }
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const auto result = tarvex::render::renderXmlFile(argv[1], argv[2]);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (!result.ok) {
            std::fprintf(stderr, "render failed: %s\n", result.errors.c_str());
            return 1;
        }
        std::printf("render %d: %.3f s, %zu bytes of HTML\n", i + 1, took.count(),
                    result.html.size());
    }
    return 0;
}
