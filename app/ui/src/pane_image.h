// The image the image pane shows, without Qt: one image a report refers to, opened at the
// frame and item a picture address names; its frames, decoded one at a time; the window over
// the values of a gray frame, which the user may move; and the report's graphics on each
// frame, the chosen item's among them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/image.h"
#include "reportimages/placement.h"
#include "reportimages/report_pictures.h"

namespace tarvex::ui {

class PaneImage {
public:
    struct Opened {
        std::unique_ptr<PaneImage> image;
        std::string error;  // why the address shows no image
    };
    // url: a picture address of the report (reportimages/image_url.h).
    [[nodiscard]] static Opened open(const reportimages::ReportPictures& pictures,
                                     std::string_view url);

    [[nodiscard]] const std::string& sopInstanceUid() const { return m_uid; }
    [[nodiscard]] const std::string& file() const { return m_file; }
    // The report item the address named: its graphic is the highlighted one.
    [[nodiscard]] const std::string& itemPath() const { return m_itemPath; }
    [[nodiscard]] const std::string& label() const { return m_label; }

    [[nodiscard]] uint32_t frameCount() const { return m_frames; }
    [[nodiscard]] uint32_t frame() const { return m_frame; }  // 0-based
    // Decodes frame index (0-based) and shows it with the window the user chose, else its
    // own; false with error set when it cannot be decoded (the frame shown stays).
    [[nodiscard]] bool setFrame(uint32_t index, std::string& error);

    // The frame shown, 8-bit gray or RGB.
    [[nodiscard]] const imaging::DisplayFrame& display() const { return m_display; }
    // Gray frames take a window; colour frames are shown as they are.
    [[nodiscard]] bool windowed() const { return m_modality.has_value(); }
    [[nodiscard]] const imaging::Window& window() const { return m_window; }
    // The lowest and highest value of the frame shown (modality values).
    [[nodiscard]] double lowest() const { return m_lowest; }
    [[nodiscard]] double highest() const { return m_highest; }
    // Shows the frame through window (width at least 1); nothing for a colour frame.
    void setWindow(const imaging::Window& window);
    // Back to the image's own window for the frame shown.
    void resetWindow();

    // The report's graphics on the frame shown.
    [[nodiscard]] const std::vector<reportimages::Drawing>& drawings() const;

private:
    PaneImage() = default;
    void applyWindow();
    [[nodiscard]] imaging::Window ownWindow() const;

    std::unique_ptr<imaging::Image> m_image;
    std::string m_uid;
    std::string m_file;
    std::string m_itemPath;
    std::string m_label;
    uint32_t m_frames = 1;
    uint32_t m_frame = 0;
    std::map<uint32_t, std::vector<reportimages::Drawing>> m_drawings;  // by frame
    std::optional<imaging::ModalityFrame> m_modality;
    imaging::DisplayFrame m_display;
    imaging::Window m_window;
    bool m_userWindow = false;  // the user moved the window: it stays from frame to frame
    double m_lowest = 0;
    double m_highest = 0;
};

}  // namespace tarvex::ui
