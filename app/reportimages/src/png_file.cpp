/*
 * Encodes a decoded display frame, grey or RGB with 8-bit samples, into PNG bytes in memory
 * through libpng's simplified API, and writes those bytes to a file. encodePng first checks that
 * the pixel buffer matches rows times columns times channels. It then compresses once into a
 * buffer sized for the worst case and shrinks it to the real size. writePngFile adds the path to
 * any encoding error and hands the bytes to a replacing file write.
 */
#include "reportimages/png_file.h"

#include <cstring>
#include <string_view>

#include "platform/file_system.h"

#include <png.h>

namespace tarvex::reportimages {

namespace {

png_image describe(const imaging::DisplayFrame& frame) {
    png_image image;
    // The simplified API needs the structure zeroed, including its opaque pointer, before use.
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
    // The product is taken in 64 bits, so a large frame cannot wrap around and match a short
    // buffer.
    const uint64_t expected = uint64_t{frame.rows} * frame.columns * frame.channels;
    if ((frame.channels != 1 && frame.channels != 3) || frame.rows == 0 || frame.columns == 0 ||
        frame.pixels.size() != expected) {
        error = "the picture has no pixels to write";
        return false;
    }
    return true;
}

png_int_32 strideOf(const imaging::DisplayFrame& frame) {
    // Row stride in samples: with 8-bit samples this equals the row length in bytes, and rows are
    // packed with no padding.
    return static_cast<png_int_32>(frame.columns * frame.channels);
}

}  // namespace

std::vector<uint8_t> encodePng(const imaging::DisplayFrame& frame, std::string& error) {
    if (!shapeFits(frame, error)) {
        return {};
    }
    png_image image = describe(frame);
    // Room for the worst case, so the picture is compressed once, not once more to size it.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    std::vector<uint8_t> bytes(size);
    // The arguments are no conversion to 8 bits, the packed row stride, and no colour map.
    if (png_image_write_to_memory(&image, bytes.data(), &size, 0, frame.pixels.data(),
                                  strideOf(frame), nullptr) == 0) {
        error = std::string("cannot encode the picture: ") + image.message;
        // Releases any internal state libpng still holds after the failed write.
        png_image_free(&image);
        return {};
    }
    // On success libpng has set size to the number of bytes actually written.
    bytes.resize(size);
    return bytes;
}

bool writePngFile(const std::string& path, const imaging::DisplayFrame& frame, std::string& error) {
    std::string why;
    const std::vector<uint8_t> bytes = encodePng(frame, why);
    if (bytes.empty()) {
        error = "cannot write " + path + ": " + why;
        return false;
    }
    const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The lambda reports only whether the single write succeeded and leaves its error argument
    // untouched.
    return platform::streamFileReplacing(
        path, [&](const platform::WriteBytes& write, std::string&) { return write(content); },
        error);
}

}  // namespace tarvex::reportimages
