// Pieces of JSON text: strings with their escapes, and DICOM numbers as JSON
// numbers.
#pragma once

#include <string>
#include <string_view>

namespace exportconv {

// Appends utf8 (well-formed UTF-8) as a JSON string in quotes: the quote,
// the backslash and the control characters escaped (\n, \t ... and \u00XX).
void appendJsonString(std::string& out, std::string_view utf8);

// A decimal string (DS: optional sign, digits with an optional point, an
// optional exponent) rewritten in JSON's number grammar with every digit
// kept: "+1.50" -> "1.50", ".5" -> "0.5", "5." -> "5", "007" -> "7". False,
// with out unchanged, when text is not such a decimal.
[[nodiscard]] bool appendDecimalNumber(std::string& out, std::string_view text);

// Whether text is such a decimal as a whole.
[[nodiscard]] bool isDecimalNumber(std::string_view text);

// An integer string (IS: optional sign, digits) as a JSON number: "+007" -> "7".
// False, with out unchanged, when text is not an integer.
[[nodiscard]] bool appendIntegerNumber(std::string& out, std::string_view text);

// A binary floating value: the shortest decimal that reads back as the same
// number (for FL, as the same 32-bit float). JSON has no infinities or NaN:
// those become the strings "Infinity", "-Infinity" and "NaN".
void appendFloatNumber(std::string& out, double value, bool singlePrecision);

}  // namespace exportconv
