// Base64 (RFC 4648, with padding), for data: URIs.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tarvex::reportimages {

[[nodiscard]] std::string base64(std::span<const uint8_t> bytes);

}  // namespace tarvex::reportimages
