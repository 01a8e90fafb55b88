#include "data_set.h"

#include <charconv>

#include "byte_order.h"
#include "dcm/core/elem.h"
#include "dcm/core/elem_list.h"
#include "dcm/core/handles.h"
#include "dcm/core/vr.h"

namespace tarvex::imaging {

namespace {

constexpr uint32_t kTransferSyntaxUid = tagOf(0x0002, 0x0010);
constexpr std::string_view kExplicitBigEndian = "1.2.840.10008.1.2.2";

bool isPad(char c) noexcept {
    return c == ' ' || c == '\0';
}

std::string_view trim(std::string_view text) noexcept {
    while (!text.empty() && isPad(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isPad(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// FindElem only reads, but the list offers no const form of it.
const dcm::DCMElem* findIn(const dcm::DCMElemList* list, uint32_t tag) noexcept {
    return const_cast<dcm::DCMElemList*>(list)->FindElem(static_cast<uint16_t>(tag >> 16),
                                                         static_cast<uint16_t>(tag & 0xFFFF));
}

// The (FFFE,E000) element an item list of encapsulated pixel data holds.
const dcm::DCMElem* fragmentElem(const dcm::DCMElemList* item) noexcept {
    return item == nullptr ? nullptr : findIn(item, tagOf(0xFFFE, 0xE000));
}

}  // namespace

VRCode Element::vr() const noexcept {
    return m_elem->vr;
}

std::span<const uint8_t> Element::bytes() const noexcept {
    if (m_elem->value() == nullptr || m_elem->length == dcm::kUndefinedLength) {
        return {};
    }
    return {m_elem->value(), m_elem->length};
}

std::string_view Element::text() const noexcept {
    std::span<const uint8_t> value = bytes();
    return trim({reinterpret_cast<const char*>(value.data()), value.size()});
}

std::optional<std::string_view> Element::textPart(std::size_t index) const noexcept {
    std::span<const uint8_t> value = bytes();
    std::string_view rest(reinterpret_cast<const char*>(value.data()), value.size());
    for (std::size_t i = 0;; ++i) {
        std::size_t cut = rest.find('\\');
        if (i == index) {
            return trim(rest.substr(0, cut));
        }
        if (cut == std::string_view::npos) {
            return std::nullopt;
        }
        rest.remove_prefix(cut + 1);
    }
}

std::size_t Element::itemCount() const noexcept {
    const dcm::ItemList* items = m_elem->items();
    return items == nullptr ? 0 : items->size();
}

std::optional<DataSet> Element::item(std::size_t index) const noexcept {
    const dcm::ItemList* items = m_elem->items();
    if (items == nullptr || index >= items->size() || (*items)[index] == nullptr) {
        return std::nullopt;
    }
    return DataSet((*items)[index].get(), m_bigEndian);
}

bool Element::isEncapsulated() const noexcept {
    return m_elem->group == 0x7FE0 && m_elem->element == 0x0010 && m_elem->items() != nullptr;
}

std::size_t Element::fragmentCount() const noexcept {
    return isEncapsulated() ? itemCount() : 0;
}

std::span<const uint8_t> Element::fragment(std::size_t index) const noexcept {
    if (index >= fragmentCount()) {
        return {};
    }
    const dcm::DCMElem* fragment = fragmentElem((*m_elem->items())[index].get());
    if (fragment == nullptr || fragment->value() == nullptr ||
        fragment->length == dcm::kUndefinedLength) {
        return {};
    }
    return {fragment->value(), fragment->length};
}

std::optional<DataSet> DataSet::fromHandle(const DCMHandle* list) noexcept {
    const dcm::DCMElemList* elems = dcm::listOf(list);
    if (elems == nullptr) {
        return std::nullopt;
    }
    bool bigEndian = false;
    if (const dcm::DCMElem* syntax = findIn(elems, kTransferSyntaxUid)) {
        Element uid(syntax, false);
        bigEndian = uid.text() == kExplicitBigEndian;
    }
    return DataSet(elems, bigEndian);
}

std::optional<Element> DataSet::find(uint32_t tag) const noexcept {
    const dcm::DCMElem* elem = findIn(m_list, tag);
    if (elem == nullptr) {
        return std::nullopt;
    }
    // The meta group is little endian whatever the data set's syntax.
    return Element(elem, m_bigEndian && (tag >> 16) != 0x0002);
}

std::string_view DataSet::text(uint32_t tag) const noexcept {
    std::optional<Element> elem = find(tag);
    return elem ? elem->text() : std::string_view();
}

std::optional<uint16_t> DataSet::uint16(uint32_t tag, std::size_t index) const noexcept {
    std::optional<Element> elem = find(tag);
    if (!elem) {
        return std::nullopt;
    }
    std::span<const uint8_t> value = elem->bytes();
    if (index >= value.size() / 2) {
        return std::nullopt;
    }
    return load16(value.data() + index * 2, elem->bigEndian());
}

std::optional<double> DataSet::decimal(uint32_t tag, std::size_t index) const noexcept {
    std::optional<Element> elem = find(tag);
    if (!elem) {
        return std::nullopt;
    }
    std::span<const uint8_t> value = elem->bytes();
    if (elem->vr() == dcm::vr::FD || elem->vr() == dcm::vr::FL) {
        const std::size_t unit = elem->vr() == dcm::vr::FD ? 8 : 4;
        if (index >= value.size() / unit) {
            return std::nullopt;
        }
        const uint8_t* at = value.data() + index * unit;
        if (unit == 8) {
            uint64_t bits = load64(at, elem->bigEndian());
            double number = 0;
            std::memcpy(&number, &bits, sizeof number);
            return number;
        }
        uint32_t bits = load32(at, elem->bigEndian());
        float number = 0;
        std::memcpy(&number, &bits, sizeof number);
        return static_cast<double>(number);
    }
    std::optional<std::string_view> part = elem->textPart(index);
    if (!part || part->empty()) {
        return std::nullopt;
    }
    std::string_view text = *part;
    if (text.front() == '+') {
        text.remove_prefix(1);
    }
    double number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return number;
}

std::optional<int64_t> DataSet::integerText(uint32_t tag, std::size_t index) const noexcept {
    std::optional<Element> elem = find(tag);
    if (!elem) {
        return std::nullopt;
    }
    std::optional<std::string_view> part = elem->textPart(index);
    if (!part || part->empty()) {
        return std::nullopt;
    }
    std::string_view text = *part;
    if (text.front() == '+') {
        text.remove_prefix(1);
    }
    int64_t number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return number;
}

}  // namespace tarvex::imaging
