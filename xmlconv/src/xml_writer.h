// Writes a document tree to a file in the layout the libxml2 serializer uses
// (declaration without encoding, one line per top-level node, "<a/>" for an
// empty element), with UTF-8 written as it is and big texts copied in whole
// runs instead of character by character.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include <libxml/tree.h>

namespace xmlconv {

// false when the file cannot be created or written completely.
[[nodiscard]] bool writeDocument(xmlDocPtr doc, const char* path);

class Output;

// Writes a document while it is being built, in the same bytes as
// writeDocument: whatever children of an element are complete are written
// and freed, so the tree never holds more than the path being built and its
// open siblings. An element gets its start tag when its first children go
// out, and its end tag when its parent writes it as complete.
class TreeStreamer {
public:
    // The document written must outlive the streamer.
    explicit TreeStreamer(std::FILE* file);
    ~TreeStreamer();
    TreeStreamer(const TreeStreamer&) = delete;
    TreeStreamer& operator=(const TreeStreamer&) = delete;

    // Writes and frees every child of parent (all complete); parent, its
    // ancestors and their earlier siblings go out first as needed.
    void flushChildren(xmlNodePtr parent);
    // Writes everything before node and node's start tag, so that content of
    // node can follow through putText. node must have no children yet.
    void start(xmlNodePtr node);
    // Text written as it is (no escaping) into the element last started.
    void putText(std::string_view text);
    // Writes the rest of the document; false when a write failed.
    [[nodiscard]] bool finish(xmlDocPtr doc);
    // An indent text node of that depth ("\n" and depth tabs) already
    // written and out of the tree, to be placed again; nullptr when none is
    // kept. Indentation repeats at every element: a node placed again costs
    // no allocation.
    [[nodiscard]] xmlNodePtr spareIndent(std::size_t depth) noexcept;
    // A text node of a value already written and out of the tree, to be
    // given new content and placed again; nullptr when none is kept.
    [[nodiscard]] xmlNodePtr spareText() noexcept;

private:
    // Writes the children of parent before upTo (all with nullptr), closing
    // a started one, then detaches and frees them.
    void writeAndFree(xmlNodePtr parent, xmlNodePtr upTo);

    static std::size_t indentDepth(xmlNodePtr node) noexcept;
    // Frees a written node; an indent, or the text of a value element, is kept
    // (while there is room) to be placed again.
    void release(xmlNodePtr node) noexcept;

    static constexpr std::size_t kSpareDepths = 32;
    static constexpr std::size_t kSparesPerDepth = 4;

    std::unique_ptr<Output> out_;
    // Written indent nodes by depth; they belong to the document being
    // written, which outlives the streamer.
    std::array<std::vector<xmlNodePtr>, kSpareDepths> spareIndents_;
    std::vector<xmlNodePtr> spareTexts_;  // written value texts
    std::vector<xmlNodePtr> open_;        // elements with their start tag written, root first
};

}  // namespace xmlconv
