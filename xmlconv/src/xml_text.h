// Text that goes into the document besides decoded values (dicomtext/unicode.h):
// element names that are valid XML names, and uppercase hexadecimal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace xmlconv {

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
