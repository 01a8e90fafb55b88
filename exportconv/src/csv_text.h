// CSV as RFC 4180 has it, with the guard spreadsheets need: a cell that would
// be read as a formula starts with an apostrophe instead.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace exportconv {

// One cell: an apostrophe in front when it begins with "=", "+", "-", "@", a
// tab or a CR and is not a decimal number as a whole; then in double quotes,
// with its quotes doubled, when it holds a comma, a quote, a CR or a LF.
void appendCsvCell(std::string& out, std::string_view text);

// The cells separated by commas, then CRLF.
void appendCsvRow(std::string& out, std::span<const std::string_view> cells);

}  // namespace exportconv
