// Test helpers: parse rendered HTML with libxml2's HTML parser and read its text.
#pragma once

#include <string>
#include <vector>

namespace tarvex::render::testing {

struct ParsedHtml {
    bool parsed = false;
    std::vector<std::string> errors;  // parser complaints, HTML5 element names excepted
    std::string text;                 // the body's text, whitespace runs collapsed to one space
};

[[nodiscard]] ParsedHtml parseHtml(const std::string& html);

// Collapses every run of whitespace to one space and trims both ends.
[[nodiscard]] std::string collapseSpace(const std::string& text);

}  // namespace tarvex::render::testing
