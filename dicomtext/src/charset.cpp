#include "dicomtext/charset.h"

#include <cerrno>
#include <cstdint>
#include <utility>
#include <vector>

namespace dicomtext {

namespace {

constexpr char kEsc = 0x1B;
// What iconv_open gives when it cannot convert (its documented value).
const iconv_t kIconvFailed = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)
// Marker for the JIS X 0201 set of ISO_IR 13 (decoded by hand: iconv's
// Shift_JIS maps 5C and 7E of the lower half away from ASCII).
const std::string kIr13 = "#IR13";

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\0')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) {
        s.remove_suffix(1);
    }
    return s;
}

// iconv code of a single-byte ISO-IR number, or "" for Latin-1.
std::string singleByteCode(std::string_view ir) {
    static constexpr std::pair<std::string_view, std::string_view> kCodes[] = {
        {"101", "ISO-8859-2"}, {"109", "ISO-8859-3"}, {"110", "ISO-8859-4"},
        {"144", "ISO-8859-5"}, {"127", "ISO-8859-6"}, {"126", "ISO-8859-7"},
        {"138", "ISO-8859-8"}, {"148", "ISO-8859-9"}, {"203", "ISO-8859-15"},
        {"166", "TIS-620"},
    };
    for (const auto& [number, code] : kCodes) {
        if (number == ir) {
            return std::string(code);
        }
    }
    return "";  // 100 and anything unknown
}

// The G1 code element of an ISO 8859 escape "ESC - F" by its final byte.
bool isoEscapeCode(char final, std::string& code) {
    switch (final) {
        case 'A':
            code = "";
            return true;
        case 'B':
            code = "ISO-8859-2";
            return true;
        case 'C':
            code = "ISO-8859-3";
            return true;
        case 'D':
            code = "ISO-8859-4";
            return true;
        case 'L':
            code = "ISO-8859-5";
            return true;
        case 'G':
            code = "ISO-8859-6";
            return true;
        case 'F':
            code = "ISO-8859-7";
            return true;
        case 'H':
            code = "ISO-8859-8";
            return true;
        case 'M':
            code = "ISO-8859-9";
            return true;
        case 'b':
            code = "ISO-8859-15";
            return true;
        case 'T':
            code = "TIS-620";
            return true;
        default:
            return false;
    }
}

void appendKatakana(std::string& out, std::string_view bytes, Repertoire r) {
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            appendCodePoint(out, b, r);
        } else if (b >= 0xA1 && b <= 0xDF) {
            appendCodePoint(out, 0xFF61u + (b - 0xA1u), r);
        } else {
            out += kReplacement;
        }
    }
}

}  // namespace

Charset Charset::fromValue(std::string_view value) {
    std::vector<std::string_view> terms;
    while (true) {
        const std::size_t bs = value.find('\\');
        terms.push_back(trim(value.substr(0, bs)));
        if (bs == std::string_view::npos) {
            break;
        }
        value.remove_prefix(bs + 1);
    }
    Charset cs;
    bool anyExtension = terms.size() > 1;
    for (const auto t : terms) {
        anyExtension = anyExtension || t.starts_with("ISO 2022");
    }
    const std::string_view first = terms.front();
    if (!anyExtension) {
        if (first == "ISO_IR 192") {
            cs.whole_ = "UTF-8";
        } else if (first == "GB18030" || first == "GBK") {
            cs.whole_ = std::string(first);
        } else if (first == "ISO_IR 13") {
            cs.whole_ = kIr13;
        } else if (first.starts_with("ISO_IR ")) {
            cs.whole_ = singleByteCode(first.substr(7));
        }
        return cs;
    }
    cs.extended_ = true;
    std::string_view ir;
    if (first.starts_with("ISO 2022 IR ")) {
        ir = first.substr(12);
    } else if (first.starts_with("ISO_IR ")) {
        ir = first.substr(7);
    }
    if (ir == "13") {
        cs.g1_ = G1::Katakana;
    } else if (ir == "149") {
        cs.g1_ = G1::Iconv;
        cs.g1Code_ = "EUC-KR";
    } else if (ir == "58") {
        cs.g1_ = G1::Iconv;
        cs.g1Code_ = "GB2312";
    } else if (!ir.empty() && ir != "6") {
        cs.g1_ = G1::Iconv;
        cs.g1Code_ = singleByteCode(ir);
    }
    return cs;
}

TextDecoder::~TextDecoder() {
    for (auto& [code, cd] : open_) {
        if (cd != kIconvFailed) {
            iconv_close(cd);
        }
    }
}

iconv_t TextDecoder::open(const std::string& code) {
    const auto it = open_.find(code);
    if (it != open_.end()) {
        return it->second;
    }
    const iconv_t cd = iconv_open("UTF-8", code.c_str());
    open_.emplace(code, cd);
    return cd;
}

void TextDecoder::convert(const std::string& code, std::string_view bytes, std::string& out) {
    if (plainAsciiPrefix(bytes, repertoire_) == bytes.size()) {
        out.append(bytes);  // every code used here keeps ASCII as it is
        return;
    }
    if (code.empty()) {
        appendLatin1(out, bytes, repertoire_);
        return;
    }
    if (code == "UTF-8") {
        appendUtf8(out, bytes, repertoire_);
        return;
    }
    if (code == kIr13) {
        appendKatakana(out, bytes, repertoire_);
        return;
    }
    const iconv_t cd = open(code);
    if (cd == kIconvFailed) {
        appendLatin1(out, bytes, repertoire_);
        return;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    scratch_.resize(bytes.size() * 4 + 16);
    char* in = const_cast<char*>(bytes.data());  // iconv takes char** but does not write
    std::size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char* outPtr = scratch_.data();
        std::size_t outLeft = scratch_.size();
        const std::size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        const int err = errno;
        appendUtf8(
            out,
            std::string_view(scratch_.data(), static_cast<std::size_t>(outPtr - scratch_.data())),
            repertoire_);
        if (r == static_cast<std::size_t>(-1) && err != E2BIG) {
            // Invalid or cut-short sequence: one byte becomes U+FFFD.
            out += kReplacement;
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
}

void TextDecoder::decode(const Charset& cs, std::string_view value, TextKind kind,
                         std::string& out) {
    if (!cs.extended()) {
        convert(cs.wholeValueCode(), value, out);
        return;
    }
    decodeExtended(cs, value, kind, out);
}

void TextDecoder::decodeExtended(const Charset& cs, std::string_view value, TextKind kind,
                                 std::string& out) {
    Charset::G0 g0 = Charset::G0::Ascii;
    Charset::G1 g1 = cs.initialG1();
    std::string g1Code = cs.initialG1Code();
    const auto reset = [&] {
        g0 = Charset::G0::Ascii;
        g1 = cs.initialG1();
        g1Code = cs.initialG1Code();
    };
    const auto isDelimiter = [kind](char c) {
        switch (kind) {
            case TextKind::PersonName:
                return c == '\\' || c == '^' || c == '=';
            case TextKind::MultiValued:
                return c == '\\';
            case TextKind::Unsplit:
                return false;
        }
        return false;
    };
    std::string euc;
    std::size_t i = 0;
    const std::size_t n = value.size();
    while (i < n) {
        const auto b = static_cast<unsigned char>(value[i]);
        if (b == kEsc) {
            const std::string_view rest = value.substr(i + 1);
            std::string code;
            if (rest.starts_with("(B") || rest.starts_with("(J")) {
                g0 = Charset::G0::Ascii;
                i += 3;
            } else if (rest.starts_with("$B") || rest.starts_with("$@")) {
                g0 = Charset::G0::Jis0208;
                i += 3;
            } else if (rest.starts_with("$(D")) {
                g0 = Charset::G0::Jis0212;
                i += 4;
            } else if (rest.starts_with(")I")) {
                g1 = Charset::G1::Katakana;
                i += 3;
            } else if (rest.starts_with("$)C")) {
                g1 = Charset::G1::Iconv;
                g1Code = "EUC-KR";
                i += 4;
            } else if (rest.starts_with("$)A")) {
                g1 = Charset::G1::Iconv;
                g1Code = "GB2312";
                i += 4;
            } else if (rest.size() >= 2 && rest[0] == '-' && isoEscapeCode(rest[1], code)) {
                g1 = Charset::G1::Iconv;
                g1Code = code;
                i += 3;
            } else {
                out += kReplacement;
                ++i;
            }
            continue;
        }
        if (b < 0x20) {
            reset();
            appendCodePoint(out, b, repertoire_);
            ++i;
            continue;
        }
        if (b >= 0x80) {
            std::size_t j = i;
            while (j < n && static_cast<unsigned char>(value[j]) >= 0x80) {
                ++j;
            }
            const std::string_view run = value.substr(i, j - i);
            if (g1 == Charset::G1::Katakana) {
                appendKatakana(out, run, repertoire_);
            } else {
                convert(g1Code, run, out);
            }
            i = j;
            continue;
        }
        if (g0 != Charset::G0::Ascii && b >= 0x21 && b <= 0x7E) {
            // Two-byte JIS: re-encode as EUC-JP, which iconv knows.
            std::size_t j = i;
            while (j < n && static_cast<unsigned char>(value[j]) >= 0x21 &&
                   static_cast<unsigned char>(value[j]) <= 0x7E) {
                ++j;
            }
            euc.clear();
            std::size_t k = i;
            for (; k + 1 < j; k += 2) {
                if (g0 == Charset::G0::Jis0212) {
                    euc += '\x8F';
                }
                euc += static_cast<char>(value[k] | 0x80);
                euc += static_cast<char>(value[k + 1] | 0x80);
            }
            convert("EUC-JP", euc, out);
            if (k < j) {
                out += kReplacement;
            }
            i = j;
            continue;
        }
        if (isDelimiter(static_cast<char>(b))) {
            reset();
        }
        appendCodePoint(out, b, repertoire_);
        ++i;
    }
}

}  // namespace dicomtext
