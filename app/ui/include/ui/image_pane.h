// The image pane: one image of the report in full, opened by clicking a picture on the page.
// The frame fills the pane; drag with the left button to change window and level, turn the
// wheel to zoom, drag with the middle or right button to move the picture, double-click to fit
// it again. A multi-frame image shows its frames one at a time (the frame box, or Page Up and
// Page Down). The report's graphics on the frame can be turned off and on; the item clicked
// is drawn in its own colour.
#pragma once

#include <cstdint>
#include <memory>

#include <QString>
#include <QWidget>

class QLabel;
class QSpinBox;
class QToolButton;

namespace tarvex::reportimages {
class ReportPictures;
}

namespace tarvex::ui {

class ImageCanvas;
class PaneImage;

class ImagePane final : public QWidget {
    Q_OBJECT
public:
    explicit ImagePane(QWidget* parent = nullptr);
    ~ImagePane() override;

    // Shows the image at a picture address of the report (reportimages/image_url.h); false
    // when there is none to show, with the reason in the pane.
    bool showPicture(const reportimages::ReportPictures& pictures, const QString& url);
    // Shows nothing (the report it belonged to is gone).
    void clear();

    // The image shown, or nullptr.
    [[nodiscard]] const PaneImage* image() const { return m_image.get(); }
    [[nodiscard]] ImageCanvas* canvas() const { return m_canvas; }
    // Why nothing is shown, or empty.
    [[nodiscard]] QString message() const;
    // "Frame 2 of 10 · W 400 L 40 · 150%"
    [[nodiscard]] QString statusText() const;

    // index: 0-based; false when that frame cannot be shown (the frame shown stays).
    bool setFrame(uint32_t index);
    void setGraphicsShown(bool shown);
    [[nodiscard]] bool graphicsShown() const;

signals:
    // The title of what is shown changed ("Length - CT image 1.2.3"), empty when nothing is.
    void titleChanged(const QString& title);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showFrame(bool fit);
    void onWindowDragged(int dx, int dy);
    void updateStatus();

    std::unique_ptr<PaneImage> m_image;
    ImageCanvas* m_canvas = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_status = nullptr;
    QSpinBox* m_frameBox = nullptr;
    QLabel* m_frameCount = nullptr;
    QToolButton* m_graphics = nullptr;
    QToolButton* m_resetWindow = nullptr;
};

}  // namespace tarvex::ui
