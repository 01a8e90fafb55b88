// Fuzz bodies of the imaging module: our own decoders on their own, and whole images.
#include <algorithm>

#include "codec.h"
#include "dcm/dcm_api.h"
#include "fuzz_bodies.h"
#include "fuzz_support.h"
#include "imaging/image.h"

namespace tarvex::fuzz {
namespace {

using namespace tarvex::imaging;

constexpr std::size_t kLayoutBytes = 4;

// Rows and columns 1..64, 1 or 3 samples, 8, 16 or 32 bits allocated, Bits Stored and sign.
FrameLayout layoutFrom(const uint8_t* data) {
    FrameLayout layout;
    layout.rows = 1u + (data[0] & 0x3F);
    layout.columns = 1u + (data[1] & 0x3F);
    layout.samples = (data[2] & 0x80) != 0 ? 3 : 1;
    static constexpr uint16_t kWidths[] = {8, 16, 32, 16};
    layout.bitsAllocated = kWidths[(data[2] >> 5) & 0x03];
    layout.bitsStored = static_cast<uint16_t>(1 + (data[3] % layout.bitsAllocated));
    layout.highBit = static_cast<uint16_t>(layout.bitsStored - 1);
    layout.signedPixels = (data[2] & 0x01) != 0;
    layout.color = layout.samples == 3 ? ColorModel::Rgb : ColorModel::Monochrome2;
    return layout;
}

std::string checkDecoded(bool decoded, const FrameLayout& layout, const DecodedSamples& out,
                         const std::string& error) {
    if (!decoded) {
        return error.empty() ? "a failed decode gave no message" : "";
    }
    if (out.values.size() != layout.sampleCount()) {
        return "the decoder gave " + std::to_string(out.values.size()) + " samples for " +
               std::to_string(layout.sampleCount());
    }
    return {};
}

}  // namespace

std::string RleFrame(const uint8_t* data, size_t size) {
    if (size < kLayoutBytes) {
        return {};
    }
    const FrameLayout layout = layoutFrom(data);
    DecodedSamples out;
    std::string error;
    const bool decoded = decodeRle({data + kLayoutBytes, size - kLayoutBytes}, layout, out, error);
    std::string problem = checkDecoded(decoded, layout, out, error);
    if (problem.empty() && decoded && !layout.signedPixels && layout.bitsStored < 32) {
        const int32_t top = (int32_t{1} << layout.bitsStored) - 1;
        if (std::any_of(out.values.begin(), out.values.end(),
                        [top](int32_t v) { return v < 0 || v > top; })) {
            problem = "a stored value lies outside Bits Stored";
        }
    }
    return problem;
}

std::string JpegFrame(const uint8_t* data, size_t size) {
    if (size < kLayoutBytes) {
        return {};
    }
    FrameLayout layout = layoutFrom(data);
    layout.bitsAllocated = 16;
    const std::span<const uint8_t> frame(data + kLayoutBytes, size - kLayoutBytes);
    DecodedSamples lossless;
    std::string error;
    std::string problem =
        checkDecoded(decodeJpegLossless(frame, layout, lossless, error), layout, lossless, error);
    if (!problem.empty()) {
        return "lossless: " + problem;
    }
    DecodedSamples sequential;
    error.clear();
    problem = checkDecoded(decodeJpegSequential(frame, layout, sequential, error), layout,
                           sequential, error);
    return problem.empty() ? "" : "12-bit sequential: " + problem;
}

std::string ImagePipeline(const uint8_t* data, size_t size) {
    useBundledDictionary();
    Limits limits;
    limits.maxFrameBytes = 16u << 20;  // keeps each run small and quick
    Image::Opened opened = Image::openMemory(data, size, limits);
    if (!opened.image) {
        return opened.error.empty() ? "a failed open gave no message" : "";
    }
    const Image& image = *opened.image;
    const uint32_t frames = std::min<uint32_t>(image.frameCount(), 4);
    for (uint32_t f = 0; f < frames; ++f) {
        DisplayFrame shown;
        std::string error;
        if (image.renderFrame(f, shown, error)) {
            if (shown.pixels.size() != std::size_t{shown.rows} * shown.columns * shown.channels ||
                shown.rows != image.info().rows || shown.columns != image.info().columns) {
                return "a display frame has the wrong size";
            }
        } else if (error.empty()) {
            return "a failed frame gave no message";
        }
        ModalityFrame values;
        error.clear();
        if (image.modalityFrame(f, values, error)) {
            const DisplayFrame windowed =
                image.applyWindow(values, {40, 400, VoiFunction::Sigmoid});
            if (windowed.pixels.size() != values.values.size()) {
                return "a windowed frame has the wrong size";
            }
        } else if (error.empty()) {
            return "failed modality values gave no message";
        }
    }
    return {};
}

}  // namespace tarvex::fuzz
