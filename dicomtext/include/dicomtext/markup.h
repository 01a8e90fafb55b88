// Text put into HTML or SVG markup that a page builds itself. &, <, > and "
// always become entities, so the text may stand in element content and in a
// double-quoted attribute; a page that also quotes with apostrophes escapes
// those too.
#pragma once

#include <string>
#include <string_view>

namespace dicomtext {

enum class Apostrophe {
    Kept,     // ' stays as it is
    Escaped,  // ' becomes &#39;
};

// Appends text with the markup characters escaped.
void appendMarkupEscaped(std::string& out, std::string_view text, Apostrophe apostrophe);

// The text with the markup characters escaped.
[[nodiscard]] std::string markupEscaped(std::string_view text, Apostrophe apostrophe);

}  // namespace dicomtext
