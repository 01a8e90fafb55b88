// The text dictionary: lines up to "[RegUID]" are ignored; then UID rows of four
// fields, a line "[RegDcmElem]", and element rows of six fields whose sixth one
// carries ",<mask>" after its closing quote. Fields are separated by a comma
// directly followed by a double quote, so names may hold ", ". Empty lines and
// lines starting with ";" are comments.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dictdb/dcm_dict_fun.h"
#include "text_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvex::dictdb {

namespace {

constexpr std::string_view kSeparator = ",\"";

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Reads the whole file; false when it cannot be opened or read, or is no regular file
// (a FIFO would block the open, a device like /dev/zero never ends).
bool readWholeFile(const std::string& path, std::string& content) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    std::unique_ptr<std::FILE, FileCloser> file;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        file.reset(::fdopen(fd, "rb"));
    }
    if (!file) {
        ::close(fd);
        return false;
    }
    content.clear();
    char buffer[1 << 16];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        content.append(buffer, count);
    }
    return std::ferror(file.get()) == 0;
}

// Splits as SplitFields does (separator appended to the line, fields end at each
// occurrence), into views of lineWithSeparator, which must already end with it.
void splitViews(std::string_view lineWithSeparator, std::vector<std::string_view>& fields) {
    fields.clear();
    std::size_t position = 0;
    for (std::size_t found = lineWithSeparator.find(kSeparator, position);
         found != std::string_view::npos; found = lineWithSeparator.find(kSeparator, position)) {
        fields.push_back(lineWithSeparator.substr(position, found - position));
        position = found + kSeparator.size();
    }
}

// The mask after the comma, read as atoi reads a number (leading white space and a
// sign allowed, stops at the first non-digit, 0 without digits), low eight bits kept.
std::uint8_t parseWildcard(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text::isWhiteSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10U + static_cast<std::uint32_t>(text[i] - '0');
    }
    if (negative) {
        value = 0U - value;
    }
    return static_cast<std::uint8_t>(value & 0xFFU);
}

// Physical lines of the file, each trimmed of white space.
class LineReader {
public:
    explicit LineReader(std::string_view content) : rest_(content) {}
    bool next(std::string_view& line) {
        if (done_) {
            return false;
        }
        const std::size_t end = rest_.find('\n');
        if (end == std::string_view::npos) {
            line = rest_;
            done_ = true;
            if (line.empty()) {
                return false;
            }
        } else {
            line = rest_.substr(0, end);
            rest_.remove_prefix(end + 1);
        }
        line = text::trimWhiteSpace(line);
        return true;
    }

private:
    std::string_view rest_;
    bool done_ = false;
};

bool isComment(std::string_view line) {
    return line.empty() || line.front() == ';';
}

std::size_t sizedFor(std::size_t lines) {
    return lines * 3 / 2;
}

}  // namespace

int CDCMDictFun::LoadTextDictionary() {
    ClearUIDMap();
    ClearDcmElemMap();

    std::string content;
    if (!readWholeFile(m_strPath, content)) {
        return -1;
    }

    LineReader reader(content);
    std::string_view line;
    bool inUIDs = false;
    while (reader.next(line)) {
        if (text::equalsIgnoringCase(line, "[RegUID]")) {
            inUIDs = true;
            break;
        }
    }
    if (!inUIDs) {
        return 0;
    }

    std::vector<std::string_view> uidLines;
    bool inElements = false;
    while (reader.next(line)) {
        if (isComment(line)) {
            continue;
        }
        if (text::equalsIgnoringCase(line, "[RegDcmElem]")) {
            inElements = true;
            break;
        }
        uidLines.push_back(line);
    }
    std::vector<std::string_view> elemLines;
    while (inElements && reader.next(line)) {
        if (!isComment(line)) {
            elemLines.push_back(line);
        }
    }

    std::string buffer;
    std::vector<std::string_view> fields;
    const auto split = [&](std::string_view row) {
        buffer.assign(row);
        buffer += kSeparator;
        splitViews(buffer, fields);
    };

    m_mapUID.reserve(sizedFor(uidLines.size()));
    for (const std::string_view row : uidLines) {
        split(row);
        if (fields.size() < 4) {
            continue;
        }
        auto entry = std::make_unique<RegUIDEntry>();
        entry->UIDValue = text::trimSpacesAndQuotes(fields[0]);
        entry->UIDName = text::trimSpacesAndQuotes(fields[1]);
        entry->UIDType = text::trimSpacesAndQuotes(fields[2]);
        entry->Part = text::trimSpacesAndQuotes(fields[3]);
        StoreUID(std::move(entry));
    }

    m_mapDcmElem.reserve(sizedFor(elemLines.size()));
    m_elemKeyOrder.reserve(elemLines.size());
    for (const std::string_view row : elemLines) {
        split(row);
        if (fields.size() < 6) {
            continue;
        }
        std::string_view status = fields[5];
        const std::size_t comma = status.find(',');
        if (comma == std::string_view::npos) {
            continue;
        }
        auto entry = std::make_unique<RegDcmElemEntry>();
        entry->Wildcard = parseWildcard(status.substr(comma + 1));
        status = status.substr(0, comma);
        entry->Group = text::trimSpacesAndQuotes(fields[0]);
        entry->Element = text::trimSpacesAndQuotes(fields[1]);
        entry->Name = text::trimSpacesAndQuotes(fields[2]);
        entry->VR = text::trimSpacesAndQuotes(fields[3]);
        entry->VM = text::trimSpacesAndQuotes(fields[4]);
        entry->Status = text::trimSpacesAndQuotes(status);
        StoreDcmElem(std::move(entry));
    }
    RebuildLookupIndex();
    return 0;
}

}  // namespace tarvex::dictdb
