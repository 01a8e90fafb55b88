/*
 * Encodes bytes as padded base64 across any number of add calls and one finish. add first
 * completes a group from the one or two bytes held since the previous call. It then encodes every
 * whole three-byte group and holds what is left over. finish writes the held bytes as the padded
 * last group and clears them. appendGroup spreads three bytes over four letters of six bits each.
 */
#include "base64.h"

namespace exportconv {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void appendGroup(std::string& out, uint8_t a, uint8_t b, uint8_t c) {
    const uint32_t v = (uint32_t{a} << 16) | (uint32_t{b} << 8) | c;
    out += kAlphabet[(v >> 18) & 0x3F];
    out += kAlphabet[(v >> 12) & 0x3F];
    out += kAlphabet[(v >> 6) & 0x3F];
    out += kAlphabet[v & 0x3F];
}

}  // namespace

void Base64Encoder::add(std::span<const uint8_t> bytes, std::string& out) {
    std::size_t i = 0;
    while (heldCount_ > 0 && heldCount_ < 3 && i < bytes.size()) {
        if (heldCount_ == 2) {
            appendGroup(out, held_[0], held_[1], bytes[i++]);
            heldCount_ = 0;
            break;
        }
        held_[heldCount_++] = bytes[i++];
    }
    if (heldCount_ > 0) {
        return;  // still fewer than three bytes in all
    }
    out.reserve(out.size() + (bytes.size() - i) / 3 * 4 + 4);
    for (; i + 3 <= bytes.size(); i += 3) {
        appendGroup(out, bytes[i], bytes[i + 1], bytes[i + 2]);
    }
    for (; i < bytes.size(); ++i) {
        held_[heldCount_++] = bytes[i];
    }
}

void Base64Encoder::finish(std::string& out) {
    if (heldCount_ == 1) {
        appendGroup(out, held_[0], 0, 0);
        // One byte fills only 8 of the 24 bits, so the last two letters are padding: 0x4D gives
        // "TQ==".
        out.replace(out.size() - 2, 2, "==");
    } else if (heldCount_ == 2) {
        appendGroup(out, held_[0], held_[1], 0);
        out.back() = '=';
    }
    heldCount_ = 0;
}

}  // namespace exportconv
