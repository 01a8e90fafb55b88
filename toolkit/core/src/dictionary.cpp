// The toolkit dictionary: loading (text line forms and the binary image),
// sorting and search.
#include "dcm/core/dictionary.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "dcm/core/dcm_list.h"
#include "dcm/core/vr.h"

namespace dcm {
namespace {

constexpr size_t kLineBufferSize = 1020;  // 1019 characters per read
constexpr size_t kMaxNameLength = DCM_NAME_BUFFER_SIZE - 1;
constexpr char kBinaryMagic[] = "#!BinRTC";
constexpr size_t kBinaryHeaderSize = 1024;

struct FileCloser {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

uint32_t keyOf(uint16_t group, uint16_t element) noexcept {
    return (static_cast<uint32_t>(group) << 16) | element;
}

// Hexadecimal digit without a check: a-f and A-F are 10..15, anything else
// its code minus '0'.
uint32_t hexDigit(char c) noexcept {
    if (c >= 'a' && c <= 'f') {
        return static_cast<uint32_t>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<uint32_t>(c - 'A' + 10);
    }
    return static_cast<uint32_t>(c - '0');
}

uint16_t hexNumber(std::string_view digits) noexcept {
    uint32_t value = 0;
    for (char c : digits) {
        value = value * 16 + hexDigit(c);
    }
    return static_cast<uint16_t>(value);
}

bool isBraceSeparator(char c) noexcept {
    return c == ' ' || c == '"' || c == '\'' || c == ',';
}

// A brace-form number: "0x..." (at least 3 characters) is hexadecimal,
// anything else decimal as atoi reads it.
uint16_t braceNumber(std::string_view token) noexcept {
    if (token.size() >= 3 && (token[1] == 'x' || token[1] == 'X')) {
        return hexNumber(token.substr(2));
    }
    const std::string text(token);
    return static_cast<uint16_t>(std::strtol(text.c_str(), nullptr, 10));
}

// The line without its line end.
std::string_view trimLineEnd(const char* buffer) noexcept {
    std::string_view line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    return line;
}

// {group, element, "VR", "Name"} with any mix of separators between fields.
// A line that ends before the VR is ignored.
bool parseBraceLine(std::string_view line, bool keepNames, DCMDictEntry& entry) {
    size_t pos = 1;
    auto skipSeparators = [&] {
        while (pos < line.size() && isBraceSeparator(line[pos])) {
            ++pos;
        }
    };
    auto token = [&]() -> std::string_view {
        skipSeparators();
        const size_t start = pos;
        while (pos < line.size() && !isBraceSeparator(line[pos])) {
            ++pos;
        }
        return line.substr(start, pos - start);
    };
    const std::string_view group = token();
    const std::string_view element = token();
    const std::string_view vrToken = token();
    if (group.empty() || element.empty() || vrToken.empty()) {
        return false;
    }
    entry.group = braceNumber(group);
    entry.element = braceNumber(element);
    // A one-character VR takes the character after it, as the line stands.
    char second = '\0';
    if (vrToken.size() > 1) {
        second = vrToken[1];
    } else if (pos < line.size()) {
        second = line[pos];
    }
    entry.vr = DCMMakeVRCode(vrToken[0], second);
    entry.name.reset();

    skipSeparators();
    std::string name;
    while (pos < line.size() && line[pos] != '"') {
        if (line[pos] == '\\' && pos + 1 < line.size()) {
            ++pos;  // the next character is taken literally
        }
        name.push_back(line[pos]);
        ++pos;
    }
    // A name without its closing quote (an empty name's quotes are swallowed
    // by the separator skip) gives an entry without a name.
    const bool closed = pos < line.size();
    if (keepNames && closed && !name.empty()) {
        entry.name = std::move(name);
    }
    return true;
}

// (gggg,eeee) ... VR="xx" ... Keyword="Name"
bool parseParenLine(std::string_view line, bool keepNames, DCMDictEntry& entry) {
    if (line.size() < 5) {
        return false;
    }
    entry.group = hexNumber(line.substr(1, 4));
    size_t pos = 5;
    while (pos < line.size() && std::isxdigit(static_cast<unsigned char>(line[pos])) == 0) {
        ++pos;
    }
    if (line.size() - pos < 4) {
        return false;
    }
    entry.element = hexNumber(line.substr(pos, 4));
    pos += 4;

    constexpr std::string_view kVRMarker = "VR=\"";
    const size_t vrAt = line.find(kVRMarker, pos);
    if (vrAt == std::string_view::npos || line.size() - (vrAt + kVRMarker.size()) < 2) {
        return false;
    }
    pos = vrAt + kVRMarker.size();
    entry.vr = DCMMakeVRCode(line[pos], line[pos + 1]);
    entry.name.reset();
    if (keepNames) {
        constexpr std::string_view kKeywordMarker = "Keyword=\"";
        const size_t keyAt = line.find(kKeywordMarker, pos);
        if (keyAt != std::string_view::npos) {
            const size_t start = keyAt + kKeywordMarker.size();
            const size_t close = line.find('"', start);
            if (close != std::string_view::npos && close > start) {
                entry.name = std::string(line.substr(start, close - start));
            }
        }
    }
    return true;
}

uint32_t readLE32(const uint8_t* p) noexcept {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t readLE16(const uint8_t* p) noexcept {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Whether [offset, offset + length) lies inside a file of fileSize bytes.
bool blockInFile(uint64_t offset, uint64_t length, uint64_t fileSize) noexcept {
    return offset <= fileSize && length <= fileSize - offset;
}

bool readBlock(std::FILE* f, uint64_t offset, uint8_t* dest, size_t length) {
    if (length == 0) {
        return true;
    }
    if (std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0) {
        return false;
    }
    return std::fread(dest, 1, length, f) == length;
}

// Orders a table by key with the toolkit heap, so that equal keys come out in
// the order the heap gives them.
DCMDictTable sortedTable(std::vector<DCMDictEntry> entries) {
    struct Slot {
        uint32_t key;
        uint32_t index;
    };
    auto less = [](const Slot& a, const Slot& b) { return a.key < b.key; };
    DCMList<Slot> heap;
    heap.Reserve(static_cast<uint32_t>(entries.size()));
    for (uint32_t i = 0; i < entries.size(); ++i) {
        heap.HeapPush(Slot{keyOf(entries[i].group, entries[i].element), i}, less);
    }
    DCMDictTable table;
    table.keys.reserve(entries.size());
    table.entries.reserve(entries.size());
    while (!heap.Empty()) {
        const Slot slot = heap.HeapPop(less);
        table.keys.push_back(slot.key);
        table.entries.push_back(std::move(entries[slot.index]));
    }
    return table;
}

}  // namespace

DCMDict::DCMDict(bool keepNames, const char* path) : keepNames_(keepNames) {
    if (path != nullptr) {
        try {
            (void)Load(path);
        } catch (const std::bad_alloc&) {
            // Constructed without a table, as with a file that cannot be read.
        }
    }
}

bool DCMDict::Load(const char* path) {
    if (path == nullptr) {
        return false;
    }
    FilePtr file(std::fopen(path, "r"));
    if (!file) {
        return false;
    }
    char buffer[kLineBufferSize];
    std::vector<DCMDictEntry> entries;
    bool first = true;
    while (std::fgets(buffer, sizeof buffer, file.get()) != nullptr) {
        if (first && std::strncmp(buffer, kBinaryMagic, 8) == 0) {
            file.reset();
            return LoadBinary(path);
        }
        first = false;
        const std::string_view line = trimLineEnd(buffer);
        DCMDictEntry entry;
        bool parsed = false;
        if (!line.empty() && line[0] == '{') {
            parsed = parseBraceLine(line, keepNames_, entry);
        } else if (!line.empty() && line[0] == '(') {
            parsed = parseParenLine(line, keepNames_, entry);
        }
        if (parsed) {
            entries.push_back(std::move(entry));
        }
    }
    file.reset();
    if (entries.empty()) {
        return false;
    }
    table_ = sortedTable(std::move(entries));
    return true;
}

bool DCMDict::LoadBinary(const char* path) {
    if (path == nullptr) {
        return false;
    }
    FilePtr file(std::fopen(path, "rb"));
    if (!file) {
        return false;
    }
    std::FILE* f = file.get();
    if (std::fseek(f, 0, SEEK_END) != 0) {
        return false;
    }
    const long end = std::ftell(f);
    if (end < 0) {
        return false;
    }
    const auto fileSize = static_cast<uint64_t>(end);
    uint8_t header[kBinaryHeaderSize];
    if (fileSize < kBinaryHeaderSize || !readBlock(f, 0, header, sizeof header)) {
        return false;
    }
    const uint64_t count = readLE32(header + 12);
    const uint64_t keyOffset = readLE32(header + 16);
    const uint64_t keyLength = readLE32(header + 20);
    const uint64_t entryOffset = readLE32(header + 24);
    const uint64_t entryLength = readLE32(header + 28);
    const uint64_t nameOffset = readLE32(header + 32);
    const uint64_t nameLength = readLE32(header + 36);

    // Both blocks must really hold count keys and entries inside the file;
    // anything else is a damaged image and the old table stays.
    if (keyLength < count * 4 || entryLength < count * 12 ||
        !blockInFile(keyOffset, count * 4, fileSize) ||
        !blockInFile(entryOffset, count * 12, fileSize)) {
        return false;
    }
    const bool readNames = keepNames_ && nameOffset != 0;
    if (readNames && !blockInFile(nameOffset, nameLength, fileSize)) {
        return false;
    }

    std::vector<uint8_t> keyBytes(count * 4);
    std::vector<uint8_t> entryBytes(count * 12);
    if (!readBlock(f, keyOffset, keyBytes.data(), keyBytes.size()) ||
        !readBlock(f, entryOffset, entryBytes.data(), entryBytes.size())) {
        return false;
    }
    DCMDictTable table;
    table.keys.resize(count);
    table.entries.resize(count);
    for (size_t i = 0; i < count; ++i) {
        table.keys[i] = readLE32(&keyBytes[i * 4]);
        const uint8_t* raw = &entryBytes[i * 12];
        table.entries[i].group = readLE16(raw);
        table.entries[i].element = readLE16(raw + 2);
        table.entries[i].vr = static_cast<VRCode>(readLE32(raw + 4) & 0xFFFF);
    }
    if (readNames) {
        std::vector<uint8_t> names(nameLength);
        if (!readBlock(f, nameOffset, names.data(), names.size())) {
            return false;
        }
        // One NUL-terminated name per entry; a name that runs past the block
        // end is not taken, nor any after it.
        size_t pos = 0;
        for (size_t i = 0; i < count && pos < names.size(); ++i) {
            const auto* start = reinterpret_cast<const char*>(&names[pos]);
            const size_t length = strnlen(start, names.size() - pos);
            if (pos + length == names.size()) {
                break;
            }
            if (length > 0) {
                table.entries[i].name = std::string(start, length);
            }
            pos += length + 1;
        }
    }
    table_ = std::move(table);
    return true;
}

VRCode DCMDict::Lookup(uint16_t group, uint16_t element, char* name) const noexcept {
    if (name != nullptr) {
        name[0] = '\0';
    }
    if (!table_) {
        return 0;
    }
    const int64_t at = FindKey(keyOf(group, element));
    if (at < 0) {
        return vr::UN;
    }
    const DCMDictEntry& entry = table_->entries[static_cast<size_t>(at)];
    if (name != nullptr && entry.name) {
        const size_t length = std::min(entry.name->size(), kMaxNameLength);
        std::memcpy(name, entry.name->data(), length);
        name[length] = '\0';
    }
    return entry.vr;
}

bool DCMDict::SetElemVR(DCMElem& elem) const noexcept {
    elem.vr = Lookup(elem.group, elem.element, nullptr);
    return elem.vr != 0;
}

int64_t DCMDict::FindKey(uint32_t key) const noexcept {
    if (!table_ || table_->keys.empty()) {
        return -1;
    }
    const std::vector<uint32_t>& keys = table_->keys;
    const auto count = static_cast<int64_t>(keys.size());
    // Probe with a halving step, then walk to the key from where it stopped.
    int64_t p = count / 2;
    int64_t step = p - 1;
    for (;;) {
        if (keys[static_cast<size_t>(p)] == key) {
            return p;
        }
        p += keys[static_cast<size_t>(p)] > key ? -step : step;
        if (p >= count) {
            p = count - 1;
            break;
        }
        if (p <= 0) {
            p = 0;
            break;
        }
        if (step == 0) {
            break;
        }
        step /= 2;
    }
    if (keys[static_cast<size_t>(p)] == key) {
        return p;
    }
    if (keys[static_cast<size_t>(p)] < key) {
        for (; p < count; ++p) {
            if (keys[static_cast<size_t>(p)] == key) {
                return p;
            }
            if (keys[static_cast<size_t>(p)] > key) {
                return -1;
            }
        }
        return -1;
    }
    for (; p >= 0; --p) {
        if (keys[static_cast<size_t>(p)] == key) {
            return p;
        }
        if (keys[static_cast<size_t>(p)] < key) {
            return -1;
        }
    }
    return -1;
}

bool DCMDict::DestroyTable() noexcept {
    table_.reset();
    return true;
}

}  // namespace dcm
