/*
 * Writes a value as its shortest round-trip decimal, in float precision when asked or when the
 * double is exactly a float.
 */
#include "number_text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace xmlconv {

void appendShortestDecimal(std::string& out, double value, bool singlePrecision) {
    char digits[64];
    std::to_chars_result written{};
    // The range check comes before the narrowing cast, which is undefined beyond float range; 0.1
    // fails the round trip and prints as a double.
    const bool fitsFloat = std::isfinite(value) &&
                           std::fabs(value) <= std::numeric_limits<float>::max() &&
                           static_cast<double>(static_cast<float>(value)) == value;
    if (singlePrecision || fitsFloat) {
        written = std::to_chars(digits, digits + sizeof digits, static_cast<float>(value));
    } else {
        written = std::to_chars(digits, digits + sizeof digits, value);
    }
    out.append(digits, written.ptr);
}

}  // namespace xmlconv
