// Text that goes into the document: UTF-8 that XML 1.0 can carry, element
// names that are valid XML names, and uppercase hexadecimal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace xmlconv {

// U+FFFD, written in place of bytes that do not decode and of characters
// that XML 1.0 forbids.
inline constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// True when c may stand in XML text as it is (tab, line feed, carriage
// return, or any other character from space up).
[[nodiscard]] constexpr bool isXmlAscii(unsigned char c) noexcept {
    return c >= 0x20 ? c < 0x7F : (c == 0x09 || c == 0x0A || c == 0x0D);
}

// Index of the first byte that is not plain XML-safe ASCII (or size).
[[nodiscard]] std::size_t plainAsciiPrefix(std::string_view bytes) noexcept;

// Appends one code point as UTF-8, or U+FFFD when XML 1.0 cannot carry it.
void appendCodePoint(std::string& out, uint32_t cp);

// Appends bytes read as ISO 8859-1.
void appendLatin1(std::string& out, std::string_view bytes);

// Appends bytes read as UTF-8; ill-formed sequences become U+FFFD.
void appendUtf8(std::string& out, std::string_view bytes);

// Appends UTF-8 that is already well formed (iconv output), replacing the
// characters XML 1.0 forbids.
void appendCheckedUtf8(std::string& out, std::string_view utf8);

// The element name for a dictionary name and tag: spaces become "_", the
// characters ' ( ) / are deleted, then "_" and the tag as "%08X" follow.
// Anything else that would not make a valid XML name becomes "_", and a name
// that would start with a character a name cannot start with gets a leading
// "_".
[[nodiscard]] std::string elementName(std::string_view dictName, uint32_t tag);

// Writes 2 * n uppercase hex digits of the n bytes at in to out. out may be
// the same memory as in - n (the bytes sit in the upper half of out), which
// encodes in place.
void hexEncode(const unsigned char* in, std::size_t n, char* out) noexcept;

}  // namespace xmlconv
