// Floating values as text: the shortest decimal that reads back as the same number, so that
// 1.5 stays "1.5", -1e-07 is not lost as "-0.000000", and a float kept in a double field
// (234.100006103515625) shows as the float it was, "234.1".
#pragma once

#include <string>

namespace xmlconv {

// singlePrecision: the element holds 32-bit floats (FL). A double whose value is exactly a
// float is written as that float's shortest decimal too.
void appendShortestDecimal(std::string& out, double value, bool singlePrecision);

}  // namespace xmlconv
