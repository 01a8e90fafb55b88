// A read-only view of a data set held by an element list: its elements in
// tag order, their values, sequences and encapsulated fragments, without
// popping anything.
//
// This is the toolkit's face for readers above it (converters, imaging,
// the viewer's indexes): they see tags, VRs and value bytes, never the
// list's internals. A view borrows the list: it stays valid while the list
// is neither changed (push, pop, destroy) nor drained.
//
// Byte order: a data set read from a file carries its values in the order of
// its transfer syntax. The root view reads (0002,0010) once; the meta group
// is always little endian, everything else (items included) follows the
// syntax: explicit VR big endian is big endian, every other syntax little.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "dcm/dcm_api.h"
#include "dcm/vr_code.h"

namespace dcm {

class DCMElem;
class DCMElemList;
class DataSetView;

// What a reader needs to know of a VR to write its values, from the
// toolkit's one VR table.
struct VRTraits {
    enum class Nature : uint8_t {
        Text,      // characters; byte order does not apply
        Binary,    // numbers or bytes
        Sequence,  // items, no value bytes of its own
    };
    // The numbers a binary value holds, one per unit; None for text, for
    // sequences and for bytes or words kept as they are (OB, OW, OF, OD, OL,
    // OV, UN).
    enum class Numbers : uint8_t {
        None,
        Signed,      // SS, SL
        Unsigned,    // US, UL
        Signed64,    // SV
        Unsigned64,  // UV
        Float32,     // FL
        Float64,     // FD
        Tag,         // AT: group and element, two 16-bit units
    };
    Nature nature;
    Numbers numbers;
    bool charset;       // text in the data set's Specific Character Set
    bool singleValued;  // one value at most: a text never split at backslashes
};

// The traits of a VR; nullopt for a code outside the table.
[[nodiscard]] std::optional<VRTraits> vrTraits(VRCode code) noexcept;

class ElementView {
public:
    // The element of an element handle (kind 3), its numbers read in the
    // given byte order; nullopt for any other handle. The view borrows the
    // element: it stays valid while the element is neither changed nor
    // destroyed.
    [[nodiscard]] static std::optional<ElementView> FromHandle(const DCMHandle* elem,
                                                               bool bigEndian) noexcept;

    [[nodiscard]] uint32_t tag() const noexcept;
    [[nodiscard]] uint16_t group() const noexcept;
    [[nodiscard]] uint16_t element() const noexcept;
    // 0 when the element has no VR (implicit data the dictionary did not know).
    [[nodiscard]] VRCode vr() const noexcept;
    // The value length in bytes (0 for sequences and encapsulated data).
    [[nodiscard]] uint32_t length() const noexcept;
    // The value bytes exactly as they stood in the data (no swap, padding kept).
    [[nodiscard]] std::span<const uint8_t> bytes() const noexcept;
    // True when bytes() holds big-endian numbers.
    [[nodiscard]] bool bigEndian() const noexcept { return bigEndian_; }

    // Text value: the bytes as characters, trailing spaces and NULs removed.
    // No character-set conversion is done here.
    [[nodiscard]] std::string_view text() const noexcept;
    // The index-th (0-based) backslash-separated part of the text value,
    // with leading and trailing spaces removed; nullopt past the last part.
    [[nodiscard]] std::optional<std::string_view> textPart(size_t index) const noexcept;
    // Number of values: backslash-separated parts for text VRs, units for
    // binary numbers; 0 for an empty value or a VR without a count.
    [[nodiscard]] size_t valueCount() const noexcept;
    // The index-th value as an integer: US, SS, UL, SL, SV, UV, AT (the tag
    // as group << 16 | element) and IS text. nullopt when the VR is not one
    // of those, the index is past the end, or the text is not an integer.
    [[nodiscard]] std::optional<int64_t> integer(size_t index = 0) const noexcept;
    // The index-th value as a number: FL, FD, DS text, and every VR integer() reads.
    [[nodiscard]] std::optional<double> number(size_t index = 0) const noexcept;

    // Sequences: an element with items (an SQ, or a UN read as items).
    [[nodiscard]] bool isSequence() const noexcept;
    [[nodiscard]] size_t itemCount() const noexcept;
    // The index-th item (0-based) as a data set; nullopt past the end.
    [[nodiscard]] std::optional<DataSetView> item(size_t index) const;

    // Encapsulated pixel data: (7FE0,0010) kept as fragments. Fragment 0 is
    // the Basic Offset Table (possibly empty).
    [[nodiscard]] bool isEncapsulated() const noexcept;
    [[nodiscard]] size_t fragmentCount() const noexcept;
    [[nodiscard]] std::span<const uint8_t> fragment(size_t index) const noexcept;

private:
    friend class DataSetView;
    ElementView(const DCMElem* elem, bool bigEndian) noexcept
        : elem_(elem), bigEndian_(bigEndian) {}

    const DCMElem* elem_;
    bool bigEndian_;
};

class DataSetView {
public:
    // The data set of a list handle (kind 2); nullopt for any other handle.
    // Throws std::bad_alloc.
    [[nodiscard]] static std::optional<DataSetView> FromHandle(const DCMHandle* list);
    // The same over a list the caller already holds. Throws std::bad_alloc.
    [[nodiscard]] static DataSetView Of(const DCMElemList& list);

    // Elements in ascending tag order; group lengths are left out (the list
    // makes them afresh when it is drained). Equal tags keep no fixed order.
    [[nodiscard]] size_t size() const noexcept { return elements_.size(); }
    [[nodiscard]] bool empty() const noexcept { return elements_.empty(); }
    [[nodiscard]] const ElementView& operator[](size_t index) const noexcept {
        return elements_[index];
    }
    [[nodiscard]] auto begin() const noexcept { return elements_.begin(); }
    [[nodiscard]] auto end() const noexcept { return elements_.end(); }

    // The first element with that tag (group << 16 | element), or nullptr.
    [[nodiscard]] const ElementView* find(uint32_t tag) const noexcept;
    [[nodiscard]] const ElementView* find(uint16_t group, uint16_t element) const noexcept {
        return find((static_cast<uint32_t>(group) << 16) | element);
    }
    // Shortcuts for the common reads of one attribute.
    [[nodiscard]] std::string_view text(uint32_t tag) const noexcept;
    [[nodiscard]] std::optional<int64_t> integer(uint32_t tag, size_t index = 0) const noexcept;
    [[nodiscard]] std::optional<double> number(uint32_t tag, size_t index = 0) const noexcept;

    // The byte order of this data set's values (meta group elements aside).
    [[nodiscard]] bool bigEndian() const noexcept { return bigEndian_; }

private:
    friend class ElementView;
    DataSetView(const DCMElemList& list, bool bigEndian);

    std::vector<ElementView> elements_;
    bool bigEndian_;
};

}  // namespace dcm
