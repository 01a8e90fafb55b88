#include "png_export.h"

#include <cstdio>

#include "reportimages/png_file.h"

namespace tarvex::cli {

namespace {

std::string frameSuffix(uint32_t frame, uint32_t frames) {
    if (frames == 1) {
        return ".png";
    }
    char number[16];
    std::snprintf(number, sizeof number, ".%04u.png", frame + 1);
    return number;
}

}  // namespace

PngOutcome exportPngs(const std::string& input, const std::string& outputStem) {
    imaging::Image::Opened opened = imaging::Image::openFile(input);
    if (!opened.image) {
        return {false, opened.error};
    }
    const imaging::Image& image = *opened.image;
    const uint32_t frames = image.frameCount();
    const uint32_t available = image.availableFrames();
    std::string firstProblem;
    uint64_t failed = 0;
    imaging::DisplayFrame shown;
    for (uint32_t f = 0; f < available; ++f) {
        std::string error;
        if (!image.renderFrame(f, shown, error) ||
            !reportimages::writePngFile(outputStem + frameSuffix(f, frames), shown, error)) {
            if (failed++ == 0) {
                firstProblem =
                    frames == 1 ? error : "frame " + std::to_string(f + 1) + ": " + error;
            }
        }
    }
    if (available < frames) {
        // Frames past the data are reported together, not tried one by one: a damaged
        // Number of Frames can claim two billion of them. The message names the first.
        std::string error;
        imaging::StoredFrame unused;
        (void)image.decodeFrame(available, unused, error);
        if (failed == 0) {
            firstProblem = error;
        }
        failed += frames - available;
    }
    if (failed == 0) {
        return {true, {}};
    }
    if (failed > 1) {
        firstProblem +=
            " (" + std::to_string(failed) + " of " + std::to_string(frames) + " frames failed)";
    }
    return {false, firstProblem};
}

}  // namespace tarvex::cli
