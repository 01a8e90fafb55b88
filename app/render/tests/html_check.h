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

// A small report rendered with the repository's stylesheet: its HTML and its text. A failed
// render or parse is reported as a test failure where it happens.
struct Rendered {
    std::string html;
    std::string text;
};
[[nodiscard]] Rendered renderFixture(const std::string& xmlPath);

// Collapses every run of whitespace to one space and trims both ends.
[[nodiscard]] std::string collapseSpace(const std::string& text);

}  // namespace tarvex::render::testing
