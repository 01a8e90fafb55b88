// The committed fixture files (made by make_fixtures.py) read with the toolkit, and a
// look at one attribute of a JSON text.
#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "dcm/dataset_view.h"
#include "dcm/dcm_api.h"

namespace exportconv::testing {

// One fixture read into an element list, seen through the toolkit's view.
class FixtureFile {
public:
    explicit FixtureFile(const std::string& name);
    ~FixtureFile();
    FixtureFile(const FixtureFile&) = delete;
    FixtureFile& operator=(const FixtureFile&) = delete;

    // Fails the test (and returns an empty view) when the file did not read.
    [[nodiscard]] const dcm::DataSetView& view() const { return m_view; }

private:
    DCMHandle m_list{DCM_KIND_NONE, nullptr};
    dcm::DataSetView m_view;
};

// Registers a lookup callback that knows no tag (explicit VR files need none).
void registerNoDictionary();

// The object written for key (e.g. "00091003") in a JSON text: from its "{" to the
// matching "}", or "" when the key is not there.
std::string attributeOf(std::string_view json, std::string_view key);

}  // namespace exportconv::testing
