/*
 * Streams a page built from a frame and a fixed number of parts. The constructor cuts the frame at
 * its report comments into segments, and add splits each part into shares by slot name. advance
 * walks the segments, sending frame text and each part's share for every items or slot segment to
 * the sink in part order. The walk stops at a slot segment until all parts have arrived. Section
 * text waits in holding_ until a nonempty share shows it, and is dropped at the section's end
 * otherwise.
 */
#include "page_assembly.h"

#include <utility>

namespace tarvex::pages {

namespace {

constexpr std::string_view kOpen = "<!--report-";
constexpr std::string_view kClose = "-->";
constexpr std::string_view kItems = "items";
constexpr std::string_view kSlot = "slot:";
constexpr std::string_view kSection = "section";
constexpr std::string_view kSectionEnd = "section-end";

}  // namespace

bool PageAssembly::framesItems(std::string_view frame) {
    // Only this exact comment counts, since the constructor also matches "items" whole.
    return frame.find("<!--report-items-->") != std::string_view::npos;
}

PageAssembly::PageAssembly(std::string_view frame, std::size_t parts, Sink sink)
    : parts_(parts), sink_(std::move(sink)) {
    std::size_t at = 0;
    for (;;) {
        const std::size_t open = frame.find(kOpen, at);
        const std::size_t close =
            open == std::string_view::npos ? open : frame.find(kClose, open + kOpen.size());
        // When no further marker is found, or an opening one is never closed, the rest of the
        // frame goes out as plain text.
        if (close == std::string_view::npos) {
            segments_.push_back({Segment::Kind::Text, std::string(frame.substr(at))});
            break;
        }
        segments_.push_back({Segment::Kind::Text, std::string(frame.substr(at, open - at))});
        const std::string_view marker =
            frame.substr(open + kOpen.size(), close - open - kOpen.size());
        if (marker == kItems) {
            segments_.push_back({Segment::Kind::Items, {}});
        } else if (marker.substr(0, kSlot.size()) == kSlot) {
            segments_.push_back({Segment::Kind::Slot, std::string(marker.substr(kSlot.size()))});
        } else if (marker == kSection) {
            segments_.push_back({Segment::Kind::SectionStart, {}});
        } else if (marker == kSectionEnd) {
            segments_.push_back({Segment::Kind::SectionEnd, {}});
        } else {
            // Not ours: a comment of the page, kept as it is.
            segments_.push_back({Segment::Kind::Text,
                                 std::string(frame.substr(open, close + kClose.size() - open))});
        }
        at = close + kClose.size();
    }
    advance();  // the frame's start goes out at once
}

void PageAssembly::add(std::string_view part) {
    Shares shares;
    const std::string_view slotMarker = "<!--report-slot:";
    // For example, "A<!--report-slot:t-->B<!--report-slot:l-->C" gives "" = A, t = B and l = C; a
    // repeated slot name keeps its last share.
    std::size_t at = part.find(slotMarker);
    shares[""] = std::string(part.substr(0, at));
    while (at != std::string_view::npos) {
        const std::size_t nameStart = at + slotMarker.size();
        const std::size_t nameEnd = part.find(kClose, nameStart);
        // An unclosed slot comment ends the split, and the text after it belongs to no share.
        if (nameEnd == std::string_view::npos) {
            break;
        }
        const std::size_t next = part.find(slotMarker, nameEnd);
        shares[std::string(part.substr(nameStart, nameEnd - nameStart))] =
            std::string(part.substr(nameEnd + kClose.size(), next == std::string_view::npos
                                                                 ? std::string_view::npos
                                                                 : next - nameEnd - kClose.size()));
        at = next;
    }
    received_.push_back(std::move(shares));
    advance();
}

void PageAssembly::finish() {
    advance();
}

void PageAssembly::put(std::string_view text) {
    if (held_) {
        holding_.append(text);
    } else if (!text.empty()) {
        sink_(text);
    }
}

void PageAssembly::advance() {
    while (segment_ < segments_.size()) {
        Segment& segment = segments_[segment_];
        switch (segment.kind) {
            case Segment::Kind::Text:
                put(segment.text);
                break;
            case Segment::Kind::SectionStart:
                held_ = true;
                holding_.clear();
                break;
            case Segment::Kind::SectionEnd:
                // A section no part put anything into is left out.
                held_ = false;
                holding_.clear();
                break;
            case Segment::Kind::Items:
            case Segment::Kind::Slot: {
                const std::string& name = segment.text;  // "" for the items
                // taken_ carries over between calls, so the walk resumes at the first part this
                // segment has not yet taken; a part without this share still counts as taken.
                for (; taken_ < received_.size(); ++taken_) {
                    auto share = received_[taken_].find(name);
                    if (share == received_[taken_].end()) {
                        continue;
                    }
                    if (held_ && !share->second.empty()) {
                        held_ = false;  // the section shows: what it held goes out first
                        std::string held = std::move(holding_);
                        holding_.clear();
                        put(held);
                    }
                    put(share->second);
                    received_[taken_].erase(share);
                }
                // While fewer parts have been added than the constructor was told, segment_ stays
                // on this slot and the next add resumes here.
                if (taken_ < parts_) {
                    return;  // waits for the next part
                }
                // Every part has given this segment its share, so the next slot starts again from
                // the first part, whose other shares are still in received_.
                taken_ = 0;
                break;
            }
        }
        ++segment_;
    }
}

}  // namespace tarvex::pages
