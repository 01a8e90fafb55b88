#include "appcore/ini_profile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "platform/file_system.h"
#include "platform/message_sink.h"

#include <sys/stat.h>

namespace tarvex::app {

namespace {

std::unique_ptr<CIniProfile> g_instance;

constexpr std::size_t kMaxValueLength = 10239;  // the reader's buffer holds 10240 with NUL

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trim(std::string_view text) {
    const char* space = " \t\r\n\f\v";
    std::size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos) {
        return {};
    }
    std::size_t last = text.find_last_not_of(space);
    return text.substr(first, last - first + 1);
}

std::string_view trimLeft(std::string_view text) {
    std::size_t first = text.find_first_not_of(" \t\r\n\f\v");
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

// Reads the file as lines without their line ends; false when it cannot be opened.
bool readLines(const std::string& path, std::vector<std::string>& lines) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(std::move(line));
    }
    return true;
}

// The section name of a header line ("[General]" -> "General"), or nullopt.
std::optional<std::string_view> sectionName(std::string_view line) {
    std::string_view text = trim(line);
    if (text.empty() || text.front() != '[') {
        return std::nullopt;
    }
    std::size_t close = text.find(']');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    return trim(text.substr(1, close - 1));
}

// The key of a "key=value" line (comments and lines without "=" have none).
std::optional<std::string_view> keyName(std::string_view line) {
    std::string_view text = trimLeft(line);
    if (text.empty() || text.front() == ';') {
        return std::nullopt;
    }
    std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    return trim(text.substr(0, equals));
}

struct Location {
    std::size_t sectionLine = 0;
    std::size_t sectionEnd = 0;  // first line after the section's last non-empty line
    std::optional<std::size_t> keyLine;
    bool sectionFound = false;
};

Location locate(const std::vector<std::string>& lines, std::string_view section,
                std::string_view key) {
    Location where;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto name = sectionName(lines[i]);
        if (!name || !equalsNoCase(*name, section)) {
            continue;
        }
        where.sectionFound = true;
        where.sectionLine = i;
        where.sectionEnd = i + 1;
        for (std::size_t j = i + 1; j < lines.size() && !sectionName(lines[j]); ++j) {
            if (!trim(lines[j]).empty()) {
                where.sectionEnd = j + 1;
            }
            auto found = keyName(lines[j]);
            if (found && !where.keyLine && equalsNoCase(*found, key)) {
                where.keyLine = j;
            }
        }
        break;  // the first section of that name is the one used
    }
    return where;
}

// False only when the path is known not to exist.
bool mayExist(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 || errno != ENOENT;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

std::string absoluteFolderOf(const std::string& path) {
    std::string full = path;
    if (full.empty() || full.front() != '/') {
        full = platform::currentFolder() + "/" + full;
    }
    return platform::folderOfPath(full);
}

}  // namespace

std::string defaultIniPathFor(const std::string& executablePath) {
    std::string folder = platform::folderOfPath(executablePath);
    std::string name = platform::fileNameOfPath(executablePath);
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        name.erase(dot);
    }
    return folder + name + ".Ini";
}

CIniProfile::CIniProfile(int mode, std::string iniPath)
    : m_nMode(mode), m_strIniPath(std::move(iniPath)) {
    if (m_nMode == 0) {
        // Relative settings travel with the INI file: a desktop launch makes the current
        // folder the user's home, which says nothing about where the dictionary lies.
        m_strBaseFolder = absoluteFolderOf(m_strIniPath);
    } else {
        m_strBaseFolder = platform::folderOfPath(platform::executablePath());
    }
}

CIniProfile::~CIniProfile() = default;

void CIniProfile::Acquire(int mode, const std::string& iniPath) {
    if (!g_instance) {
        std::string path =
            iniPath.empty() ? defaultIniPathFor(platform::executablePath()) : iniPath;
        if (!path.empty() && path.front() != '/') {
            path = platform::currentFolder() + "/" + path;
        }
        g_instance.reset(new CIniProfile(mode, std::move(path)));
    }
    ++g_instance->m_nRefCount;
}

CIniProfile* CIniProfile::Get() {
    return g_instance.get();
}

void CIniProfile::Release(int force) {
    if (!g_instance) {
        return;
    }
    if (force != 0) {
        g_instance->m_nRefCount = 0;
    }
    if (g_instance->m_nRefCount > 1) {
        --g_instance->m_nRefCount;
        return;
    }
    g_instance->Tidy();
    g_instance.reset();
}

int CIniProfile::Read(const std::string& section, const std::string& key,
                      std::string& value) const {
    value.clear();
    std::vector<std::string> lines;
    if (!readLines(m_strIniPath, lines)) {
        return 1;
    }
    Location where = locate(lines, section, key);
    if (!where.keyLine) {
        return 1;
    }
    const std::string& line = lines[*where.keyLine];
    std::string_view text = trim(std::string_view(line).substr(line.find('=') + 1));
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
        text.back() == text.front()) {
        text = text.substr(1, text.size() - 2);
    }
    value.assign(text.substr(0, std::min(text.size(), kMaxValueLength)));

    // Only the leading "./" marks a relative path: a "./" further in (as in "../") is
    // part of the path itself.
    if (value.size() >= 2 && value[0] == '.' && (value[1] == '/' || value[1] == '\\')) {
        std::string rest = value.substr(2);
        if (value[1] == '\\') {
            std::replace(rest.begin(), rest.end(), '\\', '/');
        }
        value = m_strBaseFolder + rest;
    }
    return 1;
}

int CIniProfile::Write(const std::string& section, const std::string& key,
                       const std::string& value) {
    // A line break would end the entry early and let the rest of the text stand as lines
    // of its own (another key, another section): such a write is refused.
    auto breaksLines = [](const std::string& text) {
        return text.find_first_of("\r\n") != std::string::npos;
    };
    if (breaksLines(section) || breaksLines(key) || breaksLines(value)) {
        if (m_bShowErrors != 0) {
            platform::showMessage("Write data ERROR to INI file:" + section + "," + key);
        }
        return 0;
    }
    std::string stored = value;
    if (!m_strBaseFolder.empty() && stored.size() >= m_strBaseFolder.size() &&
        stored.compare(0, m_strBaseFolder.size(), m_strBaseFolder) == 0) {
        stored = "./" + stored.substr(m_strBaseFolder.size());
    }

    std::vector<std::string> lines;
    // A missing file is created; one that exists but cannot be read is left alone, or the
    // write would replace it with this one key and every other setting would be lost.
    if (!readLines(m_strIniPath, lines) && mayExist(m_strIniPath)) {
        if (m_bShowErrors != 0) {
            platform::showMessage("Write data ERROR to INI file:" + section + "," + key);
        }
        return 0;
    }
    Location where = locate(lines, section, key);
    std::string entry = key + "=" + stored;
    if (where.keyLine) {
        lines[*where.keyLine] = entry;
    } else if (where.sectionFound) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(where.sectionEnd), entry);
    } else {
        lines.push_back("[" + section + "]");
        lines.push_back(entry);
    }

    std::string error;
    if (!platform::writeFileReplacing(m_strIniPath, joinLines(lines), error)) {
        if (m_bShowErrors != 0) {
            platform::showMessage("Write data ERROR to INI file:" + section + "," + key);
        }
        return 0;
    }
    return 1;
}

void CIniProfile::Tidy() const {
    std::vector<std::string> lines;
    if (!readLines(m_strIniPath, lines)) {
        return;
    }
    std::vector<std::string> tidy;
    std::size_t i = 0;
    for (; i < lines.size(); ++i) {
        std::string_view line = trimLeft(lines[i]);
        tidy.emplace_back(line);
        if (!line.empty() && line.front() == '[') {
            ++i;
            break;
        }
    }
    for (; i < lines.size(); ++i) {
        std::string_view line = trimLeft(lines[i]);
        if (!line.empty() && line.front() == '[' && !tidy.empty() && !tidy.back().empty()) {
            tidy.emplace_back();
        }
        tidy.emplace_back(line);
    }
    std::string tidied = joinLines(tidy);
    std::ifstream in(m_strIniPath, std::ios::binary);
    std::string current((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (tidied == current) {
        return;  // already tidy: an INI in a read-only folder stays quiet at every exit
    }
    std::string error;
    if (!platform::writeFileReplacing(m_strIniPath, tidied, error) && m_bShowErrors != 0) {
        platform::showMessage("Open file error:" + m_strIniPath + ".XXXXXX");
    }
}

}  // namespace tarvex::app
