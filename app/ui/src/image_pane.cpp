/*
 * Wraps an ImageCanvas with a title, a frame spin box, graphics and reset-window buttons, a
 * message line and a status line, all driven from one PaneImage. showPicture opens the image and
 * refreshes every control; setFrame, the window drag handler and the reset button change the
 * PaneImage and then call showFrame, which hands the current display frame and drawings to the
 * canvas and rewrites the status. clear puts the pane in its empty state, with a hint and the
 * controls disabled. Signal blockers keep programmatic spin box changes from coming back into
 * setFrame.
 */
#include "ui/image_pane.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "image_canvas.h"
#include "pane_image.h"

namespace tarvex::ui {

namespace {

// Window change per pixel dragged: a 512-pixel drag sweeps the frame's whole range.
constexpr double kDragSweep = 512.0;

QImage toQImage(const imaging::DisplayFrame& frame) {
    const int width = static_cast<int>(frame.columns);
    const int height = static_cast<int>(frame.rows);
    // Three channels map to packed RGB, anything else to one 8-bit gray channel; bytes per line is
    // width times channels, e.g. 600 RGB columns give 1800.
    const QImage::Format format =
        frame.channels == 3 ? QImage::Format_RGB888 : QImage::Format_Grayscale8;
    // Rows are packed; the image keeps a view, copied by the canvas.
    return QImage(frame.pixels.data(), width, height, width * frame.channels, format);
}

// Up to six significant digits: 40 stays "40", 1234567 becomes "1.23457e+06".
QString number(double value) {
    return QString::number(value, 'g', 6);
}

}  // namespace

ImagePane::ImagePane(QWidget* parent) : QWidget(parent) {
    m_title = new QLabel(this);
    m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_title->setWordWrap(true);

    m_frameBox = new QSpinBox(this);
    m_frameBox->setPrefix(tr("Frame "));
    m_frameBox->setToolTip(tr("Frame of the image (Page Up, Page Down)"));
    m_frameCount = new QLabel(this);
    m_graphics = new QToolButton(this);
    m_graphics->setText(tr("Graphics"));
    m_graphics->setToolTip(tr("Show the report's graphics on the image"));
    m_graphics->setCheckable(true);
    m_graphics->setChecked(true);
    m_resetWindow = new QToolButton(this);
    m_resetWindow->setText(tr("Reset window"));
    m_resetWindow->setToolTip(tr("Back to the image's own window and the whole frame in view"));

    auto* bar = new QHBoxLayout;
    bar->addWidget(m_frameBox);
    bar->addWidget(m_frameCount);
    bar->addStretch(1);
    bar->addWidget(m_graphics);
    bar->addWidget(m_resetWindow);

    m_canvas = new ImageCanvas(this);
    m_message = new QLabel(this);
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_status = new QLabel(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_title);
    layout->addLayout(bar);
    layout->addWidget(m_canvas, 1);
    layout->addWidget(m_message);
    layout->addWidget(m_status);

    // The box counts frames from 1, the image from 0; max keeps the index from wrapping below
    // zero.
    connect(m_frameBox, &QSpinBox::valueChanged, this,
            [this](int value) { setFrame(static_cast<uint32_t>(std::max(value, 1) - 1)); });
    connect(m_graphics, &QToolButton::toggled, this, &ImagePane::setGraphicsShown);
    connect(m_resetWindow, &QToolButton::clicked, this, [this] {
        if (m_image) {
            m_image->resetWindow();
            showFrame(true);
        }
    });
    connect(m_canvas, &ImageCanvas::windowDragged, this, &ImagePane::onWindowDragged);
    connect(m_canvas, &ImageCanvas::zoomChanged, this, [this] { updateStatus(); });
    // Starts in the empty state, which also hides the frame controls and emits an empty title.
    clear();
}

ImagePane::~ImagePane() = default;

bool ImagePane::showPicture(const reportimages::ReportPictures& pictures, const QString& url) {
    // The previous image is replaced even when opening fails, so no earlier picture stays next to
    // the error.
    PaneImage::Opened opened = PaneImage::open(pictures, url.toStdString());
    m_image = std::move(opened.image);
    if (!m_image) {
        clear();
        m_message->setText(QString::fromStdString(opened.error));
        m_message->show();
        return false;
    }
    m_message->clear();
    m_message->hide();
    const bool multiframe = m_image->frameCount() > 1;
    {
        // Blocked so that setting the range and value does not reach setFrame through
        // valueChanged.
        const QSignalBlocker quiet(m_frameBox);
        m_frameBox->setRange(1, static_cast<int>(m_image->frameCount()));
        m_frameBox->setValue(static_cast<int>(m_image->frame()) + 1);
    }
    m_frameCount->setText(tr("of %1").arg(m_image->frameCount()));
    // The frame controls appear only for images with more than one frame.
    m_frameBox->setVisible(multiframe);
    m_frameCount->setVisible(multiframe);
    m_graphics->setEnabled(true);
    // Enabled only when the image has a window to reset.
    m_resetWindow->setEnabled(m_image->windowed());
    const QString label = QString::fromStdString(m_image->label());
    const QString title =
        (label.isEmpty() ? QString() : label + QStringLiteral(" - ")) +
        tr("image %1").arg(QString::fromStdString(m_image->sopInstanceUid()));
    m_title->setText(title);
    m_title->setToolTip(QString::fromStdString(m_image->file()));
    // A new picture is always fitted to the pane.
    showFrame(true);
    emit titleChanged(title);
    return true;
}

void ImagePane::clear() {
    m_image.reset();
    m_canvas->clear();
    m_title->clear();
    m_title->setToolTip(QString());
    m_message->setText(tr("Click a picture in the report to see its image here."));
    m_message->show();
    m_frameBox->hide();
    m_frameCount->hide();
    m_graphics->setEnabled(false);
    m_resetWindow->setEnabled(false);
    m_status->clear();
    emit titleChanged(QString());
}

QString ImagePane::message() const {
    return m_image ? QString() : m_message->text();
}

bool ImagePane::setFrame(uint32_t index) {
    // Same frame or no image: nothing to do; the result tells whether an image is shown.
    if (!m_image || index == m_image->frame()) {
        return m_image != nullptr;
    }
    std::string error;
    // On failure the reason goes to the status line and the box returns to the frame still shown,
    // without firing valueChanged.
    if (!m_image->setFrame(index, error)) {
        m_status->setText(tr("Frame %1 cannot be shown: %2")
                              .arg(index + 1)
                              .arg(QString::fromStdString(error)));
        const QSignalBlocker quiet(m_frameBox);
        m_frameBox->setValue(static_cast<int>(m_image->frame()) + 1);
        return false;
    }
    {
        const QSignalBlocker quiet(m_frameBox);
        m_frameBox->setValue(static_cast<int>(index) + 1);
    }
    showFrame(false);
    return true;
}

void ImagePane::setGraphicsShown(bool shown) {
    if (m_graphics->isChecked() != shown) {
        // Setting the button comes back through toggled, so the button and the canvas agree
        // whichever side started the change.
        m_graphics->setChecked(shown);  // comes back here through toggled
        return;
    }
    m_canvas->setGraphicsShown(shown);
}

bool ImagePane::graphicsShown() const {
    return m_canvas->graphicsShown();
}

// Requires m_image: each caller checks it before calling.
void ImagePane::showFrame(bool fit) {
    m_canvas->setFrame(toQImage(m_image->display()), m_image->drawings(),
                       QString::fromStdString(m_image->itemPath()), fit);
    updateStatus();
}

void ImagePane::onWindowDragged(int dx, int dy) {
    if (!m_image || !m_image->windowed()) {
        return;
    }
    // Window change per dragged pixel: a frame ranging over 4095 moves about 8 per pixel; max
    // keeps a flat frame at 1/512 per pixel.
    const double step = std::max(m_image->highest() - m_image->lowest(), 1.0) / kDragSweep;
    imaging::Window window = m_image->window();
    // Dragging right widens the window, never below 1; dragging down raises the center.
    window.width = std::max(window.width + dx * step, 1.0);
    window.center += dy * step;
    m_image->setWindow(window);
    showFrame(false);
}

QString ImagePane::statusText() const {
    return m_status->text();
}

void ImagePane::updateStatus() {
    if (!m_image) {
        m_status->clear();
        return;
    }
    QStringList parts;
    if (m_image->frameCount() > 1) {
        parts << tr("Frame %1 of %2").arg(m_image->frame() + 1).arg(m_image->frameCount());
    }
    if (m_image->windowed()) {
        parts << tr("W %1 L %2").arg(number(m_image->window().width),
                                     number(m_image->window().center));
    }
    // The zoom always ends the line, e.g. "Frame 2 of 30 · W 400 L 40 · 78%".
    parts << QStringLiteral("%1%").arg(qRound(m_canvas->zoom() * 100));
    m_status->setText(parts.join(QStringLiteral(" · ")));
}

void ImagePane::keyPressEvent(QKeyEvent* event) {
    // Page Down steps forward and Page Up back, stopping at either end; the key is accepted even
    // there so it does not reach the parent.
    if (m_image && (event->key() == Qt::Key_PageDown || event->key() == Qt::Key_PageUp)) {
        const int step = event->key() == Qt::Key_PageDown ? 1 : -1;
        const int next = static_cast<int>(m_image->frame()) + step;
        if (next >= 0 && next < static_cast<int>(m_image->frameCount())) {
            setFrame(static_cast<uint32_t>(next));
        }
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace tarvex::ui
