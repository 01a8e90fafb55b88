#include "reportimages/report_pictures.h"

#include <map>

#include "base64.h"
#include "dcm/dataset_view.h"
#include "instances/list_handle.h"

namespace tarvex::reportimages {

namespace {

constexpr char kSvgType[] = "image/svg+xml";

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

ReportPictures::Opened ReportPictures::open(const std::string& reportPath, const Options& options,
                                            const std::atomic<bool>* stop,
                                            const ContentRead& contentRead) {
    instances::ListHandle list;
    const DCMStatus status = DCM_ReadFile(reportPath.c_str(), list.get());
    if (!instances::readSomething(status, list)) {
        return {nullptr, reportPath + ": " + instances::statusText(status)};
    }
    const std::optional<dcm::DataSetView> report = dcm::DataSetView::FromHandle(list.get());
    if (!report) {
        return {nullptr, reportPath + ": no data set"};
    }
    std::shared_ptr<ReportPictures> pictures(new ReportPictures);
    pictures->m_content = collectPictureItems(*report);
    if (contentRead) {
        contentRead(pictures->m_content);
    }
    pictures->m_thumbnail = options.thumbnail;
    instances::InstanceIndex::Sources sources;
    if (!pictures->m_content.items.empty()) {
        sources.reportPath = reportPath;
        sources.folders = options.folders;
    }
    pictures->m_index = instances::InstanceIndex::build(sources, options.limits, stop);
    return {pictures, {}};
}

ReportPictures::Picture ReportPictures::picture(std::string_view url) const {
    auto placeholder = [this](const std::string& why) {
        return Picture{kSvgType, placeholderSvg(why, m_thumbnail), false};
    };
    const std::optional<ImageUrl> address = parseImageUrl(url);
    if (!address) {
        return placeholder("Not a picture address: " + std::string(url));
    }
    const PictureItem* item = m_content.item(address->itemPath);
    if (item == nullptr) {
        return placeholder("Item " + address->itemPath + " of the report shows no image");
    }
    const Placed placed = place(*item, address->frame, m_content, *m_index);
    if (!placed.placement) {
        return placeholder(placed.problem);
    }
    const Placement& p = *placed.placement;
    const FrameSource::Result frame = m_frames.frame(p.file, p.frame);
    if (!frame.frame) {
        return placeholder("Image " + p.sopInstanceUid + " cannot be shown: " + frame.error);
    }
    std::string note;
    if (!placed.problem.empty()) {
        note = "graphic not drawn";
    } else if (p.projected) {
        note = "projected";
    }
    return {kSvgType,
            thumbnailSvg(*frame.frame, p.shape ? &*p.shape : nullptr, note, m_thumbnail), true};
}

std::string ReportPictures::embedPictures(std::string_view html) const {
    static constexpr std::string_view kAddress = "\"tarvex-image:";
    std::map<std::string, std::string> made;
    std::string out;
    out.reserve(html.size());
    std::size_t from = 0;
    for (std::size_t at = html.find(kAddress); at != std::string_view::npos;
         at = html.find(kAddress, from)) {
        const std::size_t begin = at + 1;
        const std::size_t end = html.find('"', begin);
        if (end == std::string_view::npos) {
            break;
        }
        const std::string url(html.substr(begin, end - begin));
        const std::string_view before = html.substr(0, at);
        out.append(html.substr(from, begin - from));
        if (endsWith(before, "src=")) {
            auto [it, fresh] = made.try_emplace(url);
            if (fresh) {
                const Picture pic = picture(url);
                const auto* bytes = reinterpret_cast<const uint8_t*>(pic.bytes.data());
                it->second = "data:" + pic.mimeType + ";base64," +
                             base64(std::span<const uint8_t>(bytes, pic.bytes.size()));
            }
            out += it->second;
        } else if (endsWith(before, "href=")) {
            const std::optional<ImageUrl> address = parseImageUrl(url);
            out += address ? "#item-" + address->itemPath : std::string("#");
        } else {
            out += url;
        }
        from = end;
    }
    out.append(html.substr(from));
    return out;
}

ReportFrames ReportPictures::referencedFrames() const {
    return framesOfReport(m_content, *m_index);
}

}  // namespace tarvex::reportimages
