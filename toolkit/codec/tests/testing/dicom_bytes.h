// Builds encoded data sets and whole files for decoder tests: element headers in any of the
// three kinds, items, delimiters and a file meta group.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dcm/core/vr.h"

namespace codec_testing {

inline constexpr uint32_t kUndefined = 0xFFFFFFFFu;

class DataSet {
public:
    enum class Form { Implicit, ExplicitLE, ExplicitBE };

    explicit DataSet(Form form = Form::ExplicitLE) : form_(form) {}

    DataSet& u16(uint16_t v) {
        if (form_ == Form::ExplicitBE) {
            bytes_.push_back(static_cast<uint8_t>(v >> 8));
            bytes_.push_back(static_cast<uint8_t>(v));
        } else {
            bytes_.push_back(static_cast<uint8_t>(v));
            bytes_.push_back(static_cast<uint8_t>(v >> 8));
        }
        return *this;
    }
    DataSet& u32(uint32_t v) {
        return form_ == Form::ExplicitBE
                   ? u16(static_cast<uint16_t>(v >> 16)).u16(static_cast<uint16_t>(v))
                   : u16(static_cast<uint16_t>(v)).u16(static_cast<uint16_t>(v >> 16));
    }
    DataSet& raw(const std::vector<uint8_t>& b) {
        bytes_.insert(bytes_.end(), b.begin(), b.end());
        return *this;
    }
    DataSet& raw(std::string_view s) {
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        return *this;
    }

    // A header in this form with the given length (kUndefined allowed for long-form VRs).
    DataSet& header(uint16_t group, uint16_t element, std::string_view vr, uint32_t length) {
        u16(group).u16(element);
        if (form_ == Form::Implicit) {
            return u32(length);
        }
        raw(vr);
        if (IsLong(vr)) {
            return u16(0).u32(length);
        }
        return u16(static_cast<uint16_t>(length));
    }
    // A whole element with its value bytes.
    DataSet& elem(uint16_t group, uint16_t element, std::string_view vr, std::string_view value) {
        header(group, element, vr, static_cast<uint32_t>(value.size()));
        return raw(value);
    }
    DataSet& elem(uint16_t group, uint16_t element, std::string_view vr,
                  const std::vector<uint8_t>& value) {
        header(group, element, vr, static_cast<uint32_t>(value.size()));
        return raw(value);
    }
    DataSet& item(uint32_t length = kUndefined) { return u16(0xFFFE).u16(0xE000).u32(length); }
    DataSet& itemEnd() { return u16(0xFFFE).u16(0xE00D).u32(0); }
    DataSet& sequenceEnd() { return u16(0xFFFE).u16(0xE0DD).u32(0); }

    [[nodiscard]] const std::vector<uint8_t>& bytes() const { return bytes_; }
    [[nodiscard]] uint32_t size() const { return static_cast<uint32_t>(bytes_.size()); }

    static bool IsLong(std::string_view vr) {
        return vr.size() == 2 && dcm::isLongFormVR(dcm::DCMMakeVRCode(vr[0], vr[1]));
    }

private:
    Form form_;
    std::vector<uint8_t> bytes_;
};

// Preamble, "DICM" and an explicit little-endian meta group naming transferSyntax (its value
// bytes as given, padding included), followed by body.
inline std::vector<uint8_t> MakeFile(std::string_view transferSyntax,
                                     const std::vector<uint8_t>& body) {
    DataSet meta(DataSet::Form::ExplicitLE);
    meta.elem(0x0002, 0x0001, "OB", std::vector<uint8_t>{0x00, 0x01});
    meta.elem(0x0002, 0x0010, "UI", transferSyntax);
    DataSet file(DataSet::Form::ExplicitLE);
    file.raw(std::vector<uint8_t>(128, 0)).raw("DICM");
    file.elem(0x0002, 0x0000, "UL",
              std::vector<uint8_t>{static_cast<uint8_t>(meta.size()), 0, 0, 0});
    file.raw(meta.bytes()).raw(body);
    return file.bytes();
}

}  // namespace codec_testing
