// One report's pictures, for the window and for tarvex-convert: the report's picture items,
// the index of the instances it refers to, and the pictures made from them.
//
// open() reads the report and builds the index (seconds on a large folder: the window runs
// it off its own thread, and can stop it); afterwards every member may be called from any
// thread. A report with no picture items searches nothing.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "instances/instance_index.h"
#include "reportimages/image_url.h"
#include "reportimages/picture.h"
#include "reportimages/placement.h"
#include "reportimages/report_items.h"

namespace dcm {
class DataSetView;
}

namespace tarvex::reportimages {

class ReportPictures {
public:
    struct Options {
        std::vector<std::string> folders;  // searched after the report's folder and DICOMDIR
        instances::IndexLimits limits;
        ThumbnailSize thumbnail;
    };

    struct Opened {
        std::shared_ptr<const ReportPictures> pictures;
        std::string error;  // the report could not be read
    };

    // reportPath: a DICOM file (one that ends early gives the items read before its end).
    // Needs the toolkit's lookup callback. contentRead, when given, hears of the report's
    // picture items as soon as they are read, before the index is built (the window decides
    // from them whether the page asks for pictures); it is not called when the report cannot
    // be read.
    using ContentRead = std::function<void(const ReportContent&)>;
    [[nodiscard]] static Opened open(const std::string& reportPath, const Options& options,
                                     const std::atomic<bool>* stop = nullptr,
                                     const ContentRead& contentRead = {});
    // The same for a report its caller has read already (its data set, and the file it was
    // read from, whose folder is searched).
    [[nodiscard]] static Opened ofReport(const dcm::DataSetView& report,
                                         const std::string& reportPath, const Options& options,
                                         const std::atomic<bool>* stop = nullptr,
                                         const ContentRead& contentRead = {});

    [[nodiscard]] const ReportContent& content() const { return m_content; }
    [[nodiscard]] const instances::InstanceIndex& index() const { return *m_index; }
    [[nodiscard]] const FrameSource& frames() const { return m_frames; }

    struct Picture {
        std::string mimeType;  // "image/svg+xml"
        std::string bytes;
        bool shown = false;  // false: a placeholder says why there is no picture
    };
    // The picture at a picture address: a thumbnail, or a placeholder with the reason. Items
    // that show the same (a frame without a graphic, or the same reason for none) share one
    // drawing: a large report names a few hundred images from thousands of items.
    [[nodiscard]] Picture picture(std::string_view url) const;

    // html made to stand alone: each picture address in a src attribute becomes a data: URI of
    // its picture, and each link to one points at its report item ("#item-1.2.3") instead.
    [[nodiscard]] std::string embedPictures(std::string_view html) const;

    // Every frame the report refers to, with every graphic drawn on it (computed on each call).
    [[nodiscard]] ReportFrames referencedFrames() const;

private:
    ReportPictures() = default;
    static Opened withIndex(std::shared_ptr<ReportPictures> pictures,
                            const std::string& reportPath, const Options& options,
                            const std::atomic<bool>* stop);
    [[nodiscard]] std::shared_ptr<const Picture> drawn(std::string_view url) const;
    // The drawing kept under key, or the one draw makes (kept while the budget allows).
    [[nodiscard]] std::shared_ptr<const Picture> shared(
        const std::string& key, const std::function<Picture()>& draw) const;

    ReportContent m_content;
    std::shared_ptr<const instances::InstanceIndex> m_index;
    ThumbnailSize m_thumbnail;
    FrameSource m_frames;

    mutable std::mutex m_sharedMutex;
    mutable std::map<std::string, std::shared_ptr<const Picture>, std::less<>> m_shared;
    mutable std::size_t m_sharedBytes = 0;
};

}  // namespace tarvex::reportimages
