#include "dicomtext/markup.h"

namespace dicomtext {

void appendMarkupEscaped(std::string& out, std::string_view text, Apostrophe apostrophe) {
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                if (apostrophe == Apostrophe::Escaped) {
                    out += "&#39;";
                } else {
                    out += c;
                }
                break;
            default:
                out += c;
        }
    }
}

std::string markupEscaped(std::string_view text, Apostrophe apostrophe) {
    std::string out;
    out.reserve(text.size());
    appendMarkupEscaped(out, text, apostrophe);
    return out;
}

}  // namespace dicomtext
