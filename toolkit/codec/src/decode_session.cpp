// The session's entry points, its frames and path, and how problems are recorded.
#include "decode_session.h"

#include <algorithm>
#include <new>

#include "decode_bytes.h"

#include <sys/mman.h>

namespace dcm {
namespace {

// Bytes asked of a stream that delivers on demand (an inflater) when it holds too few.
constexpr uint32_t kReadAheadStep = 64u << 10;

// Values at least this large ask the kernel for huge pages: a 64 MiB pixel value then takes a few
// dozen page faults instead of sixteen thousand.
constexpr uint32_t kHugePageValue = 8u << 20;
// The huge page size; the rounding in AllocateValue uses it as a mask, so it must stay a power of
// two.
constexpr uintptr_t kHugePage = 2u << 20;

}  // namespace

// The bytes come from new[] and are not set. For 8 MiB or more, only the whole huge pages inside
// the buffer are advised: the start is rounded up and the end rounded down. For example, begin
// 0x100100 and n 8 MiB give first 0x200000 and last 0x800000, so 6 MiB are advised.
std::unique_ptr<uint8_t[]> AllocateValue(uint32_t n) {
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[n]);
    if (n >= kHugePageValue) {
        const auto begin = reinterpret_cast<uintptr_t>(bytes.get());
        const uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
        const uintptr_t last = (begin + n) & ~(kHugePage - 1);
        // The madvise result is ignored, so a refusal only leaves the value on ordinary pages.
        if (last > first) {
            (void)::madvise(bytes.get() + (first - begin), last - first, MADV_HUGEPAGE);
        }
    }
    return bytes;
}

// Below 8 MiB the value is read in one piece, and a zero length reads nothing and succeeds. Larger
// values go in 1 MiB steps, with GiveBackTaken called after each step. For example, 9 MiB plus 5
// bytes takes nine full steps and one of 5 bytes. On a failed step, the bytes already read stay in
// destination.
bool TakeValueBytes(DCMStream& s, uint8_t* destination, uint32_t n) {
    constexpr uint32_t kStep = 1u << 20;
    if (n < kHugePageValue) {
        return n == 0 || s.ReadExact(destination, n);
    }
    for (uint32_t at = 0; at < n; at += kStep) {
        const uint32_t step = std::min(kStep, n - at);
        if (!s.ReadExact(destination + at, step)) {
            return false;
        }
        s.GiveBackTaken();
    }
    return true;
}

// Puts a frame on the stack for as long as it is read.
class DecodeSession::FrameGuard {
public:
    // The destructor pops whatever is last, so guards must nest and the frame must outlive its
    // guard.
    FrameGuard(std::vector<DecodeFrame*>& frames, DecodeFrame* frame) : frames_(frames) {
        frames_.push_back(frame);
    }
    ~FrameGuard() { frames_.pop_back(); }
    FrameGuard(const FrameGuard&) = delete;
    FrameGuard& operator=(const FrameGuard&) = delete;

private:
    std::vector<DecodeFrame*>& frames_;
};

DecodeSession::DecodeSession(DCMAssociationBase& owner, uint64_t baseOffset)
    : owner_(owner), baseOffset_(baseOffset) {}

// The file frame starts at baseOffset_, so every reported offset is a file offset.
bool DecodeSession::DataSet(DCMStream& stream, DCMElemList* list, TransferSyntaxKind kind) {
    DecodeFrame file;
    file.stream = &stream;
    file.base = baseOffset_;
    if (list == nullptr) {
        return Fail(file, DecodeProblem::NoList, Status::DataInput, std::nullopt, file.base);
    }
    // An empty stream that delivers nothing on request is reported as no data, not as a cut file.
    if (stream.Available() == 0 && !stream.ReadAhead(1)) {
        return Fail(file, DecodeProblem::NoData, Status::NoDicomFile, std::nullopt, file.base);
    }
    stream.SetReadOrder(ByteOrderOfKind(kind));
    const std::size_t mark = frames_.size();
    FrameGuard guard(frames_, &file);
    TopLevel top;
    const bool ok = ReadLevel(file, list, IsExplicitKind(kind), &top);
    // The reading may have pushed more frames above the file frame. Dropping them here leaves the
    // file frame last, which is the one the guard's pop must remove.
    frames_.resize(mark + 1);  // the inflated data set's frame, when there was one, goes too
    return ok;
}

// The innermost frame on this stream is joined, so positions and the frame's idea of the data's
// end carry over.
bool DecodeSession::Content(DCMStream& stream, DCMElemList* list, bool explicitVR) {
    DecodeFrame* frame = FrameFor(stream);
    if (frame == nullptr) {
        // Data handed straight to a content decoder: all there is.
        DecodeFrame local;
        local.stream = &stream;
        local.container = DecodeContainer::Data;
        local.outer = DecodeContainer::Data;
        FrameGuard guard(frames_, &local);
        return Content(stream, list, explicitVR);
    }
    if (list == nullptr) {
        return Fail(*frame, DecodeProblem::NoList, Status::DataInput, std::nullopt,
                    frame->position());
    }
    // Each sequence level is two content levels: the sequence's items and the item's elements.
    struct Depth {
        explicit Depth(int& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
        int& depth;
    } depth(depth_);
    // The count rises before this test, so the call that takes depth_ past twice the limit fails.
    // The destructor undoes the count on every return.
    if (depth_ > 2 * DCMAssociationBase::kMaxNestingDepth) {
        return Fail(*frame, DecodeProblem::TooDeep, Status::NoDicomFile, std::nullopt,
                    frame->position(), DCMAssociationBase::kMaxNestingDepth);
    }
    // No TopLevel: nested content never reads the meta group or switches to inflated data.
    return ReadLevel(*frame, list, explicitVR, nullptr);
}

bool DecodeSession::PixelFragments(DCMStream& stream, DCMElemList* list) {
    DecodeFrame* frame = FrameFor(stream);
    if (frame == nullptr) {
        DecodeFrame local;
        local.stream = &stream;
        local.container = DecodeContainer::Data;
        local.outer = DecodeContainer::Data;
        FrameGuard guard(frames_, &local);
        return PixelFragments(stream, list);
    }
    if (list == nullptr) {
        return Fail(*frame, DecodeProblem::NoList, Status::DataInput, std::nullopt,
                    frame->position());
    }
    return ReadFragments(*frame, list);
}

// The search runs from the newest frame because undefined-length content reads on from the
// enclosing frame's stream.
DecodeFrame* DecodeSession::FrameFor(const DCMStream& stream) noexcept {
    // NOLINTNEXTLINE(modernize-loop-convert): std::views::reverse fails with clang 14 here
    for (auto it = frames_.rbegin(); it != frames_.rend(); ++it) {
        if ((*it)->stream == &stream) {
            return *it;
        }
    }
    return nullptr;
}

bool DecodeSession::Nested(DCMStream& stream, DCMElemList* list, bool explicitVR) {
    return explicitVR ? owner_.DecodeExplicitContent(stream, list)
                      : owner_.DecodeImplicitContent(stream, list);
}

// The bytes were already taken from in, so the region starts n bytes before in's position. It ends
// the data when it was cut, or when in ends the data and holds no further byte. An overrun inside
// it is then reported as a file that ends early. The inflater is shared so that its failures are
// seen from inside.
bool DecodeSession::NestedRegion(DecodeFrame& in, std::unique_ptr<uint8_t[]> bytes, uint32_t n,
                                 DecodeContainer container, bool cut, DCMElemList* list,
                                 bool explicitVR) {
    DCMMemoryStream inner(std::move(bytes), n, in.stream->ReadOrder());
    DecodeFrame frame;
    frame.stream = &inner;
    frame.base = in.position() - n;
    frame.container = container;
    frame.outer = in.outer;
    frame.endsData = cut || (in.endIsDataEnd() && !Ensure(in, 1));
    frame.inflate = in.inflate;
    FrameGuard guard(frames_, &frame);
    return Nested(inner, list, explicitVR);
}

bool DecodeSession::Refused(const DecodeFrame& in, const ElementHeader& h) {
    return Fail(in, DecodeProblem::ListRefused, Status::NoDicomFile, h.tag(), h.offset);
}

// This is reached only through Ensure when fewer than n bytes are held, so the subtraction cannot
// wrap. For n 8 with 3 bytes held, it asks for 65536.
bool DecodeSession::EnsureMore(DecodeFrame& in, uint32_t n) {
    DCMStream& s = *in.stream;
    // A stream that delivers on demand is asked for a good step at a time, not header by header.
    (void)s.ReadAhead(std::max(n - s.Available(), kReadAheadStep));
    return s.Available() >= n;
}

// This returns true whenever the inflater failed, even when an earlier problem is already
// recorded. A Corrupt end also keeps the inflater's message; otherwise the size limit was hit.
bool DecodeSession::InflateFailed(const DecodeFrame& in) {
    if (in.inflate == nullptr || !in.inflate->failed()) {
        return false;
    }
    if (!error_.failed()) {
        const bool corrupt = in.inflate->end() == InflateStream::End::Corrupt;
        Fail(in, corrupt ? DecodeProblem::InflateCorrupt : DecodeProblem::InflateTooLarge,
             Status::NoDicomFile, std::nullopt, in.inflate->produced(), in.inflate->limit());
        if (corrupt) {
            error_.note = in.inflate->message();
        }
    }
    return true;
}

// The container is the outer one when running out of this frame ends the data. An item number is
// reported only for levels that are inside an item at the moment.
bool DecodeSession::Fail(const DecodeFrame& in, DecodeProblem problem, Status status,
                         std::optional<uint32_t> tag, uint64_t offset, uint64_t declared,
                         uint64_t available) {
    if (error_.failed()) {
        return false;  // the first problem is the one that stopped the decode
    }
    error_.status = status;
    error_.problem = problem;
    error_.container = in.endIsDataEnd() ? in.outer : in.container;
    error_.hasTag = tag.has_value();
    error_.tag = tag.value_or(0);
    error_.offset = offset;
    error_.inflated = in.inflated();
    error_.declared = declared;
    error_.available = available;
    error_.path.clear();
    for (const PathLevel& level : path_) {
        error_.path.push_back({level.tag, level.inItem ? level.items : 0});
    }
    return false;
}

// Whether running out is incomplete or malformed depends only on whether this frame's end is the
// data's end.
bool DecodeSession::RanOut(const DecodeFrame& in, DecodeProblem problem,
                           std::optional<uint32_t> tag, uint64_t offset, uint64_t declared,
                           uint64_t available) {
    if (InflateFailed(in)) {
        return false;
    }
    return Fail(in, problem, in.endIsDataEnd() ? Status::FileIncomplete : Status::NoDicomFile, tag,
                offset, declared, available);
}

// Only the scope that finds no session creates one, installs it and clears the association's last
// outcome. Nested scopes share that session.
DecodeScope::DecodeScope(DCMAssociationBase& owner) : owner_(owner), session_(owner.session_) {
    if (session_ == nullptr) {
        own_.emplace(owner, owner.decodeBaseOffset_);
        session_ = &*own_;
        owner.session_ = session_;
        owner.lastError_ = DecodeError{};
        owner.lastDataSetElements_ = 0;
    }
}

DecodeScope::~DecodeScope() {
    // Only the owning scope hands back the error and element count and uninstalls the session.
    if (own_) {
        owner_.lastError_ = std::move(own_->error());
        owner_.lastDataSetElements_ = own_->dataSetElements();
        owner_.session_ = nullptr;
    }
}

}  // namespace dcm
