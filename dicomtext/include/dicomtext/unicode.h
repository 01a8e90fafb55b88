// UTF-8 building blocks for decoded text: code points, Latin-1 and UTF-8 input, and
// the repertoire the output must keep to.
//
// Every function here writes well-formed UTF-8. What else it may hold depends on
// where the text goes: an XML document cannot carry most control characters or
// U+FFFE/U+FFFF, so for Repertoire::Xml those become U+FFFD; JSON and CSV carry
// any Unicode scalar value (their writers escape or quote as they need), so
// Repertoire::Any keeps them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dicomtext {

// U+FFFD, written in place of bytes that do not decode and of characters the
// repertoire forbids.
inline constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

enum class Repertoire {
    Xml,  // XML 1.0 characters only: tab, line feed, carriage return, U+0020 and up
          // (surrogates, U+FFFE and U+FFFF excluded)
    Any,  // every Unicode scalar value
};

// True when c may stand in XML text as it is (tab, line feed, carriage
// return, or any other character from space up).
[[nodiscard]] constexpr bool isXmlAscii(unsigned char c) noexcept {
    return c >= 0x20 ? c < 0x7F : (c == 0x09 || c == 0x0A || c == 0x0D);
}

// Index of the first byte that is not ASCII the repertoire keeps as it is (or size).
[[nodiscard]] std::size_t plainAsciiPrefix(std::string_view bytes, Repertoire r) noexcept;

// Appends one code point as UTF-8, or U+FFFD when the repertoire cannot carry it.
void appendCodePoint(std::string& out, uint32_t cp, Repertoire r);

// Appends bytes read as ISO 8859-1.
void appendLatin1(std::string& out, std::string_view bytes, Repertoire r);

// Appends bytes read as UTF-8; ill-formed sequences become U+FFFD.
void appendUtf8(std::string& out, std::string_view bytes, Repertoire r);

}  // namespace dicomtext
