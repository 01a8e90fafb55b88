// Joins the parts of a page made in parts, in order, as soon as each piece can go out.
//
// The frame's HTML holds comments where the parts' output goes: "report-items" for the items
// themselves, "report-slot:NAME" for a part's share of a section made from every item (a
// table above the items, a list below them). Between "report-section" and
// "report-section-end" the frame's text shows only if some part puts something into a slot
// there. Each part's HTML is its items, then after a "report-slot:NAME" comment each, its share
// of every slot. Parts arrive in order; each slot takes the parts' shares in that order.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex::pages {

class PageAssembly {
public:
    using Sink = std::function<void(std::string_view)>;

    // The frame's HTML and the number of parts that will come.
    PageAssembly(std::string_view frame, std::size_t parts, Sink sink);

    // Whether the frame has a place for the items (else the parts have nowhere to go).
    [[nodiscard]] static bool framesItems(std::string_view frame);

    // The next part's HTML; hands on whatever can go out now.
    void add(std::string_view part);
    // Hands on the rest once every part was added.
    void finish();

private:
    struct Segment {
        enum class Kind { Text, Items, Slot, SectionStart, SectionEnd };
        Kind kind;
        std::string text;  // Text: the frame's text; Slot: the slot's name
    };

    // The shares of one part: "" for its items, a slot's name for that slot.
    using Shares = std::map<std::string, std::string, std::less<>>;

    void advance();
    void put(std::string_view text);

    std::vector<Segment> segments_;
    std::size_t parts_;
    Sink sink_;
    std::vector<Shares> received_;  // by part; a share is dropped once it went out
    std::size_t segment_ = 0;       // the segment being handed on
    std::size_t taken_ = 0;         // parts the current segment has taken
    bool held_ = false;             // inside a section that has shown nothing yet
    std::string holding_;           // the held section's text so far
};

}  // namespace tarvex::pages
