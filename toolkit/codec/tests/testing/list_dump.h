// The canonical text of a decoded element list, as make_corpus_expectations.py writes it from
// DCMTK's dump: one line per element, item and sequence, with depth, tag, length and a hash of
// the value bytes without trailing NUL and space padding. Group lengths are left out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dcm/core/elem_list.h"

namespace codec_testing {

[[nodiscard]] uint64_t Fnv1a64(const uint8_t* data, std::size_t size,
                               uint64_t seed = 0xCBF29CE484222325ull);

// The lines of a list. The list is drained and refilled, so it ends as it was. With
// firstOfDuplicates, an element whose tag repeats at the same level is left out after its first
// occurrence, subtree and all (how DCMTK reads a data set that holds a tag twice).
[[nodiscard]] std::vector<std::string> DumpList(dcm::DCMElemList& list,
                                                bool firstOfDuplicates = false);

// FNV-1a 64 of the lines joined with newlines (a newline after the last), in hex.
[[nodiscard]] std::string DumpHash(const std::vector<std::string>& lines);

// Number of elements, items included, at every level.
[[nodiscard]] std::size_t CountNodes(dcm::DCMElemList& list);

}  // namespace codec_testing
