#include "testing/test_dictionary.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "dcm/dcm_api.h"
#include "testsupport/shared_dir.h"

namespace codec_testing {
namespace {

struct MaskedEntry {
    std::string group;  // four characters, 'x' matches any hex digit
    std::string element;
    VRCode vr;
};

struct Dictionary {
    std::unordered_map<uint32_t, VRCode> exact;
    std::vector<MaskedEntry> masked;
};

Dictionary& TheDictionary() {
    static Dictionary d;
    return d;
}

bool Matches(const std::string& pattern, unsigned value) {
    static const char* kHex = "0123456789abcdef";
    for (int i = 0; i < 4; ++i) {
        const char p = static_cast<char>(std::tolower(static_cast<unsigned char>(pattern[i])));
        const char v = kHex[(value >> (12 - 4 * i)) & 0xF];
        if (p != 'x' && p != v) {
            return false;
        }
    }
    return true;
}

int Lookup(int group, int element, VRCode* vr, char* name) {
    if (name != nullptr) {
        name[0] = '\0';
    }
    const auto g = static_cast<unsigned>(group) & 0xFFFF;
    const auto e = static_cast<unsigned>(element) & 0xFFFF;
    const Dictionary& d = TheDictionary();
    if (auto it = d.exact.find((g << 16) | e); it != d.exact.end()) {
        *vr = it->second;
        return 1;
    }
    for (const MaskedEntry& m : d.masked) {
        if (Matches(m.group, g) && Matches(m.element, e)) {
            *vr = m.vr;
            return 1;
        }
    }
    *vr = static_cast<VRCode>(('U' << 8) | 'N');
    return 0;
}

// Splits one line of the form "gggg","eeee","name","VR",... into its quoted fields.
std::vector<std::string> QuotedFields(const std::string& line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while ((i = line.find('"', i)) != std::string::npos) {
        const std::size_t end = line.find('"', i + 1);
        if (end == std::string::npos) {
            break;
        }
        out.push_back(line.substr(i + 1, end - i - 1));
        i = end + 1;
    }
    return out;
}

}  // namespace

bool RegisterBundledDictionary(std::string* reason) {
    static bool done = false;
    if (done) {
        // Other tests in the process may have registered their own callback since.
        return DCM_SetLookupCallback(&Lookup) == 0;
    }
    const std::filesystem::path path =
        std::filesystem::path(TARVEX_SOURCE_DIR) / "data" / "dicom-dictionary.txt";
    std::ifstream in(path);
    if (!in) {
        if (reason != nullptr) {
            *reason = "bundled dictionary missing: " + path.string();
        }
        return false;
    }
    Dictionary& d = TheDictionary();
    std::string line;
    bool inElements = false;
    while (std::getline(in, line)) {
        if (line.rfind('[', 0) == 0) {
            inElements = line.rfind("[RegDcmElem]", 0) == 0;
            continue;
        }
        if (!inElements) {
            continue;
        }
        const auto f = QuotedFields(line);
        if (f.size() < 4 || f[0].size() != 4 || f[1].size() != 4 || f[3].size() < 2) {
            continue;
        }
        const VRCode vr = static_cast<VRCode>((static_cast<unsigned char>(f[3][0]) << 8) |
                                              static_cast<unsigned char>(f[3][1]));
        if (f[0].find_first_of("xX") != std::string::npos ||
            f[1].find_first_of("xX") != std::string::npos) {
            d.masked.push_back({f[0], f[1], vr});
        } else {
            const auto key = static_cast<uint32_t>(std::stoul(f[0] + f[1], nullptr, 16));
            d.exact.emplace(key, vr);
        }
    }
    if (DCM_SetLookupCallback(&Lookup) != 0) {
        if (reason != nullptr) {
            *reason = "DCM_SetLookupCallback refused the callback";
        }
        return false;
    }
    done = true;
    return true;
}

std::string CorpusDir() {
    return tarvex::testing::sharedOrFail("corpus").string();
}

}  // namespace codec_testing
