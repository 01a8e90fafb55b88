// The toolkit's own tag dictionary: VR and optional name per tag, loaded
// from a text file (brace and paren line forms) or a "#!BinRTC" binary image,
// kept sorted by key = group * 65536 + element.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dcm/core/elem.h"

namespace dcm {

struct DCMDictEntry {
    uint16_t group = 0;
    uint16_t element = 0;
    VRCode vr = 0;
    std::optional<std::string> name;  // none: the entry has no name
};

struct DCMDictTable {
    std::vector<uint32_t> keys;  // ascending; key i belongs to entry i
    std::vector<DCMDictEntry> entries;
};

class DCMDict {
public:
    // keepNames: names are read and kept. A null path leaves the table empty.
    explicit DCMDict(bool keepNames, const char* path = nullptr);

    // true when a new table replaced the old one; a failed load keeps the old one.
    [[nodiscard]] bool Load(const char* path);
    [[nodiscard]] bool LoadBinary(const char* path);

    // The entry's VR: 0 without a table, UN for a tag not in the table. name
    // (room for DCM_NAME_BUFFER_SIZE bytes, or null) is emptied first and gets
    // the entry's name cut at 511 characters.
    [[nodiscard]] VRCode Lookup(uint16_t group, uint16_t element, char* name) const noexcept;
    // Sets the element's VR from its tag (0 without a table, UN when missing);
    // true when the VR set is not 0.
    bool SetElemVR(DCMElem& elem) const noexcept;
    // Position of the key, or -1.
    [[nodiscard]] int64_t FindKey(uint32_t key) const noexcept;
    bool DestroyTable() noexcept;

    [[nodiscard]] bool loaded() const noexcept { return table_.has_value(); }
    [[nodiscard]] bool keepNames() const noexcept { return keepNames_; }
    [[nodiscard]] const DCMDictTable* table() const noexcept { return table_ ? &*table_ : nullptr; }

private:
    std::optional<DCMDictTable> table_;
    bool keepNames_;
};

}  // namespace dcm
