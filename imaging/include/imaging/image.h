// Pixel Data to display frames.
//
// An Image is opened from a DICOM file (or a list the toolkit read) and keeps
// the data set; frames are decoded one at a time, on demand, in any order:
//
//   decodeFrame   the stored values: masked to Bits Stored, sign-extended,
//                 samples interleaved, colour frames in RGB (YBR and planar
//                 data converted); palette frames keep their indices
//   modalityFrame grayscale only: the stored values through the Modality LUT
//                 (Rescale Slope/Intercept or a Modality LUT Sequence), for a
//                 viewer's own window/level
//   renderFrame   8-bit gray or RGB for the screen: modality, VOI (the first
//                 window, else a VOI LUT Sequence, else the frame's min-max),
//                 MONOCHROME1 or Presentation LUT Shape inversion, palettes
//   applyWindow   the same display step with a window the viewer chooses
//
// Nothing here throws or crashes on bad data: a file that is no image fails
// to open with a message, a frame that cannot be decoded fails with a message
// naming the problem, and the other frames stay readable. Every const member
// may be called from several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dcm/dcm_api.h"

namespace tarvex::imaging {

enum class ColorModel : uint8_t {
    Monochrome1,
    Monochrome2,
    PaletteColor,
    Rgb,
    YbrFull,
    YbrFull422,
    YbrPartial422,
    YbrPartial420,
    YbrIct,
    YbrRct,
};

// How a frame's pixel data is stored.
enum class Encoding : uint8_t {
    Native,
    Rle,
    Jpeg,  // baseline, extended, progressive and lossless: the frame's SOF marker decides
    JpegLs,
    Jpeg2000,
    HighThroughputJpeg2000,
};

struct ImageInfo {
    uint32_t rows = 0;
    uint32_t columns = 0;
    uint32_t frames = 1;
    uint16_t samplesPerPixel = 1;
    uint16_t bitsAllocated = 0;
    uint16_t bitsStored = 0;
    uint16_t highBit = 0;
    bool signedPixels = false;         // Pixel Representation 1
    uint16_t planarConfiguration = 0;  // 1: colour planes one after another
    ColorModel color = ColorModel::Monochrome2;
    std::string photometric;     // Photometric Interpretation as written
    std::string transferSyntax;  // (0002,0010), empty when the file has none
    Encoding encoding = Encoding::Native;
};

// Budgets that keep a hostile file from taking the machine: a frame whose
// decoded samples (4 bytes each) would need more is refused.
struct Limits {
    uint64_t maxFrameBytes = uint64_t{1} << 30;
};

// Stored values of one frame, rows * columns * samples, samples interleaved.
struct StoredFrame {
    uint32_t rows = 0;
    uint32_t columns = 0;
    uint16_t samples = 1;
    ColorModel color = ColorModel::Monochrome2;  // Monochrome1/2, PaletteColor or Rgb
    std::vector<int32_t> values;
};

// Modality values of a grayscale frame, rows * columns.
struct ModalityFrame {
    uint32_t rows = 0;
    uint32_t columns = 0;
    std::vector<float> values;
};

enum class VoiFunction : uint8_t { Linear, LinearExact, Sigmoid };

struct Window {
    double center = 0;
    double width = 0;
    VoiFunction function = VoiFunction::Linear;
};

// 8-bit pixels for the screen: rows of columns * channels bytes, no padding.
struct DisplayFrame {
    uint32_t rows = 0;
    uint32_t columns = 0;
    uint16_t channels = 1;  // 1 gray, 3 RGB
    std::vector<uint8_t> pixels;
};

class ImageData;

class Image {
public:
    // Either an image or the reason there is none.
    struct Opened {
        std::unique_ptr<Image> image;
        std::string error;
    };

    // Reads a DICOM file with the toolkit (its lookup callback must be registered).
    [[nodiscard]] static Opened openFile(const std::string& path, const Limits& limits = {});
    // The same for a file held in memory; the bytes are not kept.
    [[nodiscard]] static Opened openMemory(const void* data, std::size_t size,
                                           const Limits& limits = {});
    // Takes the element list of *list (emptying the handle) whether or not it is an image.
    [[nodiscard]] static Opened adopt(DCMHandle* list, const Limits& limits = {});

    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    [[nodiscard]] const ImageInfo& info() const noexcept;
    [[nodiscard]] uint32_t frameCount() const noexcept;
    // Frames, from the first, that the pixel data holds (the last may still be short);
    // the frames after them, up to frameCount(), are missing from the file.
    [[nodiscard]] uint32_t availableFrames() const noexcept;

    // index is 0-based. Each returns false with error set when that frame cannot be had.
    [[nodiscard]] bool decodeFrame(uint32_t index, StoredFrame& out, std::string& error) const;
    [[nodiscard]] bool modalityFrame(uint32_t index, ModalityFrame& out, std::string& error) const;
    [[nodiscard]] bool renderFrame(uint32_t index, DisplayFrame& out, std::string& error) const;

    // The first window the data set gives for a frame (its functional groups first).
    [[nodiscard]] std::optional<Window> window(uint32_t index) const;
    // True when the display shows low values bright (MONOCHROME1, or an INVERSE
    // Presentation LUT Shape).
    [[nodiscard]] bool inverted() const noexcept;
    // A viewer's window over modality values, inverted as the image asks.
    [[nodiscard]] DisplayFrame applyWindow(const ModalityFrame& frame, const Window& window) const;

private:
    explicit Image(std::unique_ptr<ImageData> data);
    std::unique_ptr<ImageData> m_data;
};

[[nodiscard]] const char* encodingName(Encoding encoding) noexcept;

}  // namespace tarvex::imaging
