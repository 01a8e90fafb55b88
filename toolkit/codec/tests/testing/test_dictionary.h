// A lookup callback for tests, backed by the project's bundled tag dictionary (the public DICOM
// data dictionary), so implicit-VR data decode as the viewer decodes them.
#pragma once

#include <string>

namespace codec_testing {

// Registers the callback once per process; false (with a reason) when the dictionary file is
// missing.
[[nodiscard]] bool RegisterBundledDictionary(std::string* reason = nullptr);

// Folder of the shared corpus, or empty when the shared folder is absent (the caller skips). When
// the shared folder is there but its corpus is not, the running test fails.
[[nodiscard]] std::string CorpusDir();

}  // namespace codec_testing
