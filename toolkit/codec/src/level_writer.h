// Writing the elements of one list level: the work shared by the encoder
// family and the file writer.
//
// Group lengths: the list computes a group length value before it hands out
// the group, from implicit-VR sizes (or explicit ones when its flag says so)
// and without the explicit extra of nested items or the exact size of pixel
// fragments. So that the value written is right for the kind it is written
// in, every group length is written first and its 4 value bytes are patched
// in the write queue once the group's last element has been written: the
// value is the exact number of bytes written for the group. The writers never
// flush, so the written bytes are still in the queue.
//
// Byte order: every value is written in the stream's write byte order. An
// element remembers the order its bytes are in; when that differs, the value
// is converted by its VR's unit (AT by its two halves), inside sequences too.
// Text, OB, UN and encapsulated fragments are written as they are.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dcm/codec/association.h"
#include "vr_refresh.h"

namespace dcm::encoding {

// The encoder whose rules a level follows (they differ in how sequences
// without items, value bytes and padding are written).
enum class Family { DataSet, Implicit, Explicit };

struct LevelOptions {
    Family family = Family::Implicit;
    bool explicitVR = false;
    bool refresh = false;  // VRs from the dictionary (vr_refresh.h)
    // Nested levels are written by this writer, keeping their elements,
    // instead of by the association's content encoders, which consume them.
    bool keep = false;
};

// Takes the elements of one list in tag order. Without keep each is
// destroyed once written; with keep the list gets every element back when
// the drain ends (in the order they came out, which is their push order),
// also when writing fails half-way.
class LevelDrain {
public:
    LevelDrain(DCMElemList& list, bool keep) : list_(list), keep_(keep) {}
    ~LevelDrain();
    LevelDrain(const LevelDrain&) = delete;
    LevelDrain& operator=(const LevelDrain&) = delete;

    [[nodiscard]] std::unique_ptr<DCMElem> Next() { return list_.Pop(); }
    // The element is written: kept for the list, or destroyed.
    void Done(std::unique_ptr<DCMElem> e);

private:
    DCMElemList& list_;
    bool keep_;
    std::vector<std::unique_ptr<DCMElem>> kept_;
};

// The records of a DICOMDIR point at each other by byte offsets in the file
// ((0004,1200), (0004,1202), and (0004,1400), (0004,1420) in each record). A
// file written anew puts the records elsewhere, so the offsets are mended:
// every record is pointed at exactly once, so the distinct offsets a
// directory holds, in ascending order, name its records in file order. Where
// they do not (a directory that is not whole), the offsets stay as they are.
class DirectoryOffsets {
public:
    // Reads the directory of a list that is still filling.
    explicit DirectoryOffsets(DCMElemList& list);

    [[nodiscard]] bool active() const noexcept { return active_; }
    // The next record of the record sequence starts at this output position.
    void RecordStarts(uint32_t at) { starts_.push_back(at); }
    // An offset element's 4 value bytes stand at this output position.
    void OffsetWritten(const DCMElem& e, uint32_t at);
    // Rewrites every offset written with the position of the record it names.
    void Patch(DCMStream& stream) const;

private:
    struct Written {
        uint32_t at;        // output position of the value
        uint32_t original;  // the offset it held
    };
    bool active_ = false;
    std::vector<uint32_t> originals_;  // distinct offsets, ascending: record k is originals_[k]
    std::vector<uint32_t> starts_;
    std::vector<Written> written_;
};

class LevelWriter {
public:
    // context: what the level's data set says about open VR choices.
    LevelWriter(DCMAssociationBase& association, DCMStream& stream, LevelOptions options,
                const VRContext& context)
        : association_(association), stream_(stream), options_(options), context_(context) {}
    ~LevelWriter() { EndGroup(); }

    LevelWriter(const LevelWriter&) = delete;
    LevelWriter& operator=(const LevelWriter&) = delete;

    void SetExplicit(bool explicitVR) noexcept { options_.explicitVR = explicitVR; }
    // Offsets of a DICOMDIR to mend (the writer writes the whole file from its start).
    void SetDirectory(DirectoryOffsets* directory) noexcept { directory_ = directory; }

    // Writes one element with its items.
    void Write(DCMElem& e);
    // Writes every element of list (consumed, or kept with options.keep);
    // skipGroup: a group whose elements are taken but not written (0: none).
    void WriteAll(DCMElemList& list, uint16_t skipGroup = 0);

    // Patches the value of the pending group length with the bytes written since it.
    void EndGroup();

private:
    void WriteItems(ItemList& items, bool pixelData, bool keepItems, bool records);

    DCMAssociationBase& association_;
    DCMStream& stream_;
    LevelOptions options_;
    VRContext context_;
    bool pendingLength_ = false;
    uint16_t pendingGroup_ = 0;
    uint32_t lengthOffset_ = 0;
    uint32_t groupStart_ = 0;
    int lengthOrder_ = kLittleEndian;
    DirectoryOffsets* directory_ = nullptr;
};

void writeTagLength(DCMStream& s, uint16_t group, uint16_t element, uint32_t length);
// Writes n bytes of value; a missing value buffer is written as zeros so that
// the bytes always match the length in the header. unit > 1: every unit of
// the value is written with its bytes reversed.
void writeValue(DCMStream& s, const uint8_t* value, uint32_t n, uint32_t unit = 0);

// The enclosing level's context while the association's content encoders
// write its items (null at the top): they are virtual and take no context.
[[nodiscard]] const VRContext* EnclosingContext() noexcept;

}  // namespace dcm::encoding
