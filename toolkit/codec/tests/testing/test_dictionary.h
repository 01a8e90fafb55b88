// A lookup callback for tests, backed by the project's bundled tag dictionary (the public DICOM
// data dictionary), so implicit-VR data decode as the viewer decodes them.
#pragma once

#include <string>

namespace codec_testing {

// Registers the callback once per process; false (with a reason) when the dictionary file is
// missing.
[[nodiscard]] bool RegisterBundledDictionary(std::string* reason = nullptr);

// Folder of the shared corpus, or empty when it is absent.
[[nodiscard]] std::string CorpusDir();

}  // namespace codec_testing
