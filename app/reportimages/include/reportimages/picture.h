// The pictures a report page shows, as SVG documents that stand on their own:
//   a thumbnail: the frame as a small PNG, with the graphic drawn over it as vector lines in
//     the frame's own pixel coordinates (so it stays exact at any zoom and on paper), and a
//     short note in its corner (such as "projected", for a 3D region that is not exactly in
//     the frame's plane);
//   a placeholder: a plain box with the reason there is no picture.
// Frames come from a FrameSource, which keeps recently decoded ones.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "imaging/image.h"
#include "reportimages/graphic.h"

namespace tarvex::reportimages {

struct ThumbnailSize {
    uint32_t display = 240;  // longest side on the page, CSS pixels
    uint32_t raster = 360;   // longest side of the embedded PNG, pixels
};

// frame: the full frame; shape (may be null): in the frame's pixel coordinates; note: empty
// for none.
[[nodiscard]] std::string thumbnailSvg(const imaging::DisplayFrame& frame, const Shape* shape,
                                       std::string_view note, const ThumbnailSize& size = {});

// A box the width of a thumbnail with message wrapped in it.
[[nodiscard]] std::string placeholderSvg(std::string_view message, const ThumbnailSize& size = {});

// Decodes display frames of image files and keeps the most recently used ones, within a budget
// of bytes. Thread-safe: several threads may ask at once (a frame two threads ask for at the
// same moment may be decoded twice).
class FrameSource {
public:
    explicit FrameSource(std::size_t maxBytes = std::size_t{256} << 20) : m_maxBytes(maxBytes) {}

    struct Result {
        std::shared_ptr<const imaging::DisplayFrame> frame;
        std::string error;  // when frame is null
    };
    // index: 0-based.
    [[nodiscard]] Result frame(const std::string& file, uint32_t index) const;

private:
    struct Entry {
        std::string file;
        uint32_t index;
        std::shared_ptr<const imaging::DisplayFrame> frame;
    };
    std::size_t m_maxBytes;
    mutable std::mutex m_mutex;
    mutable std::list<Entry> m_entries;  // most recent first
    mutable std::size_t m_bytes = 0;
    // The last image opened stays open: frames of one multi-frame file come one after another.
    mutable std::pair<std::string, std::shared_ptr<const imaging::Image>> m_lastImage;
};

}  // namespace tarvex::reportimages
