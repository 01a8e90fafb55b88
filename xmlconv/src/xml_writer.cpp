#include "xml_writer.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace xmlconv {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};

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

std::string_view view(const xmlChar* s) {
    return s == nullptr ? std::string_view{} : std::string_view(reinterpret_cast<const char*>(s));
}

void openTag(Output& out, xmlNodePtr node) {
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

}  // namespace

bool writeDocument(xmlDocPtr doc, const char* path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "wb"));
    if (!file) {
        return false;
    }
    bool ok = true;
    {
        Output out(file.get());
        out.put("<?xml version=\"1.0\"?>\n");
        for (xmlNodePtr n = doc->children; n != nullptr; n = n->next) {
            writeTree(out, n);
            out.put("\n");
        }
        ok = out.finish();
    }
    return std::fclose(file.release()) == 0 && ok;
}

}  // namespace xmlconv
