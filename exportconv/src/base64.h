// Base64 (RFC 4648, with padding, no line breaks) fed in pieces of any size:
// up to two bytes are held back between pieces so the text comes out as if
// the whole value had been encoded at once.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace exportconv {

class Base64Encoder {
public:
    // Appends the text of every complete group of three bytes to out.
    void add(std::span<const uint8_t> bytes, std::string& out);
    // Appends the last group, padded with "=", and starts over.
    void finish(std::string& out);

private:
    uint8_t held_[2] = {0, 0};
    std::size_t heldCount_ = 0;
};

}  // namespace exportconv
