#include "dcm/core/elem_value.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

#include "dcm/core/vr.h"

namespace dcm {
namespace {

bool isSpace(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Decimal integer as the C library's atoi reads it: white space, sign,
// digits up to the first other character; the result wraps to 32 bits.
int32_t parseDecimalInt(const char* text) noexcept {
    const char* p = text;
    while (isSpace(*p)) {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    uint64_t value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + static_cast<uint64_t>(*p - '0');
        ++p;
    }
    if (negative) {
        value = ~value + 1;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// Decimal floating-point text: white space, sign, digits with an optional
// point and exponent; 0.0 when nothing converts. Independent of the locale.
double parseDecimalDouble(const char* text) noexcept {
    const char* p = text;
    while (isSpace(*p)) {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (*p == '+' || *p == '-') {
        return 0.0;
    }
    double value = 0.0;
    const auto [end, ec] = std::from_chars(p, p + std::strlen(p), value);
    if (end == p) {
        return 0.0;
    }
    if (ec == std::errc::result_out_of_range) {
        // As the C library does: too large is infinite, too small is 0.
        const char* exponent = std::find_if(p, end, [](char c) { return c == 'e' || c == 'E'; });
        const bool tiny = exponent + 1 < end && exponent[1] == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return negative ? -value : value;
}

// True when the element's value bytes are really there.
bool hasBytes(const DCMElem& e) noexcept {
    return e.length == 0 || e.value() != nullptr;
}

// n bytes of value at offset, swapped as one unit when selected.
uint64_t readUnit(const DCMElem& e, uint32_t offset, uint32_t n, bool swap) noexcept {
    uint8_t bytes[8] = {};
    std::memcpy(bytes, e.value() + offset, n);
    if (swap) {
        std::reverse(bytes, bytes + n);
    }
    // Stored order is the machine's own once the swap decision is applied.
    uint64_t out = 0;
    if (n == 2) {
        uint16_t v = 0;
        std::memcpy(&v, bytes, 2);
        out = v;
    } else if (n == 4) {
        uint32_t v = 0;
        std::memcpy(&v, bytes, 4);
        out = v;
    } else {
        std::memcpy(&out, bytes, 8);
    }
    return out;
}

// Count and index check shared by the integer and floating accessors.
bool indexValid(const DCMElem& e, int index) noexcept {
    uint32_t count = 0;
    if (valueCount(e, count) != Status::Success) {
        return false;
    }
    return index >= 0 && static_cast<uint32_t>(index) < count && hasBytes(e);
}

}  // namespace

uint32_t textValueCount(const uint8_t* bytes, uint32_t length) noexcept {
    uint32_t count = 1;
    bool content = false;
    for (uint32_t i = 0; i < length; ++i) {
        const uint8_t c = bytes[i];
        if (count == 1) {
            if (c != ' ' && c != '\\') {
                content = true;
            }
            if (c == '\\' && content) {
                ++count;
            }
        } else if (c == '\\') {
            ++count;
        }
    }
    return count;
}

Status valueCount(const DCMElem& e, uint32_t& count) noexcept {
    if (e.length == 0) {
        count = 0;
        return Status::Success;
    }
    const VRInfo* info = findVR(e.vr);
    if (info == nullptr) {
        return Status::VRNotMatchValue;
    }
    switch (info->count) {
        case CountRule::Text:
            count = e.value() != nullptr ? textValueCount(e.value(), e.length) : 1;
            break;
        case CountRule::One:
            count = 1;
            break;
        case CountRule::Div2:
            count = e.length / 2;
            break;
        case CountRule::Div4:
            count = e.length / 4;
            break;
        case CountRule::Div8:
            count = e.length / 8;
            break;
    }
    return Status::Success;
}

Status copyRawValue(const DCMElem& e, void* buffer, uint32_t& length, int byteOrder,
                    int bigEndianRequest) noexcept {
    if (buffer == nullptr || length < e.length || !hasBytes(e)) {
        return Status::VRNotMatchValue;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    if (e.length > 0) {
        std::memcpy(out, e.value(), e.length);
    }
    length = e.length;
    if (swapSelected(byteOrder, bigEndianRequest)) {
        const VRInfo* info = findVR(e.vr);
        if (info != nullptr && info->rawSwapUnit != 0) {
            // A length that is not a multiple of the unit stays as stored.
            (void)DCMSwapBytes(info->rawSwapUnit, e.length, out);
        }
    }
    return Status::Success;
}

Status intValue(const DCMElem& e, int32_t& out, int index, int byteOrder,
                int bigEndianRequest) noexcept {
    if (!indexValid(e, index)) {
        return Status::VRNotMatch;
    }
    const bool swap = swapSelected(byteOrder, bigEndianRequest);
    const auto i = static_cast<uint32_t>(index);
    const VRInfo* info = findVR(e.vr);
    switch (info->intRule) {
        case IntRule::DecimalText: {
            char text[13];
            if (!DCMCopyNthValue(e, text, sizeof text, index)) {
                return Status::VRNotMatch;
            }
            out = parseDecimalInt(text);
            return Status::Success;
        }
        case IntRule::Signed32:
        case IntRule::Unsigned32:
        case IntRule::Tag32:
            out = static_cast<int32_t>(static_cast<uint32_t>(readUnit(e, i * 4, 4, swap)));
            return Status::Success;
        case IntRule::Signed16:
            out = static_cast<int16_t>(static_cast<uint16_t>(readUnit(e, i * 2, 2, swap)));
            return Status::Success;
        case IntRule::Unsigned16:
            out = static_cast<uint16_t>(readUnit(e, i * 2, 2, swap));
            return Status::Success;
        case IntRule::Signed64: {
            // A 64-bit value is given only when the 32-bit output holds it.
            const auto v = static_cast<int64_t>(readUnit(e, i * 8, 8, swap));
            if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
                return Status::VRNotMatchValue;
            }
            out = static_cast<int32_t>(v);
            return Status::Success;
        }
        case IntRule::Unsigned64: {
            // As for UL, the 32-bit pattern is stored unchanged in the signed output.
            const uint64_t v = readUnit(e, i * 8, 8, swap);
            if (v > std::numeric_limits<uint32_t>::max()) {
                return Status::VRNotMatchValue;
            }
            out = static_cast<int32_t>(static_cast<uint32_t>(v));
            return Status::Success;
        }
        case IntRule::None:
            break;
    }
    return Status::VRNotMatchValue;
}

Status floatValue(const DCMElem& e, double& out, int index, int byteOrder,
                  int bigEndianRequest) noexcept {
    if (!indexValid(e, index)) {
        return Status::VRNotMatch;
    }
    const bool swap = swapSelected(byteOrder, bigEndianRequest);
    const auto i = static_cast<uint32_t>(index);
    const VRInfo* info = findVR(e.vr);
    switch (info->floatRule) {
        case FloatRule::DecimalText: {
            char text[17];
            if (!DCMCopyNthValue(e, text, sizeof text, index)) {
                return Status::VRNotMatch;
            }
            out = parseDecimalDouble(text);
            return Status::Success;
        }
        case FloatRule::Float64: {
            const uint64_t bits = readUnit(e, i * 8, 8, swap);
            double d = 0;
            std::memcpy(&d, &bits, 8);
            out = d;
            return Status::Success;
        }
        case FloatRule::Float32: {
            const auto bits = static_cast<uint32_t>(readUnit(e, i * 4, 4, swap));
            float f = 0;
            std::memcpy(&f, &bits, 4);
            out = static_cast<double>(f);
            return Status::Success;
        }
        case FloatRule::Signed64:
            out = static_cast<double>(static_cast<int64_t>(readUnit(e, i * 8, 8, swap)));
            return Status::Success;
        case FloatRule::Unsigned64:
            out = static_cast<double>(readUnit(e, i * 8, 8, swap));
            return Status::Success;
        case FloatRule::None:
            break;
    }
    return Status::VRNotMatchValue;
}

bool DCMCopyNthValue(const DCMElem& e, char* dest, size_t size, int n) noexcept {
    if (n < 0 || dest == nullptr || size == 0 || !hasBytes(e)) {
        return false;
    }
    const uint8_t* bytes = e.value();
    const uint32_t length = e.length;
    uint32_t start = 0;
    if (n > 0) {
        int seen = 0;
        uint32_t i = 0;
        for (; i < length; ++i) {
            if (bytes[i] == '\\' && ++seen == n) {
                break;
            }
        }
        if (seen < n) {
            return false;
        }
        start = i + 1;
    }
    uint32_t end = length;
    int seen = 0;
    for (uint32_t i = 0; i < length; ++i) {
        if (bytes[i] == '\\' && ++seen == n + 1) {
            end = i;
            break;
        }
    }
    std::memset(dest, 0, size);
    if (end > start) {
        const size_t take = std::min<size_t>(end - start, size - 1);
        std::memcpy(dest, bytes + start, take);
    }
    return true;
}

bool DCMSwapBytes(uint32_t unit, uint32_t length, uint8_t* buffer) noexcept {
    if (length == 0 || buffer == nullptr) {
        return true;
    }
    if (unit == 0 || length % unit != 0) {
        return false;
    }
    for (uint32_t at = 0; at < length; at += unit) {
        std::reverse(buffer + at, buffer + at + unit);
    }
    return true;
}

}  // namespace dcm
