// A data set with one element of every VR of the table, in each of the three
// forms (implicit VR LE, explicit VR LE, explicit VR BE), as another writer
// would put it: the fixture of the file-writer tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dcm/core/vr.h"
#include "testing/dicom_bytes.h"

namespace codec_testing {

using Form = DataSet::Form;

// Numbers in the byte order of a form, as a writer in that order puts them.
struct Numbers {
    explicit Numbers(Form form) : set(form), formOf(form) {}
    Numbers& u16(uint16_t v) {
        set.u16(v);
        return *this;
    }
    Numbers& u32(uint32_t v) {
        set.u32(v);
        return *this;
    }
    Numbers& u64(uint64_t v) {
        const bool big = form() == Form::ExplicitBE;
        set.u32(static_cast<uint32_t>(big ? v >> 32 : v));
        set.u32(static_cast<uint32_t>(big ? v : v >> 32));
        return *this;
    }
    Form form() const { return formOf; }
    DataSet set;
    Form formOf;
};

// The value of each VR: numbers whose bytes differ, so that any unit swapped
// wrongly shows; texts with an odd length, so that padding shows.
inline std::vector<uint8_t> ValueOf(VRCode code, Form form) {
    Numbers n(form);
    switch (code) {
        case dcm::vr::AT:
            n.u16(0x0010).u16(0x0020).u16(0x7FE0).u16(0x0010);
            break;
        case dcm::vr::US:
        case dcm::vr::SS:
        case dcm::vr::OW:
            n.u16(0x0102).u16(0xF3F4);
            break;
        case dcm::vr::UL:
        case dcm::vr::SL:
        case dcm::vr::OL:
            n.u32(0x01020304).u32(0xF5F6F7F8);
            break;
        case dcm::vr::FL:
        case dcm::vr::OF:
            n.u32(0x3FC00000).u32(0xC0490FDB);  // 1.5, -3.14159
            break;
        case dcm::vr::FD:
        case dcm::vr::OD:
            n.u64(0x3FF8000000000000ull).u64(0xC00921FB54442D18ull);
            break;
        case dcm::vr::SV:
        case dcm::vr::UV:
        case dcm::vr::OV:
            n.u64(0x0102030405060708ull).u64(0xF1F2F3F4F5F6F7F8ull);
            break;
        case dcm::vr::OB:
        case dcm::vr::UN:
            return {0x01, 0x02, 0x03};
        case dcm::vr::UI:
            return {'1', '.', '2', '.', '3'};
        default:
            return {'A', 'B', 'C', '\\', 'D'};
    }
    return n.set.bytes();
}

struct VRTag {
    VRCode code;
    uint16_t group;
    uint16_t element;
};
// A tag the dictionary gives each VR, in tag order (SQ holds one of each
// number kind, so that conversion inside items shows).
inline constexpr VRTag kVRTags[] = {
    {dcm::vr::UL, 0x0004, 0x1200}, {dcm::vr::DA, 0x0008, 0x0020}, {dcm::vr::DT, 0x0008, 0x002A},
    {dcm::vr::TM, 0x0008, 0x0030}, {dcm::vr::SH, 0x0008, 0x0050}, {dcm::vr::AE, 0x0008, 0x0054},
    {dcm::vr::LO, 0x0008, 0x0070}, {dcm::vr::ST, 0x0008, 0x0081}, {dcm::vr::PN, 0x0008, 0x0090},
    {dcm::vr::LT, 0x0008, 0x0108}, {dcm::vr::UR, 0x0008, 0x010E}, {dcm::vr::UC, 0x0008, 0x0119},
    {dcm::vr::FD, 0x0008, 0x1163}, {dcm::vr::AS, 0x0010, 0x1010}, {dcm::vr::DS, 0x0010, 0x1020},
    {dcm::vr::FL, 0x0010, 0x9431}, {dcm::vr::SL, 0x0018, 0x6020}, {dcm::vr::SS, 0x0018, 0x9219},
    {dcm::vr::AT, 0x0020, 0x9165}, {dcm::vr::US, 0x0028, 0x0010}, {dcm::vr::OW, 0x0028, 0x1201},
    {dcm::vr::OB, 0x0014, 0x3080}, {dcm::vr::IS, 0x0020, 0x0013}, {dcm::vr::UT, 0x0040, 0xA160},
    {dcm::vr::OF, 0x0064, 0x0009}, {dcm::vr::OD, 0x0066, 0x0022}, {dcm::vr::OL, 0x0066, 0x0040},
    {dcm::vr::OV, 0x0072, 0x0081}, {dcm::vr::SV, 0x0072, 0x0082}, {dcm::vr::UV, 0x0072, 0x0083},
    {dcm::vr::UN, 0x0072, 0x006D},
};
inline constexpr uint16_t kSequenceGroup = 0x0040;
inline constexpr uint16_t kSequenceElement = 0xA730;

inline std::string VRTextOf(VRCode code) {
    char text[3] = {};
    dcm::DCMSplitVRCode(code, text[0], text[1]);
    return text;
}

// A whole file holding every VR, in one of the three forms.
inline std::vector<uint8_t> EveryVRFile(Form form) {
    DataSet body(form);
    for (const VRTag& t : kVRTags) {
        body.elem(t.group, t.element, VRTextOf(t.code), ValueOf(t.code, form));
    }
    body.header(kSequenceGroup, kSequenceElement, "SQ", kUndefined);
    body.item();
    for (VRCode inside : {dcm::vr::US, dcm::vr::FD, dcm::vr::AT}) {
        for (const VRTag& t : kVRTags) {
            if (t.code == inside) {
                body.elem(t.group, t.element, VRTextOf(t.code), ValueOf(t.code, form));
            }
        }
    }
    body.itemEnd().sequenceEnd();
    const char* uid = form == Form::Implicit     ? "1.2.840.10008.1.2"
                      : form == Form::ExplicitBE ? "1.2.840.10008.1.2.2"
                                                 : "1.2.840.10008.1.2.1";
    return MakeFile(uid, body.bytes());
}

}  // namespace codec_testing
