#include "reportimages/png_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <png.h>
#include <unistd.h>

namespace tarvex::reportimages {

namespace {

png_image describe(const imaging::DisplayFrame& frame) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = frame.columns;
    image.height = frame.rows;
    image.format = frame.channels == 3 ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
    // Speed before size: a long series writes hundreds of frames.
    image.flags = PNG_IMAGE_FLAG_FAST;
    return image;
}

bool shapeFits(const imaging::DisplayFrame& frame, std::string& error) {
    const uint64_t expected = uint64_t{frame.rows} * frame.columns * frame.channels;
    if ((frame.channels != 1 && frame.channels != 3) || frame.rows == 0 || frame.columns == 0 ||
        frame.pixels.size() != expected) {
        error = "the picture has no pixels to write";
        return false;
    }
    return true;
}

png_int_32 strideOf(const imaging::DisplayFrame& frame) {
    return static_cast<png_int_32>(frame.columns * frame.channels);
}

}  // namespace

std::vector<uint8_t> encodePng(const imaging::DisplayFrame& frame, std::string& error) {
    if (!shapeFits(frame, error)) {
        return {};
    }
    png_image image = describe(frame);
    png_alloc_size_t size = 0;
    if (png_image_write_to_memory(&image, nullptr, &size, 0, frame.pixels.data(), strideOf(frame),
                                  nullptr) == 0) {
        error = std::string("cannot encode the picture: ") + image.message;
        png_image_free(&image);
        return {};
    }
    std::vector<uint8_t> bytes(size);
    if (png_image_write_to_memory(&image, bytes.data(), &size, 0, frame.pixels.data(),
                                  strideOf(frame), nullptr) == 0) {
        error = std::string("cannot encode the picture: ") + image.message;
        png_image_free(&image);
        return {};
    }
    bytes.resize(size);
    return bytes;
}

bool writePngFile(const std::string& path, const imaging::DisplayFrame& frame, std::string& error) {
    if (!shapeFits(frame, error)) {
        error = "cannot write " + path + ": " + error;
        return false;
    }
    png_image image = describe(frame);
    const std::string partial = path + ".part";
    (void)::unlink(partial.c_str());
    if (png_image_write_to_file(&image, partial.c_str(), 0, frame.pixels.data(), strideOf(frame),
                                nullptr) == 0) {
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

}  // namespace tarvex::reportimages
