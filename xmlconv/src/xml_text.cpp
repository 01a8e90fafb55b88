#include "xml_text.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace xmlconv {

std::size_t plainAsciiPrefix(std::string_view bytes) noexcept {
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n && isXmlAscii(static_cast<unsigned char>(bytes[i]))) {
        ++i;
    }
    return i;
}

namespace {

[[nodiscard]] constexpr bool xmlAllowed(uint32_t cp) noexcept {
    if (cp < 0x20) {
        return cp == 0x09 || cp == 0x0A || cp == 0x0D;
    }
    if (cp < 0xD800) {
        return true;
    }
    if (cp < 0xE000) {
        return false;
    }
    if (cp < 0x10000) {
        return cp != 0xFFFE && cp != 0xFFFF;
    }
    return cp <= 0x10FFFF;
}

}  // namespace

void appendCodePoint(std::string& out, uint32_t cp) {
    if (!xmlAllowed(cp)) {
        out += kReplacement;
        return;
    }
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void appendLatin1(std::string& out, std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t plain = plainAsciiPrefix(bytes);
        out.append(bytes.data(), plain);
        bytes.remove_prefix(plain);
        if (!bytes.empty()) {
            appendCodePoint(out, static_cast<unsigned char>(bytes.front()));
            bytes.remove_prefix(1);
        }
    }
}

namespace {

// Decodes one UTF-8 sequence at the front of s; returns its length, or 0 when
// it is ill formed (overlong, surrogate, above U+10FFFF, cut short).
std::size_t decodeUtf8(std::string_view s, uint32_t& cp) noexcept {
    const auto b0 = static_cast<unsigned char>(s[0]);
    std::size_t len = 0;
    uint32_t min = 0;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1Fu;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0Fu;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07u;
        min = 0x10000;
    } else {
        return 0;
    }
    if (s.size() < len) {
        return 0;
    }
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (b & 0x3Fu);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) {
        return 0;
    }
    return len;
}

}  // namespace

void appendUtf8(std::string& out, std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t plain = plainAsciiPrefix(bytes);
        out.append(bytes.data(), plain);
        bytes.remove_prefix(plain);
        if (bytes.empty()) {
            break;
        }
        uint32_t cp = 0;
        const std::size_t len = decodeUtf8(bytes, cp);
        if (len == 0) {
            // One U+FFFD for the lead byte and the continuation bytes that
            // follow it, as far as a sequence of that lead could reach.
            const auto lead = static_cast<unsigned char>(bytes[0]);
            const std::size_t reach = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
            std::size_t skip = 1;
            while (skip < reach && skip < bytes.size() &&
                   (static_cast<unsigned char>(bytes[skip]) & 0xC0) == 0x80) {
                ++skip;
            }
            out += kReplacement;
            bytes.remove_prefix(lead > 0xF4 ? 1 : skip);
            continue;
        }
        if (xmlAllowed(cp)) {
            out.append(bytes.data(), len);
        } else {
            out += kReplacement;
        }
        bytes.remove_prefix(len);
    }
}

void appendCheckedUtf8(std::string& out, std::string_view utf8) {
    appendUtf8(out, utf8);
}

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
    constexpr char digits[] = "0123456789ABCDEF";
    for (unsigned i = 0; i < 256; ++i) {
        t[i] = HexPair{{digits[i >> 4], digits[i & 0xF]}};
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
