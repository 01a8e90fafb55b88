#include "dictdb/dcm_dict_fun.h"

#include <array>
#include <climits>
#include <cstdio>

#include "mdb_connection.h"
#include "text_util.h"

#include <unistd.h>

namespace tarvex::dictdb {

namespace {

std::unique_ptr<CDCMDictFun>& instance() {
    static std::unique_ptr<CDCMDictFun> dictionary;
    return dictionary;
}

// Value of a hex digit in either case, -1 for anything else.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

void copyResult(const RegDcmElemEntry* entry, std::string& name, std::string& vr, std::string& vm,
                std::string& status) {
    if (entry == nullptr) {
        name.clear();
        vr.clear();
        vm.clear();
        status.clear();
        return;
    }
    name = entry->Name;
    vr = entry->VR;
    vm = entry->VM;
    status = entry->Status;
}

}  // namespace

CDCMDictFun::CDCMDictFun() = default;

// The connection (if any) closes with its owner; the maps own their entries.
CDCMDictFun::~CDCMDictFun() = default;

void CDCMDictFun::CreateDictionary() {
    if (!instance()) {
        instance() = std::make_unique<CDCMDictFun>();
    }
}

CDCMDictFun* CDCMDictFun::GetDictionary() {
    return instance().get();
}

void CDCMDictFun::DestroyDictionary() {
    if (instance()) {
        instance()->ClearUIDMap();
        instance()->ClearDcmElemMap();
        instance().reset();
    }
}

int CDCMDictFun::LoadDictionary(std::string path) {
    if (path.empty()) {
        return 1;
    }
    if (path.front() != '/') {
        std::array<char, PATH_MAX> cwd{};
        if (::getcwd(cwd.data(), cwd.size()) != nullptr) {
            std::string joined(cwd.data());
            if (joined.empty() || joined.back() != '/') {
                joined += '/';
            }
            path = joined + path;
        }
    }
    m_strPath = std::move(path);

    if (text::endsWithIgnoringCase(m_strPath, ".txt")) {
        const int result = LoadTextDictionary();
        return result < 0 ? result : 1;
    }
    if (text::endsWithIgnoringCase(m_strPath, ".mdb")) {
        if (!OpenConnection()) {
            return 0;
        }
        const int result = LoadDatabaseDictionary();
        return result < 0 ? result : 1;
    }
    return 1;
}

int CDCMDictFun::SplitFields(std::string line, std::vector<std::string>& fields,
                             const std::string& separator) {
    if (separator.empty()) {
        return 0;
    }
    fields.clear();
    line += separator;
    std::size_t position = 0;
    for (std::size_t found = line.find(separator, position); found != std::string::npos;
         found = line.find(separator, position)) {
        fields.push_back(line.substr(position, found - position));
        position = found + separator.size();
    }
    return 1;
}

void CDCMDictFun::ClearUIDMap() {
    m_mapUID.clear();
}

void CDCMDictFun::ClearDcmElemMap() {
    m_mapDcmElem.clear();
    m_elemKeyOrder.clear();
    RebuildLookupIndex();
}

void CDCMDictFun::StoreUID(std::unique_ptr<RegUIDEntry> entry) {
    std::string key = entry->UIDValue;
    m_mapUID.insert_or_assign(std::move(key), std::move(entry));
}

void CDCMDictFun::StoreDcmElem(std::unique_ptr<RegDcmElemEntry> entry) {
    std::string key = entry->Group + entry->Element;
    auto [position, inserted] = m_mapDcmElem.try_emplace(key);
    position->second = std::move(entry);
    if (inserted) {
        m_elemKeyOrder.push_back(std::move(key));
    }
}

void CDCMDictFun::RebuildLookupIndex() {
    m_exactIndex.clear();
    m_wildcardRows.clear();
    m_compiledWildcards.clear();
    m_exactIndex.reserve(m_mapDcmElem.size());

    for (const std::string& key : m_elemKeyOrder) {
        const RegDcmElemEntry* entry = m_mapDcmElem.at(key).get();

        // Exact lookups build "%04X%04X": only a key of eight upper-case hex digits
        // can ever equal one.
        bool exactForm = key.size() == 8;
        std::uint32_t number = 0;
        for (std::size_t i = 0; exactForm && i < key.size(); ++i) {
            const char c = key[i];
            exactForm = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
            number = (number << 4) | static_cast<std::uint32_t>(hexValue(c) & 0xF);
        }
        if (exactForm) {
            m_exactIndex.emplace(number, entry);
        }

        if (entry->Wildcard == 0) {
            continue;
        }
        m_wildcardRows.push_back(entry);

        // A row matches a tag when each of its eight digits equals the tag's digit
        // (ignoring case) or is an x where the mask has a bit. Rows of another shape
        // can never match and are left out of the fast scan.
        if (entry->Group.size() != 4 || entry->Element.size() != 4) {
            continue;
        }
        const std::string digits = entry->Group + entry->Element;
        CompiledWildcard compiled{0, 0, entry};
        bool canMatch = true;
        for (std::size_t i = 0; canMatch && i < 8; ++i) {
            const bool variable = (entry->Wildcard & (0x80U >> i)) != 0;
            const unsigned shift = static_cast<unsigned>(28 - 4 * i);
            if (variable) {
                canMatch = digits[i] == 'x' || digits[i] == 'X';
            } else {
                const int value = hexValue(digits[i]);
                canMatch = value >= 0;
                compiled.mask |= 0xFU << shift;
                compiled.value |= static_cast<std::uint32_t>(value & 0xF) << shift;
            }
        }
        if (canMatch) {
            m_compiledWildcards.push_back(compiled);
        }
    }
}

const RegDcmElemEntry* CDCMDictFun::FindEntry(std::uint16_t group, std::uint16_t element) const {
    const std::uint32_t tag = (static_cast<std::uint32_t>(group) << 16) | element;
    if (const auto found = m_exactIndex.find(tag); found != m_exactIndex.end()) {
        return found->second;
    }
    for (const CompiledWildcard& row : m_compiledWildcards) {
        if ((tag & row.mask) == row.value) {
            return row.entry;
        }
    }
    return nullptr;
}

int CDCMDictFun::FindTag(std::uint16_t group, std::uint16_t element, std::string& name,
                         std::string& vr, std::string& vm, std::string& status) const {
    const RegDcmElemEntry* entry = FindEntry(group, element);
    copyResult(entry, name, vr, vm, status);
    return entry != nullptr ? 0 : 1;
}

int CDCMDictFun::FindWildcardTag(const std::string& group, const std::string& element,
                                 std::string& name, std::string& vr, std::string& vm,
                                 std::string& status) const {
    std::string maskedGroup;
    std::string maskedElement;
    for (const RegDcmElemEntry* entry : m_wildcardRows) {
        MaskTag(group, element, entry->Wildcard, maskedGroup, maskedElement);
        if (text::equalsIgnoringCase(entry->Group, maskedGroup) &&
            text::equalsIgnoringCase(entry->Element, maskedElement)) {
            copyResult(entry, name, vr, vm, status);
            return 0;
        }
    }
    copyResult(nullptr, name, vr, vm, status);
    return 1;
}

void CDCMDictFun::MaskTag(const std::string& group, const std::string& element, std::uint8_t mask,
                          std::string& maskedGroup, std::string& maskedElement) {
    const auto maskDigits = [mask](const std::string& digits, unsigned firstBit) {
        std::string masked;
        for (std::size_t i = 0; i < 4; ++i) {
            const bool variable = (mask & (firstBit >> i)) != 0;
            if (variable) {
                masked += 'x';
            } else if (i < digits.size()) {
                masked += digits[i];
            }
        }
        return masked;
    };
    maskedGroup = maskDigits(group, 0x80U);
    maskedElement = maskDigits(element, 0x08U);
}

const RegUIDEntry* CDCMDictFun::FindUID(std::string_view uid) const {
    const auto found = m_mapUID.find(std::string(uid));
    return found != m_mapUID.end() ? found->second.get() : nullptr;
}

}  // namespace tarvex::dictdb
