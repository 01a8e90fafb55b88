// The cost of the paper step after the browser: reads a PDF, joins it (as one part) and stamps
// the running header and "Page N of M" on every page, RUNS times; prints CPU and wall time per
// run and per page, and writes the last result to OUT.
//   paper_stamp IN.pdf OUT.pdf [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <QFile>
#include <QGuiApplication>

#include "print/paper_pdf.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: paper_stamp IN.pdf OUT.pdf [RUNS]\n", stderr);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QByteArray pdf = in.readAll();
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    const tarvex::print::RunningHeader header{
        QStringLiteral("Jane Doe"), QStringLiteral("PID-4711"), QStringLiteral("1970-01-02"),
        QStringLiteral("X-Ray Radiation Dose Report"), QStringLiteral("2024-05-06")};
    tarvex::print::PaperPdf result;
    double cpuTotal = 0;
    double wallTotal = 0;
    for (int i = 0; i < runs; ++i) {
        const std::clock_t cpu = std::clock();
        const auto wall = std::chrono::steady_clock::now();
        result = tarvex::print::assemblePaperPdf({pdf}, header, QMarginsF(15, 15, 15, 15));
        cpuTotal += static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
        wallTotal += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
        if (!result.ok()) {
            std::fprintf(stderr, "%s\n", result.error.toLocal8Bit().constData());
            return 1;
        }
    }
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly) || out.write(result.pdf) != result.pdf.size()) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%d pages, %lld -> %lld bytes; per run: CPU %.3f s, wall %.3f s; per page: "
                "CPU %.2f ms\n",
                result.pageCount, static_cast<long long>(pdf.size()),
                static_cast<long long>(result.pdf.size()), cpuTotal / runs, wallTotal / runs,
                1000.0 * cpuTotal / runs / std::max(result.pageCount, 1));
    return 0;
}
