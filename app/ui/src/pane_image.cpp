/*
 * Opens the one image that a report's picture address points at and keeps the state the image pane
 * shows. open resolves the address to a report item, places it on a file and frame, and opens the
 * file. It then gathers the report's drawings for that image by frame and decodes the starting
 * frame. Gray frames keep their modality values, so setWindow and resetWindow can redraw through a
 * new window without decoding again; colour frames are rendered once and take no window.
 */
#include "pane_image.h"

#include <algorithm>

#include "reportimages/image_url.h"

namespace tarvex::ui {

namespace {

// An empty list that outlives every call, so drawings() can return a reference for a frame that
// has no graphics.
const std::vector<reportimages::Drawing> kNoDrawings;

}  // namespace

PaneImage::Opened PaneImage::open(const reportimages::ReportPictures& pictures,
                                  std::string_view url) {
    const std::optional<reportimages::ImageUrl> address = reportimages::parseImageUrl(url);
    if (!address) {
        return {nullptr, "Not a picture address: " + std::string(url)};
    }
    const reportimages::PictureItem* item = pictures.content().item(address->itemPath);
    if (item == nullptr) {
        return {nullptr, "Item " + address->itemPath + " of the report shows no image"};
    }
    const reportimages::Placed placed =
        reportimages::place(*item, address->frame, pictures.content(), pictures.index());
    if (!placed.placement) {
        return {nullptr, placed.problem};
    }
    const reportimages::Placement& p = *placed.placement;
    imaging::Image::Opened opened = imaging::Image::openFile(p.file);
    if (!opened.image) {
        return {nullptr, "Image " + p.sopInstanceUid + " cannot be shown: " + opened.error};
    }
    std::unique_ptr<PaneImage> image(new PaneImage);
    image->m_image = std::move(opened.image);
    image->m_uid = p.sopInstanceUid;
    image->m_file = p.file;
    image->m_itemPath = item->path;
    image->m_label = item->label;
    // A file that reports no frames still counts as one frame, so index 0 always passes setFrame's
    // range check.
    image->m_frames = std::max<uint32_t>(image->m_image->frameCount(), 1);
    // Every graphic the report draws on this image, frame by frame.
    for (reportimages::FramePicture& frame : pictures.referencedFrames().frames) {
        if (frame.sopInstanceUid == p.sopInstanceUid) {
            // Drawings are moved into this image's map keyed by frame number; operator[] creates a
            // frame's entry on first use.
            auto& list = image->m_drawings[frame.frame];
            for (reportimages::Drawing& drawing : frame.drawings) {
                list.push_back(std::move(drawing));
            }
        }
    }
    std::string error;
    // The starting frame is decoded last, so a failure here drops the whole image rather than
    // returning one with nothing to display.
    if (!image->setFrame(p.frame, error)) {
        return {nullptr, "Image " + p.sopInstanceUid + " cannot be shown: " + error};
    }
    return {std::move(image), {}};
}

bool PaneImage::setFrame(uint32_t index, std::string& error) {
    // Index 3 of a three-frame image fails as "frame 4 is past the last frame": the message counts
    // from 1.
    if (index >= m_frames) {
        error = "frame " + std::to_string(index + 1) + " is past the last frame";
        return false;
    }
    const bool gray = m_image->info().samplesPerPixel == 1 &&
                      m_image->info().color != imaging::ColorModel::PaletteColor;
    if (gray) {
        imaging::ModalityFrame values;
        if (!m_image->modalityFrame(index, values, error)) {
            return false;
        }
        // An empty value list leaves both ends at 0.
        const auto [low, high] = std::minmax_element(values.values.begin(), values.values.end());
        m_lowest = low == values.values.end() ? 0 : *low;
        m_highest = high == values.values.end() ? 0 : *high;
        m_modality = std::move(values);
        m_frame = index;
        // m_frame is set before ownWindow because the file's own window is looked up for the frame
        // now shown.
        if (!m_userWindow) {
            m_window = ownWindow();
        }
        applyWindow();
        return true;
    }
    imaging::DisplayFrame shown;
    if (!m_image->renderFrame(index, shown, error)) {
        return false;
    }
    // Dropping the modality values makes windowed() false and setWindow a no-op for this frame.
    m_modality.reset();
    m_display = std::move(shown);
    m_frame = index;
    return true;
}

imaging::Window PaneImage::ownWindow() const {
    if (const std::optional<imaging::Window> given = m_image->window(m_frame);
        given && given->width >= 1) {
        return *given;
    }
    // The frame's range, as the picture on the page shows it when the file gives no window.
    const double width = std::max(m_highest - m_lowest + 1, 1.0);
    // Centre and width cover the whole range: values 0 to 4095 give width 4096 and centre 0 + 4096
    // / 2 = 2048.
    return {m_lowest + (m_highest - m_lowest + 1) / 2, width, imaging::VoiFunction::Linear};
}

void PaneImage::setWindow(const imaging::Window& window) {
    if (!m_modality) {
        return;
    }
    m_window = window;
    m_window.width = std::max(window.width, 1.0);
    m_userWindow = true;
    applyWindow();
}

void PaneImage::resetWindow() {
    m_userWindow = false;
    if (m_modality) {
        m_window = ownWindow();
        applyWindow();
    }
}

void PaneImage::applyWindow() {
    m_display = m_image->applyWindow(*m_modality, m_window);
}

const std::vector<reportimages::Drawing>& PaneImage::drawings() const {
    const auto it = m_drawings.find(m_frame);
    return it == m_drawings.end() ? kNoDrawings : it->second;
}

}  // namespace tarvex::ui
