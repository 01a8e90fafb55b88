// An element list read through the flat toolkit interface, destroyed with its owner; and the
// text of a toolkit status.
#pragma once

#include <string>

#include "dcm/core/status.h"
#include "dcm/dcm_api.h"

namespace tarvex::instances {

class ListHandle {
public:
    ListHandle() = default;
    ~ListHandle() {
        if (m_list.object != nullptr) {
            (void)DCM_DestroyElemList(&m_list);
        }
    }
    ListHandle(const ListHandle&) = delete;
    ListHandle& operator=(const ListHandle&) = delete;

    [[nodiscard]] DCMHandle* get() { return &m_list; }
    [[nodiscard]] const DCMHandle* get() const { return &m_list; }

private:
    DCMHandle m_list{DCM_KIND_NONE, nullptr};
};

// True when a read gave a list to look at: the whole file, or the part of a file that ends
// early (what lies before its end is as good as in a whole file).
inline bool readSomething(DCMStatus status, const ListHandle& list) {
    const auto read = static_cast<dcm::Status>(status);
    return (read == dcm::Status::Success || read == dcm::Status::FileIncomplete) &&
           list.get()->object != nullptr;
}

// "No DICOM file", or "status N" for a code without a text.
inline std::string statusText(DCMStatus status) {
    const char* text = nullptr;
    if (DCM_GetStatusText(status, &text) != 0 || text == nullptr) {
        return "status " + std::to_string(status);
    }
    return text;
}

}  // namespace tarvex::instances
