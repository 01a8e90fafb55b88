// Builds the XML report of a data set in memory, for a stylesheet transform: whole, or in parts
// (a frame and runs of the root's content items), so that a large report need never hold its
// whole tree at once and its parts can be transformed while the next ones are built.
//
// The documents hold what DCMXMLConv_ListToFile writes (the same names, values and order).
// Without indentation they lack only the white-space text nodes between elements, which a
// stylesheet that strips white space never sees anyway.
//
// Parts:
// - the frame: the whole report, except that each root content item (an item of the root's
//   Content Sequence (0040,A730)) that the caller does not keep whole holds only its
//   Relationship Type (0040,A010), Value Type (0040,A040) and Concept Name Code Sequence
//   (0040,A043);
// - content items: the root element holding its attributes that are not sequences and the
//   Content Sequence element with a run of root content items in full, at the same depth as in
//   the whole report.
//
// The list's elements are out of it while the builder lives and go back, in the same order,
// when it is destroyed. A builder is used by one thread at a time; each document it hands out
// has its own name dictionary and nothing else in common with the builder or the other
// documents, so it may be transformed on another thread while the next one is built.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <libxml/tree.h>

#include "dcm/byte_order.h"
#include "dcm/dcm_api.h"

namespace xmlconv {

struct XmlDocFree {
    void operator()(xmlDocPtr doc) const noexcept { xmlFreeDoc(doc); }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocFree>;

struct BuildOptions {
    int byteOrder = dcm::kLittleEndian;  // as DCMXMLConv_ListToFile takes it
    bool indentation = true;  // the text nodes that lay the XML file out
    // For a file that ends early: what the reader found, carried by every document in the
    // instruction that marks an incomplete report (as DCMXMLConv_ListToFileIncomplete writes).
    std::optional<std::string> incomplete;
};

// Whether a root content item goes whole into the frame, by its relationship type (spaces at
// both ends removed, runs of spaces inside made one, as XPath's normalize-space does).
using KeepWhole = std::function<bool(std::string_view relationship)>;

class ReportBuilder {
public:
    ReportBuilder(DCMHandle* list, const BuildOptions& options);
    ~ReportBuilder();
    ReportBuilder(const ReportBuilder&) = delete;
    ReportBuilder& operator=(const ReportBuilder&) = delete;

    // false when the list is not a list or cannot be opened: nothing can be built and
    // messages() says why.
    [[nodiscard]] bool ok() const noexcept;
    // Every message of the conversion so far, one per line, as DCMXMLConv_ListToFile gives
    // them.
    [[nodiscard]] std::string messages() const;

    // false once libxml2 could not make a node (out of memory, or a memory budget said no):
    // documents built since lack parts and must not be used.
    [[nodiscard]] bool complete() const noexcept;

    // Items of the root's Content Sequence; 0 when it has none.
    [[nodiscard]] std::size_t contentItemCount() const noexcept;

    // Each call builds a fresh document; nullptr only when libxml2 cannot make one (out of
    // memory). Throws std::bad_alloc.
    [[nodiscard]] XmlDocPtr whole();
    [[nodiscard]] XmlDocPtr frame(const KeepWhole& keepWhole);
    // Root content items [first, first + count), clipped to those that exist.
    [[nodiscard]] XmlDocPtr contentItems(std::size_t first, std::size_t count);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Writes a whole report document as DCMXMLConv_ListToFile writes its file (built with
// indentation); false when the file cannot be written completely.
[[nodiscard]] bool writeReportFile(xmlDocPtr doc, const std::string& path);

// Writes the XML file of a report built in parts, byte for byte as DCMXMLConv_ListToFile
// would: the frame around the content items, which come from the content-item documents (built
// with indentation) in their order.
class PartsFileWriter {
public:
    // false from ok() when the file cannot be created.
    explicit PartsFileWriter(const std::string& path);
    ~PartsFileWriter();
    PartsFileWriter(const PartsFileWriter&) = delete;
    PartsFileWriter& operator=(const PartsFileWriter&) = delete;

    [[nodiscard]] bool ok() const noexcept;
    // Everything of the frame before its first content item.
    void begin(xmlDocPtr frame);
    // The content items of one content-item document.
    void add(xmlDocPtr items);
    // The rest of the frame; false when a write failed.
    [[nodiscard]] bool finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace xmlconv
