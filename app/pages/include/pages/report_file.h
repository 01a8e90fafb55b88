// A DICOM file read with the toolkit for its report: the element list, and what the reader said.
// A file that ends early still gives the list of what was read; the report made from it says
// that it is incomplete.
#pragma once

#include <optional>
#include <string>

#include "dcm/dcm_api.h"

namespace tarvex::pages {

class ReportFile {
public:
    // Reads path. Needs a registered lookup callback.
    explicit ReportFile(const std::string& path);
    ~ReportFile();
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    // The list is there (the file was read whole, or as far as it goes).
    [[nodiscard]] bool ok() const { return m_list.object != nullptr; }
    // The list, owned by this object; only when ok().
    [[nodiscard]] DCMHandle* list() { return &m_list; }
    // Set when the file ends early: what the reader found, and where ("value of (0008,0104) at
    // byte 5012 runs past the end of the file (30 bytes declared, 21 left)"), possibly empty.
    [[nodiscard]] const std::optional<std::string>& incomplete() const { return m_incomplete; }
    // The viewer's message when the file could not be read, or ends early: "Read Dicom SR File
    // error - <status text>: <what the reader found>"; empty for a file read whole.
    [[nodiscard]] const std::string& message() const { return m_message; }

private:
    DCMHandle m_list{DCM_KIND_NONE, nullptr};
    std::optional<std::string> m_incomplete;
    std::string m_message;
};

}  // namespace tarvex::pages
