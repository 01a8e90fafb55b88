#include "warning_band.h"

#include <algorithm>
#include <cctype>

#include "dicomtext/markup.h"
#include "render/xslt_render.h"

namespace tarvex::render::detail {
namespace {

// Where an opening tag named name ends (just past its '>'), or npos.
std::size_t afterOpeningTag(const std::string& html, std::string_view name) {
    auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    for (std::size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
        if (html.size() - at < name.size() + 2) {
            break;
        }
        const bool named = std::equal(name.begin(), name.end(), html.begin() + at + 1,
                                      [&](char a, char b) { return a == lower(b); });
        const char next = html[at + 1 + name.size()];
        if (named && (next == '>' || std::isspace(static_cast<unsigned char>(next)) != 0)) {
            const std::size_t end = html.find('>', at);
            return end == std::string::npos ? std::string::npos : end + 1;
        }
    }
    return std::string::npos;
}

}  // namespace

std::optional<std::string> incompleteNote(const xmlDoc& doc) {
    for (const xmlNode* node = doc.children; node != nullptr; node = node->next) {
        if (node->type == XML_ELEMENT_NODE) {
            break;
        }
        if (node->type == XML_PI_NODE && node->name != nullptr &&
            xmlStrEqual(node->name, BAD_CAST kIncompleteInstruction) != 0) {
            return node->content != nullptr ? reinterpret_cast<const char*>(node->content) : "";
        }
    }
    return std::nullopt;
}

std::string withWarningBand(const std::string& html, std::string_view detail) {
    std::string band =
        "<div id=\"tarvex-incomplete\" role=\"alert\" style=\"margin:0 0 1em 0;"
        "padding:.6em 1em;border:2px solid #b45309;background:#fef3c7;color:#7c2d12;"
        "font:bold 1em sans-serif\">";
    band += kIncompleteBandText;
    if (!detail.empty()) {
        band += "<div style=\"font-weight:normal;font-size:.85em;margin-top:.3em\">";
        dicomtext::appendMarkupEscaped(band, detail, dicomtext::Apostrophe::Escaped);
        band += "</div>";
    }
    band += "</div>";
    std::size_t at = afterOpeningTag(html, "body");
    if (at == std::string::npos) {
        at = afterOpeningTag(html, "html");
    }
    if (at == std::string::npos) {
        at = 0;
    }
    std::string out;
    out.reserve(html.size() + band.size());
    out.append(html, 0, at);
    out += band;
    out.append(html, at, std::string::npos);
    return out;
}

}  // namespace tarvex::render::detail
