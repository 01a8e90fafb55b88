// The VR an element is written with.
//
// The encoders refresh VRs from the dictionary (the registered callback, else
// the association's dictionary), but never turn a value into something it
// cannot be:
// - a VR the data stated (explicit VR), or that whoever made the element set,
//   is kept: SS stays SS, OB stays OB;
// - a VR that is missing, unknown, UN or was itself looked up (implicit VR)
//   becomes the dictionary's VR only when the value bytes parse as it: UN
//   bytes are little endian whatever the file's byte order, and a UN value
//   becomes a sequence only when it holds implicit little-endian items;
// - where the standard leaves the VR to the data set (US or SS, OB or OW),
//   the choice follows Pixel Representation, Bits Allocated, Waveform Bits
//   Allocated or the LUT Descriptor of the element's data set (or of the
//   enclosing one);
// - private creator elements (gggg,0010-00FF) that the dictionary does not
//   know are LO;
// - encapsulated Pixel Data is OB.
#pragma once

#include <cstdint>
#include <memory>

#include "dcm/core/elem.h"
#include "dcm/core/elem_list.h"

namespace dcm {

class DCMAssociationBase;

namespace encoding {

// What a data set says about the VRs the standard leaves open; -1 where it
// says nothing (then the enclosing data set's value holds).
struct VRContext {
    int pixelRepresentation = -1;    // (0028,0103)
    int bitsAllocated = -1;          // (0028,0100)
    int waveformBitsAllocated = -1;  // (5400,1004)
    int lutEntries = -1;             // first value of (0028,3002)

    // The values of a list that is still filling, over those of the enclosing level.
    [[nodiscard]] static VRContext Of(DCMElemList& list, const VRContext* enclosing);
};

// How one element goes out.
struct WritePlan {
    VRCode vr = 0;           // the VR it is written with (0 when it has none)
    bool bigEndian = false;  // the byte order its value bytes are in
    // The items of a UN value that holds a sequence, parsed: written in its place.
    std::unique_ptr<ItemList> items;
};

// The plan for e. refresh: ask the dictionary as described above (otherwise
// the element's VR stays). explicitOut: the VR is written, so a UN value that
// is a sequence is parsed into items.
[[nodiscard]] WritePlan PlanElement(DCMAssociationBase& association, const DCMElem& e,
                                    const VRContext& context, bool refresh, bool explicitOut);

}  // namespace encoding
}  // namespace dcm
