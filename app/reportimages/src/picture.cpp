/*
 * Renders a decoded frame as a self-contained SVG thumbnail. The frame is scaled, PNG-encoded and
 * embedded as base64, with an optional region outline and text note drawn over it in frame pixel
 * units. If encoding fails, a grey dashed box containing the wrapped error message is returned
 * instead. FrameSource supplies the decoded frames. It keeps them in a most-recently-used list,
 * limited by total pixel bytes and guarded by a mutex, and it reuses the last opened image, so
 * asking for several frames of one file does not reopen it.
 */
#include "reportimages/picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base64.h"
#include "dicomtext/markup.h"
#include "frame_scale.h"
#include "reportimages/annotate.h"
#include "reportimages/png_file.h"

namespace tarvex::reportimages {

namespace {

constexpr double kDisplayCrossArm = 5.0;  // CSS pixels
constexpr double kDisplayFont = 12.0;
constexpr std::size_t kPlaceholderLineChars = 38;

// Prints four decimals, then drops trailing zeros and a bare point: 2.5 becomes "2.5000" and then
// "2.5", and 3 becomes "3". A tiny negative that prints as "-0.0000" shrinks to "-0" and is
// returned as "0".
std::string number(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.4f", v);
    std::string s(text);
    while (!s.empty() && s.back() == '0') {
        s.pop_back();
    }
    if (!s.empty() && s.back() == '.') {
        s.pop_back();
    }
    return s == "-0" ? "0" : s;
}

// Notes stand in SVG text and double-quoted attributes.
std::string escaped(std::string_view text) {
    return dicomtext::markupEscaped(text, dicomtext::Apostrophe::Kept);
}

std::string colourText(Rgb c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

// SVG path data of a shape; arm: half the length of a point's cross, in shape units.
std::string pathData(const Shape& shape, double arm) {
    // Each polyline becomes an M followed by L commands, plus Z when it is closed. Each point
    // becomes a cross of two strokes, each 2*arm long. For example, point (10,20) with arm 3 gives
    // "M7 20H13M10 17V23". Numbers need no separator before a command letter.
    std::string d;
    auto command = [&d](char letter, double a) {
        d += letter;
        d += number(a);
    };
    auto moveOrLine = [&d](char letter, Point2 p) {
        d += letter;
        d += number(p.x);
        d += ' ';
        d += number(p.y);
    };
    for (const Polyline& line : shape.lines) {
        for (std::size_t i = 0; i < line.points.size(); ++i) {
            moveOrLine(i == 0 ? 'M' : 'L', line.points[i]);
        }
        if (line.points.size() == 1) {
            d += "l0 0";  // a round cap shows a one-point line as a dot
        }
        if (line.closed) {
            d += 'Z';
        }
    }
    for (const Point2& p : shape.points) {
        moveOrLine('M', {p.x - arm, p.y});
        command('H', p.x + arm);
        moveOrLine('M', {p.x, p.y - arm});
        command('V', p.y + arm);
    }
    return d;
}

// Scales the longer side to side and the other in proportion, rounding and never going below 1.
// 512x256 into 128 gives 128x64. 4000x1 gives 128x1, because 0.032 rounds to 0 and is then raised
// to 1.
std::pair<uint32_t, uint32_t> fitted(uint32_t columns, uint32_t rows, uint32_t side) {
    const double scale = static_cast<double>(side) / std::max(columns, rows);
    return {std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(columns * scale))),
            std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(rows * scale)))};
}

// Greedy line filling; words longer than a line break after "/", ".", "," or anywhere.
std::vector<std::string> wrapped(std::string_view text, std::size_t width) {
    // First pass: splits the text into pieces that end after a space, slash or comma, or after a
    // dot once the piece is longer than half the width (19 characters for width 38). Short dotted
    // words therefore stay whole.
    std::vector<std::string> pieces;
    std::string current;
    for (const char c : text) {
        current += c;
        if (c == ' ' || c == '/' || c == ',' || (c == '.' && current.size() > width / 2)) {
            pieces.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty()) {
        pieces.push_back(std::move(current));
    }
    // Second pass: packs the pieces greedily into lines. An empty text still yields one empty
    // line.
    std::vector<std::string> lines(1);
    for (std::string& piece : pieces) {
        // An over-long piece fills whole lines of exactly width characters, and an empty line is
        // left open for its remainder. With width 38, a 90-character piece gives lines of 38 and
        // 38, and its last 14 characters start the next line.
        while (piece.size() > width) {
            if (!lines.back().empty()) {
                lines.emplace_back();
            }
            lines.back() = piece.substr(0, width);
            piece.erase(0, width);
            lines.emplace_back();
        }
        // A piece opens a new line only if it would overflow a line that is not empty. The space a
        // piece carries counts toward width here and is trimmed below.
        if (lines.back().size() + piece.size() > width && !lines.back().empty()) {
            lines.emplace_back();
        }
        lines.back() += piece;
    }
    for (std::string& line : lines) {
        while (!line.empty() && line.back() == ' ') {
            line.pop_back();
        }
    }
    return lines;
}

}  // namespace

std::string thumbnailSvg(const imaging::DisplayFrame& frame, const Shape* shape,
                         std::string_view note, const ThumbnailSize& size) {
    std::string error;
    // The raster size comes from size.raster, while the on-screen box comes from size.display. The
    // image element is stretched over a viewBox measured in frame pixels, so the overlay below
    // uses frame coordinates whatever raster was encoded.
    const std::vector<uint8_t> png = encodePng(scaledToFit(frame, size.raster), error);
    // An empty PNG means encoding failed. encodePng has then filled error, and the placeholder
    // shows that message.
    if (png.empty()) {
        return placeholderSvg(error, size);
    }
    const auto [width, height] = fitted(frame.columns, frame.rows, size.display);
    // Frame pixels per CSS pixel: a 512-column frame shown 128 wide gives 4. Sizes given in CSS
    // pixels, such as the cross arm and the font, are multiplied by this so they stay the same
    // size on screen.
    const double unitsPerPx = static_cast<double>(frame.columns) / width;
    // The width and height match the viewBox aspect up to rounding, so preserveAspectRatio "none"
    // absorbs that rounding instead of leaving a margin.
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                      "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"" +
                      std::to_string(width) + "\" height=\"" + std::to_string(height) +
                      "\" viewBox=\"0 0 " + std::to_string(frame.columns) + " " +
                      std::to_string(frame.rows) + "\" preserveAspectRatio=\"none\">";
    svg += "<image width=\"" + std::to_string(frame.columns) + "\" height=\"" +
           std::to_string(frame.rows) +
           "\" preserveAspectRatio=\"none\" xlink:href=\"data:image/png;base64,";
    svg += base64(png);
    svg += "\"/>";
    if (shape != nullptr) {
        // In the 4-units-per-pixel example, the 5 CSS-pixel arm becomes 20 frame pixels.
        const std::string d = pathData(*shape, kDisplayCrossArm * unitsPerPx);
        svg += "<g fill=\"none\" stroke-linejoin=\"round\" stroke-linecap=\"round\">";
        // The halo is drawn first, so the graphic line lies on top of it. non-scaling-stroke keeps
        // both stroke widths in CSS pixels whatever the viewBox scale.
        svg += "<path d=\"" + d + "\" stroke=\"" + colourText(kHaloColour) +
               "\" stroke-opacity=\"" + number(kHaloOpacity) + "\" stroke-width=\"" +
               number(2 * kHaloReach) + "\" vector-effect=\"non-scaling-stroke\"/>";
        svg += "<path d=\"" + d + "\" stroke=\"" + colourText(kGraphicColour) +
               "\" stroke-width=\"" + number(2 * kLineHalfWidth) +
               "\" vector-effect=\"non-scaling-stroke\"/>";
        svg += "</g>";
    }
    if (!note.empty()) {
        // The note sits half a font height in from the left and bottom edges. Its black outline, a
        // quarter of the font size wide, is painted under the fill (paint-order) so the text stays
        // legible over any pixels.
        const double font = kDisplayFont * unitsPerPx;
        svg += "<text x=\"" + number(font / 2) + "\" y=\"" + number(frame.rows - font / 2) +
               "\" font-family=\"DejaVu Sans, sans-serif\" font-size=\"" + number(font) +
               "\" fill=\"" + colourText(kGraphicColour) + "\" stroke=\"#000\" stroke-width=\"" +
               number(font / 4) + "\" paint-order=\"stroke\">" + escaped(note) + "</text>";
    }
    svg += "</svg>";
    return svg;
}

std::string placeholderSvg(std::string_view message, const ThumbnailSize& size) {
    // The box is 16 units plus 15 per line, with baselines at 20 and then every 15. Three lines
    // give a 61-unit box with baselines at 20, 35 and 50.
    const std::vector<std::string> lines = wrapped(message, kPlaceholderLineChars);
    const double lineHeight = 15;
    const double height = 16 + lineHeight * static_cast<double>(lines.size());
    const std::string w = std::to_string(size.display);
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" +
                      number(height) + "\" viewBox=\"0 0 " + w + " " + number(height) + "\">";
    // The half-unit offset and the width reduced by one keep the default 1-unit stroke inside the
    // box.
    svg += "<rect x=\"0.5\" y=\"0.5\" width=\"" + std::to_string(size.display - 1) +
           "\" height=\"" + number(height - 1) +
           "\" fill=\"#f2f2f2\" stroke=\"#b8b8b8\" stroke-dasharray=\"4 3\"/>";
    svg += "<text font-family=\"DejaVu Sans, sans-serif\" font-size=\"11\" fill=\"#444\">";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        svg += "<tspan x=\"8\" y=\"" + number(20 + lineHeight * static_cast<double>(i)) + "\">" +
               escaped(lines[i]) + "</tspan>";
    }
    svg += "</text></svg>";
    return svg;
}

// Uses three steps: a cache lookup under the lock, decoding without the lock, then insertion under
// the lock again. Decoding a file therefore does not block other callers. The frame index counts
// from 0.
FrameSource::Result FrameSource::frame(const std::string& file, uint32_t index) const {
    std::shared_ptr<const imaging::Image> image;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->index == index && it->file == file) {
                // splice moves the hit to the front without copying and without invalidating other
                // entries, which keeps the list in most-recently-used order.
                m_entries.splice(m_entries.begin(), m_entries, it);
                return {m_entries.front().frame, {}};
            }
        }
        // On a cache miss for a file that was opened last time, the already opened image is reused
        // instead of being read again.
        if (m_lastImage.first == file) {
            image = m_lastImage.second;
        }
    }
    if (!image) {
        imaging::Image::Opened opened = imaging::Image::openFile(file);
        if (!opened.image) {
            return {nullptr, opened.error};
        }
        image = std::move(opened.image);
    }
    auto decoded = std::make_shared<imaging::DisplayFrame>();
    std::string error;
    // Indexes past availableFrames fail without calling renderFrame. The message counts frames
    // from 1, so index 4 reports frame 5.
    if (index >= image->availableFrames() || !image->renderFrame(index, *decoded, error)) {
        if (error.empty()) {
            error = "frame " + std::to_string(index + 1) + " is missing from the pixel data";
        }
        return {nullptr, error};
    }
    // The new frame goes to the front, and entries are evicted from the back until the pixel bytes
    // fit m_maxBytes. The loop keeps at least one entry, so a single frame larger than the limit
    // is still cached and returned.
    std::lock_guard lock(m_mutex);
    m_lastImage = {file, image};
    m_bytes += decoded->pixels.size();
    m_entries.push_front({file, index, decoded});
    while (m_bytes > m_maxBytes && m_entries.size() > 1) {
        m_bytes -= m_entries.back().frame->pixels.size();
        m_entries.pop_back();
    }
    return {decoded, {}};
}

}  // namespace tarvex::reportimages
