// Which decoder a transfer syntax needs, and a readable name for messages.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "imaging/image.h"

namespace tarvex::imaging {

struct SyntaxEntry {
    std::string_view uid;
    std::string_view name;
    std::optional<Encoding> encoding;  // nullopt: known, but not decoded here
};

// The entry of a transfer syntax UID, or nullptr for a UID not in the table.
[[nodiscard]] const SyntaxEntry* findSyntax(std::string_view uid) noexcept;

// The encoding a frame's first bytes show (for data without a usable syntax UID).
[[nodiscard]] std::optional<Encoding> sniffEncoding(std::span<const uint8_t> frame) noexcept;

}  // namespace tarvex::imaging
