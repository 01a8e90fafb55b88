/*
 * Maps a modality value to 8-bit gray through one of four kinds. Each factory sets only the fields
 * its kind reads, and operator() switches on the kind. A Table mapper keeps a pointer to the Lut,
 * so the Lut must outlive the mapper.
 */
#include "voi.h"

#include <algorithm>
#include <cmath>

namespace tarvex::imaging {

namespace {

uint8_t toGray(double y) noexcept {
    // Comparisons with NaN are false, so NaN maps to 0 here.
    if (!(y > 0)) {  // also NaN
        return 0;
    }
    if (y >= 255) {
        return 255;
    }
    // y is positive here, so truncating y + 0.5 rounds halves up; kept so that every
    // display value stays what it has been.
    return static_cast<uint8_t>(y + 0.5);  // NOLINT(bugprone-incorrect-roundings)
}

}  // namespace

bool VoiMapper::usable(const Window& window) noexcept {
    if (!std::isfinite(window.center) || !std::isfinite(window.width)) {
        return false;
    }
    // LINEAR subtracts 1 from the width before dividing, so it needs at least 1.
    return window.function == VoiFunction::Linear ? window.width >= 1 : window.width > 0;
}

VoiMapper VoiMapper::forWindow(const Window& window) noexcept {
    VoiMapper mapper;
    mapper.m_center = window.center;
    mapper.m_width = window.width;
    switch (window.function) {
        case VoiFunction::Linear:
            mapper.m_kind = Kind::Linear;
            break;
        case VoiFunction::LinearExact:
            mapper.m_kind = Kind::LinearExact;
            break;
        case VoiFunction::Sigmoid:
            mapper.m_kind = Kind::Sigmoid;
            break;
    }
    return mapper;
}

VoiMapper VoiMapper::forLut(const Lut& lut) noexcept {
    VoiMapper mapper;
    mapper.m_kind = Kind::Table;
    mapper.m_lut = &lut;
    // Scales table output to 0..255. For example, an outputMax of 4095 gives a factor of 255 /
    // 4095.
    mapper.m_lutScale = 255.0 / static_cast<double>(lut.outputMax());
    return mapper;
}

VoiMapper VoiMapper::forRange(double low, double high) noexcept {
    VoiMapper mapper;
    mapper.m_kind = Kind::LinearExact;
    // For example, low 0 and high 1000 give centre 500 and width 1000. Equal bounds give width 0,
    // which the m_width > 0 guard turns all black.
    mapper.m_center = (low + high) / 2;
    mapper.m_width = high - low;
    return mapper;
}

uint8_t VoiMapper::operator()(double x) const noexcept {
    switch (m_kind) {
        case Kind::Linear: {
            // The standard's LINEAR: centre and width shifted by half a step.
            const double center = m_center - 0.5;
            const double width = m_width - 1;
            if (x <= center - width / 2) {
                return 0;
            }
            if (x > center + width / 2) {
                return 255;
            }
            // Example: centre 40, width 400 becomes 39.5 and 399. Values at or below -160 are
            // black, and x = 39.5 gives 127.5, which rounds to 128.
            return toGray(((x - center) / width + 0.5) * 255);
        }
        case Kind::LinearExact:
            if (!(m_width > 0) || x <= m_center - m_width / 2) {
                return 0;
            }
            if (x > m_center + m_width / 2) {
                return 255;
            }
            return toGray(((x - m_center) / m_width + 0.5) * 255);
        case Kind::Sigmoid:
            // x equal to the centre gives 127.5, which rounds to 128. Nothing here guards the
            // width; usable() is where widths are checked.
            return toGray(255 / (1 + std::exp(-4 * (x - m_center) / m_width)));
        case Kind::Table:
            return toGray(m_lut->lookup(x) * m_lutScale);
    }
    return 0;
}

}  // namespace tarvex::imaging
