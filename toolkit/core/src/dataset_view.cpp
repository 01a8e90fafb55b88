#include "dcm/dataset_view.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

#include "dcm/core/elem.h"
#include "dcm/core/elem_list.h"
#include "dcm/core/handles.h"
#include "dcm/core/vr.h"

namespace dcm {
namespace {

constexpr uint32_t kTransferSyntaxTag = 0x00020010;
constexpr uint32_t kPixelDataTag = 0x7FE00010;
constexpr std::string_view kBigEndianSyntax = "1.2.840.10008.1.2.2";

// Reads an unsigned number of `size` bytes at `offset` in the given order.
uint64_t loadUnit(const uint8_t* p, size_t size, bool bigEndian) noexcept {
    uint64_t v = 0;
    for (size_t i = 0; i < size; ++i) {
        const size_t shift = 8 * (bigEndian ? size - 1 - i : i);
        v |= static_cast<uint64_t>(p[i]) << shift;
    }
    return v;
}

std::string_view trimSpaces(std::string_view s) noexcept {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\0')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) {
        s.remove_suffix(1);
    }
    return s;
}

std::optional<int64_t> parseInteger(std::string_view s) noexcept {
    s = trimSpaces(s);
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
    }
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) {
        return std::nullopt;
    }
    return v;
}

std::optional<double> parseDecimal(std::string_view s) noexcept {
    s = trimSpaces(s);
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
    }
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) {
        return std::nullopt;
    }
    return v;
}

// Size in bytes of one binary value of a count rule, 0 for text or opaque values.
size_t unitSize(CountRule rule) noexcept {
    switch (rule) {
        case CountRule::Div2:
            return 2;
        case CountRule::Div4:
            return 4;
        case CountRule::Div8:
            return 8;
        case CountRule::Text:
        case CountRule::One:
            break;
    }
    return 0;
}

VRTraits::Numbers numbersOf(const VRInfo& info) noexcept {
    using Numbers = VRTraits::Numbers;
    if (info.nature != VRNature::Binary) {
        return Numbers::None;
    }
    switch (info.floatRule) {
        case FloatRule::Float32:
            return Numbers::Float32;
        case FloatRule::Float64:
            return Numbers::Float64;
        default:
            break;
    }
    switch (info.intRule) {
        case IntRule::Signed16:
        case IntRule::Signed32:
            return Numbers::Signed;
        case IntRule::Unsigned16:
        case IntRule::Unsigned32:
            return Numbers::Unsigned;
        case IntRule::Signed64:
            return Numbers::Signed64;
        case IntRule::Unsigned64:
            return Numbers::Unsigned64;
        case IntRule::Tag32:
            return Numbers::Tag;
        case IntRule::None:
        case IntRule::DecimalText:
            break;
    }
    return Numbers::None;
}

VRTraits::Nature natureOf(VRNature nature) noexcept {
    switch (nature) {
        case VRNature::Text:
            return VRTraits::Nature::Text;
        case VRNature::Sequence:
            return VRTraits::Nature::Sequence;
        case VRNature::Binary:
            break;
    }
    return VRTraits::Nature::Binary;
}

}  // namespace

std::optional<VRTraits> vrTraits(VRCode code) noexcept {
    const VRInfo* info = findVR(code);
    if (info == nullptr) {
        return std::nullopt;
    }
    return VRTraits{natureOf(info->nature), numbersOf(*info), info->charset,
                    info->count == CountRule::One};
}

std::optional<ElementView> ElementView::FromHandle(const DCMHandle* elem, bool bigEndian) noexcept {
    const DCMElem* e = elemOf(elem);
    if (e == nullptr) {
        return std::nullopt;
    }
    return ElementView(e, bigEndian);
}

uint32_t ElementView::tag() const noexcept {
    return elem_->tag();
}
uint16_t ElementView::group() const noexcept {
    return elem_->group;
}
uint16_t ElementView::element() const noexcept {
    return elem_->element;
}
VRCode ElementView::vr() const noexcept {
    return elem_->vr;
}

uint32_t ElementView::length() const noexcept {
    return elem_->hasItems() || elem_->value() == nullptr ? 0 : elem_->length;
}

std::span<const uint8_t> ElementView::bytes() const noexcept {
    const uint32_t n = length();
    return n == 0 ? std::span<const uint8_t>() : std::span<const uint8_t>(elem_->value(), n);
}

std::string_view ElementView::text() const noexcept {
    const auto b = bytes();
    std::string_view s(reinterpret_cast<const char*>(b.data()), b.size());
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) {
        s.remove_suffix(1);
    }
    return s;
}

std::optional<std::string_view> ElementView::textPart(size_t index) const noexcept {
    std::string_view rest = text();
    for (size_t i = 0; i < index; ++i) {
        const size_t slash = rest.find('\\');
        if (slash == std::string_view::npos) {
            return std::nullopt;
        }
        rest.remove_prefix(slash + 1);
    }
    return trimSpaces(rest.substr(0, rest.find('\\')));
}

size_t ElementView::valueCount() const noexcept {
    const VRInfo* info = findVR(vr());
    if (info == nullptr || length() == 0) {
        return 0;
    }
    if (info->count == CountRule::Text) {
        return static_cast<size_t>(std::count(text().begin(), text().end(), '\\')) + 1;
    }
    if (info->count == CountRule::One) {
        return 1;
    }
    return length() / unitSize(info->count);
}

std::optional<int64_t> ElementView::integer(size_t index) const noexcept {
    const VRInfo* info = findVR(vr());
    if (info == nullptr) {
        return std::nullopt;
    }
    if (info->intRule == IntRule::DecimalText) {
        const auto part = textPart(index);
        return part ? parseInteger(*part) : std::nullopt;
    }
    const size_t unit = unitSize(info->count);
    if (unit == 0 || (index + 1) * unit > length()) {
        return std::nullopt;
    }
    const uint8_t* p = bytes().data() + index * unit;
    switch (info->intRule) {
        case IntRule::Signed16:
            return static_cast<int16_t>(loadUnit(p, 2, bigEndian_));
        case IntRule::Unsigned16:
            return static_cast<uint16_t>(loadUnit(p, 2, bigEndian_));
        case IntRule::Signed32:
            return static_cast<int32_t>(loadUnit(p, 4, bigEndian_));
        case IntRule::Unsigned32:
            return static_cast<uint32_t>(loadUnit(p, 4, bigEndian_));
        case IntRule::Signed64:
            return static_cast<int64_t>(loadUnit(p, 8, bigEndian_));
        case IntRule::Unsigned64: {
            const uint64_t v = loadUnit(p, 8, bigEndian_);
            if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
                return std::nullopt;  // number() gives it
            }
            return static_cast<int64_t>(v);
        }
        case IntRule::Tag32: {
            // Two 16-bit halves, group first, each in the data's byte order.
            const auto group = static_cast<uint16_t>(loadUnit(p, 2, bigEndian_));
            const auto element = static_cast<uint16_t>(loadUnit(p + 2, 2, bigEndian_));
            return static_cast<int64_t>((static_cast<uint32_t>(group) << 16) | element);
        }
        case IntRule::None:
        case IntRule::DecimalText:
            break;
    }
    return std::nullopt;
}

std::optional<double> ElementView::number(size_t index) const noexcept {
    const VRInfo* info = findVR(vr());
    if (info == nullptr) {
        return std::nullopt;
    }
    switch (info->floatRule) {
        case FloatRule::DecimalText: {
            const auto part = textPart(index);
            return part ? parseDecimal(*part) : std::nullopt;
        }
        case FloatRule::Float64:
        case FloatRule::Float32: {
            const size_t unit = info->floatRule == FloatRule::Float64 ? 8 : 4;
            if ((index + 1) * unit > length()) {
                return std::nullopt;
            }
            const uint64_t bits = loadUnit(bytes().data() + index * unit, unit, bigEndian_);
            if (unit == 8) {
                double d = 0;
                std::memcpy(&d, &bits, 8);
                return d;
            }
            const auto bits32 = static_cast<uint32_t>(bits);
            float f = 0;
            std::memcpy(&f, &bits32, 4);
            return static_cast<double>(f);
        }
        case FloatRule::Unsigned64: {
            // Past the integers' range: the nearest double.
            const size_t unit = 8;
            if ((index + 1) * unit > length()) {
                return std::nullopt;
            }
            return static_cast<double>(loadUnit(bytes().data() + index * unit, unit, bigEndian_));
        }
        case FloatRule::Signed64:
        case FloatRule::None:
            break;
    }
    const auto i = integer(index);
    return i ? std::optional<double>(static_cast<double>(*i)) : std::nullopt;
}

bool ElementView::isSequence() const noexcept {
    return elem_->hasItems() && !isEncapsulated();
}

size_t ElementView::itemCount() const noexcept {
    return isSequence() ? elem_->items()->size() : 0;
}

std::optional<DataSetView> ElementView::item(size_t index) const {
    if (index >= itemCount() || !(*elem_->items())[index]) {
        return std::nullopt;
    }
    return DataSetView(*(*elem_->items())[index], bigEndian_);
}

bool ElementView::isEncapsulated() const noexcept {
    return elem_->tag() == kPixelDataTag && elem_->hasItems();
}

size_t ElementView::fragmentCount() const noexcept {
    return isEncapsulated() ? elem_->items()->size() : 0;
}

std::span<const uint8_t> ElementView::fragment(size_t index) const noexcept {
    if (index >= fragmentCount() || !(*elem_->items())[index]) {
        return {};
    }
    // Each fragment is an item holding one (FFFE,E000) element with the bytes.
    const DCMElemList& item = *(*elem_->items())[index];
    std::span<const uint8_t> found;
    item.VisitElems([&found](const DCMElem& e) {
        if (e.value() != nullptr && !e.hasItems()) {
            found = std::span<const uint8_t>(e.value(), e.length);
        }
    });
    return found;
}

DataSetView::DataSetView(const DCMElemList& list, bool bigEndian) : bigEndian_(bigEndian) {
    elements_.reserve(list.ElemCount());
    list.VisitElems([this](const DCMElem& e) {
        if (e.element != 0) {
            elements_.push_back(ElementView(&e, bigEndian_ && e.group != 0x0002));
        }
    });
    std::sort(elements_.begin(), elements_.end(),
              [](const ElementView& a, const ElementView& b) { return a.tag() < b.tag(); });
}

DataSetView DataSetView::Of(const DCMElemList& list) {
    DataSetView probe(list, false);
    probe.bigEndian_ = probe.text(kTransferSyntaxTag) == kBigEndianSyntax;
    if (probe.bigEndian_) {
        for (ElementView& e : probe.elements_) {
            e.bigEndian_ = e.group() != 0x0002;
        }
    }
    return probe;
}

std::optional<DataSetView> DataSetView::FromHandle(const DCMHandle* list) {
    const DCMElemList* l = listOf(list);
    if (l == nullptr) {
        return std::nullopt;
    }
    return Of(*l);
}

const ElementView* DataSetView::find(uint32_t tag) const noexcept {
    const auto it = std::lower_bound(elements_.begin(), elements_.end(), tag,
                                     [](const ElementView& e, uint32_t t) { return e.tag() < t; });
    return it != elements_.end() && it->tag() == tag ? &*it : nullptr;
}

std::string_view DataSetView::text(uint32_t tag) const noexcept {
    const ElementView* e = find(tag);
    return e != nullptr ? e->text() : std::string_view();
}

std::optional<int64_t> DataSetView::integer(uint32_t tag, size_t index) const noexcept {
    const ElementView* e = find(tag);
    return e != nullptr ? e->integer(index) : std::nullopt;
}

std::optional<double> DataSetView::number(uint32_t tag, size_t index) const noexcept {
    const ElementView* e = find(tag);
    return e != nullptr ? e->number(index) : std::nullopt;
}

}  // namespace dcm
