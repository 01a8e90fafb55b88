// One decode from its first byte to its end: the streams being read with their place in the
// file, the nesting path, the depth, and the first problem met.
//
// The association's virtual decoder operations are thin: the outermost one starts a session,
// nested ones (reached through the virtual table, so a derived class can replace any step) join
// it. The session is made of small readers, each in its own file:
//   decode_level.cpp     the loop over one level: header, then item, sequence or value
//   decode_header.cpp    element and item headers, and the data set's kind after the meta group
//   decode_value.cpp     values of defined length (defined-length sequences included)
//   decode_items.cpp     items, undefined-length content and encapsulated pixel fragments
//   decode_session.cpp   frames, path, problems and the entry points
//
// Lengths are checked against the bytes that remain before anything is allocated, nesting is
// bounded, and a deflated data set is read through an InflateStream with a size limit.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dcm/codec/association.h"
#include "dcm/codec/decode_error.h"
#include "dcm/codec/inflate.h"
#include "dcm/core/vr.h"

namespace dcm {

// A stream the decoder reads, with what it takes to say where a byte is and what running out of
// it means.
struct DecodeFrame {
    DCMStream* stream = nullptr;
    uint64_t base = 0;      // offset of the stream's first byte in the file (or inflated data)
    uint64_t consumed = 0;  // bytes taken from it
    DecodeContainer container = DecodeContainer::File;  // what the stream's bytes are
    DecodeContainer outer = DecodeContainer::File;      // what the data as a whole are
    // A region that runs to the end of the data: cut short by it, or ending exactly there (a
    // length inside it that overruns the region overruns the file as well).
    bool endsData = false;
    const InflateStream* inflate = nullptr;
    int levels = 0;  // content levels reading from it right now

    [[nodiscard]] uint64_t position() const noexcept { return base + consumed; }
    [[nodiscard]] bool inflated() const noexcept {
        return outer == DecodeContainer::InflatedDataSet;
    }
    // Running out of this stream means the data as a whole ended (not just an item or a
    // defined-length sequence).
    [[nodiscard]] bool endIsDataEnd() const noexcept {
        return endsData || container == outer;
    }
};

// The fixed part of a header: 8 bytes, or fewer when the data end inside it.
struct RawHeader {
    std::array<uint8_t, 8> bytes{};
    uint32_t count = 0;
};

struct ElementHeader {
    uint16_t group = 0;
    uint16_t element = 0;
    VRCode vr = 0;
    uint32_t length = 0;
    uint64_t offset = 0;  // where the tag starts
    [[nodiscard]] uint32_t tag() const noexcept {
        return (static_cast<uint32_t>(group) << 16) | element;
    }
};

// What the caller of a reader does next.
enum class Next { Continue, LevelEnds, Fail };

class DecodeSession {
public:
    DecodeSession(DCMAssociationBase& owner, uint64_t baseOffset);

    // The three kinds of entry, one per kind of virtual operation.
    [[nodiscard]] bool DataSet(DCMStream& stream, DCMElemList* list, TransferSyntaxKind kind);
    [[nodiscard]] bool Content(DCMStream& stream, DCMElemList* list, bool explicitVR);
    [[nodiscard]] bool PixelFragments(DCMStream& stream, DCMElemList* list);

    [[nodiscard]] DecodeError& error() noexcept { return error_; }
    [[nodiscard]] uint64_t dataSetElements() const noexcept { return dataSetElements_; }

private:
    // What only the top level of a data set keeps: the meta group, and the switch of kind (or to
    // the inflated data) where it ends.
    struct TopLevel {
        bool metaSeen = false;  // an element of group 0002 was read
        bool metaOver = false;  // the data set's kind is settled
        bool hasUid = false;
        std::string uid;
        bool deflated = false;
        bool metaEndKnown = false;
        uint64_t metaEnd = 0;  // where (0002,0000) says the meta group ends
        std::unique_ptr<InflateStream> inflate;
        DecodeFrame inflatedFrame;
    };

    // One nesting level of the path: a sequence (or pixel data) and its items so far.
    struct PathLevel {
        uint32_t tag = 0;
        uint32_t items = 0;
        bool inItem = false;
    };

    // decode_level.cpp
    [[nodiscard]] bool ReadLevel(DecodeFrame& start, DCMElemList* list, bool explicitVR,
                                 TopLevel* top);
    [[nodiscard]] Next ReadElement(DecodeFrame& in, DCMElemList* list, const ElementHeader& h,
                                   bool explicitVR, TopLevel* top);
    [[nodiscard]] bool EndOfLevel(DecodeFrame& in, bool needsDelimiter);

    // decode_header.cpp
    enum class Take { Header, End, Cut };
    // Inline: taken for every element.
    [[nodiscard]] Take TakeHeader(DecodeFrame& in, RawHeader& raw) {
        constexpr auto kWhole = static_cast<uint32_t>(std::tuple_size_v<decltype(raw.bytes)>);
        if (in.stream->Available() >= kWhole) {
            (void)in.stream->ReadExact(raw.bytes.data(), kWhole);
            raw.count = kWhole;
            in.consumed += kWhole;
            return Take::Header;
        }
        return TakeShortHeader(in, raw);
    }
    [[nodiscard]] Take TakeShortHeader(DecodeFrame& in, RawHeader& raw);
    [[nodiscard]] Next HeaderCut(DecodeFrame& in, const RawHeader& raw, bool needsDelimiter);
    [[nodiscard]] Next CompleteHeader(DecodeFrame& in, const RawHeader& raw, ElementHeader& h,
                                      bool explicitVR);
    // At the first element after the meta group: the data set's kind from (0002,0010), or a
    // guess from the element when the meta group names none; a deflated data set continues
    // from an InflateStream. group and explicitVR follow the new kind.
    enum class Settle { Proceed, Reread, Fail };
    [[nodiscard]] Settle SettleDataSetKind(TopLevel& top, DecodeFrame*& in, const RawHeader& raw,
                                           uint16_t& group, bool& explicitVR);
    [[nodiscard]] bool StartInflating(TopLevel& top, DecodeFrame*& in,
                                      std::span<const uint8_t> taken);
    void NoteMetaElement(TopLevel& top, const DCMElem& elem, uint64_t end) const;
    [[nodiscard]] static bool BigEndianDataSetStarts(const TopLevel& top, const DecodeFrame& in,
                                                     const RawHeader& raw);

    // decode_value.cpp
    [[nodiscard]] Next ReadValue(DecodeFrame& in, DCMElemList* list, std::unique_ptr<DCMElem>& elem,
                                 const ElementHeader& h, TopLevel* top);
    [[nodiscard]] Next ReadDefinedSequence(DecodeFrame& in, DCMElemList* list,
                                           std::unique_ptr<DCMElem>& elem, const ElementHeader& h,
                                           bool explicitVR);
    // Takes n bytes into a fresh buffer (a failure sets the problem).
    [[nodiscard]] std::unique_ptr<uint8_t[]> TakeBlock(DecodeFrame& in, uint32_t n,
                                                       const ElementHeader& h);

    // decode_items.cpp
    [[nodiscard]] Next ReadItemOrDelimiter(DecodeFrame& in, DCMElemList* list,
                                           const ElementHeader& h, bool explicitVR);
    [[nodiscard]] Next ReadUndefinedLength(DecodeFrame& in, DCMElemList* list,
                                           std::unique_ptr<DCMElem>& elem, const ElementHeader& h,
                                           bool explicitVR);
    [[nodiscard]] bool ReadFragments(DecodeFrame& in, DCMElemList* list);

    // decode_session.cpp: frames, nesting and problems.
    [[nodiscard]] DecodeFrame* FrameFor(const DCMStream& stream) noexcept;
    // Decodes nested content through the association's virtual content operations.
    [[nodiscard]] bool Nested(DCMStream& stream, DCMElemList* list, bool explicitVR);
    // Decodes a region of the data held in its own memory stream (a defined-length item or
    // sequence) as nested content.
    [[nodiscard]] bool NestedRegion(DecodeFrame& in, std::unique_ptr<uint8_t[]> bytes, uint32_t n,
                                    DecodeContainer container, bool cut, DCMElemList* list,
                                    bool explicitVR);
    [[nodiscard]] bool Push(DecodeFrame& in, DCMElemList* list, std::unique_ptr<DCMElem>& elem,
                            const ElementHeader& h) {
        return list->Push(elem) || Refused(in, h);
    }
    bool Refused(const DecodeFrame& in, const ElementHeader& h);
    // true when n more bytes can be taken from the frame (inline: asked for every header).
    [[nodiscard]] static bool Ensure(DecodeFrame& in, uint32_t n) {
        return in.stream->Available() >= n || EnsureMore(in, n);
    }
    [[nodiscard]] static bool EnsureMore(DecodeFrame& in, uint32_t n);
    // A problem at the frame's position or at offset: records it (the first one wins) and
    // returns false.
    bool Fail(const DecodeFrame& in, DecodeProblem problem, Status status,
              std::optional<uint32_t> tag, uint64_t offset, uint64_t declared = 0,
              uint64_t available = 0);
    // The data ran out in the frame: the inflater's failure when it failed, else the problem
    // given, as a file that ends early when the frame's end is the end of the data, else as a
    // malformed file.
    bool RanOut(const DecodeFrame& in, DecodeProblem problem, std::optional<uint32_t> tag,
                uint64_t offset, uint64_t declared = 0, uint64_t available = 0);
    [[nodiscard]] bool InflateFailed(const DecodeFrame& in);

    class FrameGuard;
    class PathGuard;
    class ItemGuard;

    DCMAssociationBase& owner_;
    uint64_t baseOffset_;
    std::vector<DecodeFrame*> frames_;
    std::vector<PathLevel> path_;
    int depth_ = 0;
    uint64_t dataSetElements_ = 0;
    DecodeError error_;
};

// Joins the session of a decode in progress, or runs a new one for this call and leaves its
// outcome in the association when the call returns.
class DecodeScope {
public:
    explicit DecodeScope(DCMAssociationBase& owner);
    ~DecodeScope();
    DecodeScope(const DecodeScope&) = delete;
    DecodeScope& operator=(const DecodeScope&) = delete;

    DecodeSession* operator->() noexcept { return session_; }

private:
    DCMAssociationBase& owner_;
    std::optional<DecodeSession> own_;
    DecodeSession* session_;
};

// The kind of data that start with these 8 bytes: explicit when bytes 4 and 5 are VR letters,
// then big endian when the tag's group reads smaller that way; implicit little endian otherwise.
[[nodiscard]] TransferSyntaxKind GuessKind(const RawHeader& raw) noexcept;

}  // namespace dcm
