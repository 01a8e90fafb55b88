// The loop over one level of a data set: the top level, a defined-length item or sequence, or
// the content of an undefined-length item or sequence. Each header decides which reader takes
// the element: the item reader, a sequence reader or the value reader.
#include "decode_bytes.h"
#include "decode_session.h"

namespace dcm {

bool DecodeSession::ReadLevel(DecodeFrame& start, DCMElemList* list, bool explicitVR,
                              TopLevel* top) {
    // Content that began with an undefined length ends at a delimiter, and is incomplete when
    // the data end first; a region read into its own stream simply ends with it.
    const bool needsDelimiter = start.levels > 0;
    struct LevelCount {
        explicit LevelCount(DecodeFrame& f) : frame(f) { ++frame.levels; }
        ~LevelCount() { --frame.levels; }
        DecodeFrame& frame;
    } count(start);

    DecodeFrame* in = &start;
    for (;;) {
        if (top != nullptr && top->deflated && !top->metaOver && top->metaEndKnown &&
            in->position() >= top->metaEnd) {
            // The group length says the meta group ends here: inflate before reading on.
            top->metaOver = true;
            if (!StartInflating(*top, in, {})) {
                return false;
            }
            explicitVR = true;
        }
        RawHeader raw;
        const Take took = TakeHeader(*in, raw);
        if (took == Take::End) {
            return EndOfLevel(*in, needsDelimiter);
        }
        if (took == Take::Cut) {
            return HeaderCut(*in, raw, needsDelimiter) != Next::Fail;
        }
        uint16_t group = Load16(raw.bytes.data(), in->stream->ReadOrder());
        if (top != nullptr && !top->metaOver) {
            if (group == kMetaGroup && !BigEndianDataSetStarts(*top, *in, raw)) {
                top->metaSeen = true;
            } else if (top->metaSeen) {
                const Settle settled = SettleDataSetKind(*top, in, raw, group, explicitVR);
                if (settled == Settle::Fail) {
                    return false;
                }
                if (settled == Settle::Reread) {
                    continue;
                }
            }
        }
        const int order = in->stream->ReadOrder();
        ElementHeader h;
        h.group = group;
        h.element = Load16(raw.bytes.data() + 2, order);
        h.offset = in->position() - raw.count;
        Next next = Next::Continue;
        if (group == kItemGroup) {
            // Items and delimiters carry no VR in any kind.
            h.length = Load32(raw.bytes.data() + 4, order);
            next = ReadItemOrDelimiter(*in, list, h, explicitVR);
        } else {
            next = CompleteHeader(*in, raw, h, explicitVR);
            if (next == Next::Continue) {
                next = ReadElement(*in, list, h, explicitVR, top);
            }
        }
        if (next != Next::Continue) {
            return next == Next::LevelEnds;
        }
    }
}

Next DecodeSession::ReadElement(DecodeFrame& in, DCMElemList* list, const ElementHeader& h,
                                bool explicitVR, TopLevel* top) {
    auto elem = std::make_unique<DCMElem>(h.group, h.element, 0, false);
    elem->setValueBigEndian(in.stream->ReadOrder() == kBigEndian);
    if (explicitVR) {
        elem->vr = h.vr;
    } else {
        owner_.LookupVR(*elem);
        elem->setVRFromDictionary(true);
    }
    Next next = Next::Continue;
    if (h.length == kUndefinedLength) {
        next = ReadUndefinedLength(in, list, elem, h, explicitVR);
    } else if (elem->vr == vr::SQ) {
        next = ReadDefinedSequence(in, list, elem, h, explicitVR);
    } else {
        next = ReadValue(in, list, elem, h, top);
    }
    if (elem == nullptr && top != nullptr && h.group != kMetaGroup && h.element != 0) {
        ++dataSetElements_;  // pushed into the data set (its content may have ended early)
    }
    return next;
}

bool DecodeSession::EndOfLevel(DecodeFrame& in, bool needsDelimiter) {
    if (InflateFailed(in)) {
        return false;
    }
    if (needsDelimiter && in.endIsDataEnd()) {
        return RanOut(in, DecodeProblem::Unterminated, std::nullopt, in.position());
    }
    if (in.inflate != nullptr && in.inflate->end() == InflateStream::End::InputEnded &&
        in.endIsDataEnd()) {
        return Fail(in, DecodeProblem::DeflateCut, Status::FileIncomplete, std::nullopt,
                    in.position());
    }
    return true;
}

}  // namespace dcm
