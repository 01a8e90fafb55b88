/*
 * Reads DICOM Modality and VOI LUTs and the palettes of PALETTE COLOR images into Lut, and maps
 * input values through them. readLut and readPalette both first parse a three-value descriptor:
 * the entry count, the first mapped input and the bits per entry. They copy its first mapped value
 * and bit depth into the Lut, then fill the entries, through readEntries for plain table data or
 * expandSegmented for segmented palette data. Lut::lookup subtracts the first mapped value and
 * clamps the result to the table, and outputMax widens the declared range to cover the largest
 * stored entry.
 */
#include "lut.h"

#include <algorithm>
#include <cmath>

#include "byte_order.h"
#include "dcm/core/vr.h"

namespace tarvex::imaging {

namespace {

constexpr uint32_t kLutDescriptor = tagOf(0x0028, 0x3002);
constexpr uint32_t kLutData = tagOf(0x0028, 0x3006);
// Indexed by channel, so readPalette takes channels 0..2 only.
constexpr const char* kChannelNames[3] = {"red", "green", "blue"};

// The three descriptor values in decoded form: entries is the real count and firstMapped the
// signed or unsigned first input.
struct Descriptor {
    std::size_t entries = 0;
    int32_t firstMapped = 0;
    uint16_t bits = 0;
};

// Reads values 0, 1 and 2 of the descriptor element; any of them missing fails the read with a
// message naming `what`.
bool readDescriptor(const DataSet& dataSet, uint32_t tag, bool signedInput, const char* what,
                    Descriptor& descriptor, std::string& error) {
    std::optional<Element> elem = dataSet.find(tag);
    std::optional<uint16_t> entries = dataSet.uint16(tag, 0);
    std::optional<uint16_t> first = dataSet.uint16(tag, 1);
    std::optional<uint16_t> bits = dataSet.uint16(tag, 2);
    if (!elem || !entries || !first || !bits) {
        error = std::string("the ") + what + " descriptor is missing or has fewer than 3 values";
        return false;
    }
    // A stored count of 0 stands for 65536 entries, which a 16-bit value cannot hold.
    descriptor.entries = *entries == 0 ? 65536 : *entries;
    // The first mapped value is US or SS: signed where the input can be negative.
    const bool negative = elem->vr() == dcm::vr::SS || (signedInput && *first >= 0x8000);
    // Example with signedInput: a stored 0xFFF0 (65520) becomes 65520 - 65536 = -16.
    descriptor.firstMapped = negative ? static_cast<int32_t>(*first) - 65536 : *first;
    descriptor.bits = *bits;
    // Entries must be 1 to 16 bits wide, since they are held in uint16_t.
    if (descriptor.bits < 1 || descriptor.bits > 16) {
        error = std::string("the ") + what + " descriptor gives " + std::to_string(*bits) +
                " bits per entry";
        return false;
    }
    return true;
}

// The 16-bit words of a data element in the data set's byte order.
std::vector<uint16_t> wordsOf(const Element& elem) {
    std::span<const uint8_t> bytes = elem.bytes();
    // An odd trailing byte is dropped by the division.
    std::vector<uint16_t> words(bytes.size() / 2);
    for (std::size_t i = 0; i < words.size(); ++i) {
        words[i] = load16(bytes.data() + 2 * i, elem.bigEndian());
    }
    return words;
}

// Table data of `entries` entries: 16-bit words, or for 8-bit entries either one byte
// each or one per word.
bool readEntries(const Element& data, const Descriptor& descriptor, const char* what, Lut& lut,
                 std::string& error) {
    std::span<const uint8_t> bytes = data.bytes();
    lut.entries.clear();
    // Takes one byte per entry when the data length equals the entry count rounded up to even.
    // Example: 255 eight-bit entries stored in 256 bytes give the first 255 bytes. Any other
    // length is read as 16-bit words.
    if (descriptor.bits <= 8 && bytes.size() == descriptor.entries + (descriptor.entries & 1)) {
        lut.entries.assign(bytes.begin(),
                           bytes.begin() + static_cast<std::ptrdiff_t>(descriptor.entries));
        return true;
    }
    // At least one word per entry is required; extra words are cut off by the resize below.
    if (bytes.size() / 2 < descriptor.entries) {
        error = std::string("the ") + what + " has " + std::to_string(bytes.size() / 2) +
                " entries; its descriptor says " + std::to_string(descriptor.entries);
        return false;
    }
    lut.entries = wordsOf(data);
    lut.entries.resize(descriptor.entries);
    return true;
}

}  // namespace

uint16_t Lut::lookup(int64_t input) const noexcept {
    // Example: with firstMapped -16 and 256 entries, input -20 gives index 0 and input 300 gives
    // 316, clamped to 255. entries must not be empty.
    const int64_t index =
        std::clamp<int64_t>(input - firstMapped, 0, static_cast<int64_t>(entries.size()) - 1);
    return entries[static_cast<std::size_t>(index)];
}

uint16_t Lut::lookup(double input) const noexcept {
    // NaN compares unequal to itself; it maps to the first entry.
    if (!(input == input)) {  // NaN
        return entries.front();
    }
    // Clamping keeps the value within int64_t before conversion. Adding 0.5 and flooring rounds
    // halves upward: 2.5 gives 3, -2.5 gives -2.
    const double clamped = std::clamp(input, -1e12, 1e12);
    return lookup(static_cast<int64_t>(std::floor(clamped + 0.5)));
}

uint32_t Lut::outputMax() const noexcept {
    const uint32_t declared = (uint32_t{1} << bits) - 1;
    const uint16_t largest =
        entries.empty() ? 0 : *std::max_element(entries.begin(), entries.end());
    uint32_t max = declared;
    // Grows by doubling plus one until it covers the largest entry. Example: bits 8 declare 255,
    // and a stored 1000 widens that to 511, then 1023.
    while (max < largest) {
        max = max * 2 + 1;
    }
    return max;
}

bool readLut(const DataSet& item, bool signedInput, Lut& lut, std::string& error) {
    Descriptor descriptor;
    if (!readDescriptor(item, kLutDescriptor, signedInput, "LUT", descriptor, error)) {
        return false;
    }
    std::optional<Element> data = item.find(kLutData);
    if (!data) {
        error = "the LUT has no LUT Data";
        return false;
    }
    // firstMapped and bits are set before the entries are read, so they are already written even
    // when readEntries fails.
    lut.firstMapped = descriptor.firstMapped;
    lut.bits = descriptor.bits;
    return readEntries(*data, descriptor, "LUT", lut, error);
}

// Segment opcodes are 0 discrete, 1 linear and 2 indirect. Expansion stops once `entries` values
// exist, and later words are ignored.
bool expandSegmented(const std::vector<uint16_t>& words, std::size_t entries,
                     std::vector<uint16_t>& out, std::string& error) {
    out.clear();
    out.reserve(entries);
    // Runs through segments [begin, end); indirect segments may not nest.
    auto expand = [&](auto& self, std::size_t begin, std::size_t end, bool nested) -> bool {
        std::size_t at = begin;
        while (at < end && out.size() < entries) {
            // Every segment needs at least an opcode word and a length word.
            if (end - at < 2) {
                error = "the segmented palette ends inside a segment";
                return false;
            }
            const uint16_t opcode = words[at];
            const std::size_t length = words[at + 1];
            at += 2;
            if (opcode == 0) {  // discrete: length values follow
                if (end - at < length) {
                    error = "a discrete segment of the segmented palette is short";
                    return false;
                }
                for (std::size_t i = 0; i < length && out.size() < entries; ++i) {
                    out.push_back(words[at + i]);
                }
                at += length;
            } else if (opcode == 1) {  // linear: from the last value to the next, in length steps
                if (end - at < 1 || out.empty()) {
                    error = "a linear segment of the segmented palette has no start or end";
                    return false;
                }
                const double start = out.back();
                const double stop = words[at++];
                for (std::size_t i = 1; i <= length && out.size() < entries; ++i) {
                    const double value = start + (stop - start) * static_cast<double>(i) /
                                                     static_cast<double>(length);
                    out.push_back(static_cast<uint16_t>(std::lround(value)));
                }
            } else if (opcode == 2) {  // indirect: copy `length` segments from a word offset
                if (nested || end - at < 2) {
                    error = "an indirect segment of the segmented palette is invalid";
                    return false;
                }
                // The offset is a 32-bit word index, with the low word first.
                const std::size_t offset = static_cast<std::size_t>(words[at]) |
                                           (static_cast<std::size_t>(words[at + 1]) << 16);
                at += 2;
                // Walks `length` segments from the offset, using each opcode's size (2 + n for
                // discrete, 3 for linear, 4 for indirect), to find where the copied run ends.
                std::size_t segmentEnd = offset;
                for (std::size_t s = 0; s < length && segmentEnd < words.size(); ++s) {
                    // Step over one segment to find where the copied run ends.
                    if (words.size() - segmentEnd < 2) {
                        break;
                    }
                    const uint16_t op = words[segmentEnd];
                    const std::size_t n = words[segmentEnd + 1];
                    segmentEnd += 2 + (op == 0 ? n : op == 1 ? 1 : 2);
                }
                if (offset >= words.size() || segmentEnd > words.size() ||
                    !self(self, offset, segmentEnd, true)) {
                    // Keeps the more specific message from the nested call, if it set one.
                    if (error.empty()) {
                        error = "an indirect segment of the segmented palette points outside it";
                    }
                    return false;
                }
            } else {
                error =
                    "the segmented palette holds an unknown segment type " + std::to_string(opcode);
                return false;
            }
        }
        return true;
    };
    if (!expand(expand, 0, words.size(), false)) {
        return false;
    }
    // Running out of words before `entries` values fails the read.
    if (out.size() < entries) {
        error = "the segmented palette gives " + std::to_string(out.size()) +
                " entries; its descriptor says " + std::to_string(entries);
        return false;
    }
    return true;
}

// Reads from the descriptor at (0028,1101+channel), the data at (0028,1201+channel), or the
// segmented data at (0028,1221+channel); plain data takes precedence over segmented data.
bool readPalette(const DataSet& dataSet, int channel, Lut& lut, std::string& error) {
    const uint16_t offset = static_cast<uint16_t>(channel);
    std::string what = std::string(kChannelNames[channel]) + " palette";
    Descriptor descriptor;
    if (!readDescriptor(dataSet, tagOf(0x0028, static_cast<uint16_t>(0x1101 + offset)), false,
                        what.c_str(), descriptor, error)) {
        return false;
    }
    lut.firstMapped = descriptor.firstMapped;
    lut.bits = descriptor.bits;
    if (std::optional<Element> data =
            dataSet.find(tagOf(0x0028, static_cast<uint16_t>(0x1201 + offset)))) {
        return readEntries(*data, descriptor, what.c_str(), lut, error);
    }
    std::optional<Element> segmented =
        dataSet.find(tagOf(0x0028, static_cast<uint16_t>(0x1221 + offset)));
    if (!segmented) {
        error = "the " + what + " has no data";
        return false;
    }
    if (!expandSegmented(wordsOf(*segmented), descriptor.entries, lut.entries, error)) {
        // Prefixes the channel's name to the message from expandSegmented.
        error = "the " + what + ": " + error;
        return false;
    }
    return true;
}

}  // namespace tarvex::imaging
