// Lookup tables of the display pipeline: Modality and VOI LUTs (descriptor +
// data) and the three palettes of PALETTE COLOR images, plain or segmented.
//
// Every table is checked against its descriptor when it is read: a table with
// fewer entries than the descriptor says is refused with a message, never
// read past its end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data_set.h"

namespace tarvex::imaging {

struct Lut {
    int32_t firstMapped = 0;
    uint16_t bits = 16;  // bits per entry
    std::vector<uint16_t> entries;

    // The entry for an input value: inputs below the first mapped value take the first
    // entry, inputs past the last take the last.
    [[nodiscard]] uint16_t lookup(double input) const noexcept;
    [[nodiscard]] uint16_t lookup(int64_t input) const noexcept;
    // Largest output value the table can give: 2^bits - 1, or more when the data
    // holds values its descriptor does not account for.
    [[nodiscard]] uint32_t outputMax() const noexcept;
};

// A Modality or VOI LUT from an item holding (0028,3002) LUT Descriptor and
// (0028,3006) LUT Data. signedInput: the first mapped value may be negative.
[[nodiscard]] bool readLut(const DataSet& item, bool signedInput, Lut& lut, std::string& error);

// One palette of a PALETTE COLOR image: channel 0 red, 1 green, 2 blue; from
// (0028,1201..1203) or, when absent, the segmented (0028,1221..1223).
[[nodiscard]] bool readPalette(const DataSet& dataSet, int channel, Lut& lut, std::string& error);

// Expands segmented palette data (16-bit words) into exactly `entries` values.
[[nodiscard]] bool expandSegmented(const std::vector<uint16_t>& words, std::size_t entries,
                                   std::vector<uint16_t>& out, std::string& error);

}  // namespace tarvex::imaging
