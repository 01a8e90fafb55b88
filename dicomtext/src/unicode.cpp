#include "dicomtext/unicode.h"

namespace dicomtext {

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

[[nodiscard]] constexpr bool scalarValue(uint32_t cp) noexcept {
    return cp < 0xD800 || (cp >= 0xE000 && cp <= 0x10FFFF);
}

[[nodiscard]] constexpr bool allowed(uint32_t cp, Repertoire r) noexcept {
    return r == Repertoire::Xml ? xmlAllowed(cp) : scalarValue(cp);
}

template <typename Keep>
std::size_t prefixWhile(std::string_view bytes, Keep keep) noexcept {
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n && keep(static_cast<unsigned char>(bytes[i]))) {
        ++i;
    }
    return i;
}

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

std::size_t plainAsciiPrefix(std::string_view bytes, Repertoire r) noexcept {
    if (r == Repertoire::Xml) {
        return prefixWhile(bytes, isXmlAscii);
    }
    return prefixWhile(bytes, [](unsigned char c) { return c < 0x80; });
}

void appendCodePoint(std::string& out, uint32_t cp, Repertoire r) {
    if (!allowed(cp, r)) {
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

void appendLatin1(std::string& out, std::string_view bytes, Repertoire r) {
    while (!bytes.empty()) {
        const std::size_t plain = plainAsciiPrefix(bytes, r);
        out.append(bytes.data(), plain);
        bytes.remove_prefix(plain);
        if (!bytes.empty()) {
            appendCodePoint(out, static_cast<unsigned char>(bytes.front()), r);
            bytes.remove_prefix(1);
        }
    }
}

void appendUtf8(std::string& out, std::string_view bytes, Repertoire r) {
    while (!bytes.empty()) {
        const std::size_t plain = plainAsciiPrefix(bytes, r);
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
        if (allowed(cp, r)) {
            out.append(bytes.data(), len);
        } else {
            out += kReplacement;
        }
        bytes.remove_prefix(len);
    }
}

}  // namespace dicomtext
