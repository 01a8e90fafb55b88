/*
 * Parses rendered HTML with libxml2 and collects its error messages and the body's text for tests
 * to compare. parseHtml installs a structured error handler only for the read and drops complaints
 * about the HTML5 elements the report uses. It then flattens the body with a space at each element
 * boundary and collapses whitespace. renderFixture chains the render and this parse under gtest
 * expectations.
 */
#include "html_check.h"

#include <memory>
#include <string>

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <gtest/gtest.h>

#include "render/xslt_render.h"

namespace tarvex::render::testing {
namespace {

// libxml2's HTML parser knows HTML 4 only; these are the HTML5 elements the report uses.
bool isHtml5ElementComplaint(const std::string& message) {
    for (const char* tag : {"details", "summary"}) {
        // Matches libxml2's message for an unknown tag, such as "Tag details invalid".
        if (message.find(std::string("Tag ") + tag + " invalid") != std::string::npos) {
            return true;
        }
    }
    return false;
}

void collectError(void* context, xmlErrorPtr error) {
    if (error == nullptr || error->message == nullptr) {
        return;
    }
    std::string message = error->message;
    if (!isHtml5ElementComplaint(message)) {
        // context is the errors vector that parseHtml registered. Each kept message is prefixed
        // with its source line.
        static_cast<std::vector<std::string>*>(context)->push_back(
            "line " + std::to_string(error->line) + ": " + message);
    }
}

// The text of a subtree with a space at every element boundary, so that table cells and
// definition terms do not run together as they never do on screen.
void appendText(const xmlNode* node, std::string& text) {
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (child->type == XML_TEXT_NODE && child->content != nullptr) {
            text += reinterpret_cast<const char*>(child->content);
        } else if (child->type == XML_ELEMENT_NODE && !xmlStrEqual(child->name, BAD_CAST "style")) {
            // <td>a</td><td>b</td> gives " a  b ", which collapseSpace turns into "a b".
            text += ' ';
            appendText(child, text);
            text += ' ';
        }
    }
}

}  // namespace

std::string collapseSpace(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    bool space = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            // A pending space is set only after output has begun and is written only before the
            // next non-space. So "  a \n b " becomes "a b".
            space = !out.empty();
            continue;
        }
        if (space) {
            out += ' ';
            space = false;
        }
        out += c;
    }
    return out;
}

ParsedHtml parseHtml(const std::string& html) {
    ParsedHtml result;
    std::unique_ptr<htmlParserCtxt, decltype(&htmlFreeParserCtxt)> ctxt(htmlNewParserCtxt(),
                                                                        &htmlFreeParserCtxt);
    if (!ctxt) {
        return result;
    }
    // The handler is process-wide. Resetting it right after the read keeps later libxml2 errors
    // from writing into this result's vector after the function returns.
    xmlSetStructuredErrorFunc(&result.errors, collectError);
    // HTML_PARSE_NONET forbids network access during the parse.
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        htmlCtxtReadMemory(ctxt.get(), html.data(), static_cast<int>(html.size()), "report.html",
                           "UTF-8", HTML_PARSE_NONET),
        &xmlFreeDoc);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    if (!doc) {
        return result;
    }
    result.parsed = true;
    xmlNode* root = xmlDocGetRootElement(doc.get());
    for (xmlNode* child = root != nullptr ? root->children : nullptr; child != nullptr;
         child = child->next) {
        // Only the root's direct children are searched for body. A page without one still counts
        // as parsed, with empty text.
        if (child->type == XML_ELEMENT_NODE && xmlStrEqual(child->name, BAD_CAST "body")) {
            std::string text;
            appendText(child, text);
            result.text = collapseSpace(text);
        }
    }
    return result;
}

Rendered renderFixture(const std::string& xmlPath) {
    // Uses the renderer's default limits. Failures are recorded, but the results are still
    // returned.
    const auto result = renderXmlFile(xmlPath, RENDER_STYLESHEET);
    EXPECT_TRUE(result.ok) << result.errors;
    const ParsedHtml parsed = parseHtml(result.html);
    EXPECT_TRUE(parsed.parsed);
    EXPECT_TRUE(parsed.errors.empty()) << parsed.errors.front();
    return Rendered{result.html, parsed.text};
}

}  // namespace tarvex::render::testing
