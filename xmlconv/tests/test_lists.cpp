/*
 * Gives the converter tests their fixtures. Spec trees become element lists, and ListHandle wraps
 * a list as a toolkit handle and destroys it. A lookup callback answers from a fixed tag table
 * first, and, only while useBundledDictionary is on, from the [RegDcmElem] rows of the bundled
 * dictionary file. snapshot records each element's tag and object address, and tempPath hands out
 * paths in one scratch folder that lasts until removeTempFiles. registerTestDictionary must run
 * before lists are converted, so that tags get names and VRs.
 */
#include "test_lists.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

#include "dcm/core/elem.h"
#include "testsupport/scratch_dir.h"

#include <unistd.h>

namespace xmlconv::testing {

// A plain value: raw bytes as given, with no items.
Spec val(uint32_t tag, std::string vr, std::string bytes) {
    return Spec{tag, std::move(vr), std::move(bytes), false, {}};
}

// A sequence with no value bytes; each inner vector becomes one item.
Spec seq(uint32_t tag, std::vector<std::vector<Spec>> items) {
    return Spec{tag, "SQ", {}, true, std::move(items)};
}

// Builds the list recursively, with each item's specs becoming a nested list added right after its
// sequence element is pushed.
std::unique_ptr<dcm::DCMElemList> build(const std::vector<Spec>& specs) {
    auto list = std::make_unique<dcm::DCMElemList>();
    for (const Spec& s : specs) {
        // The tag splits into group (high 16 bits) and element (low 16): 0x0040A730 gives group
        // 0x0040 and element 0xA730.
        auto elem = std::make_unique<dcm::DCMElem>(static_cast<uint16_t>(s.tag >> 16),
                                                   static_cast<uint16_t>(s.tag & 0xFFFF),
                                                   static_cast<uint32_t>(s.bytes.size()), true);
        // The copy is skipped for empty bytes, so an empty value has nothing written into it.
        if (!s.bytes.empty()) {
            std::memcpy(elem->value(), s.bytes.data(), s.bytes.size());
        }
        // A two-character VR packs with the first character in the high byte, so "CS" becomes
        // 0x4353; any other length gives 0.
        elem->vr = s.vr.size() == 2 ? static_cast<VRCode>((s.vr[0] << 8) | s.vr[1]) : 0;
        if (s.isSequence) {
            elem->ensureItems();
        }
        EXPECT_TRUE(list->Push(elem));
        for (const auto& item : s.items) {
            auto itemList = build(item);
            EXPECT_TRUE(list->AddItem(itemList));
        }
    }
    return list;
}

namespace {

// One fixed dictionary row, with its VR as two characters.
struct Entry {
    const char* name;
    const char* vr;
};

// Fixed answers, always tried before the bundled dictionary, so these rows win over the file for
// the same tag.
const std::map<uint32_t, Entry>& table() {
    static const std::map<uint32_t, Entry> t = {
        {0x00020010, {"Transfer Syntax UID", "UI"}},
        {0x00020001, {"File Meta Information Version", "OB"}},
        {0x00080005, {"Specific Character Set", "CS"}},
        {0x00080016, {"SOP Class UID", "UI"}},
        {0x00080060, {"Modality", "CS"}},
        {0x00080090, {"Referring Physician's Name", "PN"}},
        {0x00081030, {"Study Description", "LO"}},
        {0x00100010, {"Patient's Name", "PN"}},
        {0x00101010, {"Patient's Age", "AS"}},
        {0x00181060, {"Trigger Time", "DS"}},
        {0x00200013, {"Instance Number", "IS"}},
        {0x00280010, {"Rows", "US"}},
        {0x00281050, {"Window Center", "DS"}},
        {0x00209165, {"Dimension Index Pointer", "AT"}},
        {0x00189219, {"Tag Angle Second Axis", "SS"}},
        {0x00186020, {"Reference Pixel X0", "SL"}},
        {0x00081160, {"Referenced Frame Number", "IS"}},
        {0x00091001, {"3D Rendering, Type(s)/Mode", "LO"}},
        {0x0040A010, {"Relationship Type", "CS"}},
        {0x0040A040, {"Value Type", "CS"}},
        {0x0040A160, {"Text Value", "UT"}},
        {0x0040A30A, {"Numeric Value", "DS"}},
        {0x0040A730, {"Content Sequence", "SQ"}},
        {0x0040A043, {"Concept Name Code Sequence", "SQ"}},
        {0x0040A161, {"Floating Point Value", "FD"}},
        {0x00189087, {"Diffusion b-value", "FD"}},
        {0x00660016, {"Point Coordinates Data", "OF"}},
        {0x00283006, {"LUT Data", "US"}},
        {0x00181310, {"Acquisition Matrix", "US"}},
        {0x00540081, {"Number of Slices", "US"}},
        {0x00080012, {"Instance Creation Date", "DA"}},
        {0x00080013, {"Instance Creation Time", "TM"}},
        {0x0008002A, {"Acquisition DateTime", "DT"}},
        {0x00080070, {"Manufacturer", "LO"}},
        {0x00081090, {"Manufacturer's Model Name", "LO"}},
        {0x00081010, {"Station Name", "SH"}},
        {0x00084000, {"Identifying Comments", "LT"}},
        {0x00324000, {"Study Comments", "LT"}},
        {0x00400280, {"Comments on the Performed Procedure Step", "ST"}},
        {0x00020016, {"Source Application Entity Title", "AE"}},
        {0x00082111, {"Derivation Description", "ST"}},
        {0x00189004, {"Content Qualification", "CS"}},
        {0x00140001, {"Temperature", "FL"}},
        {0x00720026, {"Selector Attribute", "AT"}},
        {0x00280100, {"Bits Allocated", "US"}},
        {0x00181320, {"B1rms", "FL"}},
        {0x00209128, {"Temporal Position Index", "UL"}},
        {0x7FE00010, {"Pixel Data", "OW"}},
        {0x00420011, {"Encapsulated Document", "OB"}},
        {0x00290010, {"", "LO"}},
        {0x00189601, {"Diffusion b-matrix Sequence", "SQ"}},
        {0x00400A03, {"Dummy, Unsupported", "XX"}},
        {0x00080119, {"Long Code Value", "UC"}},
        {0x0008010E, {"Coding Scheme URL", "UR"}},
        {0x00660022, {"Double Point Coordinates Data", "OD"}},
        {0x00660040, {"Long Primitive Point Index List", "OL"}},
        {0x7FE00001, {"Extended Offset Table", "OV"}},
        {0x00720082, {"Selector SV Value", "SV"}},
        {0x00720083, {"Selector UV Value", "UV"}},
    };
    return t;
}

// Read on every lookup; off by default and switched by useBundledDictionary.
bool g_useBundled = false;

struct BundledEntry {
    std::string name;
    VRCode vr = 0;
};

// The [RegDcmElem] rows of the bundled dictionary: "gggg","eeee","name","VR",...
const std::map<uint32_t, BundledEntry>& bundled() {
    // Parsed once on first use. A missing or unreadable file yields an empty map, so lookups then
    // fall back to "not found".
    static const std::map<uint32_t, BundledEntry> entries = [] {
        std::map<uint32_t, BundledEntry> m;
        std::ifstream in(std::string(TARVEX_SOURCE_DIR) + "/data/dicom-dictionary.txt");
        std::string line;
        bool inElems = false;
        while (std::getline(in, line)) {
            // A line starting with '[' opens a section, and only rows under [RegDcmElem] are
            // parsed until the next section.
            if (!line.empty() && line[0] == '[') {
                inElems = line.rfind("[RegDcmElem]", 0) == 0;
                continue;
            }
            std::vector<std::string> fields;
            // Collects each quoted field in turn; an unclosed quote ends the fields of that line.
            for (std::size_t p = line.find('"'); inElems && p != std::string::npos;) {
                const std::size_t q = line.find('"', p + 1);
                if (q == std::string::npos) {
                    break;
                }
                fields.push_back(line.substr(p + 1, q - p - 1));
                p = line.find('"', q + 1);
            }
            // Rows with fewer than four fields, or a VR shorter than two characters, are skipped.
            if (fields.size() < 4 || fields[3].size() < 2) {
                continue;
            }
            char* end1 = nullptr;
            char* end2 = nullptr;
            const unsigned long g = std::strtoul(fields[0].c_str(), &end1, 16);
            const unsigned long e = std::strtoul(fields[1].c_str(), &end2, 16);
            // Both fields must be read in full as hex.
            if (*end1 != '\0' || *end2 != '\0') {
                continue;  // repeating groups such as 60xx
            }
            // A later row for the same tag overwrites an earlier one.
            m[static_cast<uint32_t>((g << 16) | e)] =
                BundledEntry{fields[2], static_cast<VRCode>((fields[3][0] << 8) | fields[3][1])};
        }
        return m;
    }();
    return entries;
}

// Builds the tag from the low 16 bits of group and element, and tries the fixed table first, then
// the bundled rows if they are on. It returns 1 with the VR and name when found, and 0 with the VR
// set to 0 otherwise. The name is copied only when a buffer is given, and cut to
// DCM_NAME_BUFFER_SIZE.
int testLookup(int group, int element, VRCode* vr, char* name) {
    const uint32_t tag =
        (static_cast<uint32_t>(group & 0xFFFF) << 16) | static_cast<uint32_t>(element & 0xFFFF);
    const auto it = table().find(tag);
    if (it == table().end()) {
        *vr = 0;
        if (g_useBundled) {
            const auto b = bundled().find(tag);
            if (b != bundled().end()) {
                *vr = b->second.vr;
                if (name != nullptr) {
                    std::snprintf(name, DCM_NAME_BUFFER_SIZE, "%s", b->second.name.c_str());
                }
                return 1;
            }
        }
        return 0;
    }
    *vr = static_cast<VRCode>((it->second.vr[0] << 8) | it->second.vr[1]);
    if (name != nullptr) {
        std::snprintf(name, DCM_NAME_BUFFER_SIZE, "%s", it->second.name);
    }
    return 1;
}

}  // namespace

void useBundledDictionary(bool on) {
    g_useBundled = on;
}

void registerTestDictionary() {
    // ASSERT_EQ in a void function returns from it alone, so a failed registration is reported but
    // the caller goes on.
    ASSERT_EQ(DCM_SetLookupCallback(&testLookup), 0);
}

// Takes the list out of its unique_ptr, so the handle owns it until the destructor.
ListHandle::ListHandle(std::unique_ptr<dcm::DCMElemList> list) {
    handle_.kind = DCM_KIND_ELEMLIST;
    handle_.object = list.release();
}

ListHandle::~ListHandle() {
    // An object of null means nothing to destroy.
    if (handle_.object != nullptr) {
        EXPECT_EQ(DCM_DestroyElemList(&handle_), 0);
    }
}

namespace {

// Pops every element first, then handles them in pop order, pushing each back after it is
// recorded. Sequence items are walked recursively with the prefix "tag[i]/", so nested elements
// are named by their path.
void snapshotInto(DCMHandle* list, const std::string& prefix, std::vector<std::string>& out) {
    std::vector<DCMHandle> popped;
    for (;;) {
        DCMHandle h{DCM_KIND_NONE, nullptr};
        if (DCM_PopElem(list, &h) != 0) {
            break;
        }
        popped.push_back(h);
    }
    for (DCMHandle& h : popped) {
        uint32_t tag = 0;
        EXPECT_EQ(DCM_GetElemTag(&h, &tag), 0);
        char hex[16];
        // The tag is written as eight uppercase hex digits, so 0x0040A730 gives "0040A730".
        std::snprintf(hex, sizeof hex, "%08X", tag);
        // Each element is named with its object address too, so that a copy
        // put back in place of the original would show.
        if ((tag & 0xFFFFu) == 0) {  // group lengths are made fresh on every drain
            // Group lengths are put back but not recorded, so their fresh objects do not change
            // the snapshot.
            EXPECT_EQ(DCM_PushElem(list, &h), 0);
            continue;
        }
        std::ostringstream name;
        name << prefix << hex << "@" << h.object;
        out.push_back(name.str());
        int isSq = 0;
        EXPECT_EQ(DCM_IsElemSQ(&h, &isSq), 0);
        if (isSq != 0) {
            uint32_t count = 0;
            EXPECT_EQ(DCM_GetSQCount(&h, &count), 0);
            for (uint32_t i = 0; i < count; ++i) {
                DCMHandle item{DCM_KIND_NONE, nullptr};
                ASSERT_EQ(DCM_GetSQItem(&h, i, &item), 0);
                snapshotInto(&item, prefix + hex + "[" + std::to_string(i) + "]/", out);
            }
        }
        EXPECT_EQ(DCM_PushElem(list, &h), 0);
    }
}

}  // namespace

// Two snapshots are equal only if the same element objects have the same tags at the same paths,
// in the same order.
std::vector<std::string> snapshot(DCMHandle* list) {
    std::vector<std::string> out;
    snapshotInto(list, "", out);
    return out;
}

std::string readFile(const std::string& path) {
    return tarvex::testing::slurp(path);
}

namespace {

// A fresh folder of its own, made on first use and removed by removeTempFiles.
std::unique_ptr<tarvex::testing::ScratchDir>& scratch() {
    // A function-local static, so every test in the binary shares one folder until it is reset.
    static std::unique_ptr<tarvex::testing::ScratchDir> folder;
    return folder;
}

}  // namespace

std::string tempPath(const std::string& name) {
    // Makes a new folder on first use and again after removeTempFiles; the same name gives the
    // same path within one folder.
    if (!scratch()) {
        scratch() = std::make_unique<tarvex::testing::ScratchDir>();
    }
    return scratch()->file(name);
}

void removeTempFiles() {
    scratch().reset();
}

}  // namespace xmlconv::testing
