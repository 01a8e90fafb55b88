// What stopped a decode: the status, the element or item being read, where it starts, the
// lengths involved and how deep it sits (sequence tags and item numbers).
//
// The decoder fills one for every failure and for data that end early. A file that ends early
// has the status FileIncomplete: what was read before the end is kept.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dcm/core/status.h"

namespace dcm {

enum class DecodeProblem : uint8_t {
    None,
    NoList,             // no element list to decode into
    CannotOpen,         // the file cannot be opened or read; note holds the reason
    TooShort,           // fewer bytes than the smallest DICOM file
    NoData,             // nothing to decode
    NoDataSet,          // file meta information and no data set after it
    HeaderCut,          // the data end inside an element or item header
    ValuePastEnd,       // a value's declared length runs past the end of what holds it
    ItemPastEnd,        // the same for an item
    SequencePastEnd,    // the same for a defined-length sequence
    Unterminated,       // the data end inside an undefined-length sequence or item
    FragmentsUnended,   // encapsulated pixel data end before their sequence delimitation
    UndefinedFragment,  // a fragment of encapsulated pixel data without a defined length
    NotAnItem,          // a tag of group FFFE that is neither an item nor a delimiter
    UnknownTransferSyntax,  // note holds the UID
    TooDeep,            // sequences nest deeper than the decoder follows
    InflateCorrupt,     // the deflated data set is not valid deflate data; note: zlib's text
    InflateTooLarge,    // the deflated data set inflates past the limit; declared: the limit
    DeflateCut,         // the compressed bytes end before the deflated data set does
    OutOfMemory,
    ListRefused,        // the element list refused an element
};

// What holds the bytes that ran out.
enum class DecodeContainer : uint8_t { File, InflatedDataSet, Item, Sequence, Data };

struct DecodePathStep {
    uint32_t tag = 0;   // the sequence (or pixel data) element
    uint32_t item = 0;  // 1 for its first item, 0 outside its items
};

struct DecodeError {
    Status status = Status::Success;
    DecodeProblem problem = DecodeProblem::None;
    DecodeContainer container = DecodeContainer::File;
    bool hasTag = false;
    uint32_t tag = 0;        // group in the high half
    uint64_t offset = 0;     // where the element, item or header starts
    bool inflated = false;   // offset counts bytes of the inflated data set
    uint64_t declared = 0;   // a declared length (or, for a header, the header size)
    uint64_t available = 0;  // the bytes that were left for it
    std::vector<DecodePathStep> path;
    std::string note;

    [[nodiscard]] bool incomplete() const noexcept { return status == Status::FileIncomplete; }
    [[nodiscard]] bool failed() const noexcept { return status != Status::Success; }
};

// The detail as one line, without the status text: "value of (0008,0104) at byte 5012 runs past
// the end of the file (30 bytes declared, 21 left) in (0040,A730) item 2". Empty for no problem.
[[nodiscard]] std::string DescribeDecodeError(const DecodeError& error);

}  // namespace dcm
