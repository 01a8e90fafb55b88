#include <string>
#include <string_view>

#include "dicomtext/markup.h"
#include "render/xslt_render.h"

namespace tarvex::render {

namespace {

// Texts on the page are escaped for double- and single-quoted attributes alike.
void appendEscaped(std::string& page, std::string_view text) {
    dicomtext::appendMarkupEscaped(page, text, dicomtext::Apostrophe::Escaped);
}

}  // namespace

std::string errorPage(std::string_view title, std::string_view details) {
    std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"/><title>";
    appendEscaped(page, title);
    page +=
        "</title><style>body{font-family:sans-serif;margin:2em;color:#222}"
        "h1{font-size:1.3em;color:#a00}li{font-family:monospace;white-space:pre-wrap;"
        "margin:.2em 0}</style></head><body><h1>";
    appendEscaped(page, title);
    page += "</h1>";
    std::size_t start = 0;
    bool anyLine = false;
    while (start < details.size()) {
        std::size_t end = details.find('\n', start);
        if (end == std::string_view::npos) {
            end = details.size();
        }
        const std::string_view line = details.substr(start, end - start);
        if (!line.empty()) {
            page += anyLine ? "<li>" : "<ul><li>";
            anyLine = true;
            appendEscaped(page, line);
            page += "</li>";
        }
        start = end + 1;
    }
    page += anyLine ? "</ul>" : "<p>No further details were reported.</p>";
    page += "</body></html>\n";
    return page;
}

}  // namespace tarvex::render
