/*
 * Writes CSV rows. A cell gets an apostrophe when it starts like a formula but is not a decimal
 * number. It gets double quotes when it holds a comma, a quote or a line break. Each row ends in
 * CRLF.
 */
#include "csv_text.h"

#include "json_text.h"

namespace exportconv {

namespace {

bool startsLikeFormula(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    switch (text.front()) {
        case '=':
        case '+':
        case '-':
        case '@':
        case '\t':
        case '\r':
            return true;
        default:
            return false;
    }
}

}  // namespace

void appendCsvCell(std::string& out, std::string_view text) {
    // Numbers such as "-1.5" or "+3" keep their sign and stay numbers in a spreadsheet.
    const bool guard = startsLikeFormula(text) && !isDecimalNumber(text);
    const bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos;
    if (quote) {
        out += '"';
    }
    if (guard) {
        out += '\'';
    }
    // With quoting on, each quote is copied through itself and then written once more, so a"b
    // becomes "a""b" inside the outer quotes.
    for (std::size_t at = 0;;) {
        const std::size_t q = quote ? text.find('"', at) : std::string_view::npos;
        out.append(text.substr(at, q == std::string_view::npos ? q : q + 1 - at));
        if (q == std::string_view::npos) {
            break;
        }
        out += '"';
        at = q + 1;
    }
    if (quote) {
        out += '"';
    }
}

void appendCsvRow(std::string& out, std::span<const std::string_view> cells) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        appendCsvCell(out, cells[i]);
    }
    out += "\r\n";
}

}  // namespace exportconv
