// The one place imaging reads the toolkit: a read-only lookup over an element
// list (never popping it), with the typed reads an image needs.
//
// Values are read by the VR the image attribute has in the standard, not the
// VR the element carries: implicit-VR data from an unknown dictionary has none.
// The meta group is little endian; everything else follows the data set's
// transfer syntax (explicit VR big endian is big endian, every other syntax
// little). A data set borrows its list: it stays valid while the list is
// neither changed nor drained.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "dcm/dcm_api.h"

namespace dcm {
class DCMElem;
class DCMElemList;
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
    [[nodiscard]] bool bigEndian() const noexcept { return m_bigEndian; }

    // The text value with leading and trailing spaces and NULs removed.
    [[nodiscard]] std::string_view text() const noexcept;
    // The index-th backslash-separated part, trimmed; nullopt past the last part.
    [[nodiscard]] std::optional<std::string_view> textPart(std::size_t index) const noexcept;

    // Sequence items; an element without items has none.
    [[nodiscard]] std::size_t itemCount() const noexcept;
    [[nodiscard]] std::optional<DataSet> item(std::size_t index) const noexcept;

    // Encapsulated pixel data: fragment 0 is the Basic Offset Table (maybe empty).
    [[nodiscard]] bool isEncapsulated() const noexcept;
    [[nodiscard]] std::size_t fragmentCount() const noexcept;
    [[nodiscard]] std::span<const uint8_t> fragment(std::size_t index) const noexcept;

private:
    friend class DataSet;
    Element(const dcm::DCMElem* elem, bool bigEndian) noexcept
        : m_elem(elem), m_bigEndian(bigEndian) {}

    const dcm::DCMElem* m_elem;
    bool m_bigEndian;
};

class DataSet {
public:
    // The data set of a list handle; nullopt for a handle that holds no list.
    [[nodiscard]] static std::optional<DataSet> fromHandle(const DCMHandle* list) noexcept;

    [[nodiscard]] std::optional<Element> find(uint32_t tag) const noexcept;
    [[nodiscard]] bool has(uint32_t tag) const noexcept { return find(tag).has_value(); }
    [[nodiscard]] bool bigEndian() const noexcept { return m_bigEndian; }

    // Trimmed text of a string attribute; empty when absent.
    [[nodiscard]] std::string_view text(uint32_t tag) const noexcept;
    // The index-th value of a US attribute (SS reads the same bits; callers sign them).
    [[nodiscard]] std::optional<uint16_t> uint16(uint32_t tag, std::size_t index = 0) const noexcept;
    // The index-th value of a DS or IS text attribute (FD/FL when the element says so).
    [[nodiscard]] std::optional<double> decimal(uint32_t tag, std::size_t index = 0) const noexcept;
    // The index-th value of an IS text attribute.
    [[nodiscard]] std::optional<int64_t> integerText(uint32_t tag,
                                                     std::size_t index = 0) const noexcept;

private:
    DataSet(const dcm::DCMElemList* list, bool bigEndian) noexcept
        : m_list(list), m_bigEndian(bigEndian) {}
    friend class Element;

    const dcm::DCMElemList* m_list;
    bool m_bigEndian;
};

}  // namespace tarvex::imaging
