// The one place imaging reads the toolkit: the toolkit's read-only data set view,
// with the typed reads an image needs.
//
// Values are read by the VR the image attribute has in the standard, not the
// VR the element carries: implicit-VR data from an unknown dictionary has none.
// Byte order is the view's (the data set's transfer syntax; the meta group is
// little endian). A data set borrows its list: it stays valid while the list is
// neither changed nor drained. Copies of a data set share one view, and an
// Element stays valid while any of them lives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "dcm/dcm_api.h"

namespace dcm {
class DataSetView;
class ElementView;
}  // namespace dcm

namespace tarvex::imaging {

class DataSet;

inline constexpr uint32_t tagOf(uint16_t group, uint16_t element) {
    return (static_cast<uint32_t>(group) << 16) | element;
}

class Element {
public:
    [[nodiscard]] VRCode vr() const noexcept;
    // The value bytes exactly as they stood in the data (no swap, padding kept).
    [[nodiscard]] std::span<const uint8_t> bytes() const noexcept;
    [[nodiscard]] bool bigEndian() const noexcept;

    // The text value with leading and trailing spaces and NULs removed.
    [[nodiscard]] std::string_view text() const noexcept;
    // The index-th backslash-separated part, trimmed; nullopt past the last part.
    [[nodiscard]] std::optional<std::string_view> textPart(std::size_t index) const noexcept;

    // Sequence items; an element without items has none. item() throws std::bad_alloc.
    [[nodiscard]] std::size_t itemCount() const noexcept;
    [[nodiscard]] std::optional<DataSet> item(std::size_t index) const;

    // Encapsulated pixel data: fragment 0 is the Basic Offset Table (maybe empty).
    [[nodiscard]] bool isEncapsulated() const noexcept;
    [[nodiscard]] std::size_t fragmentCount() const noexcept;
    [[nodiscard]] std::span<const uint8_t> fragment(std::size_t index) const noexcept;

private:
    friend class DataSet;
    explicit Element(const dcm::ElementView* view) noexcept : m_view(view) {}

    const dcm::ElementView* m_view;
};

class DataSet {
public:
    // The data set of a list handle; nullopt for a handle that holds no list.
    // Throws std::bad_alloc.
    [[nodiscard]] static std::optional<DataSet> fromHandle(const DCMHandle* list);

    [[nodiscard]] std::optional<Element> find(uint32_t tag) const noexcept;
    [[nodiscard]] bool has(uint32_t tag) const noexcept { return find(tag).has_value(); }
    // Trimmed text of a string attribute; empty when absent.
    [[nodiscard]] std::string_view text(uint32_t tag) const noexcept;
    // The index-th value of a US attribute (SS reads the same bits; callers sign them).
    [[nodiscard]] std::optional<uint16_t> uint16(uint32_t tag,
                                                 std::size_t index = 0) const noexcept;
    // The index-th value of a DS or IS text attribute (FD/FL when the element says so).
    [[nodiscard]] std::optional<double> decimal(uint32_t tag, std::size_t index = 0) const noexcept;
    // The index-th value of an IS text attribute.
    [[nodiscard]] std::optional<int64_t> integerText(uint32_t tag,
                                                     std::size_t index = 0) const noexcept;

private:
    explicit DataSet(std::shared_ptr<const dcm::DataSetView> view) noexcept
        : m_view(std::move(view)) {}
    friend class Element;

    std::shared_ptr<const dcm::DataSetView> m_view;
};

}  // namespace tarvex::imaging
