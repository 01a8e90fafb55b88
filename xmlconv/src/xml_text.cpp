#include "xml_text.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace xmlconv {

namespace {

[[nodiscard]] constexpr bool nameStartChar(unsigned char c) noexcept {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

[[nodiscard]] constexpr bool nameChar(unsigned char c) noexcept {
    return nameStartChar(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

}  // namespace

std::string elementName(std::string_view dictName, uint32_t tag) {
    std::string name;
    name.reserve(dictName.size() + 10);
    for (const char ch : dictName) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\'' || c == '(' || c == ')' || c == '/') {
            continue;
        }
        // Space becomes "_" as does every other character a name cannot hold
        // (the colon too: it would read as a namespace prefix).
        name += nameChar(c) ? ch : '_';
    }
    if (!name.empty() && !nameStartChar(static_cast<unsigned char>(name.front()))) {
        name.insert(name.begin(), '_');
    }
    std::array<char, 16> suffix{};
    std::snprintf(suffix.data(), suffix.size(), "_%08X", tag);
    name += suffix.data();
    return name;
}

namespace {

struct HexPair {
    char c[2];
};

constexpr std::array<HexPair, 256> makeHexTable() {
    std::array<HexPair, 256> t{};
    constexpr char kDigits[] = "0123456789ABCDEF";
    for (unsigned i = 0; i < 256; ++i) {
        t[i] = HexPair{{kDigits[i >> 4], kDigits[i & 0xF]}};
    }
    return t;
}

constexpr std::array<HexPair, 256> kHex = makeHexTable();

}  // namespace

void hexEncode(const unsigned char* in, std::size_t n, char* out) noexcept {
    // Front to back: when the input sits in the upper half of out, byte i is
    // read before the writes of pair i reach it.
    for (std::size_t i = 0; i < n; ++i) {
        std::memcpy(out + 2 * i, kHex[in[i]].c, 2);
    }
}

}  // namespace xmlconv
