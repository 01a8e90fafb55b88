/*
 * Backs the imaging data set and element wrappers by forwarding to the toolkit's views, adding the
 * trimming and strict number parsing that image attributes need. An Element holds a borrowed
 * ElementView pointer. A DataSet holds a shared view, and each sequence item gets a view of its
 * own. Typed reads first find the element. They then either load raw 16-bit words in the element's
 * byte order, or take one backslash-separated text part, trim it of spaces and NULs, and parse it
 * as a whole. FD and FL elements are read by the view's own number read.
 */
#include "data_set.h"

#include <charconv>

#include "byte_order.h"
#include "dcm/core/vr.h"
#include "dcm/dataset_view.h"

namespace tarvex::imaging {

namespace {

// DICOM text values are padded with spaces, and some with a NUL, so both count as padding at
// either end.
bool isPad(char c) noexcept {
    return c == ' ' || c == '\0';
}

// A value made only of padding comes back empty.
std::string_view trim(std::string_view text) noexcept {
    while (!text.empty() && isPad(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isPad(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// A number of the text form: optional '+', then what from_chars reads, nothing after.
template <typename Number>
std::optional<Number> parseNumber(std::string_view text) noexcept {
    // from_chars does not accept a leading '+', so one is dropped here. A second one, as in "++1",
    // still fails.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    // An empty part, or a lone "+", gives no value rather than zero.
    if (text.empty()) {
        return std::nullopt;
    }
    Number number{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // Trailing text such as "12abc", an inner space, or a value out of the type's range refuses
    // the whole number instead of returning a prefix.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return number;
}

}  // namespace

VRCode Element::vr() const noexcept {
    return m_view->vr();
}

std::span<const uint8_t> Element::bytes() const noexcept {
    return m_view->bytes();
}

bool Element::bigEndian() const noexcept {
    return m_view->bigEndian();
}

std::string_view Element::text() const noexcept {
    return trim(m_view->text());
}

std::optional<std::string_view> Element::textPart(std::size_t index) const noexcept {
    std::optional<std::string_view> part = m_view->textPart(index);
    return part ? std::optional<std::string_view>(trim(*part)) : std::nullopt;
}

std::size_t Element::itemCount() const noexcept {
    return m_view->itemCount();
}

// Wraps the item's view in its own shared view, so the returned DataSet does not depend on this
// Element's lifetime for its own elements.
std::optional<DataSet> Element::item(std::size_t index) const {
    std::optional<dcm::DataSetView> item = m_view->item(index);
    if (!item) {
        return std::nullopt;
    }
    return DataSet(std::make_shared<const dcm::DataSetView>(std::move(*item)));
}

bool Element::isEncapsulated() const noexcept {
    return m_view->isEncapsulated();
}

std::size_t Element::fragmentCount() const noexcept {
    return m_view->fragmentCount();
}

std::span<const uint8_t> Element::fragment(std::size_t index) const noexcept {
    return m_view->fragment(index);
}

std::optional<DataSet> DataSet::fromHandle(const DCMHandle* list) {
    std::optional<dcm::DataSetView> view = dcm::DataSetView::FromHandle(list);
    if (!view) {
        return std::nullopt;
    }
    return DataSet(std::make_shared<const dcm::DataSetView>(std::move(*view)));
}

// The returned Element points into the view this DataSet shares, so it stays usable while any copy
// of the DataSet lives.
std::optional<Element> DataSet::find(uint32_t tag) const noexcept {
    const dcm::ElementView* view = m_view->find(tag);
    return view == nullptr ? std::nullopt : std::optional<Element>(Element(view));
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
    // The index counts whole 2-byte words, and an odd trailing byte is never read. Example: a
    // 6-byte value has indices 0 to 2, and index 3 gives nullopt. The byte order comes from the
    // element, not its VR.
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
    // FD and FL are binary, so text parsing would misread them; the view decodes them itself.
    if (elem->vr() == dcm::vr::FD || elem->vr() == dcm::vr::FL) {
        return m_view->number(tag, index);
    }
    // Every other VR, including implicit VR with no known VR, is read as DS or IS text.
    std::optional<std::string_view> part = elem->textPart(index);
    return part ? parseNumber<double>(*part) : std::nullopt;
}

std::optional<int64_t> DataSet::integerText(uint32_t tag, std::size_t index) const noexcept {
    std::optional<Element> elem = find(tag);
    if (!elem) {
        return std::nullopt;
    }
    std::optional<std::string_view> part = elem->textPart(index);
    // Only text is parsed here, so an element with a binary value yields nullopt or a failed
    // parse, not a number.
    return part ? parseNumber<int64_t>(*part) : std::nullopt;
}

}  // namespace tarvex::imaging
