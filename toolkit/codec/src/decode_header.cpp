// Element and item headers, and the data set's kind where the file meta information ends.
//
// A header is taken 8 bytes at a time (tag and a 32-bit length, or tag, VR and a 16-bit length);
// a long-form explicit VR takes 4 more. Data that end inside a header end the file early, except
// a few zero bytes after the last element, which are padding. Inside an item or sequence that
// is whole, a cut header only ends that level.
#include <algorithm>

#include "decode_bytes.h"
#include "decode_session.h"

namespace dcm {
namespace {

constexpr uint32_t kShortHeader = 8;
constexpr uint32_t kLongHeader = 12;

bool IsVRLetter(uint8_t c) {
    return c >= 'A' && c <= 'Z';
}

}  // namespace

TransferSyntaxKind GuessKind(const RawHeader& raw) noexcept {
    if (!IsVRLetter(raw.bytes[4]) || !IsVRLetter(raw.bytes[5])) {
        return TS_IMPLICIT_LE;
    }
    const uint16_t little = Load16(raw.bytes.data(), kLittleEndian);
    const uint16_t big = Load16(raw.bytes.data(), kBigEndian);
    return big < little ? TS_EXPLICIT_BE : TS_EXPLICIT_LE;
}

DecodeSession::Take DecodeSession::TakeShortHeader(DecodeFrame& in, RawHeader& raw) {
    if (Ensure(in, kShortHeader)) {
        (void)in.stream->ReadExact(raw.bytes.data(), kShortHeader);
        raw.count = kShortHeader;
        in.consumed += kShortHeader;
        return Take::Header;
    }
    raw.count = in.stream->Available();
    if (raw.count == 0) {
        return Take::End;
    }
    (void)in.stream->ReadExact(raw.bytes.data(), raw.count);
    in.consumed += raw.count;
    return Take::Cut;
}

Next DecodeSession::HeaderCut(DecodeFrame& in, const RawHeader& raw, bool needsDelimiter) {
    const auto* begin = raw.bytes.data();
    const bool padding = std::all_of(begin, begin + raw.count, [](uint8_t b) { return b == 0; });
    if (padding && in.endIsDataEnd()) {
        return EndOfLevel(in, needsDelimiter) ? Next::LevelEnds : Next::Fail;
    }
    if (!in.endIsDataEnd() && !InflateFailed(in)) {
        return Next::LevelEnds;  // leftover bytes of a whole item or sequence
    }
    std::optional<uint32_t> tag;
    if (raw.count >= 4) {
        const int order = in.stream->ReadOrder();
        tag = (uint32_t{Load16(begin, order)} << 16) | Load16(begin + 2, order);
    }
    RanOut(in, DecodeProblem::HeaderCut, tag, in.position() - raw.count, kShortHeader, raw.count);
    return Next::Fail;
}

Next DecodeSession::CompleteHeader(DecodeFrame& in, const RawHeader& raw, ElementHeader& h,
                                   bool explicitVR) {
    const int order = in.stream->ReadOrder();
    const uint8_t* b = raw.bytes.data();
    if (!explicitVR) {
        h.length = Load32(b + 4, order);
        return Next::Continue;
    }
    h.vr = DCMMakeVRCode(static_cast<char>(b[4]), static_cast<char>(b[5]));
    if (!isLongFormVR(h.vr)) {
        h.length = Load16(b + 6, order);
        return Next::Continue;
    }
    std::array<uint8_t, 4> length{};
    if (!Ensure(in, 4)) {
        const uint32_t left = in.stream->Available();
        if (left != 0) {
            (void)in.stream->ReadExact(length.data(), left);
            in.consumed += left;
        }
        if (!in.endIsDataEnd() && !InflateFailed(in)) {
            return Next::LevelEnds;
        }
        RanOut(in, DecodeProblem::HeaderCut, h.tag(), h.offset, kLongHeader, kShortHeader + left);
        return Next::Fail;
    }
    (void)in.stream->ReadExact(length.data(), 4);
    in.consumed += 4;
    h.length = Load32(length.data(), order);
    return Next::Continue;
}

DecodeSession::Settle DecodeSession::SettleDataSetKind(TopLevel& top, DecodeFrame*& in,
                                                       const RawHeader& raw, uint16_t& group,
                                                       bool& explicitVR) {
    top.metaOver = true;
    TransferSyntaxKind kind = TS_EXPLICIT_LE;
    if (top.hasUid) {
        const TransferSyntaxRow* row = FindTransferSyntax(top.uid);
        if (row == nullptr) {
            Fail(*in, DecodeProblem::UnknownTransferSyntax, Status::NoDicomFile, std::nullopt,
                 in->position() - raw.count);
            error_.note = top.uid;
            return Settle::Fail;
        }
        if (row->deflated) {
            // No group length told where the meta group ends: the bytes just taken are the
            // start of the compressed data.
            if (!StartInflating(top, in, std::span<const uint8_t>(raw.bytes.data(), raw.count))) {
                return Settle::Fail;
            }
            explicitVR = true;
            return Settle::Reread;
        }
        kind = row->kind;
    } else {
        // A meta group that names no transfer syntax: the data set tells its own kind.
        kind = GuessKind(raw);
    }
    const int order = ByteOrderOfKind(kind);
    if (order != in->stream->ReadOrder()) {
        group = Swap16(group);  // it was read in the old order
        in->stream->SetReadOrder(order);
    }
    explicitVR = IsExplicitKind(kind);
    return Settle::Proceed;
}

bool DecodeSession::StartInflating(TopLevel& top, DecodeFrame*& in,
                                   std::span<const uint8_t> taken) {
    top.inflate = std::make_unique<InflateStream>(*in->stream, taken, owner_.MaxInflatedSize());
    top.inflate->SetReadOrder(kLittleEndian);
    DecodeFrame& frame = top.inflatedFrame;
    frame.stream = top.inflate.get();
    frame.container = DecodeContainer::InflatedDataSet;
    frame.outer = DecodeContainer::InflatedDataSet;
    frame.inflate = top.inflate.get();
    frame.levels = 1;  // read by the top level from here on
    frames_.push_back(&frame);
    in = &frame;
    return true;
}

void DecodeSession::NoteMetaElement(TopLevel& top, const DCMElem& elem, uint64_t end) const {
    if (elem.group != kMetaGroup || top.metaOver) {
        return;
    }
    const std::span<const uint8_t> value(elem.value(), elem.value() != nullptr ? elem.length : 0);
    if (elem.element == 0x0010) {
        top.uid = std::string(TransferSyntaxUidFromValue(value));
        top.hasUid = true;
        const TransferSyntaxRow* row = FindTransferSyntax(top.uid);
        top.deflated = row != nullptr && row->deflated;
    } else if (elem.element == 0x0000 && value.size() == 4) {
        top.metaEnd = end + Load32(value.data(), kLittleEndian);
        top.metaEndKnown = true;
    }
}

// A big-endian data set whose first group is 0200 starts with the bytes 02 00, which read as
// group 0002 in the meta group's order. Where the group length says the meta group ends and the
// meta group names big endian, those bytes are the data set's.
bool DecodeSession::BigEndianDataSetStarts(const TopLevel& top, const DecodeFrame& in,
                                           const RawHeader& raw) {
    if (!top.metaSeen || !top.metaEndKnown || !top.hasUid ||
        in.position() - raw.count != top.metaEnd) {
        return false;
    }
    const TransferSyntaxRow* row = FindTransferSyntax(top.uid);
    return row != nullptr && ByteOrderOfKind(row->kind) == kBigEndian;
}

}  // namespace dcm
