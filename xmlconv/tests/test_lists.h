// Hand-made element lists for the converter tests, a small lookup table
// registered as the toolkit's callback, and helpers to convert and read back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dcm/core/elem_list.h"
#include "dcm/dcm_api.h"

namespace xmlconv::testing {

// One element: tag, VR ("" for none), value bytes; a sequence when
// isSequence, with its items.
struct Spec {
    uint32_t tag = 0;
    std::string vr;
    std::string bytes;
    bool isSequence = false;
    std::vector<std::vector<Spec>> items;
};

[[nodiscard]] Spec val(uint32_t tag, std::string vr, std::string bytes);
[[nodiscard]] Spec seq(uint32_t tag, std::vector<std::vector<Spec>> items);

[[nodiscard]] std::unique_ptr<dcm::DCMElemList> build(const std::vector<Spec>& specs);

// Registers the test dictionary as the lookup callback (process-wide).
void registerTestDictionary();
// Also answers from the bundled DICOM dictionary (data/dicom-dictionary.txt)
// for tags the test table does not hold.
void useBundledDictionary(bool on);

// Owns a list and lends it out as a handle.
class ListHandle {
public:
    explicit ListHandle(std::unique_ptr<dcm::DCMElemList> list);
    ~ListHandle();
    ListHandle(const ListHandle&) = delete;
    ListHandle& operator=(const ListHandle&) = delete;
    DCMHandle* get() { return &handle_; }

private:
    DCMHandle handle_{DCM_KIND_NONE, nullptr};
};

// The tags of a list in pop order, items after their sequence as
// "tag[item]/..." paths; the list is drained and filled again.
[[nodiscard]] std::vector<std::string> snapshot(DCMHandle* list);

[[nodiscard]] std::string readFile(const std::string& path);
// A fresh path in the test's temporary folder.
[[nodiscard]] std::string tempPath(const std::string& name);
// Removes the folder tempPath writes into.
void removeTempFiles();

}  // namespace xmlconv::testing
