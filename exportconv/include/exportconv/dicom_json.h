// A data set as the DICOM JSON Model: one object per data set, keyed by the
// tag as eight upper-case hex digits in ascending order, each attribute an
// object with "vr" and at most one of "Value", "InlineBinary" and
// "BulkDataURI".
//
// Values:
// - Texts are decoded to UTF-8 by the Specific Character Set in force (an item
//   may declare its own); trailing spaces are padding and go, and for AE, CS,
//   DS and IS leading spaces too. Multiple values are split at "\"; an empty
//   value among others is null.
// - PN values are objects with "Alphabetic", "Ideographic" and "Phonetic"
//   (empty groups left out, and the empty components at the end of a group
//   with their "^": "Doe^John^^" is "Doe^John").
// - DS and IS values are JSON numbers written with the digits of the file
//   ("+1.50" -> 1.50); a value that is no number stays a string.
// - FL, FD and the binary integers are JSON numbers (FL and FD as the shortest
//   decimal that reads back as the stored number; infinities and NaN as the
//   strings "Infinity", "-Infinity" and "NaN"); AT values are "GGGGEEEE".
// - OB, OD, OF, OL, OV, OW and UN (and elements with no known VR, written as
//   UN) are "InlineBinary" base64, multi-byte units in little-endian order
//   whatever the file's byte order; with a bulk-data store, values longer
//   than the threshold go there and are referenced by "BulkDataURI".
// - Encapsulated Pixel Data is written as OB holding the encapsulated value a
//   reader sees: each fragment (the Basic Offset Table first) as an item with
//   its (FFFE,E000) tag and 32-bit length, little endian, without the closing
//   delimiter. With a store it always goes there, whatever its size.
// - Sequences hold their items as objects; a sequence without items and an
//   element without a value have "vr" alone.
// Left out: group lengths, the file meta group (0002,xxxx), which describes
// the file rather than the data set, and an element whose tag repeats one
// already written (a JSON object cannot hold a key twice).
//
// The text is compact (no white space) and ends with a line feed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "dcm/dataset_view.h"
#include "exportconv/byte_sink.h"

namespace exportconv {

// Receives the values that are written as bulk data.
class BulkDataStore {
public:
    virtual ~BulkDataStore() = default;
    // Stores one value: write(sink) produces its bytes into the sink given.
    // Returns the URI that refers to it, or false with the reason in error.
    [[nodiscard]] virtual bool store(uint32_t tag, const std::function<bool(ByteSink&)>& write,
                                     std::string& uri, std::string& error) = 0;
};

struct JsonOptions {
    BulkDataStore* bulkData = nullptr;  // none: every value inline
    std::size_t bulkThreshold = 1024;   // values longer than this (bytes) go to the store
};

// Writes data as one JSON document into out. False with the reason in error
// when out or the bulk-data store fails; the output is then incomplete.
[[nodiscard]] bool writeDicomJson(const dcm::DataSetView& data, ByteSink& out,
                                  const JsonOptions& options, std::string& error);

}  // namespace exportconv
