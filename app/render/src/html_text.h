// Text put into HTML pages the render step makes itself.
#pragma once

#include <string>
#include <string_view>

namespace tarvex::render::detail {

// Appends text with &, <, >, " and ' escaped.
inline void appendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
}

}  // namespace tarvex::render::detail
