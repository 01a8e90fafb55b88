// Values of defined length: plain values, and defined-length sequences, whose items are read
// from a copy of the sequence's bytes.
//
// A declared length is checked against the bytes that remain before anything is allocated.
// When the file ends inside a value, the value is dropped; when it ends inside a sequence, the
// items that are there are read.
#include <new>

#include "decode_bytes.h"
#include "decode_path.h"
#include "decode_session.h"

namespace dcm {
namespace {

bool StartsWithItem(const uint8_t* bytes, int order) {
    const uint16_t element = Load16(bytes + 2, order);
    return Load16(bytes, order) == kItemGroup &&
           (element == kItem || element == kSequenceDelimitation);
}

}  // namespace

std::unique_ptr<uint8_t[]> DecodeSession::TakeBlock(DecodeFrame& in, uint32_t n,
                                                    const ElementHeader& h) {
    std::unique_ptr<uint8_t[]> bytes;
    try {
        bytes = AllocateValue(n);
    } catch (const std::bad_alloc&) {
        Fail(in, DecodeProblem::OutOfMemory, Status::OutOfMemory, h.tag(), h.offset, n);
        return nullptr;
    }
    if (!TakeValueBytes(*in.stream, bytes.get(), n)) {
        RanOut(in, DecodeProblem::ValuePastEnd, h.tag(), h.offset, n, in.stream->Available());
        return nullptr;
    }
    in.consumed += n;
    return bytes;
}

Next DecodeSession::ReadValue(DecodeFrame& in, DCMElemList* list, std::unique_ptr<DCMElem>& elem,
                              const ElementHeader& h, TopLevel* top) {
    if (!Ensure(in, h.length)) {
        RanOut(in, DecodeProblem::ValuePastEnd, h.tag(), h.offset, h.length,
               in.stream->Available());
        return Next::Fail;
    }
    // Small values go inside the element.
    if (h.length <= DCMElem::kInlineValue) {
        uint8_t* data = elem->allocateValue(h.length);
        if (h.length != 0 && !in.stream->ReadExact(data, h.length)) {
            RanOut(in, DecodeProblem::ValuePastEnd, h.tag(), h.offset, h.length,
                   in.stream->Available());
            return Next::Fail;
        }
        in.consumed += h.length;
    } else {
        std::unique_ptr<uint8_t[]> bytes = TakeBlock(in, h.length, h);
        if (!bytes) {
            return Next::Fail;
        }
        elem->setOwnedValue(std::move(bytes));
    }
    elem->length = h.length;
    if (top != nullptr) {
        NoteMetaElement(*top, *elem, in.position());
    }
    return Push(in, list, elem, h) ? Next::Continue : Next::Fail;
}

Next DecodeSession::ReadDefinedSequence(DecodeFrame& in, DCMElemList* list,
                                        std::unique_ptr<DCMElem>& elem, const ElementHeader& h,
                                        bool explicitVR) {
    uint32_t n = h.length;
    bool cut = false;
    if (!Ensure(in, n)) {
        const uint32_t left = in.stream->Available();
        if (!in.endIsDataEnd() || InflateFailed(in)) {
            RanOut(in, DecodeProblem::SequencePastEnd, h.tag(), h.offset, h.length, left);
            return Next::Fail;
        }
        cut = true;  // the file ends inside the sequence: read the items that are there
        n = left;
    }
    std::unique_ptr<uint8_t[]> bytes = TakeBlock(in, n, h);
    if (!bytes) {
        return Next::Fail;
    }
    if (!explicitVR && n > 0 && (n < 4 || !StartsWithItem(bytes.get(), in.stream->ReadOrder()))) {
        // The dictionary says sequence but the value holds no items (an attribute whose VR
        // changed between editions, or a value too short to hold an item): keep it as an
        // opaque value.
        if (cut) {
            RanOut(in, DecodeProblem::ValuePastEnd, h.tag(), h.offset, h.length, n);
            return Next::Fail;
        }
        elem->vr = vr::UN;
        elem->length = n;
        elem->setOwnedValue(std::move(bytes));
        return Push(in, list, elem, h) ? Next::Continue : Next::Fail;
    }
    elem->length = 0;
    if (!Push(in, list, elem, h)) {
        return Next::Fail;
    }
    bool ok = false;
    {
        PathGuard path(path_, h.tag());
        ok = NestedRegion(in, std::move(bytes), n, DecodeContainer::Sequence, cut, list,
                          explicitVR);
    }
    if (ok && cut) {
        RanOut(in, DecodeProblem::SequencePastEnd, h.tag(), h.offset, h.length, n);
        return Next::Fail;
    }
    return ok ? Next::Continue : Next::Fail;
}

}  // namespace dcm
