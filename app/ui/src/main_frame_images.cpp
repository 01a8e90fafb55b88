// The frame's side of the report's pictures: the image pane in a dock, opened on the picture
// the user clicks in the report.
#include <QDockWidget>
#include <QStatusBar>

#include "image_canvas.h"
#include "image_session.h"
#include "ui/image_pane.h"
#include "ui/main_frame.h"
#include "ui/tarvex_view.h"

namespace tarvex::ui {

void CMainFrame::createImagePane() {
    m_pImagePane = new ImagePane(this);
    m_pImageDock = new QDockWidget(tr("Image"), this);
    m_pImageDock->setObjectName(QStringLiteral("ImagePane"));  // its place is remembered
    m_pImageDock->setWidget(m_pImagePane);
    m_pImageDock->toggleViewAction()->setText(tr("Ima&ge Pane"));
    m_pImageDock->toggleViewAction()->setStatusTip(tr("Show or hide the image pane"));
    addDockWidget(Qt::RightDockWidgetArea, m_pImageDock);
    m_pImageDock->hide();
    connect(m_pView, &CTarvexView::pictureOpened, this, &CMainFrame::openPicture);
}

void CMainFrame::openPicture(const QUrl& url) {
    const std::shared_ptr<ImageSession> session = m_pView->imageSession();
    const auto pictures = session ? session->pictures() : nullptr;
    if (!pictures) {
        statusBar()->showMessage(tr("The report's images are still being looked for."), 5000);
        return;
    }
    if (m_pImageDock->isHidden()) {
        // Half the window, so that the frame is large enough to read.
        m_pImageDock->show();
        resizeDocks({m_pImageDock}, {width() / 2}, Qt::Horizontal);
    }
    m_pImageDock->raise();
    (void)m_pImagePane->showPicture(*pictures, url.toString());
    m_pImagePane->canvas()->setFocus(Qt::OtherFocusReason);
}

}  // namespace tarvex::ui
