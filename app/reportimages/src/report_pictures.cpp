/*
 * Turns the picture items of a structured report into SVG pictures that are addressed by
 * tarvex-image URLs. open reads the report file, and ofReport takes a data set that is already
 * read; both collect the picture items, tell an optional callback about them, and then withIndex
 * builds an instance index for finding the images. drawn resolves an address to an item, places
 * the item on an image frame, and renders either a thumbnail or a placeholder that says why;
 * drawings not tied to an item's own graphic go through a size-bounded cache guarded by a mutex.
 * embedPictures rewrites an HTML page so that quoted addresses become data URIs or in-page
 * anchors.
 */
#include "reportimages/report_pictures.h"

#include <map>

#include "base64.h"
#include "dcm/dataset_view.h"
#include "instances/list_handle.h"

namespace tarvex::reportimages {

namespace {

// Thumbnails and placeholders are both SVG, so every Picture made here carries this type.
constexpr char kSvgType[] = "image/svg+xml";
// Shared drawings kept at most (bytes); past it they are dropped and drawn again when asked.
constexpr std::size_t kSharedBudget = std::size_t{64} << 20;

// The size check comes first, so a text shorter than its tail, such as ("x", "src="), gives false
// and substr never gets a start below zero.
bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

ReportPictures::Opened ReportPictures::open(const std::string& reportPath, const Options& options,
                                            const std::atomic<bool>* stop,
                                            const ContentRead& contentRead) {
    std::shared_ptr<ReportPictures> pictures(new ReportPictures);
    {
        // The handle owns the element list that DCM_ReadFile fills, and it lives only inside this
        // block.
        instances::ListHandle list;
        const DCMStatus status = DCM_ReadFile(reportPath.c_str(), list.get());
        // readSomething judges whether the status still left usable elements; the picture test
        // shows that a file cut short inside its last item still opens with the items before it.
        if (!instances::readSomething(status, list)) {
            // On failure the result holds no pictures, and the error is the path followed by the
            // status text, e.g. "not.dcm: ...".
            return {nullptr, reportPath + ": " + instances::statusText(status)};
        }
        const std::optional<dcm::DataSetView> report = dcm::DataSetView::FromHandle(list.get());
        if (!report) {
            return {nullptr, reportPath + ": no data set"};
        }
        // The items are copied out of the view, so they outlive the list that is released at the
        // end of the block.
        pictures->m_content = collectPictureItems(*report);
    }  // the report's elements are let go before the search
    // The callback runs before the index is built, so a caller can show the items while the
    // folders are still being searched.
    if (contentRead) {
        contentRead(pictures->m_content);
    }
    return withIndex(std::move(pictures), reportPath, options, stop);
}

// Does the same as open for a data set the caller has already read, with no file access and no
// read error.
ReportPictures::Opened ReportPictures::ofReport(const dcm::DataSetView& report,
                                                const std::string& reportPath,
                                                const Options& options,
                                                const std::atomic<bool>* stop,
                                                const ContentRead& contentRead) {
    std::shared_ptr<ReportPictures> pictures(new ReportPictures);
    pictures->m_content = collectPictureItems(report);
    if (contentRead) {
        contentRead(pictures->m_content);
    }
    return withIndex(std::move(pictures), reportPath, options, stop);
}

ReportPictures::Opened ReportPictures::withIndex(std::shared_ptr<ReportPictures> pictures,
                                                 const std::string& reportPath,
                                                 const Options& options,
                                                 const std::atomic<bool>* stop) {
    pictures->m_thumbnail = options.thumbnail;
    instances::InstanceIndex::Sources sources;
    // A report with no picture items gets empty Sources, so nothing is searched; the picture test
    // checks that searched() stays empty for such a report.
    if (!pictures->m_content.items.empty()) {
        sources.reportPath = reportPath;
        sources.folders = options.folders;
    }
    pictures->m_index = instances::InstanceIndex::build(sources, options.limits, stop);
    // Success is marked by a non-null pointer and an empty error.
    return {std::move(pictures), {}};
}

ReportPictures::Picture ReportPictures::picture(std::string_view url) const {
    // Dereferencing and returning by value copies the Picture, so the caller's value does not
    // depend on the cache.
    return *drawn(url);
}

std::shared_ptr<const ReportPictures::Picture> ReportPictures::drawn(std::string_view url) const {
    // Placeholders are cached by their message, so the same message is drawn once and shared; the
    // leading newline sets these keys apart from frame keys, which start with the file path.
    auto placeholder = [this](const std::string& why) {
        return shared("\n" + why,
                      [&] { return Picture{kSvgType, placeholderSvg(why, m_thumbnail), false}; });
    };
    const std::optional<ImageUrl> address = parseImageUrl(url);
    if (!address) {
        return placeholder("Not a picture address: " + std::string(url));
    }
    // The item is looked up by its dotted path, e.g. "1.2" from tarvex-image:item/1.2; null means
    // the report has no image item at that path.
    const PictureItem* item = m_content.item(address->itemPath);
    if (item == nullptr) {
        return placeholder("Item " + address->itemPath + " of the report shows no image");
    }
    // With no placement, placed.problem holds the text that the placeholder shows.
    const Placed placed = place(*item, address->frame, m_content, *m_index);
    if (!placed.placement) {
        return placeholder(placed.problem);
    }
    const Placement& p = *placed.placement;
    std::string note;
    // A placement that comes with a problem still shows the frame, but notes that the graphic was
    // not drawn; otherwise a projected placement is labelled "projected", and a plain one gets an
    // empty note.
    if (!placed.problem.empty()) {
        note = "graphic not drawn";
    } else if (p.projected) {
        note = "projected";
    }
    // The frame is read only when draw is invoked, so a cache hit in shared never touches the
    // file.
    const auto draw = [&]() -> Picture {
        const FrameSource::Result frame = m_frames.frame(p.file, p.frame);
        if (!frame.frame) {
            const std::string why = "Image " + p.sopInstanceUid + " cannot be shown: " + frame.error;
            return {kSvgType, placeholderSvg(why, m_thumbnail), false};
        }
        return {kSvgType,
                thumbnailSvg(*frame.frame, p.shape ? &*p.shape : nullptr, note, m_thumbnail),
                true};
    };
    // A shape belongs to its own item, so two items on the same frame with different graphics must
    // not share a picture; these are drawn fresh on each call and never cached.
    if (p.shape) {
        return std::make_shared<const Picture>(draw());  // the item's own graphic
    }
    // Without a shape, the drawing depends only on file, frame and note, joined by newlines, e.g.
    // "/study/im.dcm\n1\nprojected".
    return shared(p.file + '\n' + std::to_string(p.frame) + '\n' + note, draw);
}

std::shared_ptr<const ReportPictures::Picture> ReportPictures::shared(
    const std::string& key, const std::function<Picture()>& draw) const {
    {
        const std::lock_guard lock(m_sharedMutex);
        // A hit returns the same shared pointer that earlier callers got.
        if (auto it = m_shared.find(key); it != m_shared.end()) {
            return it->second;
        }
    }
    // Two threads that miss on the same key may both draw; try_emplace below keeps the first
    // entry, and both threads return it.
    auto made = std::make_shared<const Picture>(draw());  // unlocked: a thumbnail takes a while
    const std::size_t bytes = made->bytes.size() + key.size();
    const std::lock_guard lock(m_sharedMutex);
    // If the new entry would pass the 64 MiB budget (64 << 20 bytes), the whole map is emptied
    // rather than trimmed; pictures already handed out stay alive through their shared_ptrs.
    if (m_sharedBytes + bytes > kSharedBudget) {
        m_shared.clear();
        m_sharedBytes = 0;
    }
    // When another thread inserted the key in the meantime, its picture is returned and this
    // drawing's bytes are not counted.
    auto [it, fresh] = m_shared.try_emplace(key, std::move(made));
    if (fresh) {
        m_sharedBytes += bytes;
    }
    return it->second;
}

std::string ReportPictures::embedPictures(std::string_view html) const {
    static constexpr std::string_view kAddress = "\"tarvex-image:";
    // made maps each URL to its finished URI, so a repeated src is drawn once; uris maps each
    // picture pointer to its URI, so different URLs that resolve to one cached picture are encoded
    // once.
    std::map<std::string, std::string> made;
    std::map<std::shared_ptr<const Picture>, std::string> uris;  // a shared drawing encoded once
    std::string out;
    out.reserve(html.size());
    std::size_t from = 0;
    // The search includes the opening quote, so an address mentioned in plain, unquoted text is
    // never matched.
    for (std::size_t at = html.find(kAddress); at != std::string_view::npos;
         at = html.find(kAddress, from)) {
        // begin skips the opening quote, so the quote is copied as text and url starts at
        // "tarvex-image:".
        const std::size_t begin = at + 1;
        const std::size_t end = html.find('"', begin);
        if (end == std::string_view::npos) {
            break;
        }
        const std::string url(html.substr(begin, end - begin));
        const std::string_view before = html.substr(0, at);
        // This copies from the previous closing quote up to and including this opening quote.
        out.append(html.substr(from, begin - from));
        // The attribute is recognised only by the characters right before the quote, so src="..."
        // matches, while src = "..." with spaces falls through to a plain copy.
        if (endsWith(before, "src=")) {
            auto [it, fresh] = made.try_emplace(url);
            if (fresh) {
                const std::shared_ptr<const Picture> pic = drawn(url);
                auto [uri, first] = uris.try_emplace(pic);
                if (first) {
                    // base64 takes a span of uint8_t, so the string's chars are viewed as bytes
                    // without copying.
                    const auto* bytes = reinterpret_cast<const uint8_t*>(pic->bytes.data());
                    uri->second = "data:" + pic->mimeType + ";base64," +
                                  base64(std::span<const uint8_t>(bytes, pic->bytes.size()));
                }
                it->second = uri->second;
            }
            out += it->second;
        } else if (endsWith(before, "href=")) {
            const std::optional<ImageUrl> address = parseImageUrl(url);
            // For example, href="tarvex-image:item/1.1" becomes href="#item-1.1", and an address
            // that does not parse becomes "#".
            out += address ? "#item-" + address->itemPath : std::string("#");
        } else {
            out += url;
        }
        // Setting from to end leaves the closing quote to be copied with the next chunk.
        from = end;
    }
    out.append(html.substr(from));
    return out;
}

ReportFrames ReportPictures::referencedFrames() const {
    // m_index is dereferenced here, so this relies on withIndex having run, which open and
    // ofReport always do.
    return framesOfReport(m_content, *m_index);
}

}  // namespace tarvex::reportimages
