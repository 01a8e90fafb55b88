// Items, the content of undefined-length values, and encapsulated pixel fragments.
//
// An item of defined length is read from a copy of its bytes; one of undefined length from the
// enclosing stream up to its delimitation. When the file ends inside an item, what was read of
// it is kept and the file is reported incomplete.
#include "decode_bytes.h"
#include "decode_path.h"
#include "decode_session.h"

namespace dcm {

Next DecodeSession::ReadItemOrDelimiter(DecodeFrame& in, DCMElemList* list,
                                        const ElementHeader& h, bool explicitVR) {
    if (h.element == kSequenceDelimitation || h.element == kItemDelimitation) {
        return Next::LevelEnds;  // either delimiter ends the current level
    }
    if (h.element != kItem) {
        Fail(in, DecodeProblem::NotAnItem, Status::NoDicomFile, h.tag(), h.offset);
        return Next::Fail;
    }
    ItemGuard guard(path_);
    auto item = std::make_unique<DCMElemList>();
    bool ok = false;
    if (h.length == kUndefinedLength) {
        ok = Nested(*in.stream, item.get(), explicitVR);
    } else {
        uint32_t n = h.length;
        bool cut = false;
        if (!Ensure(in, n)) {
            const uint32_t left = in.stream->Available();
            if (!in.endIsDataEnd() || InflateFailed(in)) {
                RanOut(in, DecodeProblem::ItemPastEnd, h.tag(), h.offset, h.length, left);
                return Next::Fail;
            }
            cut = true;  // the file ends inside the item: read what is there
            n = left;
        }
        std::unique_ptr<uint8_t[]> bytes = TakeBlock(in, n, h);
        if (!bytes) {
            return Next::Fail;
        }
        ok = NestedRegion(in, std::move(bytes), n, DecodeContainer::Item, cut, item.get(),
                          explicitVR);
        if (ok && cut) {
            ok = RanOut(in, DecodeProblem::ItemPastEnd, h.tag(), h.offset, h.length, n);
        }
    }
    // What was read of the item is kept, also when the data end inside it.
    (void)list->AddItem(item);
    return ok ? Next::Continue : Next::Fail;
}

Next DecodeSession::ReadUndefinedLength(DecodeFrame& in, DCMElemList* list,
                                        std::unique_ptr<DCMElem>& elem, const ElementHeader& h,
                                        bool explicitVR) {
    const bool pixelData = h.group == kPixelGroup && h.element == kPixelElement;
    // An unknown-VR value of undefined length holds implicit little-endian content.
    const bool implicitContent = explicitVR && elem->vr == vr::UN && !pixelData;
    elem->length = 0;
    if (!Push(in, list, elem, h)) {
        return Next::Fail;
    }
    // The content decoders attach the items they read to the element pushed last: this one.
    PathGuard path(path_, h.tag());
    bool ok = false;
    if (pixelData) {
        ok = owner_.DecodePixelFragments(*in.stream, list);
    } else if (implicitContent) {
        const int saved = in.stream->ReadOrder();
        in.stream->SetReadOrder(kLittleEndian);
        ok = owner_.DecodeImplicitContent(*in.stream, list);
        in.stream->SetReadOrder(saved);
    } else {
        ok = Nested(*in.stream, list, explicitVR);
    }
    return ok ? Next::Continue : Next::Fail;
}

bool DecodeSession::ReadFragments(DecodeFrame& in, DCMElemList* list) {
    const uint32_t pixelTag = path_.empty() ? (uint32_t{kPixelGroup} << 16) | kPixelElement
                                            : path_.back().tag;
    const int order = in.stream->ReadOrder();
    for (;;) {
        RawHeader raw;
        const Take took = TakeHeader(in, raw);
        if (took == Take::End) {
            return RanOut(in, DecodeProblem::FragmentsUnended, pixelTag, in.position());
        }
        const uint8_t* b = raw.bytes.data();
        if (took == Take::Cut) {
            std::optional<uint32_t> tag;
            if (raw.count >= 4) {
                tag = (uint32_t{Load16(b, order)} << 16) | Load16(b + 2, order);
            }
            return RanOut(in, DecodeProblem::HeaderCut, tag, in.position() - raw.count, 8,
                          raw.count);
        }
        // Fragment headers carry no VR in any kind.
        ElementHeader h;
        h.group = Load16(b, order);
        h.element = Load16(b + 2, order);
        h.length = Load32(b + 4, order);
        h.offset = in.position() - raw.count;
        if (h.group == kItemGroup && h.element == kSequenceDelimitation) {
            return true;
        }
        if (h.length == kUndefinedLength) {
            return Fail(in, DecodeProblem::UndefinedFragment, Status::NoDicomFile, pixelTag,
                        h.offset);
        }
        ItemGuard guard(path_);
        if (!Ensure(in, h.length)) {
            return RanOut(in, DecodeProblem::ItemPastEnd, h.tag(), h.offset, h.length,
                          in.stream->Available());
        }
        std::unique_ptr<uint8_t[]> bytes = TakeBlock(in, h.length, h);
        if (!bytes) {
            return false;
        }
        if (h.group == kItemGroup && h.element == kItem) {
            // Each fragment becomes an item holding one (FFFE,E000) element with its bytes.
            auto fragment = std::make_unique<DCMElem>(h.group, h.element, 0, false);
            fragment->length = h.length;
            fragment->setOwnedValue(std::move(bytes));
            auto item = std::make_unique<DCMElemList>();
            if (!Push(in, item.get(), fragment, h)) {
                return false;
            }
            (void)list->AddItem(item);
        }
    }
}

}  // namespace dcm
