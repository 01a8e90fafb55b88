#include <string>
#include <string_view>
#include <vector>

#include "dcm/codec/association.h"
#include "dcm/core/toolkit.h"
#include "fuzz_bodies.h"
#include "testing/write_comparison.h"

namespace tarvex::fuzz {

std::string WriteBack(dcm::DCMElemList& list) {
    static constexpr const char* kSyntaxes[] = {"1.2.840.10008.1.2", "1.2.840.10008.1.2.1",
                                                "1.2.840.10008.1.2.2"};
    dcm::DCMAssociation association;
    (void)association.SetDictionary(&dcm::toolkitDictionary(), false);
    for (const char* uid : kSyntaxes) {
        std::vector<uint8_t> bytes;
        const dcm::Status written = association.WriteMemory(list, uid, bytes);
        if (written == dcm::Status::TransferSyntaxError) {
            continue;  // encapsulated pixel data have no native form
        }
        if (written != dcm::Status::Success) {
            return std::string("writing in ") + uid + " failed";
        }
        std::unique_ptr<dcm::DCMElemList> reread = association.ReadMemory(bytes);
        if (!reread) {
            return std::string("what was written in ") + uid + " does not read back";
        }
        const bool explicitVR = std::string_view(uid) != kSyntaxes[0];
        dcm::testing::WriteComparison comparison(association, explicitVR);
        comparison.Compare(list, *reread);
        if (!comparison.problems.empty()) {
            return std::string("written in ") + uid +
                   ", read back differently: " + comparison.problems.front();
        }
    }
    return {};
}

}  // namespace tarvex::fuzz
