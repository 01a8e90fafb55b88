#include <array>
#include <cstring>

#include "dcm/core/dictionary.h"
#include "dcm/dcm_api.h"
#include "fuzz_bodies.h"
#include "fuzz_support.h"

namespace tarvex::fuzz {
namespace {

constexpr char kBinaryMagic[] = "#!BinRTC";

std::string checkTable(const dcm::DCMDict& dict, bool sorted) {
    const dcm::DCMDictTable* table = dict.table();
    if (table == nullptr) {
        return {};
    }
    if (table->keys.size() != table->entries.size()) {
        return "key and entry counts differ";
    }
    std::array<char, DCM_NAME_BUFFER_SIZE + 1> name{};
    for (size_t i = 0; i < table->keys.size(); ++i) {
        const dcm::DCMDictEntry& entry = table->entries[i];
        name.back() = '\x7f';
        (void)dict.Lookup(entry.group, entry.element, name.data());
        if (name.back() != '\x7f' ||
            std::memchr(name.data(), '\0', DCM_NAME_BUFFER_SIZE) == nullptr) {
            return "a looked-up name ran past the caller's buffer";
        }
        if (!dict.keepNames() && entry.name) {
            return "an entry kept its name although names are not kept";
        }
        if (sorted) {
            if (i > 0 && table->keys[i - 1] > table->keys[i]) {
                return "the loaded table is not sorted";
            }
            const int64_t found = dict.FindKey(table->keys[i]);
            if (found < 0 || table->keys[static_cast<size_t>(found)] != table->keys[i]) {
                return "FindKey misses a key of the table";
            }
        }
    }
    return {};
}

}  // namespace

std::string ToolkitDictionary(const uint8_t* data, size_t size) {
    const std::string path = writeScratch("toolkit.dic", data, size);
    const bool binary = size >= 8 && std::memcmp(data, kBinaryMagic, 8) == 0;
    for (bool keepNames : {true, false}) {
        dcm::DCMDict dict(keepNames);
        const bool loaded = dict.Load(path.c_str());
        if (loaded != dict.loaded()) {
            return "Load's result disagrees with the table";
        }
        if (std::string problem = checkTable(dict, !binary); !problem.empty()) {
            return problem;
        }
        // A second load of the same file replaces the table or keeps it.
        (void)dict.Load(path.c_str());
        if (loaded && !dict.loaded()) {
            return "a second load of the same file dropped the table";
        }
        (void)dict.Lookup(0x0010, 0x0010, nullptr);
    }
    return {};
}

}  // namespace tarvex::fuzz
