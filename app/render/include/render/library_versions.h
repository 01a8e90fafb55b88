// Versions of the XML libraries the stylesheet step runs on, as loaded at run time.
#pragma once

#include <string>

namespace tarvex::render {

[[nodiscard]] std::string libxml2Version();  // "2.9.14"
[[nodiscard]] std::string libxsltVersion();  // "1.1.35"

}  // namespace tarvex::render
