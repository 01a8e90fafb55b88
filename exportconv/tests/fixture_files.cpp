/*
 * Loads named test fixtures from the source tree into toolkit element lists, and cuts single
 * attributes out of JSON text. FixtureFile's constructor calls readView, which installs the empty
 * dictionary callback before each read. A failed read fails the test and leaves an empty list, so
 * view() and the destructor still work. attributeOf finds a quoted key and copies its value by
 * counting brackets outside strings.
 */
#include "fixture_files.h"

namespace exportconv::testing {

namespace {

// The fixtures are explicit VR files: the dictionary is never asked for a VR.
int noDictionary(int, int, VRCode* vr, char* name) {
    *vr = 0;
    if (name != nullptr) {
        name[0] = '\0';
    }
    return 0;
}

dcm::DataSetView readView(const std::string& name, DCMHandle& list) {
    registerNoDictionary();
    const std::string path = std::string(TARVEX_SOURCE_DIR) + "/exportconv/tests/data/" + name;
    const DCMStatus status = DCM_ReadFile(path.c_str(), &list);
    EXPECT_EQ(status, 0) << "cannot read " << path;
    DCMHandle empty{DCM_KIND_NONE, nullptr};
    if (status == 0) {
        return *dcm::DataSetView::FromHandle(&list);
    }
    (void)DCM_CreateElemList(&empty);
    list = empty;
    return *dcm::DataSetView::FromHandle(&list);
}

}  // namespace

void registerNoDictionary() {
    (void)DCM_SetLookupCallback(noDictionary);
}

// m_list is declared before m_view, so it is already initialised when readView fills it.
FixtureFile::FixtureFile(const std::string& name) : m_view(readView(name, m_list)) {}

FixtureFile::~FixtureFile() {
    if (m_list.object != nullptr) {
        (void)DCM_DestroyElemList(&m_list);
    }
}

std::string attributeOf(std::string_view json, std::string_view key) {
    // Built with appends only: g++ 12 at -O3 flags "literal + string" with a false -Wrestrict.
    std::string needle(1, '"');
    needle.append(key);
    needle.append("\":");
    const std::size_t at = json.find(needle);
    if (at == std::string_view::npos) {
        return {};
    }
    const std::size_t open = at + needle.size();
    int depth = 0;
    bool inString = false;
    for (std::size_t i = open; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            // Skips the character after a backslash so an escaped quote does not end the string.
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == '}' || c == ']') && --depth == 0) {
            return std::string(json.substr(open, i + 1 - open));
        }
    }
    return {};
}

}  // namespace exportconv::testing
