/*
 * Turns UTF-8 text and DICOM number strings into JSON text. appendJsonString copies runs of
 * ordinary bytes with one append each and escapes only the quote, the backslash and bytes below
 * 0x20, so multibyte UTF-8 passes unchanged. The DS and IS functions parse by hand with takeDigits
 * and check the whole text before writing anything. They keep every digit rather than converting
 * through a binary number. appendFloatNumber relies on std::to_chars for the shortest form.
 */
#include "json_text.h"

#include <charconv>
#include <cmath>

namespace exportconv {

namespace {

constexpr bool isDigit(char c) noexcept {
    return c >= '0' && c <= '9';
}

// Takes a run of digits from the front of s.
std::string_view takeDigits(std::string_view& s) noexcept {
    std::size_t n = 0;
    while (n < s.size() && isDigit(s[n])) {
        ++n;
    }
    std::string_view digits = s.substr(0, n);
    s.remove_prefix(n);
    return digits;
}

// Integer digits without their leading zeros (at least one digit).
std::string_view withoutLeadingZeros(std::string_view digits) noexcept {
    // "000" keeps one zero, and "0070" becomes "70".
    while (digits.size() > 1 && digits.front() == '0') {
        digits.remove_prefix(1);
    }
    return digits;
}

}  // namespace

void appendJsonString(std::string& out, std::string_view utf8) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '"';
    std::size_t plain = 0;
    // plain marks the start of the run not yet copied; each escape flushes the run up to i and
    // restarts it just after i.
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x20 && c != '"' && c != '\\') {
            continue;
        }
        out.append(utf8.substr(plain, i - plain));
        plain = i + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
                break;
        }
    }
    out.append(utf8.substr(plain));
    out += '"';
}

bool appendDecimalNumber(std::string& out, std::string_view text) {
    std::string_view s = text;
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    const std::string_view whole = takeDigits(s);
    std::string_view fraction;
    if (!s.empty() && s.front() == '.') {
        s.remove_prefix(1);
        fraction = takeDigits(s);
    }
    // A sign or a point alone, as in "-" or ".", is not a number.
    if (whole.empty() && fraction.empty()) {
        return false;
    }
    std::string_view exponentDigits;
    char exponentSign = 0;
    if (!s.empty() && (s.front() == 'e' || s.front() == 'E')) {
        s.remove_prefix(1);
        if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
            exponentSign = s.front();
            s.remove_prefix(1);
        }
        exponentDigits = takeDigits(s);
        if (exponentDigits.empty()) {
            return false;
        }
    }
    // Anything left over, such as a space or a second point, rejects the whole text, so " 1.5"
    // with a leading space fails.
    if (!s.empty()) {
        return false;
    }
    if (negative) {
        out += '-';
    }
    // ".5" gets a 0 in front, since JSON needs an integer part; the exponent keeps its digits and
    // drops a "+", so "1E+05" becomes "1e05".
    out.append(whole.empty() ? std::string_view("0") : withoutLeadingZeros(whole));
    if (!fraction.empty()) {
        out += '.';
        out.append(fraction);
    }
    if (!exponentDigits.empty()) {
        out += 'e';
        if (exponentSign == '-') {
            out += '-';
        }
        out.append(exponentDigits);
    }
    return true;
}

bool isDecimalNumber(std::string_view text) {
    // Runs the same parse into a throwaway string.
    std::string scratch;
    return appendDecimalNumber(scratch, text);
}

bool appendIntegerNumber(std::string& out, std::string_view text) {
    std::string_view s = text;
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    const std::string_view digits = takeDigits(s);
    // Rejects "", "+" and anything with a point or an exponent, such as "1.0".
    if (digits.empty() || !s.empty()) {
        return false;
    }
    if (negative) {
        out += '-';
    }
    out.append(withoutLeadingZeros(digits));
    return true;
}

void appendFloatNumber(std::string& out, double value, bool singlePrecision) {
    if (std::isnan(value)) {
        out += "\"NaN\"";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "\"-Infinity\"" : "\"Infinity\"";
        return;
    }
    char digits[64];
    const std::to_chars_result written =
        singlePrecision ? std::to_chars(digits, digits + sizeof digits, static_cast<float>(value))
                        : std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, written.ptr);
}

}  // namespace exportconv
