#include "xml_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pending_file.h"
#include "xmlconv/report_builder.h"

namespace xmlconv {

namespace {

std::string_view escapeOf(char c) {
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '\r':
            return "&#13;";
        case '"':
            return "&quot;";
        case '\n':
            return "&#10;";
        default:
            return "&#9;";
    }
}

}  // namespace

class Output {
public:
    explicit Output(std::FILE* f) : file_(f) { buffer_.reserve(kChunk); }

    void put(std::string_view s) {
        if (s.size() >= kChunk) {
            flush();
            write(s.data(), s.size());
            return;
        }
        if (buffer_.size() + s.size() > kChunk) {
            flush();
        }
        buffer_.insert(buffer_.end(), s.begin(), s.end());
    }

    // Text content: & < > and carriage return are escaped (a carriage return
    // would otherwise be read back as a line feed); in attribute values also
    // the quote, line feed and tab. Runs without such characters are copied
    // whole; strcspn finds their ends (and the terminating NUL) without a
    // separate length pass.
    void text(const xmlChar* content, bool attribute) {
        if (content == nullptr) {
            return;
        }
        const char* special = attribute ? "&<>\r\"\n\t" : "&<>\r";
        const char* p = reinterpret_cast<const char*>(content);
        while (*p != '\0') {
            const std::size_t run = std::strcspn(p, special);
            put(std::string_view(p, run));
            p += run;
            if (*p != '\0') {
                put(escapeOf(*p));
                ++p;
            }
        }
    }

    [[nodiscard]] bool finish() {
        flush();
        return ok_;
    }

private:
    static constexpr std::size_t kChunk = 1 << 16;

    void flush() {
        write(buffer_.data(), buffer_.size());
        buffer_.clear();
    }
    void write(const char* p, std::size_t n) {
        if (n > 0 && ok_ && std::fwrite(p, 1, n, file_) != n) {
            ok_ = false;
        }
    }

    std::FILE* file_;
    std::vector<char> buffer_;
    bool ok_ = true;
};

namespace {

std::string_view view(const xmlChar* s) {
    return s == nullptr ? std::string_view{} : std::string_view(reinterpret_cast<const char*>(s));
}

void startTagBody(Output& out, xmlNodePtr node) {
    out.put("<");
    out.put(view(node->name));
    for (xmlAttrPtr a = node->properties; a != nullptr; a = a->next) {
        out.put(" ");
        out.put(view(a->name));
        out.put("=\"");
        for (xmlNodePtr t = a->children; t != nullptr; t = t->next) {
            out.text(t->content, true);
        }
        out.put("\"");
    }
}

void openTag(Output& out, xmlNodePtr node) {
    startTagBody(out, node);
    out.put(node->children == nullptr ? "/>" : ">");
}

void closeTag(Output& out, xmlNodePtr node) {
    if (node->children != nullptr) {
        out.put("</");
        out.put(view(node->name));
        out.put(">");
    }
}

void writeLeaf(Output& out, xmlNodePtr node) {
    switch (node->type) {
        case XML_TEXT_NODE:
            out.text(node->content, false);
            break;
        case XML_COMMENT_NODE:
            out.put("<!--");
            out.put(view(node->content));
            out.put("-->");
            break;
        case XML_PI_NODE:
            out.put("<?");
            out.put(view(node->name));
            if (node->content != nullptr) {
                out.put(" ");
                out.put(view(node->content));
            }
            out.put("?>");
            break;
        default:
            break;
    }
}

// Writes node and everything under it without recursion.
void writeTree(Output& out, xmlNodePtr top) {
    xmlNodePtr node = top;
    while (node != nullptr) {
        if (node->type == XML_ELEMENT_NODE) {
            openTag(out, node);
            if (node->children != nullptr) {
                node = node->children;
                continue;
            }
        } else {
            writeLeaf(out, node);
        }
        // Climb until a next sibling is found, closing the elements left.
        while (node != top && node->next == nullptr) {
            node = node->parent;
            closeTag(out, node);
        }
        if (node == top) {
            break;
        }
        node = node->next;
    }
}

const char kDeclaration[] = "<?xml version=\"1.0\"?>\n";

}  // namespace

bool writeDocument(xmlDocPtr doc, const char* path) {
    PendingFile file(path);
    if (file.file() == nullptr) {
        return false;
    }
    bool ok = true;
    {
        Output out(file.file());
        out.put(kDeclaration);
        for (xmlNodePtr n = doc->children; n != nullptr; n = n->next) {
            writeTree(out, n);
            out.put("\n");
        }
        ok = out.finish();
    }
    return ok && file.commit();
}

}  // namespace xmlconv

namespace xmlconv {

TreeStreamer::TreeStreamer(std::FILE* file) : out_(std::make_unique<Output>(file)) {
    for (auto& spares : spareIndents_) {
        spares.reserve(kSparesPerDepth);  // keeping a node never allocates
    }
    spareTexts_.reserve(kSparesPerDepth);
}

TreeStreamer::~TreeStreamer() {
    for (auto& spares : spareIndents_) {
        for (xmlNodePtr node : spares) {
            xmlFreeNode(node);
        }
    }
    for (xmlNodePtr node : spareTexts_) {
        xmlFreeNode(node);
    }
}

void TreeStreamer::writeAndFree(xmlNodePtr parent, xmlNodePtr upTo) {
    xmlNodePtr first = parent->children;
    xmlNodePtr last = nullptr;
    for (xmlNodePtr c = first; c != upTo; c = c->next) {
        if (!open_.empty() && c == open_.back()) {
            // Started earlier and complete now: its rest and its end tag.
            open_.pop_back();
            for (xmlNodePtr g = c->children; g != nullptr; g = g->next) {
                writeTree(*out_, g);
            }
            out_->put("</");
            out_->put(view(c->name));
            out_->put(">");
        } else {
            writeTree(*out_, c);
        }
        last = c;
    }
    if (last == nullptr) {
        return;
    }
    // The written run [first, last] leaves the tree.
    const xmlNodePtr end = last->next;
    for (xmlNodePtr c = first; c != end;) {
        const xmlNodePtr next = c->next;
        xmlUnlinkNode(c);
        release(c);
        c = next;
    }
}

// The depth of an indent text ("\n" and a tab per level), or npos for any other node.
std::size_t TreeStreamer::indentDepth(xmlNodePtr node) noexcept {
    if (node->type != XML_TEXT_NODE || node->content == nullptr || node->content[0] != '\n') {
        return std::string_view::npos;
    }
    std::size_t tabs = 0;
    while (node->content[tabs + 1] == '\t') {
        ++tabs;
    }
    return node->content[tabs + 1] == '\0' ? tabs : std::string_view::npos;
}

void TreeStreamer::release(xmlNodePtr node) noexcept {
    const std::size_t depth = indentDepth(node);
    if (depth < kSpareDepths && spareIndents_[depth].size() < kSparesPerDepth) {
        spareIndents_[depth].push_back(node);
        return;
    }
    // An element with a value keeps its text node for the next value.
    xmlNodePtr value = node->children;
    if (node->type == XML_ELEMENT_NODE && value != nullptr && value->next == nullptr &&
        value->type == XML_TEXT_NODE && spareTexts_.size() < kSparesPerDepth) {
        xmlUnlinkNode(value);
        spareTexts_.push_back(value);
    }
    xmlFreeNode(node);
}

xmlNodePtr TreeStreamer::spareText() noexcept {
    if (spareTexts_.empty()) {
        return nullptr;
    }
    const xmlNodePtr node = spareTexts_.back();
    spareTexts_.pop_back();
    return node;
}

xmlNodePtr TreeStreamer::spareIndent(std::size_t depth) noexcept {
    if (depth >= kSpareDepths || spareIndents_[depth].empty()) {
        return nullptr;
    }
    const xmlNodePtr node = spareIndents_[depth].back();
    spareIndents_[depth].pop_back();
    return node;
}

void TreeStreamer::start(xmlNodePtr node) {
    if (std::find(open_.rbegin(), open_.rend(), node) != open_.rend()) {
        return;
    }
    xmlNodePtr parent = node->parent;
    if (parent == nullptr) {
        return;
    }
    if (parent->type == XML_DOCUMENT_NODE) {
        // The root: declaration and the nodes before it, which stay in the document.
        out_->put(kDeclaration);
        for (xmlNodePtr n = parent->children; n != nullptr && n != node; n = n->next) {
            writeTree(*out_, n);
            out_->put("\n");
        }
    } else {
        start(parent);
        writeAndFree(parent, node);
    }
    startTagBody(*out_, node);
    out_->put(">");
    open_.push_back(node);
}

void TreeStreamer::flushChildren(xmlNodePtr parent) {
    if (parent->children == nullptr) {
        return;
    }
    start(parent);
    writeAndFree(parent, nullptr);
}

void TreeStreamer::putText(std::string_view text) {
    out_->put(text);
}

bool TreeStreamer::finish(xmlDocPtr doc) {
    if (open_.empty()) {
        // Nothing was written yet: the whole document in one pass.
        out_->put(kDeclaration);
        for (xmlNodePtr n = doc->children; n != nullptr; n = n->next) {
            writeTree(*out_, n);
            out_->put("\n");
        }
        return out_->finish();
    }
    xmlNodePtr root = open_.front();
    while (open_.size() > 1) {
        // An element still open below the root: written up to and with it.
        xmlNodePtr inner = open_.back();
        writeAndFree(inner->parent, inner->next);
    }
    writeAndFree(root, nullptr);
    open_.clear();
    out_->put("</");
    out_->put(view(root->name));
    out_->put(">\n");
    for (xmlNodePtr n = root->next; n != nullptr; n = n->next) {
        writeTree(*out_, n);
        out_->put("\n");
    }
    return out_->finish();
}

}  // namespace xmlconv

namespace xmlconv {

namespace {

// The root's first element child named for the Content Sequence (0040,A730).
xmlNodePtr contentSequenceOf(xmlDocPtr doc) {
    xmlNodePtr root = xmlDocGetRootElement(doc);
    for (xmlNodePtr n = root != nullptr ? root->children : nullptr; n != nullptr; n = n->next) {
        const std::string_view name = view(n->name);
        if (n->type == XML_ELEMENT_NODE && name.size() >= 9 &&
            name.substr(name.size() - 9) == "_0040A730") {
            return n;
        }
    }
    return nullptr;
}

}  // namespace

struct PartsFileWriter::State {
    std::unique_ptr<PendingFile> file;
    std::unique_ptr<Output> out;
    std::string tail;  // what follows the content items, kept from the frame as it was
    bool tailKept = false;
};

PartsFileWriter::PartsFileWriter(const std::string& path) : state_(std::make_unique<State>()) {
    state_->file = std::make_unique<PendingFile>(path.c_str());
    if (state_->file->file() != nullptr) {
        state_->out = std::make_unique<Output>(state_->file->file());
    }
}

PartsFileWriter::~PartsFileWriter() = default;

bool PartsFileWriter::ok() const noexcept {
    return state_->out != nullptr;
}

namespace {

// The frame from the end of its content items on: the sequence's closing indentation and end
// tag, the root's elements after it, its end tag and what follows the root.
void writeFrameTail(Output& out, xmlNodePtr root, xmlNodePtr sequence) {
    if (sequence != nullptr) {
        if (xmlNodePtr last = sequence->last; last != nullptr && last->type == XML_TEXT_NODE) {
            writeTree(out, last);
        }
        out.put("</");
        out.put(view(sequence->name));
        out.put(">");
        for (xmlNodePtr n = sequence->next; n != nullptr; n = n->next) {
            writeTree(out, n);
        }
    }
    if (root != nullptr) {
        out.put("</");
        out.put(view(root->name));
        out.put(">\n");
        for (xmlNodePtr n = root->next; n != nullptr; n = n->next) {
            writeTree(out, n);
            out.put("\n");
        }
    }
}

}  // namespace

void PartsFileWriter::begin(xmlDocPtr frame) {
    if (!ok()) {
        return;
    }
    Output& out = *state_->out;
    xmlNodePtr root = xmlDocGetRootElement(frame);
    xmlNodePtr sequence = contentSequenceOf(frame);
    out.put(kDeclaration);
    for (xmlNodePtr n = frame->children; n != nullptr && n != root; n = n->next) {
        writeTree(out, n);
        out.put("\n");
    }
    if (root != nullptr) {
        startTagBody(out, root);
        out.put(">");
        for (xmlNodePtr n = root->children; n != nullptr && n != sequence; n = n->next) {
            writeTree(out, n);
        }
    }
    if (sequence != nullptr) {
        startTagBody(out, sequence);
        out.put(">");
    }
    // The frame may change once it is handed on (a transform strips its white space): what
    // comes after the items is taken now.
    char* text = nullptr;
    std::size_t size = 0;
    if (std::FILE* memory = ::open_memstream(&text, &size)) {
        {
            Output tail(memory);
            writeFrameTail(tail, root, sequence);
            (void)tail.finish();
        }
        std::fclose(memory);
        state_->tail.assign(text, size);
        state_->tailKept = true;
        std::free(text);
    }
}

void PartsFileWriter::add(xmlDocPtr items) {
    xmlNodePtr sequence = contentSequenceOf(items);
    if (!ok() || sequence == nullptr) {
        return;
    }
    // Every item with the indentation before it; the sequence's closing indentation comes
    // once, from the frame.
    xmlNodePtr last = sequence->last;
    xmlNodePtr end = last != nullptr && last->type == XML_TEXT_NODE ? last : nullptr;
    for (xmlNodePtr n = sequence->children; n != nullptr && n != end; n = n->next) {
        writeTree(*state_->out, n);
    }
}

bool PartsFileWriter::finish() {
    if (!ok() || !state_->tailKept) {
        return false;
    }
    state_->out->put(state_->tail);
    const bool written = state_->out->finish();
    return written && state_->file->commit();  // a failed write never reaches the target
}

bool writeReportFile(xmlDocPtr doc, const std::string& path) {
    return writeDocument(doc, path.c_str());
}

}  // namespace xmlconv
