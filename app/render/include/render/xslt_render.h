// In-process XSLT step shared by the viewer and the command-line tool.
//
// An XML report names its stylesheet in an xml-stylesheet processing instruction; renderXmlFile
// resolves that name next to the XML file and applies it with libxslt. The transform runs locked
// down: no network reads or writes, no file writes, no directory creation, no DTD or external
// entity loading, bounded template recursion and variable count, a bounded amount of XPath work and
// a wall-clock limit. A converter report (no document type declaration) is read without libxml2's
// depth and text-size limits; any other XML keeps them, which also stops entity expansion bombs.
// Every message libxslt or libxml2 raises is collected into the result instead of being printed.
// A compiled stylesheet is kept for later calls while its file keeps its time and size (a file it
// imports or includes is not watched); the messages its compilation raised come with every call.
//
// Threads: each call owns its documents and contexts, so calls may run on several threads at once.
// libxml2's error handlers are per thread and are swapped in for the length of a call. libxslt's
// generic error channel is process-wide: it is set once, on first use, to a forwarder that writes
// to the buffer of the call running on the calling thread (or to stderr outside a call).
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

typedef struct _xmlDoc xmlDoc;  // NOLINT(bugprone-reserved-identifier): libxml2's own name

namespace tarvex::render {

struct RenderResult {
    bool ok = false;
    std::string html;    // the serialized result document (output method of the stylesheet)
    std::string errors;  // every message raised while parsing and transforming, one per line
    // Set when the report comes from a DICOM file that ends early (the converter marked its XML):
    // what the reader found. The html then starts its body with a band that says
    // kIncompleteBandText, and the detail below it.
    std::optional<std::string> incomplete;
};

// The band's text on a report whose file ends early.
inline constexpr const char* kIncompleteBandText =
    "This file ends early: the report below is incomplete";

// Upper bounds for one transform. The defaults leave room for a 20,000-item report.
struct RenderLimits {
    int maxTemplateDepth = 3000;
    int maxVariables = 150000;
    unsigned long maxXPathOperations = 2'000'000'000UL;
    std::chrono::milliseconds timeLimit{30'000};
    // What libxml2 and libxslt may hold at once for reading the report and transforming it.
    std::size_t maxMemoryBytes = std::size_t{2} << 30;
};

// Top-level parameters for the stylesheet: name and value, the value passed as a string
// (never read as an XPath expression). A name the stylesheet does not declare is ignored.
using StylesheetParams = std::vector<std::pair<std::string, std::string>>;

// The href of the document's xml-stylesheet instruction (type text/xsl), if any. Only the
// instructions before the root element are read.
[[nodiscard]] std::optional<std::string> stylesheetHref(const std::string& xmlPath);

// Applies the stylesheet that the XML names, resolved relative to the XML file's folder. A href
// with a URL scheme ("http:", "file:") is refused: only a local file beside or below is used.
[[nodiscard]] RenderResult renderXmlFile(const std::string& xmlPath);
[[nodiscard]] RenderResult renderXmlFile(const std::string& xmlPath,
                                         const StylesheetParams& params);

// Applies an explicit stylesheet and ignores the document's own instruction.
[[nodiscard]] RenderResult renderXmlFile(const std::string& xmlPath, const std::string& xslPath);
[[nodiscard]] RenderResult renderXmlFile(const std::string& xmlPath, const std::string& xslPath,
                                         const RenderLimits& limits);
[[nodiscard]] RenderResult renderXmlFile(const std::string& xmlPath, const std::string& xslPath,
                                         const RenderLimits& limits,
                                         const StylesheetParams& params);

// What the result of a transform is written out as.
enum class ResultForm {
    Document,  // the whole result as the stylesheet's output method writes it
    Nodes,     // its top-level nodes only, as the HTML writer writes them inside a page: no
               // document type declaration, no line break at the end (a part of a page)
};

// Applies the stylesheet at xslPath to a document in memory (a report built by the converter),
// which the transform may change (white space it strips goes). Threads: as renderXmlFile.
[[nodiscard]] RenderResult renderDocument(xmlDoc& doc, const std::string& xslPath,
                                          const RenderLimits& limits,
                                          const StylesheetParams& params,
                                          ResultForm form = ResultForm::Document);

// Whether the stylesheet strips white-space text everywhere (xsl:strip-space elements="*"), so
// that a document without indentation text gives the same result. false when it cannot be
// compiled. The compiled stylesheet is kept for the transforms that follow.
[[nodiscard]] bool stripsAllWhiteSpace(const std::string& xslPath);

// A small self-contained HTML page that shows a failure: the title and the details (for instance
// RenderResult::errors, one message per line), escaped.
[[nodiscard]] std::string errorPage(std::string_view title, std::string_view details);

}  // namespace tarvex::render
