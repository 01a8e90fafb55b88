// Everything an open image keeps: the element list it owns, the attributes
// checked at open, where each frame lies, and the display pipeline's tables.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "codec.h"
#include "data_set.h"
#include "fragment_frames.h"
#include "imaging/image.h"
#include "lut.h"

namespace tarvex::imaging {

// The rescale of one frame, or its Modality LUT.
struct ModalityTransform {
    double slope = 1;
    double intercept = 0;
    const Lut* lut = nullptr;

    [[nodiscard]] double operator()(int32_t stored) const noexcept {
        return lut != nullptr ? lut->lookup(int64_t{stored}) : stored * slope + intercept;
    }
};

class ImageData {
public:
    ImageData(DCMHandle list, const Limits& limits) : m_list(list), m_limits(limits) {}
    ~ImageData();
    ImageData(const ImageData&) = delete;
    ImageData& operator=(const ImageData&) = delete;

    // Reads and checks the image attributes; false with the reason when the data set
    // holds no image this module can show.
    [[nodiscard]] bool open(std::string& error);

    [[nodiscard]] const ImageInfo& info() const noexcept { return m_info; }
    [[nodiscard]] uint32_t availableFrames() const noexcept { return m_available; }
    [[nodiscard]] bool decode(uint32_t index, StoredFrame& out, std::string& error) const;
    [[nodiscard]] bool modality(uint32_t index, ModalityFrame& out, std::string& error) const;
    [[nodiscard]] bool render(uint32_t index, DisplayFrame& out, std::string& error) const;
    [[nodiscard]] std::optional<Window> window(uint32_t index) const;
    [[nodiscard]] bool inverted() const noexcept { return m_inverted; }
    [[nodiscard]] DisplayFrame applyWindow(const ModalityFrame& frame, const Window& window) const;

private:
    bool readAttributes(std::string& error);
    bool chooseEncoding(std::string& error);
    void readPipeline();
    // The item of a functional group sequence for a frame: per-frame first, then shared.
    [[nodiscard]] std::optional<DataSet> functionalGroup(uint32_t index, uint32_t sequence) const;
    [[nodiscard]] ModalityTransform modalityFor(uint32_t index) const;
    [[nodiscard]] bool frameBytes(uint32_t index, std::span<const uint8_t>& bytes,
                                  std::vector<uint8_t>& joined, std::string& error) const;
    [[nodiscard]] bool renderGray(uint32_t index, const StoredFrame& stored, DisplayFrame& out,
                                  std::string& error) const;
    [[nodiscard]] bool renderPalette(const StoredFrame& stored, DisplayFrame& out,
                                     std::string& error) const;
    void renderRgb(const StoredFrame& stored, DisplayFrame& out) const;

    DCMHandle m_list;
    Limits m_limits;
    std::optional<DataSet> m_dataSet;
    std::optional<Element> m_pixelData;
    ImageInfo m_info;
    FrameLayout m_layout;
    FragmentFrames m_fragments;
    uint32_t m_available = 0;  // frames the pixel data holds, from the first
    uint64_t m_frameBits = 0;  // native data: bits of one frame

    std::optional<Lut> m_modalityLut;
    std::optional<Lut> m_voiLut;
    std::string m_lutProblem;  // a Modality LUT that cannot be used fails grayscale display
    std::array<Lut, 3> m_palette;
    std::string m_paletteProblem;
    bool m_inverted = false;
};

}  // namespace tarvex::imaging
