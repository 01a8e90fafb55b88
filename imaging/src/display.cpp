// The display side of an image: modality values, and 8-bit gray or RGB frames.
//
// Grayscale frames of up to a few hundred thousand distinct stored values go
// through one table built over the frame's stored range (modality, VOI and
// inversion folded together), so each pixel costs one lookup.
#include <algorithm>
#include <cmath>

#include "image_data.h"
#include "voi.h"

namespace tarvex::imaging {

namespace {

// 2^18 = 262144. Frames whose stored range is narrower than this get a per-value table, and wider
// ones are transformed pixel by pixel.
constexpr int64_t kLargestTable = int64_t{1} << 18;

bool isGray(ColorModel color) {
    return color == ColorModel::Monochrome1 || color == ColorModel::Monochrome2;
}

}  // namespace

// Refuses colour images before decoding, then applies the frame's modality transform, from
// modalityFor(index), to every stored value. Any non-empty m_lutProblem fails every frame with
// that message.
bool ImageData::modality(uint32_t index, ModalityFrame& out, std::string& error) const {
    if (!isGray(m_info.color)) {
        error = "modality values exist only for grayscale images";
        return false;
    }
    if (!m_lutProblem.empty()) {
        error = m_lutProblem;
        return false;
    }
    StoredFrame stored;
    if (!decode(index, stored, error)) {
        return false;
    }
    const ModalityTransform transform = modalityFor(index);
    out.rows = stored.rows;
    out.columns = stored.columns;
    // Sized first so that std::transform can write through begin().
    out.values.resize(stored.values.size());
    std::transform(stored.values.begin(), stored.values.end(), out.values.begin(),
                   [&](int32_t value) { return static_cast<float>(transform(value)); });
    return true;
}

// Builds the gray display in three steps: modality values, then a VOI mapping, then inversion.
// When the stored range is narrow enough, all three are folded into one 8-bit table indexed by
// stored value minus low.
bool ImageData::renderGray(uint32_t index, const StoredFrame& stored, DisplayFrame& out,
                           std::string& error) const {
    if (!m_lutProblem.empty()) {
        error = m_lutProblem;
        return false;
    }
    const ModalityTransform transform = modalityFor(index);
    const auto [lowIt, highIt] = std::minmax_element(stored.values.begin(), stored.values.end());
    const int64_t low = *lowIt;
    const int64_t high = *highIt;
    // Example: 12-bit values 0..4095 give a range of 4095, so the table has 4096 entries. Signed
    // values spanning -1,000,000..1,000,000 skip the table.
    const bool tabled = high - low < kLargestTable;

    // Modality values of the stored range, when a table is worth it.
    std::vector<double> modalityOf;
    if (tabled) {
        modalityOf.resize(static_cast<std::size_t>(high - low + 1));
        for (int64_t v = low; v <= high; ++v) {
            modalityOf[static_cast<std::size_t>(v - low)] = transform(static_cast<int32_t>(v));
        }
    }
    // Both paths give the same modality value; the table only saves repeated transform calls.
    auto modalityValue = [&](int32_t value) {
        return tabled ? modalityOf[static_cast<std::size_t>(value - low)] : transform(value);
    };

    // The VOI source is the first usable window for the frame, else the data set's VOI LUT, else
    // the min to max range of the frame's modality values.
    VoiMapper voi;
    std::optional<Window> chosen = window(index);
    if (chosen && VoiMapper::usable(*chosen)) {
        voi = VoiMapper::forWindow(*chosen);
    } else if (m_voiLut) {
        voi = VoiMapper::forLut(*m_voiLut);
    } else {
        // The range of the frame's modality values: a rescale is monotonic, a LUT need not be.
        double lowValue = modalityValue(static_cast<int32_t>(low));
        double highValue = modalityValue(static_cast<int32_t>(high));
        if (transform.lut != nullptr) {
            lowValue = highValue;
            for (int32_t value : stored.values) {
                const double m = modalityValue(value);
                lowValue = std::min(lowValue, m);
                highValue = std::max(highValue, m);
            }
        }
        // The min and max are taken again because a negative slope swaps the ends. Example: slope
        // -1 maps stored 0..100 to 0..-100, which gives the range -100..0.
        voi = VoiMapper::forRange(std::min(lowValue, highValue), std::max(lowValue, highValue));
    }

    out.rows = stored.rows;
    out.columns = stored.columns;
    out.channels = 1;
    out.pixels.resize(stored.values.size());
    // XOR with 0xFF maps an 8-bit v to 255 - v, so 10 becomes 245. It is applied after VOI, so the
    // inversion follows the window.
    const uint8_t flip = m_inverted ? 0xFF : 0x00;
    if (tabled) {
        // One entry per stored value in low..high, with modality, VOI and inversion folded in, so
        // each pixel below costs a single lookup.
        std::vector<uint8_t> gray(modalityOf.size());
        for (std::size_t i = 0; i < gray.size(); ++i) {
            gray[i] = static_cast<uint8_t>(voi(modalityOf[i]) ^ flip);
        }
        std::transform(stored.values.begin(), stored.values.end(), out.pixels.begin(),
                       [&](int32_t value) { return gray[static_cast<std::size_t>(value - low)]; });
    } else {
        // A wide range runs modality and VOI once per pixel instead.
        std::transform(
            stored.values.begin(), stored.values.end(), out.pixels.begin(),
            [&](int32_t value) { return static_cast<uint8_t>(voi(transform(value)) ^ flip); });
    }
    return true;
}

// Maps each single-sample stored index through the three palettes, each first scaled to 8 bits
// over its own output maximum.
bool ImageData::renderPalette(const StoredFrame& stored, DisplayFrame& out,
                              std::string& error) const {
    if (!m_paletteProblem.empty()) {
        error = m_paletteProblem;
        return false;
    }
    // Each palette in 8 bits over its own range of indices.
    std::array<std::vector<uint8_t>, 3> eight;
    for (std::size_t c = 0; c < 3; ++c) {
        const Lut& lut = m_palette[c];
        // An entry equal to outputMax becomes 255, and the others scale linearly.
        const double scale = 255.0 / lut.outputMax();
        eight[c].resize(lut.entries.size());
        for (std::size_t i = 0; i < lut.entries.size(); ++i) {
            eight[c][i] = static_cast<uint8_t>(std::lround(lut.entries[i] * scale));
        }
    }
    out.rows = stored.rows;
    out.columns = stored.columns;
    out.channels = 3;
    out.pixels.resize(stored.values.size() * 3);
    for (std::size_t p = 0; p < stored.values.size(); ++p) {
        for (std::size_t c = 0; c < 3; ++c) {
            const Lut& lut = m_palette[c];
            // Indices below firstMapped take the first entry, and those past the end take the
            // last. Example: firstMapped 16 with 256 entries: stored 10 uses entry 0, and stored
            // 300 uses entry 255.
            const int64_t at = std::clamp<int64_t>(int64_t{stored.values[p]} - lut.firstMapped, 0,
                                                   static_cast<int64_t>(lut.entries.size()) - 1);
            out.pixels[3 * p + c] = eight[c][static_cast<std::size_t>(at)];
        }
    }
    return true;
}

// The stored values are already interleaved R G B, so there is one output byte per value.
void ImageData::renderRgb(const StoredFrame& stored, DisplayFrame& out) const {
    out.rows = stored.rows;
    out.columns = stored.columns;
    out.channels = 3;
    out.pixels.resize(stored.values.size());
    // The limit is 2^bitsStored - 1. It is capped at the int32 maximum so that a shift by 31 or
    // more never happens.
    const int32_t top =
        m_info.bitsStored >= 31 ? 0x7FFFFFFF : (int32_t{1} << m_info.bitsStored) - 1;
    // 8-bit data needs only clamping, with no scaling.
    if (top == 255) {
        std::transform(stored.values.begin(), stored.values.end(), out.pixels.begin(),
                       [](int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); });
        return;
    }
    // Example at 12 bits: top 4095, and 2048 * 255 / 4095 = 127.5 rounds to 128. Negative values
    // clamp to 0.
    const double scale = 255.0 / top;
    std::transform(stored.values.begin(), stored.values.end(), out.pixels.begin(), [&](int32_t v) {
        return static_cast<uint8_t>(std::lround(std::clamp(v, 0, top) * scale));
    });
}

bool ImageData::render(uint32_t index, DisplayFrame& out, std::string& error) const {
    if (m_info.color == ColorModel::PaletteColor && !m_paletteProblem.empty()) {
        error = m_paletteProblem;  // before decoding: the frame could not be shown anyway
        return false;
    }
    StoredFrame stored;
    if (!decode(index, stored, error)) {
        return false;
    }
    // The dispatch uses the decoded colour, not m_info.color, because decoding delivers YBR frames
    // as RGB.
    switch (stored.color) {
        case ColorModel::Monochrome1:
        case ColorModel::Monochrome2:
            return renderGray(index, stored, out, error);
        case ColorModel::PaletteColor:
            return renderPalette(stored, out, error);
        default:
            renderRgb(stored, out);
            return true;
    }
}

// Works on modality values the caller already has, so nothing is decoded here. A window that is
// not usable falls back to the frame's own min to max range.
DisplayFrame ImageData::applyWindow(const ModalityFrame& frame, const Window& window) const {
    DisplayFrame out;
    out.rows = frame.rows;
    out.columns = frame.columns;
    out.channels = 1;
    out.pixels.resize(frame.values.size());
    const uint8_t flip = m_inverted ? 0xFF : 0x00;
    VoiMapper voi;
    if (VoiMapper::usable(window)) {
        voi = VoiMapper::forWindow(window);
    } else {
        const auto [low, high] = std::minmax_element(frame.values.begin(), frame.values.end());
        // minmax_element on an empty frame returns end, so an empty frame gets a fixed 0..0 range
        // instead of a dereference.
        voi = frame.values.empty() ? VoiMapper::forRange(0, 0) : VoiMapper::forRange(*low, *high);
    }
    std::transform(frame.values.begin(), frame.values.end(), out.pixels.begin(),
                   [&](float value) { return static_cast<uint8_t>(voi(value) ^ flip); });
    return out;
}

}  // namespace tarvex::imaging
