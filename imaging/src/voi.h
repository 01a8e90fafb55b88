// The VOI step of the grayscale display: modality values to 8-bit gray through a
// window (LINEAR, LINEAR_EXACT or SIGMOID), a VOI LUT, or a min-max range.
#pragma once

#include <cstdint>

#include "imaging/image.h"
#include "lut.h"

namespace tarvex::imaging {

class VoiMapper {
public:
    // A window the function cannot use (LINEAR needs a width of at least 1, the
    // others more than 0) gives false.
    [[nodiscard]] static bool usable(const Window& window) noexcept;
    [[nodiscard]] static VoiMapper forWindow(const Window& window) noexcept;
    [[nodiscard]] static VoiMapper forLut(const Lut& lut) noexcept;
    // Spreads [low, high] over the whole gray range (all black when they are equal).
    [[nodiscard]] static VoiMapper forRange(double low, double high) noexcept;

    [[nodiscard]] uint8_t operator()(double value) const noexcept;

private:
    enum class Kind : uint8_t { Linear, LinearExact, Sigmoid, Table };
    Kind m_kind = Kind::LinearExact;
    double m_center = 0;
    double m_width = 1;
    const Lut* m_lut = nullptr;
    double m_lutScale = 1;
};

}  // namespace tarvex::imaging
