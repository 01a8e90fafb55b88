#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "dictdb/dcm_dict_fun.h"
#include "fuzz_bodies.h"
#include "fuzz_support.h"

namespace tarvex::fuzz {
namespace {

bool isUpperHex4(const std::string& text) {
    return text.size() == 4 && std::all_of(text.begin(), text.end(), [](char c) {
               return std::isdigit(static_cast<unsigned char>(c)) != 0 || (c >= 'A' && c <= 'F');
           });
}

}  // namespace

std::string TextDictionary(const uint8_t* data, size_t size) {
    silenceMessages();
    const std::string path = writeScratch("dictionary.txt", data, size);
    dictdb::CDCMDictFun dict;
    if (dict.LoadDictionary(path) != 1) {
        return "a readable text dictionary did not load";
    }
    // Every stored row must be found again by its own tag when written as upper-case hex.
    for (const auto& [key, entry] : dict.DcmElems()) {
        if (entry == nullptr) {
            return "a null row in the element map";
        }
        std::string name;
        std::string vr;
        std::string vm;
        std::string status;
        (void)dict.FindWildcardTag(entry->Group, entry->Element, name, vr, vm, status);
        if (entry->Wildcard == 0 && isUpperHex4(entry->Group) && isUpperHex4(entry->Element)) {
            const auto group = static_cast<uint16_t>(std::stoul(entry->Group, nullptr, 16));
            const auto element = static_cast<uint16_t>(std::stoul(entry->Element, nullptr, 16));
            if (dict.FindEntry(group, element) == nullptr) {
                return "a row stored under " + key + " is not found by its tag";
            }
        }
    }
    for (uint32_t tag : {0x00100010U, 0x60000010U, 0x7FE00010U, 0xFFFEE000U, 0x00000000U}) {
        std::string name;
        std::string vr;
        std::string vm;
        std::string status;
        const int result = dict.FindTag(static_cast<uint16_t>(tag >> 16),
                                        static_cast<uint16_t>(tag & 0xFFFF), name, vr, vm, status);
        const dictdb::RegDcmElemEntry* entry =
            dict.FindEntry(static_cast<uint16_t>(tag >> 16), static_cast<uint16_t>(tag & 0xFFFF));
        if ((result == 0) != (entry != nullptr)) {
            return "FindTag and FindEntry disagree";
        }
    }
    for (const auto& [uid, entry] : dict.UIDs()) {
        if (dict.FindUID(uid) != entry.get()) {
            return "a stored UID is not found again";
        }
    }
    // The first line through SplitFields with the loader's separator.
    const auto* text = reinterpret_cast<const char*>(data);
    const size_t lineEnd = std::find(text, text + size, '\n') - text;
    std::vector<std::string> fields;
    if (dictdb::CDCMDictFun::SplitFields(std::string(text, lineEnd), fields, ",\"") != 1 ||
        fields.empty()) {
        return "SplitFields with a separator gave no fields";
    }
    return {};
}

}  // namespace tarvex::fuzz
