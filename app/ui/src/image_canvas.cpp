/*
 * Draws one frame at a zoom and offset, with the report's drawings over it, and turns mouse and
 * wheel input into panning, zooming or window drags. The mapping widget = m_offset + frame *
 * m_zoom is the one state all parts share: fitToPane centres the whole frame, zoomAbout rescales
 * about a point, and a middle or right drag shifts the offset. m_fitted records whether the view
 * still follows the pane, so resizes refit only until the user zooms or pans. Drawings are mapped
 * from frame coordinates on every paint.
 */
#include "image_canvas.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include "reportimages/annotate.h"

namespace tarvex::ui {

namespace {

// Zoom bounds for both fitting and the wheel: 5% to 4000%.
constexpr double kMinZoom = 0.05;
constexpr double kMaxZoom = 40.0;
// Two notches multiply the zoom by 1.5625; one notch back divides it by 1.25.
constexpr double kWheelStep = 1.25;  // per notch
constexpr double kCrossArm = 6.0;    // widget pixels
constexpr double kLineWidth = 2.0;   // widget pixels

QColor colourOf(reportimages::Rgb c) {
    return {c.r, c.g, c.b};
}

}  // namespace

ImageCanvas::ImageCanvas(QWidget* parent) : QWidget(parent) {
    setMinimumSize(160, 160);
    setMouseTracking(false);
    setFocusPolicy(Qt::ClickFocus);
    setAutoFillBackground(true);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, Qt::black);
    setPalette(dark);
}

void ImageCanvas::setFrame(const QImage& frame, std::vector<reportimages::Drawing> drawings,
                           const QString& highlight, bool fit) {
    // A deep copy, since the caller's image may only view a buffer that outlives this call no
    // longer.
    m_frame = frame.copy();
    m_drawings = std::move(drawings);
    m_highlight = highlight;
    if (fit) {
        fitToPane();
    }
    update();
}

void ImageCanvas::clear() {
    m_frame = QImage();
    m_drawings.clear();
    m_highlight.clear();
    update();
}

void ImageCanvas::setGraphicsShown(bool shown) {
    m_graphicsShown = shown;
    update();
}

void ImageCanvas::fitToPane() {
    m_fitted = true;
    // m_fitted is set even without a frame, so a later resize fits the frame once one is set.
    if (m_frame.isNull()) {
        return;
    }
    // The smaller ratio fits both sides: a 512x256 frame in a 400x400 pane gives min(0.78125,
    // 1.5625) = 0.78125, and the offset below centres it at (0, 100).
    m_zoom = std::clamp(std::min(width() / double(m_frame.width()),
                                 height() / double(m_frame.height())),
                        kMinZoom, kMaxZoom);
    m_offset = QPointF((width() - m_frame.width() * m_zoom) / 2,
                       (height() - m_frame.height() * m_zoom) / 2);
    emit zoomChanged(m_zoom);
    update();
}

void ImageCanvas::zoomAbout(QPointF widgetPoint, double factor) {
    const double zoom = std::clamp(m_zoom * factor, kMinZoom, kMaxZoom);
    // The frame point under the pointer stays under it.
    const QPointF framePoint = (widgetPoint - m_offset) / m_zoom;
    m_zoom = zoom;
    // E.g. zoom 1, offset (0,0), pointer (100,100), factor 2: the frame point (100,100) yields
    // offset (-100,-100). When the clamp cuts the factor, the point still stays put.
    m_offset = widgetPoint - framePoint * m_zoom;
    m_fitted = false;
    emit zoomChanged(m_zoom);
    update();
}

void ImageCanvas::paintEvent(QPaintEvent* /*event*/) {
    if (m_frame.isNull()) {
        return;
    }
    QPainter painter(this);
    // Smooth filtering only when shrinking; at 100% and above, frame pixels stay sharp blocks.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, m_zoom < 1.0);
    painter.drawImage(QRectF(m_offset, QSizeF(m_frame.width() * m_zoom, m_frame.height() * m_zoom)),
                      m_frame);
    if (!m_graphicsShown) {
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Others first, the chosen item last so that it lies on top.
    std::vector<const reportimages::Drawing*> order;
    for (const reportimages::Drawing& drawing : m_drawings) {
        order.push_back(&drawing);
    }
    // stable_partition keeps the report's order within each group and moves every drawing of the
    // highlighted item to the end.
    std::stable_partition(order.begin(), order.end(), [this](const reportimages::Drawing* d) {
        return QString::fromStdString(d->itemPath) != m_highlight;
    });
    for (const reportimages::Drawing* drawing : order) {
        const bool chosen = QString::fromStdString(drawing->itemPath) == m_highlight;
        const QColor colour =
            colourOf(chosen ? reportimages::kHighlightColour : reportimages::kGraphicColour);
        QPainterPath path;
        for (const reportimages::Polyline& line : drawing->shape.lines) {
            for (std::size_t i = 0; i < line.points.size(); ++i) {
                const QPointF p = toWidget({line.points[i].x, line.points[i].y});
                // Each polyline starts its own subpath, so separate lines are never joined.
                if (i == 0) {
                    path.moveTo(p);
                } else {
                    path.lineTo(p);
                }
            }
            if (line.closed) {
                path.closeSubpath();
            }
        }
        for (const reportimages::Point2& point : drawing->shape.points) {
            const QPointF p = toWidget({point.x, point.y});
            // Points become crosses with arms fixed in widget pixels, the same size at any zoom.
            path.moveTo(p - QPointF(kCrossArm, 0));
            path.lineTo(p + QPointF(kCrossArm, 0));
            path.moveTo(p - QPointF(0, kCrossArm));
            path.lineTo(p + QPointF(0, kCrossArm));
        }
        // A dark halo keeps the line visible on bright and dark gray alike.
        painter.setPen(QPen(QColor(0, 0, 0, 150), kLineWidth + 2, Qt::SolidLine, Qt::RoundCap,
                            Qt::RoundJoin));
        painter.drawPath(path);
        painter.setPen(QPen(colour, kLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
        // The measurement's name beside the graphic's right edge.
        const QString label = QString::fromStdString(drawing->label) +
                              (drawing->projected ? tr(" (projected)") : QString());
        // No label for an empty text or a drawing with no geometry, which has no box to place it
        // beside.
        if (!label.isEmpty() && !path.isEmpty()) {
            const QRectF box = path.boundingRect();
            // The baseline sits one ascent below the box's top, so the text's top lines up with
            // the graphic's; a shadow 1 pixel down and right is drawn first.
            const QPointF at(box.right() + 4, box.top() + painter.fontMetrics().ascent());
            painter.setPen(QColor(0, 0, 0, 200));
            painter.drawText(at + QPointF(1, 1), label);
            painter.setPen(colour);
            painter.drawText(at, label);
        }
    }
}

void ImageCanvas::mousePressEvent(QMouseEvent* event) {
    // The button that began the drag decides what moves do until the release resets it.
    m_dragButton = event->button();
    m_lastPos = event->position().toPoint();
    event->accept();
}

void ImageCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragButton == Qt::NoButton) {
        return;
    }
    const QPoint pos = event->position().toPoint();
    const QPoint delta = pos - m_lastPos;
    m_lastPos = pos;
    // A left drag only reports the movement; the picture itself stays in place.
    if (m_dragButton == Qt::LeftButton) {
        emit windowDragged(delta.x(), delta.y());
    } else {
        // Panning ends the fit, so later resizes no longer recentre the frame.
        m_offset += delta;
        m_fitted = false;
        update();
    }
}

void ImageCanvas::mouseReleaseEvent(QMouseEvent* /*event*/) {
    m_dragButton = Qt::NoButton;
}

void ImageCanvas::mouseDoubleClickEvent(QMouseEvent* /*event*/) {
    fitToPane();
}

void ImageCanvas::wheelEvent(QWheelEvent* event) {
    // angleDelta counts eighths of a degree, 120 per standard notch; fractional steps from
    // fine-grained devices become partial zoom steps through pow.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches != 0) {
        zoomAbout(event->position(), std::pow(kWheelStep, notches));
    }
    event->accept();
}

void ImageCanvas::resizeEvent(QResizeEvent* /*event*/) {
    // Refits only while following the pane; after a user zoom or pan the view keeps its place.
    if (m_fitted) {
        fitToPane();
    }
}

}  // namespace tarvex::ui
