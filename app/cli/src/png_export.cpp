#include "png_export.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <png.h>
#include <unistd.h>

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

bool writePng(const std::string& path, const imaging::DisplayFrame& frame, std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = frame.columns;
    image.height = frame.rows;
    image.format = frame.channels == 3 ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
    // Speed before size: a long series writes hundreds of frames.
    image.flags = PNG_IMAGE_FLAG_FAST;
    // Written beside the target and renamed over it, so a failure leaves no partial file
    // and an earlier run's file (or a symlink planted at the path) is replaced, not followed.
    const std::string partial = path + ".part";
    (void)::unlink(partial.c_str());
    const png_int_32 stride = static_cast<png_int_32>(frame.columns * frame.channels);
    if (png_image_write_to_file(&image, partial.c_str(), 0, frame.pixels.data(), stride, nullptr) ==
        0) {
        error = "cannot write " + path + ": " + image.message;
        png_image_free(&image);
        (void)::unlink(partial.c_str());
        return false;
    }
    if (std::rename(partial.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        (void)::unlink(partial.c_str());
        return false;
    }
    return true;
}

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
            !writePng(outputStem + frameSuffix(f, frames), shown, error)) {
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
