// The picture area of the image pane: the frame at a zoom, the report's graphics over it in
// the frame's own pixel coordinates (so they stay exact at every zoom), the chosen item's in
// its own colour with the measurement's name beside each.
//
// Mouse: drag with the left button to move the window (right: wider, down: higher level),
// with the middle or right button to move the picture; the wheel zooms about the pointer;
// a double click fits the frame to the pane again.
#pragma once

#include <QImage>
#include <QPointF>
#include <QWidget>

#include <vector>

#include "reportimages/placement.h"

namespace tarvex::ui {

class ImageCanvas final : public QWidget {
    Q_OBJECT
public:
    explicit ImageCanvas(QWidget* parent = nullptr);

    // The frame (8-bit, shared with the caller's buffer no longer than this call) and its
    // graphics; highlight: the item whose graphic stands out. Keeps the zoom unless fit.
    void setFrame(const QImage& frame, std::vector<reportimages::Drawing> drawings,
                  const QString& highlight, bool fit);
    void clear();

    void setGraphicsShown(bool shown);
    [[nodiscard]] bool graphicsShown() const { return m_graphicsShown; }
    [[nodiscard]] double zoom() const { return m_zoom; }
    [[nodiscard]] const QImage& frame() const { return m_frame; }
    // Where frame coordinate p (pixel corners at integers) lies in the widget.
    [[nodiscard]] QPointF toWidget(QPointF p) const { return m_offset + p * m_zoom; }
    void fitToPane();

signals:
    // A left-button drag moved by (dx, dy) widget pixels since the last report.
    void windowDragged(int dx, int dy);
    void zoomChanged(double zoom);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void zoomAbout(QPointF widgetPoint, double factor);

    QImage m_frame;
    std::vector<reportimages::Drawing> m_drawings;
    QString m_highlight;
    bool m_graphicsShown = true;
    bool m_fitted = true;  // follows the pane's size until the user zooms or moves
    double m_zoom = 1.0;
    QPointF m_offset;
    Qt::MouseButton m_dragButton = Qt::NoButton;
    QPoint m_lastPos;
};

}  // namespace tarvex::ui
