#include "render/xslt_render.h"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <libxml/HTMLtree.h>
#include <libxml/parser.h>
#include <libxml/xmlreader.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/variables.h>
#include <libxslt/xsltutils.h>

#include "error_capture.h"
#include "memory_budget.h"
#include "stylesheet_cache.h"
#include "warning_band.h"
#include "xml_handles.h"

namespace tarvex::render {
namespace {

using detail::CompiledStylesheet;
using detail::DocPtr;
using detail::ErrorCapture;
using detail::SecurityPtr;
using detail::StylesheetCache;
using detail::StylesheetKey;
using detail::StylesheetPtr;
using detail::TransformPtr;

// The converter's reports have no document type declaration, hence no entities: they are read
// with XML_PARSE_HUGE, since deeply nested content and the hex text of large binary values pass
// libxml2's default depth and text-node limits. Any other XML (the viewer also shows XML files
// as they are) keeps the default limits, which also guard against entity expansion bombs.
constexpr int kXmlParseOptions = XML_PARSE_NONET;
constexpr int kReportParseOptions = XML_PARSE_NONET | XML_PARSE_HUGE;
// The stylesheet and what it imports or reads with document(): no network, no entity expansion.
constexpr int kXslParseOptions = XML_PARSE_NONET | XML_PARSE_NOCDATA;

// Pseudo-attribute value of an xml-stylesheet instruction: name="value" or name='value'.
std::optional<std::string> pseudoAttribute(std::string_view data, std::string_view name) {
    std::size_t pos = 0;
    while (pos < data.size()) {
        while (pos < data.size() &&
               (data[pos] == ' ' || data[pos] == '\t' || data[pos] == '\n' || data[pos] == '\r')) {
            ++pos;
        }
        const std::size_t nameStart = pos;
        while (pos < data.size() && data[pos] != '=' && data[pos] != ' ') {
            ++pos;
        }
        const std::string_view key = data.substr(nameStart, pos - nameStart);
        while (pos < data.size() && data[pos] == ' ') {
            ++pos;
        }
        if (pos >= data.size() || data[pos] != '=') {
            return std::nullopt;
        }
        ++pos;
        while (pos < data.size() && data[pos] == ' ') {
            ++pos;
        }
        if (pos >= data.size() || (data[pos] != '"' && data[pos] != '\'')) {
            return std::nullopt;
        }
        const char quote = data[pos++];
        const std::size_t end = data.find(quote, pos);
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        if (key == name) {
            return std::string(data.substr(pos, end - pos));
        }
        pos = end + 1;
    }
    return std::nullopt;
}

std::optional<std::string> hrefOfInstruction(std::string_view data) {
    const auto type = pseudoAttribute(data, "type");
    if (type && *type != "text/xsl" && *type != "application/xslt+xml" && *type != "text/xml" &&
        *type != "application/xml") {
        return std::nullopt;
    }
    return pseudoAttribute(data, "href");
}

std::optional<std::string> hrefInDocument(const xmlDoc& doc) {
    for (const xmlNode* node = doc.children; node != nullptr; node = node->next) {
        if (node->type == XML_ELEMENT_NODE) {
            break;
        }
        if (node->type == XML_PI_NODE && node->name != nullptr &&
            xmlStrEqual(node->name, BAD_CAST "xml-stylesheet") != 0 && node->content != nullptr) {
            if (auto href = hrefOfInstruction(reinterpret_cast<const char*>(node->content))) {
                return href;
            }
        }
    }
    return std::nullopt;
}

bool hasUrlScheme(std::string_view href) {
    const std::size_t colon = href.find(':');
    if (colon == std::string_view::npos || colon == 0) {
        return false;
    }
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = href[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!letter && !(i > 0 && other)) {
            return false;
        }
    }
    return true;
}

// Stops a runaway transform: libxslt checks the context state between instructions.
// The store is atomic on our side; libxslt reads the field plainly, which on the platforms we
// build for sees the new value at its next check.
class Watchdog {
public:
    Watchdog(xsltTransformContext* ctxt, std::chrono::milliseconds limit) {
        if (limit.count() <= 0) {
            return;
        }
        thread_ = std::thread([this, ctxt, limit] {
            std::unique_lock lock(mutex_);
            if (!wake_.wait_for(lock, limit, [this] { return finished_; })) {
                fired_ = true;
                std::atomic_ref<xsltTransformState>(ctxt->state).store(XSLT_STATE_STOPPED);
            }
        });
    }
    ~Watchdog() { finish(); }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    void finish() {
        if (!thread_.joinable()) {
            return;
        }
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    [[nodiscard]] bool fired() const { return fired_; }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool finished_ = false;
    std::atomic<bool> fired_ = false;
    std::thread thread_;
};

SecurityPtr lockedDownPrefs() {
    SecurityPtr prefs(xsltNewSecurityPrefs());
    if (!prefs) {
        return prefs;
    }
    for (const xsltSecurityOption option :
         {XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY, XSLT_SECPREF_READ_NETWORK,
          XSLT_SECPREF_WRITE_NETWORK}) {
        if (xsltSetSecurityPrefs(prefs.get(), option, xsltSecurityForbid) != 0) {
            return nullptr;
        }
    }
    return prefs;
}

// xsl:import and xsl:include are read while the stylesheet compiles, before any transform
// context exists, and libxslt checks them only against the process-wide default
// preferences: those get the same lock-down, once (they live as long as the process).
void lockDownCompilation() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (SecurityPtr prefs = lockedDownPrefs()) {
            xsltSetDefaultSecurityPrefs(prefs.release());
        }
    });
}

// Reads and compiles the stylesheet. Every message this raises goes to errors; a stylesheet
// that compiled cleanly also keeps a copy of them, for the calls that reuse it.
std::optional<CompiledStylesheet> compile(const std::string& xslPath, std::string& errors) {
    const std::size_t firstMessage = errors.size();
    lockDownCompilation();
    DocPtr xslDoc(xmlReadFile(xslPath.c_str(), nullptr, kXslParseOptions));
    if (!xslDoc) {
        errors += "Cannot read the stylesheet " + xslPath + "\n";
        return std::nullopt;
    }
    StylesheetPtr style(xsltParseStylesheetDoc(xslDoc.get()));
    if (!style) {
        errors += "The stylesheet " + xslPath + " is not valid XSLT\n";
        return std::nullopt;
    }
    static_cast<void>(xslDoc.release());  // owned by the stylesheet from here on
    if (style->errors > 0) {
        errors += "The stylesheet " + xslPath + " has errors\n";
        return std::nullopt;
    }
    return CompiledStylesheet{std::move(style), errors.substr(firstMessage)};
}

// The compiled stylesheet for this call: one left by an earlier call on the unchanged file, or
// a fresh one. It goes back to the cache only after a transform that completed.
class StylesheetLease {
public:
    StylesheetLease(const std::string& xslPath, const MemoryBudget& budget, std::string& errors)
        : key_(StylesheetKey::of(xslPath)) {
        if (key_) {
            compiled_ = StylesheetCache::instance().take(*key_);
        }
        if (compiled_) {
            errors += compiled_->messages;
        } else {
            compiled_ = compile(xslPath, errors);
            if (budget.exceeded()) {
                key_.reset();  // an allocation was refused: the stylesheet may be incomplete
            }
        }
    }
    ~StylesheetLease() {
        if (keep_ && key_ && compiled_) {
            StylesheetCache::instance().give(std::move(*key_), std::move(*compiled_));
        }
    }
    StylesheetLease(const StylesheetLease&) = delete;
    StylesheetLease& operator=(const StylesheetLease&) = delete;

    [[nodiscard]] xsltStylesheet* get() const {
        return compiled_ ? compiled_->style.get() : nullptr;
    }
    void keep() { keep_ = true; }

private:
    std::optional<StylesheetKey> key_;
    std::optional<CompiledStylesheet> compiled_;
    bool keep_ = false;
};

// The parameters as libxslt takes them: name, value, ..., null.
std::vector<const char*> paramArray(const StylesheetParams& params) {
    std::vector<const char*> array;
    array.reserve(params.size() * 2 + 1);
    for (const auto& [name, value] : params) {
        array.push_back(name.c_str());
        array.push_back(value.c_str());
    }
    array.push_back(nullptr);
    return array;
}

// The result as its output method writes it.
bool serializeDocument(xmlDoc& output, xsltStylesheet& style, std::string& html) {
    xmlChar* text = nullptr;
    int length = 0;
    if (xsltSaveResultToString(&text, &length, &output, &style) != 0) {
        return false;
    }
    const detail::XmlCharPtr owned(text);
    if (owned && length > 0) {
        html.assign(reinterpret_cast<const char*>(owned.get()), static_cast<std::size_t>(length));
    }
    return true;
}

// The result's top-level nodes as the HTML writer writes them inside a whole page: a part of a
// page, joined to the others by the caller.
bool serializeNodes(xmlDoc& output, std::string& html) {
    std::unique_ptr<xmlOutputBuffer, decltype(&xmlOutputBufferClose)> buffer(
        xmlAllocOutputBuffer(nullptr), &xmlOutputBufferClose);
    if (!buffer) {
        return false;
    }
    for (xmlNode* node = output.children; node != nullptr; node = node->next) {
        if (node->type != XML_DTD_NODE) {
            htmlNodeDumpFormatOutput(buffer.get(), &output, node, "UTF-8", 0);
        }
    }
    if (xmlOutputBufferFlush(buffer.get()) < 0 || buffer->error != 0) {
        return false;
    }
    html.assign(reinterpret_cast<const char*>(xmlOutputBufferGetContent(buffer.get())),
                xmlOutputBufferGetSize(buffer.get()));
    return true;
}

RenderResult transform(xmlDoc& doc, const std::string& xslPath, const RenderLimits& limits,
                       const StylesheetParams& params, ResultForm form, const MemoryBudget& budget,
                       std::string& errors) {
    RenderResult result;
    StylesheetLease lease(xslPath, budget, errors);
    xsltStylesheet* const style = lease.get();
    if (style == nullptr) {
        return result;
    }

    TransformPtr ctxt(xsltNewTransformContext(style, &doc));
    SecurityPtr prefs = lockedDownPrefs();
    if (!ctxt || !prefs || xsltSetCtxtSecurityPrefs(prefs.get(), ctxt.get()) != 0) {
        errors += "Cannot set up the stylesheet transform\n";
        return result;
    }
    xsltSetTransformErrorFunc(ctxt.get(), &errors, ErrorCapture::transformError);
    xsltSetCtxtParseOptions(ctxt.get(), kXslParseOptions);
    ctxt->maxTemplateDepth = limits.maxTemplateDepth;
    ctxt->maxTemplateVars = limits.maxVariables;
    ctxt->opLimit = limits.maxXPathOperations;
    std::vector<const char*> quoted = paramArray(params);
    if (xsltQuoteUserParams(ctxt.get(), quoted.data()) != 0) {
        errors += "Cannot pass the parameters to the stylesheet\n";
        return result;
    }

    Watchdog watchdog(ctxt.get(), limits.timeLimit);
    DocPtr output(xsltApplyStylesheetUser(style, &doc, nullptr, nullptr, nullptr, ctxt.get()));
    watchdog.finish();

    if (watchdog.fired()) {
        errors += "The stylesheet did not finish within " +
                  std::to_string(limits.timeLimit.count()) + " ms and was stopped\n";
        return result;
    }
    if (!output || ctxt->state != XSLT_STATE_OK) {
        errors += "The stylesheet transform failed\n";
        return result;
    }
    if (form == ResultForm::Nodes ? !serializeNodes(*output, result.html)
                                  : !serializeDocument(*output, *style, result.html)) {
        errors += "Cannot serialize the transform result\n";
        return result;
    }
    // A part of a page carries no band: the frame's page, a whole document, does.
    result.incomplete = detail::incompleteNote(doc);
    if (result.incomplete && form == ResultForm::Document) {
        result.html = detail::withWarningBand(result.html, *result.incomplete);
    }
    result.ok = true;
    lease.keep();
    return result;
}

// Whether a document type declaration comes before the root element: markup before the root is
// only the XML declaration, processing instructions, comments and white space.
bool hasDoctype(const std::string& xmlPath) {
    std::ifstream in(xmlPath, std::ios::binary);
    std::string head(std::size_t{64} * 1024, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    std::size_t at = 0;
    while (at < head.size()) {
        const char c = head[at];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' ||
            static_cast<unsigned char>(c) >= 0x80) {
            ++at;  // white space, or a byte order mark
        } else if (head.compare(at, 2, "<?") == 0) {
            const std::size_t end = head.find("?>", at + 2);
            at = end == std::string::npos ? head.size() : end + 2;
        } else if (head.compare(at, 4, "<!--") == 0) {
            const std::size_t end = head.find("-->", at + 4);
            at = end == std::string::npos ? head.size() : end + 3;
        } else {
            return head.compare(at, 9, "<!DOCTYPE") == 0 || at >= head.size();
        }
    }
    return true;  // could not see the root element: keep the default limits
}

DocPtr readReport(const std::string& xmlPath, std::string& errors) {
    const int options = hasDoctype(xmlPath) ? kXmlParseOptions : kReportParseOptions;
    DocPtr doc(xmlReadFile(xmlPath.c_str(), nullptr, options));
    if (!doc) {
        errors += "Cannot read the XML document " + xmlPath + "\n";
    }
    return doc;
}

RenderResult finish(RenderResult result, std::string errors) {
    result.errors = std::move(errors);
    return result;
}

RenderResult finish(RenderResult result, std::string errors, const MemoryBudget& budget,
                    std::size_t maxBytes) {
    if (budget.exceeded()) {
        result.ok = false;
        errors += "The stylesheet needed more than " + std::to_string(maxBytes >> 20) +
                  " MiB of memory and was stopped\n";
    }
    return finish(std::move(result), std::move(errors));
}

}  // namespace

std::optional<std::string> stylesheetHref(const std::string& xmlPath) {
    std::string ignored;
    const ErrorCapture capture(ignored);
    std::unique_ptr<xmlTextReader, decltype(&xmlFreeTextReader)> reader(
        xmlReaderForFile(xmlPath.c_str(), nullptr, kXmlParseOptions), &xmlFreeTextReader);
    if (!reader) {
        return std::nullopt;
    }
    while (xmlTextReaderRead(reader.get()) == 1) {
        const int type = xmlTextReaderNodeType(reader.get());
        if (type == XML_READER_TYPE_ELEMENT) {
            break;
        }
        if (type != XML_READER_TYPE_PROCESSING_INSTRUCTION) {
            continue;
        }
        const xmlChar* name = xmlTextReaderConstName(reader.get());
        const xmlChar* value = xmlTextReaderConstValue(reader.get());
        if (name != nullptr && value != nullptr && xmlStrEqual(name, BAD_CAST "xml-stylesheet") != 0) {
            if (auto href = hrefOfInstruction(reinterpret_cast<const char*>(value))) {
                return href;
            }
        }
    }
    return std::nullopt;
}

RenderResult renderXmlFile(const std::string& xmlPath) {
    return renderXmlFile(xmlPath, StylesheetParams{});
}

RenderResult renderXmlFile(const std::string& xmlPath, const StylesheetParams& params) {
    std::string errors;
    const ErrorCapture capture(errors);
    const RenderLimits limits;
    const MemoryBudget budget(limits.maxMemoryBytes);
    const DocPtr doc = readReport(xmlPath, errors);
    if (!doc) {
        return finish({}, std::move(errors), budget, limits.maxMemoryBytes);
    }
    const auto href = hrefInDocument(*doc);
    if (!href || href->empty()) {
        errors += "The XML document " + xmlPath + " names no XSL stylesheet\n";
        return finish({}, std::move(errors), budget, limits.maxMemoryBytes);
    }
    if (hasUrlScheme(*href)) {
        errors += "The stylesheet reference \"" + *href +
                  "\" is a URL; only a local file beside the document is used\n";
        return finish({}, std::move(errors), budget, limits.maxMemoryBytes);
    }
    const std::filesystem::path xslPath =
        std::filesystem::path(xmlPath).parent_path() / std::filesystem::path(*href);
    RenderResult result =
        transform(*doc, xslPath.string(), limits, params, ResultForm::Document, budget, errors);
    return finish(std::move(result), std::move(errors), budget, limits.maxMemoryBytes);
}

RenderResult renderXmlFile(const std::string& xmlPath, const std::string& xslPath) {
    return renderXmlFile(xmlPath, xslPath, RenderLimits{});
}

RenderResult renderXmlFile(const std::string& xmlPath, const std::string& xslPath,
                           const RenderLimits& limits) {
    return renderXmlFile(xmlPath, xslPath, limits, StylesheetParams{});
}

RenderResult renderXmlFile(const std::string& xmlPath, const std::string& xslPath,
                           const RenderLimits& limits, const StylesheetParams& params) {
    std::string errors;
    const ErrorCapture capture(errors);
    const MemoryBudget budget(limits.maxMemoryBytes);
    const DocPtr doc = readReport(xmlPath, errors);
    if (!doc) {
        return finish({}, std::move(errors), budget, limits.maxMemoryBytes);
    }
    RenderResult result =
        transform(*doc, xslPath, limits, params, ResultForm::Document, budget, errors);
    return finish(std::move(result), std::move(errors), budget, limits.maxMemoryBytes);
}

RenderResult renderDocument(xmlDoc& doc, const std::string& xslPath, const RenderLimits& limits,
                            const StylesheetParams& params, ResultForm form) {
    std::string errors;
    const ErrorCapture capture(errors);
    const MemoryBudget budget(limits.maxMemoryBytes);
    RenderResult result = transform(doc, xslPath, limits, params, form, budget, errors);
    return finish(std::move(result), std::move(errors), budget, limits.maxMemoryBytes);
}

bool stripsAllWhiteSpace(const std::string& xslPath) {
    std::string errors;
    const ErrorCapture capture(errors);
    const MemoryBudget budget(RenderLimits{}.maxMemoryBytes);
    StylesheetLease lease(xslPath, budget, errors);
    const xsltStylesheet* style = lease.get();
    if (style == nullptr) {
        return false;
    }
    lease.keep();
    return style->stripAll == 1;
}

}  // namespace tarvex::render
