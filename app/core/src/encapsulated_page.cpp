#include "appcore/encapsulated_page.h"

#include <algorithm>
#include <fstream>
#include <memory>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "dicomtext/markup.h"
#include "documents/document_summary.h"

namespace tarvex::app {

namespace {

// The page's texts stand in element content only.
std::string escaped(std::string_view text) {
    return dicomtext::markupEscaped(text, dicomtext::Apostrophe::Kept);
}

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

bool named(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, BAD_CAST name) == 0;
}

std::string textOf(const xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content != nullptr ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

const xmlNode* child(const xmlNode* node, const char* name) {
    for (const xmlNode* c = node->children; c != nullptr; c = c->next) {
        if (named(c, name)) {
            return c;
        }
    }
    return nullptr;
}

// Every section, in document order: its title as a heading, each part of its narrative block
// (paragraphs, lists, tables) as a paragraph of text.
void writeSections(const xmlNode* node, int depth, std::string& html) {
    for (const xmlNode* c = node->children; c != nullptr; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) {
            continue;
        }
        if (!named(c, "section") || depth > 32) {
            writeSections(c, depth, html);
            continue;
        }
        const int level = std::min(depth + 2, 6);
        if (const xmlNode* title = child(c, "title")) {
            html += "<h" + std::to_string(level) + ">" + escaped(textOf(title)) + "</h" +
                    std::to_string(level) + ">\n";
        }
        if (const xmlNode* text = child(c, "text")) {
            bool any = false;
            for (const xmlNode* part = text->children; part != nullptr; part = part->next) {
                if (part->type == XML_ELEMENT_NODE) {
                    html += "<p>" + escaped(textOf(part)) + "</p>\n";
                    any = true;
                }
            }
            if (!any) {
                html += "<p>" + escaped(textOf(text)) + "</p>\n";
            }
        }
        writeSections(c, depth + 1, html);
    }
}

bool writeFile(const std::string& path, const char* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
    return static_cast<bool>(out.flush());
}

}  // namespace

std::string cdaPage(const std::vector<uint8_t>& bytes, const std::string& title) {
    std::string html =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + escaped(title) +
        "</title><style>body{font-family:sans-serif;margin:1.5em} pre{white-space:pre-wrap;"
        "background:#f6f6f6;padding:.5em} .note{color:#a00}</style></head><body>\n<h1>" +
        escaped(title.empty() ? std::string("CDA document") : title) + "</h1>\n";
    // No network, no entity expansion: the document is only read.
    std::unique_ptr<xmlDoc, DocFree> doc(
        xmlReadMemory(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()),
                      nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc) {
        html += "<p class=\"note\">This CDA document is not well-formed XML; its text as it "
                "stands:</p>\n<pre>" +
                escaped(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())) +
                "</pre>\n</body></html>\n";
        return html;
    }
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (root != nullptr) {
        if (const xmlNode* docTitle = child(root, "title"); docTitle != nullptr) {
            html += "<h2>" + escaped(textOf(docTitle)) + "</h2>\n";
        }
        writeSections(root, 0, html);
    }
    xmlChar* formatted = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(doc.get(), &formatted, &size, "UTF-8", 1);
    html += "<details><summary>XML</summary><pre>" +
            escaped(std::string_view(reinterpret_cast<const char*>(formatted), size > 0 ? size : 0)) +
            "</pre></details>\n</body></html>\n";
    xmlFree(formatted);
    return html;
}

std::optional<EncapsulatedPage> prepareEncapsulatedPage(const std::string& path,
                                                        const std::string& target) {
    const documents::DocumentKind kind = documents::readDocumentSummary(path).kind;
    if (kind != documents::DocumentKind::Pdf && kind != documents::DocumentKind::Cda) {
        return std::nullopt;
    }
    EncapsulatedPage page;
    const documents::EncapsulatedRead read = documents::readEncapsulatedDocument(path);
    if (!read.problem.empty()) {
        page.message = path + " cannot be shown: " + read.problem;
        return page;
    }
    if (kind == documents::DocumentKind::Pdf) {
        page.pagePath = target + ".pdf";
        page.ok = writeFile(page.pagePath, reinterpret_cast<const char*>(read.bytes.data()),
                            read.bytes.size());
    } else {
        page.pagePath = target + ".html";
        const std::string html = cdaPage(read.bytes, read.title);
        page.ok = writeFile(page.pagePath, html.data(), html.size());
    }
    if (!page.ok) {
        page.message = "Cannot write " + page.pagePath;
    }
    return page;
}

}  // namespace tarvex::app
