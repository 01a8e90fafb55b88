/*
 * Parses and builds the text of a link to a report item's image. The text is a fixed prefix, a
 * dotted item path such as 1.2.3, and an optional one-based frame query. parseImageUrl accepts
 * only that layout: no leading zeros, no empty parts, no other query, and a frame of at least 1.
 * imageUrl writes the same layout back out.
 */
#include "reportimages/image_url.h"

#include <charconv>

namespace tarvex::reportimages {

namespace {

constexpr std::string_view kItemPrefix = "tarvex-image:item/";
constexpr std::string_view kFrameQuery = "?frame=";

// "1", "1.2.3": numbers from 1 joined by single dots.
bool isItemPath(std::string_view path) {
    // Trace of "1.20": '1' sets digitBefore, '.' clears it, '2' sets it again, and '0' is allowed
    // because a digit precedes it. "1..2" fails at the second dot. "0" and "01" fail on their
    // first character.
    bool digitBefore = false;
    for (const char c : path) {
        if (c >= '0' && c <= '9') {
            if (!digitBefore && c == '0') {
                return false;  // no leading zeros: one spelling per item
            }
            digitBefore = true;
        } else if (c == '.' && digitBefore) {
            digitBefore = false;
        } else {
            return false;
        }
    }
    // This is true only if the path ends on a digit, so an empty path and a trailing dot are both
    // rejected.
    return digitBefore;
}

}  // namespace

std::optional<ImageUrl> parseImageUrl(std::string_view url) {
    // substr clamps to the text's length, so a url shorter than the prefix compares unequal
    // instead of throwing.
    if (url.substr(0, kItemPrefix.size()) != kItemPrefix) {
        return std::nullopt;
    }
    url.remove_prefix(kItemPrefix.size());
    ImageUrl parsed;
    // With no '?' the result is npos, and substr(0, npos) then takes the whole remainder as the
    // item path.
    const std::size_t query = url.find('?');
    parsed.itemPath = std::string(url.substr(0, query));
    if (!isItemPath(parsed.itemPath)) {
        return std::nullopt;
    }
    if (query != std::string_view::npos) {
        const std::string_view rest = url.substr(query);
        // The frame parameter must follow the path directly and be the only parameter, so "?x=1"
        // fails here.
        if (rest.substr(0, kFrameQuery.size()) != kFrameQuery) {
            return std::nullopt;
        }
        const std::string_view digits = rest.substr(kFrameQuery.size());
        uint32_t frame = 0;
        const auto [end, code] = std::from_chars(digits.data(), digits.data() + digits.size(), frame);
        // from_chars fails on empty digits, a sign, or a value above the uint32 range. Any text
        // after the digits fails the end check, and frame 0 is refused because frames count from
        // 1.
        if (code != std::errc() || end != digits.data() + digits.size() || frame == 0) {
            return std::nullopt;
        }
        parsed.frame = frame;
    }
    return parsed;
}

std::string imageUrl(const ImageUrl& url) {
    std::string text = std::string(kItemPrefix) + url.itemPath;
    if (url.frame) {
        text += std::string(kFrameQuery) + std::to_string(*url.frame);
    }
    return text;
}

}  // namespace tarvex::reportimages
