// Test helpers for the shared corpus: the SR files it holds, and their conversion to XML
// reports with the toolkit, the converter and the bundled dictionary.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "dcm/dcm_api.h"
#include "render/xslt_render.h"

namespace tarvex::render::testing {

// <shared>/corpus/sr
[[nodiscard]] std::filesystem::path corpusSrFolder();

// File names of the corpus SRs, sorted; empty when the corpus is absent.
[[nodiscard]] std::vector<std::string> corpusSrFiles();

// Loads the bundled dictionary once per process; false when it does not load.
[[nodiscard]] bool loadBundledDictionary();

// Lookups that give the bundled dictionary's VRs and no names: every element comes out as
// "_" + tag.
int unnamedLookup(int group, int element, VRCode* vr, char* name);

// Reads dicom and converts it into xmlPath with lookup as the toolkit's callback. false when
// the toolkit does not read the file; a conversion that fails is a test failure.
[[nodiscard]] bool convertReport(const std::filesystem::path& dicom, const std::string& xmlPath,
                                 DCMLookupCallback lookup);

// Limits for rendering corpus reports in tests: the defaults, with time enough for the largest
// dose report in a sanitizer build on a busy machine (these tests check content, not speed).
[[nodiscard]] RenderLimits corpusRenderLimits();

// gtest parameter name of a file name: letters and digits kept, everything else "_".
[[nodiscard]] std::string testNameOf(const std::string& fileName);

}  // namespace tarvex::render::testing
