// DCMTK's dsrdump as an oracle for tests: its listing of a report's content items (value type,
// concept name, and the text, code meaning or number), and the way to run it on a file with the
// fall-backs it needs for odd files. Header-only.
#pragma once

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace tarvex::testing {

// One content item line of dsrdump: <rel TYPE:(code,scheme,"name")=value>
struct OracleItem {
    std::string valueType;
    std::string conceptName;
    std::string value;  // text, code meaning or number; empty for other types
};

// The text between the first '"' after `from` and the '"' that closes it (dsrdump does not
// escape quotes; the closing one is followed by `closer`).
inline std::string quotedPart(const std::string& line, std::size_t from, const std::string& closer,
                       std::size_t* end) {
    const std::size_t open = line.find('"', from);
    if (open == std::string::npos) {
        return {};
    }
    std::size_t close = line.find('"', open + 1);
    while (close != std::string::npos && line.compare(close + 1, closer.size(), closer) != 0) {
        close = line.find('"', close + 1);
    }
    if (close == std::string::npos) {
        return {};
    }
    *end = close + 1;
    return line.substr(open + 1, close - open - 1);
}

inline std::vector<OracleItem> parseDump(const std::string& dump) {
    // Join continuation lines (text values with line breaks) to their item line.
    std::vector<std::string> records;
    std::size_t start = 0;
    while (start < dump.size()) {
        std::size_t end = dump.find('\n', start);
        if (end == std::string::npos) {
            end = dump.size();
        }
        const std::string line = dump.substr(start, end - start);
        const std::size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos && line[first] == '<') {
            records.push_back(line.substr(first));
        } else if (!records.empty() && records.back().back() != '>') {
            records.back() += "\n" + line;
        }
        start = end + 1;
    }
    std::vector<OracleItem> items;
    for (const std::string& record : records) {
        const std::size_t colon = record.find(":(");
        if (colon == std::string::npos) {
            continue;
        }
        const std::size_t space = record.rfind(' ', colon);
        const std::size_t typeStart = space == std::string::npos ? 1 : space + 1;
        OracleItem item;
        item.valueType = record.substr(typeStart, colon - typeStart);
        std::size_t end = 0;
        item.conceptName = quotedPart(record, colon, ")", &end);
        if (item.conceptName.empty() || end + 2 > record.size() || record[end + 1] != '=') {
            items.push_back(item);
            continue;
        }
        const std::size_t value = end + 2;
        if (item.valueType == "TEXT") {
            const std::size_t close = record.rfind("\">");
            if (record[value] == '"' && close != std::string::npos && close > value) {
                item.value = record.substr(value + 1, close - value - 1);
            }
        } else if (item.valueType == "NUM") {
            item.value = quotedPart(record, value, " ", &end);
        } else if (item.valueType == "CODE") {
            item.value = quotedPart(record, value, ")>", &end);
        }
        items.push_back(item);
    }
    return items;
}

inline bool isAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// dsrdump prints line breaks inside values as the two characters "\r" and "\n".
inline std::string unescapeLineBreaks(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'r' || text[i + 1] == 'n')) {
            out.push_back(' ');
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// What dsrdump listed for a file; status 0 when it read it. asciiOnly: it could not convert the
// character set to UTF-8, so only its ASCII values are the file's.
struct DsrdumpListing {
    int status = -1;
    bool asciiOnly = false;
    std::string dump;
    [[nodiscard]] bool missing() const { return status == 127 * 256 || (status != 0 && dump.empty()); }
};

inline std::pair<std::string, int> runDsrdump(const std::string& options,
                                              const std::filesystem::path& file) {
    // The path goes in single quotes; corpus names hold no quote.
    const std::string command =
        "dsrdump " + options + " '" + file.string() + "' 2>/dev/null";
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return {out, -1};
    }
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        out.append(buffer.data(), n);
    }
    return {out, ::pclose(pipe)};
}

// Runs dsrdump in UTF-8, then lenient about errors, then in the file's own bytes.
inline DsrdumpListing listWithDsrdump(const std::filesystem::path& file) {
    DsrdumpListing listing;
    std::tie(listing.dump, listing.status) = runDsrdump("+U8 +Pl -q", file);
    if (listing.status != 0) {
        std::tie(listing.dump, listing.status) = runDsrdump("+U8 +Pl -q -Er -Ev -Ec -Ee", file);
    }
    if (listing.status != 0) {
        std::tie(listing.dump, listing.status) = runDsrdump("+Pl -q -Er -Ev -Ec -Ee", file);
        listing.asciiOnly = true;
    }
    return listing;
}

}  // namespace tarvex::testing
